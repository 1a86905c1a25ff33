// Box-method coefficients, contact conditions and the Newton system of one
// Poisson step on small hand-made grids: an oxide with an embedded gate above
// silicon, with and without a silicon film on a buried insulator.
#include <gtest/gtest.h>

#include <eigen3/Eigen/Dense>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "core/grid_record.h"
#include "core/params.h"
#include "core/scales.h"
#include "io/slot_file.h"
#include "poisson/poisson_coefficients.h"
#include "support/globals_guard.h"
#include "support/hand_grid.h"
#include "support/slot_file.h"

namespace {

// Scales of the 1 um n-channel device at 300 K.
constexpr double UT = 0.025852;
constexpr double C0 = 2.5857e16;
constexpr double NI = 1.393e10 / C0;

// Lines shared by both grids: source contact to x = -1 (IXSC = 2), gate from
// x = 0 (IXG1 = 4) to x = 2.5 (IXG2 = 6), drain contact from x = 3.5 (IXDC = 8).
const std::vector<double> XLINES = {-2.5, -1.0, -0.5, 0.0, 1.0, 2.5, 3.0, 3.5, 5.0};
// Oxide of thickness 2 below the gate face y = -2 (JGATE = 2), surface y = 0
// (JSURF = 4); bulk silicon to y = 3, or a film to y = 1.5 on a buried insulator.
const std::vector<double> YBULK = {-4.0, -2.0, -0.8, 0.0, 0.5, 1.5, 3.0};
const std::vector<double> YSOI = {-4.0, -2.0, -0.8, 0.0, 0.5, 1.5, 2.5, 4.0};

// Sets the grid record as the grid generator would for these lines.
void set_grid(bool soi) {
    support::hand_grid(XLINES, soi ? YSOI : YBULK, {2, 4, 6, 8, 2, 4, static_cast<short>(soi ? 6 : 0)});
}

// Full-grid work arrays of the Newton system.
struct System {
    std::vector<double> psi, cn, cp, don, acc, r, area, diag, wgt, cx, cy;
    short nlast = 0;
    System()
        : psi(GRD.NXNY), cn(GRD.NXNY), cp(GRD.NXNY), don(GRD.NXNY), acc(GRD.NXNY),
          r(GRD.NXNY), area(GRD.NXNY), diag(GRD.NXNY), wgt(GRD.NXNY), cx(GRD.NXNY),
          cy(GRD.NXNY) {}
};

Arr1<double> view(std::vector<double>& v) { return Arr1<double>(v.data(), static_cast<int>(v.size())); }
int node(int i, int j) { return i + (j - 1) * GRD.NX; }  // 1-based node number

// Shared records set by hand, a fresh slot file, and restoration afterwards.
class PoissonSystem : public support::GuardedTest {
protected:
    void SetUp() override {
        SCL.UT = UT;
        SCL.C0 = C0;
        SCL.EG = 1.12;
        SCL.NC = 2.86e19 / C0;
        SCL.NV = 3.10e19 / C0;
        LIM.XEXP = -std::log(DBL_MIN);
        PAR.OP.IN.v = NI;
        PAR.DE.C.v = 1;
        PAR.DE.I.v = SCL.EPSSI / 3.0;  // gate insulator: R1 = 1/3
        PAR.DE.K.v = SCL.EPSSI / 2.0;  // buried insulator: R2 = 1/2
        PAR.OP.ED.v = -1.0;
        PAR.OP.EA.v = -1.0;
        PAR.IN = InterfaceParams{};
        PAR.IN.SI.v = 1.0;
        PAR.IN.XI.v = -2.0;
    }
    void TearDown() override {
        if (open_) SLTDEL();
    }
    // Grid, fresh slot file and the geometric coefficients in their slots.
    void build(bool soi) {
        set_grid(soi);
        if (open_) SLTDEL();
        support::open_slot_file(GRD.NXNY);
        open_ = true;
        System s;
        COEPOI(view(s.diag), view(s.cx), view(s.cy), view(s.area));
    }
    // Stores silicon carrier and dopant arrays and runs both set-up halves.
    static void assemble(System& s, const std::vector<double>& psi, std::vector<double> n,
                         std::vector<double> p, std::vector<double> nd,
                         std::vector<double> na) {
            slot_store(SCN, on_silicon(view(n)));
        slot_store(SCP, on_silicon(view(p)));
        slot_store(SDON, on_silicon(view(nd)));
        slot_store(SACC, on_silicon(view(na)));
        s.psi = psi;
        poisson_charge_terms(view(s.cn), view(s.cp), view(s.don), view(s.acc), view(s.r), view(s.area),
               view(s.diag), view(s.wgt));
        poisson_flux_terms(view(s.psi), view(s.cn), view(s.cx), view(s.cy), view(s.diag), view(s.r),
               s.nlast);
    }
    // Coefficients as COEPOI stored them.
    static System stored_coefficients() {
        System s;
        slot_load(SCX, on_nodes(view(s.cx)));
        slot_load(SCY, on_nodes(view(s.cy)));
        slot_load(SDIAG, on_nodes(view(s.diag)));
        SLTGET(view(s.area), KSLOT(SAREA), static_cast<short>(GRD.NPSI + GRD.NPOX));
        return s;
    }

private:
    bool open_ = false;
};

// Relative permittivity ratio of the layer between rows j and j + 1, from the
// device cross-section: gate insulator, silicon, buried insulator.
double layer_eps(int j) {
    if (j < GRD.JSURF) return 1.0 / 3.0;
    if (j < GRD.JBOT) return 1.0;
    return 0.5;
}
bool silicon_node(int j) { return j >= GRD.JSURF && j <= GRD.JBOT; }

// Reference coefficients assembled cell by cell: each rectangular cell of one
// material adds eps*HY/HX to its two lateral edges, eps*HX/HY to its two
// vertical edges and HX*HY/2 to the area of each corner of its own material
// (all twice the textbook box values, as in the program).
System cell_assembly() {
    const Grid& g = GRD;
    System s;
    for (int j = 1; j <= g.NY - 1; ++j) {
        const bool si_cell = j >= g.JSURF && j < g.JBOT;
        for (int i = 1; i <= g.NX - 1; ++i) {
            const double eps = layer_eps(j), hx = g.HX(i), hy = g.HY(j);
            s.cx[node(i, j) - 1] += eps * hy / hx;
            s.cx[node(i, j + 1) - 1] += eps * hy / hx;
            s.cy[node(i, j) - 1] += eps * hx / hy;
            s.cy[node(i + 1, j) - 1] += eps * hx / hy;
            for (int jj : {j, j + 1}) {
                if (jj > g.JBOT || silicon_node(jj) != si_cell) continue;
                for (int ii : {i, i + 1}) s.area[node(ii, jj) - 1] += hx * hy / 2.0;
            }
        }
    }
    return s;
}

TEST_F(PoissonSystem, CoefficientsAtHandComputedNodes) {
    // Spacings: HX = 1.5 .5 .5 1 1.5 .5 .5 1.5; X2 = 1.5 2 1 1.5 2.5 2 1 2 1.5.
    // Bulk: HY = 2 1.2 .8 .5 1 1.5; Y2 = 2 3.2 2 .5(silicon side) 1.5 2.5 1.5.
    // Film: HY = 2 1.2 .8 .5 1 1 1.5; Y2(6) = 1 (silicon side), Y2(7) = 2.5, Y2(8) = 1.5.
    enum Array { CX, CY, DIAG, AREA };
    struct Case {
        const char* what;
        bool soi;
        Array a;
        int i, j;
        double expect;
    };
    const Case cases[] = {
        {"oxide top row: R1*Y2/HX", false, CX, 1, 1, 4.0 / 9.0},
        {"oxide: R1*Y2/HX", false, CX, 3, 3, 4.0 / 3.0},
        {"interface row: (R1*HY(3) + HY(4))/HX", false, CX, 2, 4, 23.0 / 15.0},
        {"silicon: Y2/HX", false, CX, 5, 5, 1.0},
        {"bulk-contact row: HY(NY-1)/HX", false, CX, 5, 7, 1.0},
        {"no link beyond the last column", false, CX, 9, 5, 0.0},
        {"oxide: R1*X2/HY", false, CY, 4, 2, 5.0 / 12.0},
        {"oxide into interface: R1*X2/HY", false, CY, 4, 3, 5.0 / 8.0},
        {"interface into silicon: X2/HY", false, CY, 4, 4, 3.0},
        {"no link below the last row", false, CY, 4, 7, 0.0},
        {"interface box: silicon half only", false, AREA, 4, 4, 0.375},
        {"oxide box", false, AREA, 5, 3, 2.5},
        {"corner box at the bulk contact", false, AREA, 9, 7, 1.125},
        {"interface diagonal", false, DIAG, 4, 4, -5.925},
        {"corner diagonal: two neighbours", false, DIAG, 1, 1, -25.0 / 36.0},
        {"film bottom: (R2*HY(6) + HY(5))/HX", true, CX, 5, 6, 1.0},
        {"buried insulator: R2*Y2/HX", true, CX, 4, 7, 1.25},
        {"last row of the buried insulator", true, CX, 4, 8, 0.75},
        {"film silicon: X2/HY", true, CY, 4, 5, 1.5},
        {"film bottom into buried insulator: R2*X2/HY", true, CY, 4, 6, 0.75},
        {"buried insulator: R2*X2/HY", true, CY, 4, 7, 0.5},
        {"film-bottom box: silicon half only", true, AREA, 4, 6, 0.75},
        {"film-bottom diagonal", true, DIAG, 4, 6, -6.75},
    };
    for (const auto& k : cases) {
        build(k.soi);
        System s = stored_coefficients();
        const std::vector<double>* arr[] = {&s.cx, &s.cy, &s.diag, &s.area};
        // The permittivity ratios are quotients of single-precision values: a few ulps.
        EXPECT_NEAR((*arr[k.a])[node(k.i, k.j) - 1], k.expect, 1e-14 * (1.0 + std::abs(k.expect)))
            << k.what;
    }
}

TEST_F(PoissonSystem, CoefficientsEqualTheCellByCellAssembly) {
    for (const bool soi : {false, true}) {
        build(soi);
        const System s = stored_coefficients();
        const System ref = cell_assembly();
        for (int k = 1; k <= GRD.NXNY; ++k) {
            // Sums of up to four terms of order 1: rounding 1e-14.
            EXPECT_NEAR(s.cx[k - 1], ref.cx[k - 1], 1e-14) << "soi " << soi << " node " << k;
            EXPECT_NEAR(s.cy[k - 1], ref.cy[k - 1], 1e-14) << "soi " << soi << " node " << k;
            // Zero row sums: a constant potential carries no flux.
            double off = s.cx[k - 1] + s.cy[k - 1];
            if (k > 1) off += s.cx[k - 2];
            if (k > GRD.NX) off += s.cy[k - 1 - GRD.NX];
            EXPECT_NEAR(s.diag[k - 1], -off, 1e-14) << "soi " << soi << " node " << k;
        }
        for (int k = 1; k <= GRD.NPSI + GRD.NPOX; ++k)
            EXPECT_NEAR(s.area[k - 1], ref.area[k - 1], 1e-14) << "soi " << soi << " node " << k;
    }
}

TEST_F(PoissonSystem, CoefficientSlotsAreStoredInOrder) {
    build(false);
    EXPECT_EQ(KSLOT(SCX), 1);
    EXPECT_EQ(KSLOT(SCY), 2);
    EXPECT_EQ(KSLOT(SDIAG), 3);
    EXPECT_EQ(KSLOT(SAREA), 4);
}

// Fixed-potential nodes of the test grids: S source, D drain, G gate, T top
// boundary; '.' free; 'b' the bulk-contact row outside the system.
const char* const MAP_BULK[] = {
    "SSTGGGTDD",
    "SS.GGG.DD",
    "SS.....DD",
    "SS.....DD",
    ".........",
    ".........",
    "bbbbbbbbb",
};
const char* const MAP_SOI[] = {
    "SSTGGGTDD", "SS.GGG.DD", "SS.....DD", "SS.....DD",
    ".........", ".........", ".........", ".........",
};

TEST_F(PoissonSystem, ContactsFixTheirNodesAndCutEveryLinkIntoThem) {
    for (const bool soi : {false, true}) {
        set_grid(soi);
        const char* const* map = soi ? MAP_SOI : MAP_BULK;
        const int NX = GRD.NX, NY = GRD.NY;
        auto fixed = [&](int i, int j) { return std::string("STGD").find(map[j - 1][i - 1]) != std::string::npos; };
        System s;
        for (int k = 0; k < GRD.NXNY; ++k) {
            s.diag[k] = 7.0;
            s.cx[k] = 1.0 + k;
            s.cy[k] = 100.0 + k;
            s.r[k] = 0.5 + k;
        }
        const System before = s;
        BNDPOI(view(s.diag), view(s.cx), view(s.cy), view(s.r), s.nlast);
        EXPECT_EQ(s.nlast, soi ? NY : NY - 1) << soi;
        for (int j = 1; j <= NY; ++j) {
            for (int i = 1; i <= NX; ++i) {
                const int k = node(i, j) - 1;
                const std::string at = "soi " + std::to_string(soi) + " node (" +
                                       std::to_string(i) + "," + std::to_string(j) + ")";
                if (fixed(i, j)) {
                    EXPECT_EQ(s.diag[k], -1.0) << at;
                    EXPECT_EQ(s.r[k], 0.0) << at;
                } else {
                    EXPECT_EQ(s.diag[k], before.diag[k]) << at;
                    EXPECT_EQ(s.r[k], before.r[k]) << at;
                }
                const bool cut_x = fixed(i, j) || (i < NX && fixed(i + 1, j));
                const bool cut_y =
                    fixed(i, j) || (j < NY && fixed(i, j + 1)) || (!soi && j == NY - 1);
                EXPECT_EQ(s.cx[k], cut_x ? 0.0 : before.cx[k]) << at;
                EXPECT_EQ(s.cy[k], cut_y ? 0.0 : before.cy[k]) << at;
            }
        }
    }
}

// Free nodes of the linear system (rows 2 .. NLAST, not fixed by a contact).
std::vector<int> free_nodes(const System& s) {
    std::vector<int> k;
    for (int n = GRD.NX + 1; n <= GRD.NX * s.nlast; ++n)
        if (!(s.diag[n - 1] == -1.0 && s.r[n - 1] == 0.0 && s.cx[n - 1] == 0.0)) k.push_back(n);
    return k;
}

// Newton matrix of the system rows as a dense matrix over the given nodes.
Eigen::MatrixXd newton_matrix(const System& s, const std::vector<int>& nodes) {
    const int m = static_cast<int>(nodes.size());
    Eigen::MatrixXd J = Eigen::MatrixXd::Zero(m, m);
    for (int a = 0; a < m; ++a) {
        for (int b = 0; b < m; ++b) {
            const int k = nodes[a], l = nodes[b];
            if (k == l) J(a, b) = s.diag[k - 1];
            if (l == k + 1) J(a, b) = s.cx[k - 1];
            if (l == k - 1) J(a, b) = s.cx[l - 1];
            if (l == k + GRD.NX) J(a, b) = s.cy[k - 1];
            if (l == k - GRD.NX) J(a, b) = s.cy[l - 1];
        }
    }
    return J;
}

// A smooth potential over the device and Boltzmann carriers in equilibrium
// with it; the silicon is p-type near the surface and n-type below.
struct State {
    std::vector<double> psi, n, p, nd, na;
};
State equilibrium(const std::vector<double>& psi) {
    const Grid& g = GRD;
    State st{psi, std::vector<double>(g.NPSI), std::vector<double>(g.NPSI),
             std::vector<double>(g.NPSI), std::vector<double>(g.NPSI)};
    for (int m = 1; m <= g.NPSI; ++m) {
        const double v = psi[g.NPOX + m - 1];
        st.n[m - 1] = NI * std::exp(v);
        st.p[m - 1] = NI * std::exp(-v);
        st.nd[m - 1] = 5e17 / C0 * (1.0 + 0.1 * m);
        st.na[m - 1] = 2e17 / C0;
    }
    return st;
}
std::vector<double> smooth_potential() {
    const Grid& g = GRD;
    std::vector<double> psi(g.NXNY);
    for (int j = 1; j <= g.NY; ++j)
        for (int i = 1; i <= g.NX; ++i)
            psi[node(i, j) - 1] = 14.0 + 0.3 * g.X(i) + 0.8 * std::sin(0.7 * g.Y(j)) + 0.05 * g.X(i) * g.Y(j);
    return psi;
}

TEST_F(PoissonSystem, NewtonMatrixIsTheSymmetricJacobianOfTheResidual) {
    // Differentiates minus the right-hand side with respect to the potential at
    // every free node, the carriers following the potential as Boltzmann
    // densities, with incomplete ionisation and sheet charges on. Central
    // differences with h = 1e-4: the flux terms are linear (exact), the
    // exponential terms err by ~h^2/6 relative, rounding ~1e-12/h.
    struct Case {
        const char* what;
        bool soi;
        short channel;
    };
    const Case cases[] = {{"bulk, n-channel", false, 1}, {"film, p-channel", true, -1}};
    for (const auto& c : cases) {
        build(c.soi);
        PAR.DE.C.v = c.channel;
        PAR.OP.ED.v = 2.0 * std::exp(0.045 / UT);
        PAR.OP.EA.v = 4.0 * std::exp(0.045 / UT);
        PAR.IN.NS.v = 0.3;
        PAR.IN.PS.v = -0.2;
        PAR.IN.CI.v = 0.4;
        PAR.IN.XI.v = 1.2;
        const std::vector<double> psi0 = smooth_potential();
        System s0;
        State st = equilibrium(psi0);
        assemble(s0, st.psi, st.n, st.p, st.nd, st.na);
        const std::vector<int> nodes = free_nodes(s0);
        const Eigen::MatrixXd J = newton_matrix(s0, nodes);
        const int m = static_cast<int>(nodes.size());
        Eigen::MatrixXd fd(m, m);
        const double h = 1e-4;
        for (int b = 0; b < m; ++b) {
            std::vector<double> up = psi0, dn = psi0;
            up[nodes[b] - 1] += h;
            dn[nodes[b] - 1] -= h;
            System su, sd;
            st = equilibrium(up);
            assemble(su, st.psi, st.n, st.p, st.nd, st.na);
            st = equilibrium(dn);
            assemble(sd, st.psi, st.n, st.p, st.nd, st.na);
            for (int a = 0; a < m; ++a)
                fd(a, b) = -(su.r[nodes[a] - 1] - sd.r[nodes[a] - 1]) / (2.0 * h);
        }
        EXPECT_LT((fd - J).cwiseAbs().maxCoeff(), 1e-7 * J.cwiseAbs().maxCoeff()) << c.what;
        EXPECT_LT((fd - fd.transpose()).cwiseAbs().maxCoeff(), 1e-7 * J.cwiseAbs().maxCoeff())
            << c.what;
        // Minus the matrix is definite: a Cholesky factorisation succeeds.
        EXPECT_EQ(Eigen::LLT<Eigen::MatrixXd>(-J).info(), Eigen::Success) << c.what;
    }
}

// One-dimensional exact solution: uniform space charge RHO in silicon, sheet
// charge QF at the gate interface and QB at the film bottom, oxide slope COX.
// Gauss's law at the interfaces fixes the silicon and buried-insulator slopes
// (the latter must vanish at the field-free bottom of the buried insulator).
struct Exact {
    double csi, cbox;
    std::vector<double> psi;
};
Exact exact_potential(double RHO, double QF, double QB, double COX, double s) {
    const Grid& g = GRD;
    const double R1 = 1.0 / 3.0, R2 = 0.5, F = g.Y(g.JBOT);
    Exact e{R1 * COX - s * QF, 0.0, std::vector<double>(g.NXNY)};
    e.cbox = (e.csi - RHO * F - s * QB) / R2;
    for (int j = 1; j <= g.NY; ++j) {
        const double y = g.Y(j);
        double v;
        if (y <= 0.0) v = 2.0 + COX * y;
        else if (y <= F || !SCL.LSOI) v = 2.0 + e.csi * y - RHO * y * y / 2.0;
        else v = 2.0 + e.csi * F - RHO * F * F / 2.0 + e.cbox * (y - F);
        for (int i = 1; i <= g.NX; ++i) e.psi[node(i, j) - 1] = v;
    }
    return e;
}

TEST_F(PoissonSystem, ExactSolutionHasZeroResidualAndOneNewtonStepRestoresIt) {
    // Donors without carriers: the space charge is +N, or -N in the mirrored
    // p-channel frame, where the sheet charges also enter with the opposite sign.
    struct Case {
        const char* what;
        bool soi;
        short channel;
        double QF, QB;
    };
    const Case cases[] = {
        {"bulk, n-channel, positive oxide charge", false, 1, 0.7, 0.0},
        {"bulk, p-channel: charges enter mirrored", false, -1, 0.7, 0.0},
        {"film with both sheet charges, n-channel", true, 1, 0.7, -0.4},
        {"film with both sheet charges, p-channel", true, -1, -0.3, 0.5},
    };
    const double N = 1.3;
    for (const auto& c : cases) {
        build(c.soi);
        PAR.DE.C.v = c.channel;
        PAR.IN.NS.v = c.QF;
        PAR.IN.PS.v = c.QB;
        const double s = c.channel, rho = s * N, F = GRD.Y(GRD.JBOT);
        // With the film, the oxide field balances all charge above the field-free bottom.
        const double cox = c.soi ? (s * c.QF + rho * F + s * c.QB) * 3.0 : -0.9;
        const Exact exact = exact_potential(rho, c.QF, c.QB, cox, s);
        if (c.soi) {
            EXPECT_NEAR(exact.cbox, 0.0, 1e-14) << c.what;
        }
        const std::vector<double> zero(GRD.NPSI, 0.0), donors(GRD.NPSI, N);
        System sys;
        assemble(sys, exact.psi, zero, zero, donors, zero);
        // The box method is exact for these piecewise quadratics; the terms are
        // of order 10, so rounding leaves about 1e-14.
        for (int k = 1; k <= GRD.NX * sys.nlast; ++k)
            EXPECT_NEAR(sys.r[k - 1], 0.0, 1e-12) << c.what << " node " << k;
        // Perturb the free nodes; the problem is linear without carriers, so
        // a dense solve of the Newton system returns the exact potential.
        const std::vector<int> nodes = free_nodes(sys);
        std::vector<double> psi = exact.psi;
        for (std::size_t a = 0; a < nodes.size(); ++a) psi[nodes[a] - 1] += 0.3 * std::sin(1.0 + a);
        assemble(sys, psi, zero, zero, donors, zero);
        const Eigen::MatrixXd J = newton_matrix(sys, nodes);
        Eigen::VectorXd rhs(nodes.size());
        for (std::size_t a = 0; a < nodes.size(); ++a) rhs(a) = sys.r[nodes[a] - 1];
        const Eigen::VectorXd delta = J.ldlt().solve(rhs);
        for (std::size_t a = 0; a < nodes.size(); ++a)
            EXPECT_NEAR(psi[nodes[a] - 1] + delta(a), exact.psi[nodes[a] - 1], 1e-11) << c.what;
    }
}

TEST_F(PoissonSystem, LinearPotentialInTheOxideLeavesNoInteriorResidual) {
    // psi = a + b*x + c*y: the fluxes through opposite box sides balance at
    // every oxide node away from the ends of the grid and the interface.
    build(false);
    std::vector<double> psi(GRD.NXNY);
    for (int j = 1; j <= GRD.NY; ++j)
        for (int i = 1; i <= GRD.NX; ++i) psi[node(i, j) - 1] = 3.0 + 0.7 * GRD.X(i) - 1.1 * GRD.Y(j);
    const std::vector<double> one(GRD.NPSI, 1.0);
    System s;
    assemble(s, psi, one, one, one, one);
    int checked = 0;
    for (int j = 2; j <= GRD.JSURF - 1; ++j) {
        for (int i = 2; i <= GRD.NX - 1; ++i) {
            if (s.diag[node(i, j) - 1] == -1.0) continue;  // contact or gate node
            EXPECT_NEAR(s.r[node(i, j) - 1], 0.0, 1e-13) << i << "," << j;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 7);  // row 2: columns 3 and 7; row 3: columns 3..7 (see the map)
}

TEST_F(PoissonSystem, VolumeTermsWeightsAndInsulatorNodes) {
    // Silicon: R = -AREA*rho, diagonal DIAG - AREA*(n + p), weight
    // 1/max(N_D + N_A, n + p); insulator nodes carry no space charge whatever
    // the carrier arrays hold.
    build(true);
    const int NPSI = GRD.NPSI, NPOX = GRD.NPOX;
    std::vector<double> n(NPSI), p(NPSI), nd(NPSI), na(NPSI);
    for (int m = 1; m <= NPSI; ++m) {
        n[m - 1] = 0.2 * m;
        p[m - 1] = 3.0;
        nd[m - 1] = m % 2 ? 5.0 : 0.0;
        na[m - 1] = 1.0;
    }
    System s;
    const std::vector<double> flat(GRD.NXNY, 0.0);
    const System geo = stored_coefficients();
    assemble(s, flat, n, p, nd, na);
    for (int m = 1; m <= NPSI; ++m) {
        const int k = NPOX + m;
        const double area = geo.area[k - 1];
        const double rho = p[m - 1] - n[m - 1] + nd[m - 1] - na[m - 1];
        if (s.diag[k - 1] != -1.0) {
            EXPECT_NEAR(s.r[k - 1], -area * rho, 1e-14) << m;
            EXPECT_NEAR(s.diag[k - 1], geo.diag[k - 1] - area * (n[m - 1] + p[m - 1]), 1e-13) << m;
        }
        EXPECT_DOUBLE_EQ(s.wgt[k - 1], 1.0 / std::max(nd[m - 1] + na[m - 1], n[m - 1] + p[m - 1]))
            << m;
        EXPECT_EQ(s.cn[k - 1], n[m - 1]) << "channel carriers kept for the traps";
    }
    for (int k = 1; k <= NPOX; ++k) EXPECT_EQ(s.r[k - 1], 0.0) << k;
    for (int k = GRD.NX * GRD.JBOT + 1; k <= GRD.NXNY; ++k) EXPECT_EQ(s.r[k - 1], 0.0) << k;
    for (int k = NPOX + NPSI + 1; k <= GRD.NXNY; ++k) EXPECT_EQ(s.diag[k - 1], geo.diag[k - 1]) << k;
}

TEST_F(PoissonSystem, WeightsUseTheFullDopingWhenIonisationIsIncomplete) {
    // The space charge sees the ionised dopants, the residual weights the full ones.
    build(false);
    PAR.OP.ED.v = 2.0 * std::exp(0.045 / UT);
    PAR.OP.EA.v = 4.0 * std::exp(0.045 / UT);
    const double nd = 5e17 / C0, na = 1e17 / C0;
    // Ionised fractions of about 0.9 and 0.96; the doping outweighs the carriers.
    const std::vector<double> n(GRD.NPSI, 10.0), p(GRD.NPSI, 2.0);
    const std::vector<double> don(GRD.NPSI, nd), acc(GRD.NPSI, na);
    System s;
    assemble(s, std::vector<double>(GRD.NXNY, 0.0), n, p, don, acc);
    for (int k = GRD.NPOX + 1; k <= GRD.NPOX + GRD.NPSI; ++k)
        EXPECT_DOUBLE_EQ(s.wgt[k - 1], 1.0 / (nd + na)) << k;
}

TEST_F(PoissonSystem, InterfaceChargesOnTheInterfaceRow) {
    // Difference of the right-hand side with and without each charge, on the
    // interface nodes between the contacts (columns 3..7), against the hand
    // formulas with X2 = 1, 1.5, 2.5, 2, 1 there.
    build(false);
    const std::vector<double> x2 = {1.0, 1.5, 2.5, 2.0, 1.0};
    const std::vector<double> xs = {-0.5, 0.0, 1.0, 2.5, 3.0};
    const double nint = 7.0;  // channel-carrier density on the interface row
    struct Case {
        const char* what;
        short channel;
        double CI, XI, SI, NS, FS;
        double (*expect)(double x, double x2, double s);
    };
    const Case cases[] = {
        {"localised charge centred at x = 1", 1, 0.4, 1.0, 0.8, 0.0, 0.0,
         [](double x, double x2, double s) { return -s * 0.4 * x2 * std::exp(-std::pow((x - 1.0) / 0.8, 2)); }},
        {"localised charge far outside: nothing", 1, 0.4, 1e6, 1e-3, 0.0, 0.0,
         [](double, double, double) { return 0.0; }},
        {"uniform charge, n-channel", 1, 0.0, -2.0, 1.0, 0.25, 0.0,
         [](double, double x2, double s) { return -s * 0.25 * x2; }},
        {"uniform charge, p-channel: opposite sign", -1, 0.0, -2.0, 1.0, 0.25, 0.0,
         [](double, double x2, double s) { return -s * 0.25 * x2; }},
        {"traps: distance of the Fermi level below the band edge", 1, 0.0, -2.0, 1.0, 0.0, 0.05,
         [](double, double x2, double s) {
             return s * 0.05 * x2 * (UT * std::log(7.0 / NI) - 1.12 / 2.0);
         }},
    };
    for (const auto& c : cases) {
        PAR.DE.C.v = c.channel;
        std::vector<double> n(GRD.NPSI, 2.0);
        for (int i = 1; i <= GRD.NX; ++i) n[i - 1] = nint;
        const std::vector<double> p(GRD.NPSI, 1.0), dop(GRD.NPSI, 0.5);
        const std::vector<double> psi = smooth_potential();
        PAR.IN = InterfaceParams{};
        PAR.IN.XI.v = -2.0;
        PAR.IN.SI.v = 1.0;
        System plain, charged;
        assemble(plain, psi, n, p, dop, dop);
        PAR.IN.CI.v = c.CI;
        PAR.IN.XI.v = c.XI;
        PAR.IN.SI.v = c.SI;
        PAR.IN.NS.v = c.NS;
        PAR.IN.FS.v = c.FS;
        assemble(charged, psi, n, p, dop, dop);
        for (int k = 1; k <= GRD.NXNY; ++k) {
            const int i = (k - 1) % GRD.NX + 1, j = (k - 1) / GRD.NX + 1;
            double expect = 0.0;
            if (j == GRD.JSURF && i > GRD.IXSC && i < GRD.IXDC)
                expect = c.expect(xs[i - 3], x2[i - 3], c.channel);
            EXPECT_NEAR(charged.r[k - 1] - plain.r[k - 1], expect, 1e-13) << c.what << " node " << k;
        }
    }
}

TEST_F(PoissonSystem, FilmBottomChargeOnTheLastSiliconRow) {
    build(true);
    const std::vector<double> psi = smooth_potential();
    const std::vector<double> n(GRD.NPSI, 2.0), p(GRD.NPSI, 1.0), dop(GRD.NPSI, 0.5);
    System plain, charged;
    assemble(plain, psi, n, p, dop, dop);
    PAR.IN.PS.v = 0.6;
    assemble(charged, psi, n, p, dop, dop);
    for (int k = 1; k <= GRD.NXNY; ++k) {
        const int i = (k - 1) % GRD.NX + 1, j = (k - 1) / GRD.NX + 1;
        const double expect = j == GRD.JBOT ? -0.6 * GRD.X2(i) : 0.0;
        EXPECT_NEAR(charged.r[k - 1] - plain.r[k - 1], expect, 1e-13) << k;
    }
}

}  // namespace
