// Continuity discretisation and Newton step on a small hand-made grid: the
// geometric factors of the box method, the contact conditions, the damped and
// clamped update, and whole steps of EQCON checked against a dense solve of the
// box-method system built here from the grid and the Scharfetter-Gummel fluxes.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "continuity/bernoulli.h"
#include "continuity/bernoulli_weights.h"
#include "continuity/continuity_coefficients.h"
#include "continuity/continuity_step.h"
#include "core/grid_record.h"
#include "core/params.h"
#include "core/scales.h"
#include "core/sim_state.h"
#include "core/vector_norms.h"
#include "io/fatal_stop.h"
#include "io/slot_file.h"
#include "physics/recombination.h"
#include "poisson/poisson_coefficients.h"
#include "support/globals_guard.h"
#include "support/hand_grid.h"
#include "support/ieee_limits.h"
#include "support/scales_300k.h"
#include "support/slot_file.h"

namespace {

// Scales of a 300 K device: intrinsic density, density floor and ceiling.
constexpr double C0 = support::C0_300K;
constexpr double NI = support::NI_300K / C0;
constexpr double CMIN = 4.04e-5 / C0;
constexpr double CMAX = 4.7995884e22 / C0;

// Source contact to x = -1 (IXSC = 2), gate x = 0 (IXG1 = 4) to x = 2.5 (IXG2 = 6),
// drain contact from x = 3.5 (IXDC = 8); NX = 9.
const std::vector<double> XLINES = {-2.5, -1.0, -0.5, 0.0, 1.0, 2.5, 3.0, 3.5, 5.0};
// Gate face y = -1 (JGATE = 2), surface y = 0 (JSURF = 3). Bulk: silicon rows
// 3 ... 8 (NYSI = 6). Film: silicon rows 3 ... 7 (NYSI = 5) on an insulator row.
const std::vector<double> YLINES = {-3.0, -1.0, 0.0, 0.4, 1.0, 1.8, 3.0, 4.5};

using Vec = std::vector<double>;
Arr1<double> view(Vec& v) { return Arr1<double>(v.data(), static_cast<int>(v.size())); }

// Sets the grid record as the grid generator and the line lookup would; a
// film ends at row 7.
void set_grid(bool soi) { support::hand_grid(XLINES, YLINES, {2, 4, 6, 8, 2, 3, short(soi ? 7 : 0)}); }

int node(int i, int r) { return i + (r - 1) * GRD.NX; }  // domain node of column i, row r

// Textbook box of domain row r (doubled like X2, Y2): the height of its lateral
// faces. The interface box lies in the silicon only; the last domain row has
// only the half above it (cut, film bottom or substrate contact row).
double face_height(int r) {
    const int j = GRD.JSURF + r - 1;
    return (r > 1 ? GRD.HY(j - 1) : 0.0) + (r < SIM.NYC ? GRD.HY(j) : 0.0);
}
double ref_gx(int i, int r) { return i < GRD.NX ? face_height(r) / GRD.HX(i) : 0.0; }
double ref_gy(int i, int r) { return r < SIM.NYC ? GRD.X2(i) / GRD.HY(GRD.JSURF + r - 1) : 0.0; }
double ref_area(int i, int r) { return GRD.X2(i) * face_height(r) / 2.0; }

// Densities fixed by the contacts: source and drain nodes of the interface row
// and, without a film when all silicon rows are solved, the substrate row.
bool is_contact(int k) {
    const int NX = GRD.NX, i = (k - 1) % NX + 1, r = (k - 1) / NX + 1;
    if (r == 1 && (i <= GRD.IXSC || i >= GRD.IXDC)) return true;
    return !SCL.LSOI && SIM.NYC == GRD.NYSI && r == GRD.NYSI;
}

// B(x) = x/(e^x - 1).
double bernoulli(double x) {
    Vec u{x}, v(1);
    BERFUN(view(u), view(v), 1);
    return u[0];
}

// Inputs of one Newton step on the silicon nodes (NPSI values each).
struct StepInputs {
    Vec psi, cn, cp;     // potential and the two densities
    Vec mul, mut;        // lateral and transversal mobility of the carrier solved
    Vec gen;             // avalanche generation rate, empty when absent
};

// One Newton step of the box-method equations of carrier kc, assembled here
// link by link from the grid, the Scharfetter-Gummel fluxes and the source
// term U with its derivative Q, and solved densely. Returns the densities of
// the NPC domain nodes after the step; contact nodes keep theirs.
Vec reference_step(const StepInputs& in, short kc, const Vec& U, const Vec& Q) {
    const int NX = GRD.NX, NPC = SIM.NPC, NYC = SIM.NYC;
    const Vec& c = kc == 1 ? in.cn : in.cp;
    const double sign = kc == 1 ? 1.0 : -1.0;  // the second carrier drifts the other way
    Eigen::MatrixXd J = Eigen::MatrixXd::Zero(NPC, NPC);
    Eigen::VectorXd F = Eigen::VectorXd::Zero(NPC);
    // Flux g (B(x) c_l - B(-x) c_k) leaves node k towards node l.
    auto link = [&](int k, int l, double g) {
        const double x = sign * (in.psi[l - 1] - in.psi[k - 1]);
        const double bp = bernoulli(x), bm = bernoulli(-x);
        const double flux = g * (bp * c[l - 1] - bm * c[k - 1]);
        F(k - 1) += flux;
        F(l - 1) -= flux;
        J(k - 1, l - 1) += g * bp;
        J(k - 1, k - 1) -= g * bm;
        J(l - 1, k - 1) += g * bm;
        J(l - 1, l - 1) -= g * bp;
    };
    for (int r = 1; r <= NYC; ++r) {
        for (int i = 1; i <= NX; ++i) {
            const int k = node(i, r);
            if (i < NX) link(k, k + 1, ref_gx(i, r) * (in.mul[k - 1] + in.mul[k]) / 2.0);
            if (r < NYC) link(k, k + NX, ref_gy(i, r) * (in.mut[k - 1] + in.mut[k + NX - 1]) / 2.0);
            F(k - 1) -= ref_area(i, r) * U[k - 1];
            J(k - 1, k - 1) -= ref_area(i, r) * Q[k - 1];
        }
    }
    for (int k = 1; k <= NPC; ++k) {
        if (!is_contact(k)) continue;
        J.row(k - 1).setZero();
        J(k - 1, k - 1) = 1.0;
        F(k - 1) = 0.0;
    }
    const Eigen::VectorXd delta = J.fullPivLu().solve(-F);
    Vec next(c.begin(), c.begin() + NPC);
    for (int k = 1; k <= NPC; ++k) next[k - 1] += delta(k - 1);
    return next;
}

// Source term of carrier kc as the recombination model and the stored
// generation rate give it: rate minus generation in U, derivative in Q.
void source_term(const StepInputs& in, short kc, Vec& U, Vec& Q) {
    Vec c = kc == 1 ? in.cn : in.cp;
    Q = kc == 1 ? in.cp : in.cn;
    U.assign(GRD.NPSI, 0.0);
    if (!has_avalanche(SIM.LEVEL)) {
        Q.assign(GRD.NPSI, 0.0);
        return;
    }
    RECOMB(view(U), view(Q), view(c), kc);
    for (size_t k = 0; k < in.gen.size(); ++k) U[k] -= in.gen[k];
}

// Shared records set by hand, a fresh slot file with the Poisson coefficients,
// and restoration afterwards.
class ContinuityStep : public support::GuardedTest {
protected:
    void SetUp() override {
        support::set_ieee_limits();
        SCL.CMIN = CMIN;
        SCL.CMAX = CMAX;
        SCL.LNCMIN = std::log(CMIN);
        SCL.LNCMAX = std::log(CMAX);
        PAR.OP.IN.v = NI;
        PAR.BI.UB.v = -1.5;
        PAR.DE.I.v = SCL.EPSSI / 3.0;
        PAR.DE.K.v = SCL.EPSSI / 2.0;
        for (int c : {1, 2}) {  // recombination: lifetimes, Auger, surface velocities
            PAR.RE.T(c).v = 1.0;
            PAR.RE.C(c).v = 0.01 * c;
            PAR.RE.S(c).v = 0.5 / c;
            PAR.RE.V(c).v = 0.2 * c;
        }
        SIM = SimState{};
    }
    void TearDown() override { SLTDEL(); }
    // Grid, continuity rows (0: all silicon rows), level, fresh slot file and
    // the Poisson coefficients in their slots.
    void build(bool soi, int nyc, short level) {
        set_grid(soi);
        SIM.LEVEL = static_cast<ModelLevel>(level);
        SIM.NYC = static_cast<short>(nyc > 0 ? nyc : GRD.NYSI);
        SIM.NPC = static_cast<short>(SIM.NYC * GRD.NX);
        SIM.NPCNX = static_cast<short>(SIM.NPC - GRD.NX);
        support::open_slot_file();
        Vec a(GRD.NXNY), b(GRD.NXNY), c(GRD.NXNY), d(GRD.NXNY);
        COEPOI(view(a), view(b), view(c), view(d));
    }
    Vec work() const { return Vec(GRD.NXNY, 0.0); }

    // A potential with fields along and across the channel (silicon nodes).
    static Vec potential() {
        Vec psi(GRD.NPSI);
        for (int r = 1; r <= GRD.NYSI; ++r)
            for (int i = 1; i <= GRD.NX; ++i)
                psi[node(i, r) - 1] = 13.0 + 0.6 * GRD.X(i) - 0.8 * GRD.Y(GRD.JSURF + r - 1) +
                                      0.3 * std::sin(1.3 * i + 0.7 * r);
        return psi;
    }
    // Densities n_i exp(sign (psi - phi)) with a quasi-Fermi level phi that
    // rises along the channel by `slope` per unit length, each node off its
    // equilibrium by the relative amount `wobble` times a node pattern.
    static Vec densities(const Vec& psi, double sign, double slope, double wobble) {
        Vec c(GRD.NPSI);
        for (int k = 1; k <= GRD.NPSI; ++k) {
            const double phi = slope * GRD.X((k - 1) % GRD.NX + 1);
            const double off = 1.0 + wobble * std::sin(2.1 * k);
            c[k - 1] = NI * std::exp(sign * (psi[k - 1] - phi)) * off;
        }
        return c;
    }
    // Mobility pattern varying from node to node.
    static Vec mobility(double base, double swing) {
        Vec mu(GRD.NPSI);
        for (int k = 1; k <= GRD.NPSI; ++k) mu[k - 1] = base + swing * std::cos(0.9 * k);
        return mu;
    }
    static void store(Vec v, int slot) {
        SLTPUT(view(v), KSLOT(slot), static_cast<short>(v.size()));
    }
    // Stores the densities, the mobility of carrier kc, the generation rate
    // and the Bernoulli weights of the potential for both carriers.
    void store_inputs(const StepInputs& in, short kc, bool transversal) {
        store(in.cn, SCN);
        store(in.cp, SCP);
        store(in.mul, SMLN + kc - 1);
        if (transversal) store(in.mut, SMTN + kc - 1);
        if (!in.gen.empty()) store(in.gen, SGEN);
        Vec psi = in.psi, a = work(), b = work(), c = work(), d = work(), e = work(), f = work();
        BERCO(view(psi), view(a), view(b), view(c), view(d), view(e), view(f), 2);
    }
    // Runs EQCON for carrier kc; returns the density it leaves in W9 after
    // checking that the slot holds the same.
    Vec run_eqcon(const StepInputs& in, short kc) {
        Vec psi = in.psi;
        std::vector<Vec> w(8, work());
        EQCON(view(psi), view(w[0]), view(w[1]), view(w[2]), view(w[3]), view(w[4]), view(w[5]),
              view(w[6]), view(w[7]), kc);
        Vec c(w[7].begin(), w[7].begin() + GRD.NPSI), stored(GRD.NPSI);
        slot_load(carrier_slot(SCN, kc), on_silicon(view(stored)));
        EXPECT_EQ(stored, c) << "the slot holds the new density";
        return c;
    }
};

}  // namespace

// ---------------------------------------------------------------------------
// Geometry
// ---------------------------------------------------------------------------

TEST_F(ContinuityStep, GeometryIsTheSiliconPartOfTheBoxes) {
    struct Case {
        const char* what;
        bool soi;
        int nyc;
    };
    const Case cases[] = {
        {"bulk, all silicon rows: the last row is the substrate contact", false, 0},
        {"bulk, one-dimensional level: the domain is cut below row 3", false, 3},
        {"film, all silicon rows: the film bottom is insulating", true, 0},
        {"film, one-dimensional level", true, 3},
    };
    for (const Case& c : cases) {
        build(c.soi, c.nyc, 3);
        Vec gx = work(), gy = work(), area = work();
        COECON(view(gx), 1);
        COECON(view(gy), 2);
        COECON(view(area), 3);
        for (int r = 1; r <= SIM.NYC; ++r) {
            for (int i = 1; i <= GRD.NX; ++i) {
                const int k = node(i, r) - 1;
                EXPECT_DOUBLE_EQ(gx[k], ref_gx(i, r)) << c.what << ": GX at " << i << "," << r;
                EXPECT_DOUBLE_EQ(gy[k], ref_gy(i, r)) << c.what << ": GY at " << i << "," << r;
                EXPECT_DOUBLE_EQ(area[k], ref_area(i, r))
                    << c.what << ": area at " << i << "," << r;
            }
        }
        SLTDEL();
    }
}

TEST_F(ContinuityStep, UnknownGeometricKindIsAnInternalError) {
    build(false, 0, 3);
    Vec a = work();
    for (short kind : {0, 4}) {
        try {
            COECON(view(a), kind);
            ADD_FAILURE() << "kind " << kind << " accepted";
        } catch (const FatalStop& stop) {
            EXPECT_EQ(stop.code, 0);
            EXPECT_EQ(stop.message, "FATAL INTERNAL ERROR");
        }
    }
}

// ---------------------------------------------------------------------------
// Contact conditions
// ---------------------------------------------------------------------------

TEST_F(ContinuityStep, ContactsAreFixedAndCutFromTheirNeighbours) {
    struct Case {
        const char* what;
        bool soi;
        int nyc;
        short nrowc;
    };
    const Case cases[] = {
        {"bulk, all rows: the substrate row leaves the system", false, 0, 5},
        {"film: the bottom row is solved", true, 0, 5},
        {"bulk, one-dimensional level: all three rows solved", false, 3, 3},
    };
    for (const Case& c : cases) {
        build(c.soi, c.nyc, 3);
        const int NX = GRD.NX, NPC = SIM.NPC;
        Vec n(NPC), w(NPC), d(NPC), e(NPC), s(NPC), r(NPC);
        for (int k = 1; k <= NPC; ++k) {
            n[k - 1] = 10.0 + k;
            w[k - 1] = 20.0 + k;
            d[k - 1] = -30.0 - k;
            e[k - 1] = 40.0 + k;
            s[k - 1] = 50.0 + k;
            r[k - 1] = 60.0 + k;
        }
        const Vec n0 = n, w0 = w, d0 = d, e0 = e, s0 = s, r0 = r;
        short nrowc = 0;
        BNDCON(view(n), view(w), view(d), view(e), view(s), view(r), nrowc);
        EXPECT_EQ(nrowc, c.nrowc) << c.what;

        for (int k = 1; k <= NPC; ++k) {
            const int i = (k - 1) % NX + 1, row = (k - 1) / NX + 1;
            const bool contact = row == 1 && (i <= GRD.IXSC || i >= GRD.IXDC);
            const bool below_contact = row == 2 && (i <= GRD.IXSC || i >= GRD.IXDC);
            const bool after_source = row == 1 && i >= 2 && i <= GRD.IXSC + 1;
            const bool before_drain = row == 1 && i >= GRD.IXDC - 1;
            const bool above_substrate = !c.soi && c.nyc == 0 && row == GRD.NYSI - 1;
            const int m = k - 1;
            EXPECT_EQ(d[m], contact ? -1.0 : d0[m]) << c.what << ": D(" << k << ")";
            EXPECT_EQ(r[m], contact ? 0.0 : r0[m]) << c.what << ": R(" << k << ")";
            EXPECT_EQ(s[m], contact || above_substrate ? 0.0 : s0[m])
                << c.what << ": S(" << k << ")";
            EXPECT_EQ(e[m], contact || before_drain ? 0.0 : e0[m]) << c.what << ": E(" << k << ")";
            EXPECT_EQ(w[m], contact || after_source ? 0.0 : w0[m]) << c.what << ": W(" << k << ")";
            EXPECT_EQ(n[m], below_contact ? 0.0 : n0[m]) << c.what << ": N(" << k << ")";
        }
        SLTDEL();
    }
}

// ---------------------------------------------------------------------------
// Update
// ---------------------------------------------------------------------------

TEST_F(ContinuityStep, UpdateIsDampedClampedAndMeasured) {
    build(false, 0, 3);
    const double e = sp(1.111f);  // damping factor
    struct Case {
        const char* what;
        bool damp;
        double c, d, expect;
    };
    const Case cases[] = {
        {"positive result is taken as it is", true, 2.0, -1.5, 0.5},
        {"a step to exactly zero keeps 1.111/2.111", true, 1.0, -1.0, e / (1.0 + e)},
        {"a step far below zero keeps about a tenth", true, 1.0, -1000.0,
         1.0 - 1000.0 / (1.0 + 1000.0 * e)},
        {"a step beyond the overflow guard is dropped", true, 0.1, -1e308, 0.1},
        {"undamped: a step below zero ends at the floor", false, 1.0, -1.0, CMIN},
        {"a step above the ceiling ends there", true, 1.0, 1e10, CMAX},
        {"undamped increase", false, 0.25, 0.5, 0.75},
    };
    const int NX = GRD.NX, NN = 2 * NX;
    Vec c(NN), dc(NN);
    for (int k = 1; k <= NN; ++k) {  // interface row: contacts get a step too
        c[k - 1] = 1.0 + 0.1 * k;
        dc[k - 1] = 0.5;
    }
    for (const Case& t : cases) {
        Vec cc = c, dd = dc;
        const int k = NX + 3;  // a node of the second row
        cc[k - 1] = t.c;
        dd[k - 1] = t.d;
        UPDCC(view(cc), view(dd), static_cast<short>(NN), t.damp, 1);
        EXPECT_DOUBLE_EQ(cc[k - 1], t.expect) << t.what;
        EXPECT_EQ(dd[k - 1], t.c) << t.what << ": the old density is returned";
    }
    EXPECT_NEAR(1.0 - 1000.0 / (1.0 + 1000.0 * e), 0.1, 1e-3);

    // Contacts keep their densities, the others move; the norm goes to the
    // carrier's measure and compares the new with the old densities.
    for (short kc : {1, 2}) {
        Vec cc = c, dd = dc;
        SIM.CNRMIN = SIM.CNRMAJ = -1.0;
        UPDCC(view(cc), view(dd), static_cast<short>(NN), true, kc);
        for (int k = 1; k <= NN; ++k) {
            const bool contact = k <= GRD.IXSC || (k >= GRD.IXDC && k <= NX);
            EXPECT_EQ(cc[k - 1], contact ? c[k - 1] : c[k - 1] + 0.5) << "node " << k;
        }
        const double norm = DIFNRM(view(cc), view(dd), NN);
        EXPECT_GT(norm, 0.0);
        EXPECT_EQ(kc == 1 ? SIM.CNRMIN : SIM.CNRMAJ, norm) << "carrier " << kc;
        EXPECT_EQ(kc == 1 ? SIM.CNRMAJ : SIM.CNRMIN, -1.0) << "carrier " << kc;
    }
}

// ---------------------------------------------------------------------------
// Newton step
// ---------------------------------------------------------------------------

TEST_F(ContinuityStep, NewtonStepSolvesTheBoxMethodEquations) {
    struct Case {
        const char* what;
        bool soi;
        int nyc;
        short level, kc;
        bool transversal, generation;
    };
    const Case cases[] = {
        {"2-D level, channel carriers, current from source to drain", false, 0, 3, 1, false, false},
        {"2-D level, a transversal mobility of its own", false, 0, 3, 1, true, false},
        {"film: the insulating bottom row is solved", true, 0, 3, 1, false, false},
        {"1-D level: three rows solved", false, 3, 1, 1, false, false},
        {"1-D level on a film", true, 3, 1, 1, true, false},
        {"avalanche level, channel carriers with recombination", false, 0, 4, 1, false, false},
        {"avalanche level, other carriers with recombination and generation", false, 0, 4, 2,
         true, true},
        {"carrier-temperature level on a film, with generation", true, 0, 5, 1, false, true},
    };
    for (const Case& t : cases) {
        build(t.soi, t.nyc, t.level);
        StepInputs in;
        in.psi = potential();
        in.cn = densities(in.psi, 1.0, 0.05, 0.2);
        in.cp = densities(in.psi, -1.0, -0.05, 0.2);
        in.mul = mobility(1.0, 0.4);
        in.mut = t.transversal ? mobility(0.6, 0.2) : in.mul;
        if (t.generation) {
            in.gen.resize(GRD.NPSI);
            for (int k = 1; k <= GRD.NPSI; ++k) in.gen[k - 1] = 1e-4 * (1.0 + 0.5 * std::sin(k));
        }
        store_inputs(in, t.kc, t.transversal);
        Vec U, Q;
        source_term(in, t.kc, U, Q);
        const Vec expect = reference_step(in, t.kc, U, Q);
        const Vec& before = t.kc == 1 ? in.cn : in.cp;

        const Vec c = run_eqcon(in, t.kc);
        for (int k = 1; k <= SIM.NPC; ++k) {
            ASSERT_GT(expect[k - 1], 0.0) << t.what << ": no damping in this case";
            // Two different direct solves of a well-conditioned 54-node system:
            // they agree to about 1e-14; 1e-12 leaves room for their rounding.
            EXPECT_NEAR(c[k - 1], expect[k - 1], 1e-12 * expect[k - 1]) << t.what << ": node " << k;
        }
        // The norm measures the change of the solved rows only.
        const int solved = is_contact(SIM.NPC) ? SIM.NPC - GRD.NX : SIM.NPC;
        Vec old(before.begin(), before.begin() + solved), now(c.begin(), c.begin() + solved);
        const double norm = DIFNRM(view(now), view(old), solved);
        EXPECT_DOUBLE_EQ(t.kc == 1 ? SIM.CNRMIN : SIM.CNRMAJ, norm) << t.what;

        // Below the solved rows the quasi-Fermi level of the last solved row
        // continues downwards; the substrate contact row keeps its densities.
        const int NLIM = t.soi ? GRD.NYSI : GRD.NYSI - 1;
        for (int i = 1; i <= GRD.NX; ++i) {
            const int k0 = node(i, SIM.NYC);
            const double phi = in.psi[k0 - 1] - std::log(c[k0 - 1]);
            for (int r = SIM.NYC + 1; r <= NLIM; ++r) {
                const int k = node(i, r);
                EXPECT_NEAR(in.psi[k - 1] - std::log(c[k - 1]), phi, 1e-12 * std::abs(phi))
                    << t.what << ": extrapolated node " << i << "," << r;
            }
            for (int r = std::max<int>(NLIM, SIM.NYC) + 1; r <= GRD.NYSI; ++r)
                EXPECT_EQ(c[node(i, r) - 1], before[node(i, r) - 1]) << t.what << ": substrate";
        }
        EXPECT_NE(KSLOT(SJLN + t.kc - 1), -1) << t.what << ": the current densities are stored";
        SLTDEL();
    }
}

TEST_F(ContinuityStep, EquilibriumBranchSetsTheOtherCarriers) {
    struct Case {
        const char* what;
        bool soi;
        int nyc;
        short level;
    };
    const Case cases[] = {
        {"2-D level, bulk: the substrate row keeps its contact densities", false, 0, 3},
        {"1-D level on a film: every silicon row off the contacts", true, 3, 1},
    };
    for (const Case& t : cases) {
        build(t.soi, t.nyc, t.level);
        StepInputs in;
        in.psi = potential();
        in.psi[node(4, 2) - 1] = 60.0;   // the equilibrium density underflows the floor
        in.psi[node(5, 3) - 1] = -40.0;  // and exceeds the ceiling
        in.cn = densities(in.psi, 1.0, 0.0, 0.0);
        in.cp = densities(in.psi, -1.0, 0.1, 0.3);
        store(in.cn, SCN);
        store(in.cp, SCP);
        SIM.CNRMIN = -1.0;

        const Vec c = run_eqcon(in, 2);
        const int P = t.soi ? GRD.NPSI : GRD.NPSI - GRD.NX;
        const double v = std::log(NI) + PAR.BI.UB.v;
        for (int k = 1; k <= GRD.NPSI; ++k) {
            const double old = in.cp[k - 1];
            if (k > P || (k <= GRD.NX && is_contact(k))) {
                EXPECT_EQ(c[k - 1], old) << t.what << ": contact node " << k;
                continue;
            }
            const double x = std::min(std::max(std::log(CMIN), v - in.psi[k - 1]), std::log(CMAX));
            const double e = std::min(std::max(CMIN, std::exp(x)), CMAX);
            // The update is the difference to the old density, added back: exact
            // to the rounding of the larger of the two.
            EXPECT_NEAR(c[k - 1], e, 4 * DBL_EPSILON * std::max(e, old))
                << t.what << ": node " << k;
        }
        // The exponent is limited to the logarithms of floor and ceiling (the
        // old density 1e11 at the second node sets the rounding there).
        EXPECT_NEAR(c[node(4, 2) - 1], CMIN, 1e-14 * CMIN) << t.what;
        EXPECT_NEAR(c[node(5, 3) - 1], CMAX, 4 * DBL_EPSILON * in.cp[node(5, 3) - 1]) << t.what;
        Vec old(in.cp.begin(), in.cp.begin() + P), now(c.begin(), c.begin() + P);
        EXPECT_DOUBLE_EQ(SIM.CNRMAJ, DIFNRM(view(now), view(old), P)) << t.what;
        EXPECT_EQ(SIM.CNRMIN, -1.0) << t.what;
        EXPECT_EQ(KSLOT(SJLP), -1) << t.what << ": no current densities in this branch";
        SLTDEL();
    }
}

TEST_F(ContinuityStep, NewtonStepsReturnToTheBoltzmannDensities) {
    // Densities n_i exp(+-psi) share one quasi-Fermi level: no current flows
    // and n p = n_i^2 makes the recombination vanish, so they solve the
    // discrete equations exactly. Interior nodes start off them by up to 30 %.
    struct Case {
        const char* what;
        bool soi;
        short level;
        int steps;
    };
    const Case cases[] = {
        {"2-D level, bulk: the linear equation is solved by one step", false, 3, 1},
        {"2-D level, film", true, 3, 1},
        {"avalanche level, both carriers alternately with recombination", false, 4, 6},
        {"avalanche level on a film, with surface recombination at its bottom", true, 4, 6},
    };
    for (const Case& t : cases) {
        build(t.soi, 0, t.level);
        StepInputs in;
        in.psi = potential();
        const Vec n0 = densities(in.psi, 1.0, 0.0, 0.0), p0 = densities(in.psi, -1.0, 0.0, 0.0);
        in.cn = n0;
        in.cp = p0;
        for (int k = 1; k <= GRD.NPSI; ++k) {
            if (is_contact(k)) continue;
            in.cn[k - 1] *= 1.0 + 0.3 * std::sin(2.1 * k);
            in.cp[k - 1] *= 1.0 - 0.3 * std::cos(1.7 * k);
        }
        in.mul = mobility(1.0, 0.4);
        store_inputs(in, 1, false);
        store(mobility(0.5, 0.2), SMLP);
        Vec cn, cp = p0;
        for (int step = 1; step <= t.steps; ++step) {
            if (has_avalanche(static_cast<ModelLevel>(t.level))) cp = run_eqcon(in, 2);
            cn = run_eqcon(in, 1);
        }
        // Rounding of the solves only (about 1e-14 relative).
        for (int k = 1; k <= GRD.NPSI; ++k) {
            EXPECT_NEAR(cn[k - 1], n0[k - 1], 1e-12 * n0[k - 1]) << t.what << ": n at " << k;
            EXPECT_NEAR(cp[k - 1], p0[k - 1], 1e-12 * p0[k - 1]) << t.what << ": p at " << k;
        }
        // A further step finds nothing left to change.
        if (t.level >= 4) cp = run_eqcon(in, 2);
        cn = run_eqcon(in, 1);
        EXPECT_LT(SIM.CNRMIN, 1e-12) << t.what;
        if (t.level >= 4) {
            EXPECT_LT(SIM.CNRMAJ, 1e-12) << t.what;
        }
        SLTDEL();
    }
}
