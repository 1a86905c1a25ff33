// Net doping, contact values, carrier densities of the non-contact nodes and
// the analytic initial potential, on a small hand-made device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "control/initial_solution.h"
#include "core/grid_record.h"
#include "core/params.h"
#include "core/scales.h"
#include "core/sim_state.h"
#include "core/sp.h"
#include "io/slot_file.h"
#include "poisson/boundary_values.h"
#include "support/globals_guard.h"
#include "support/hand_grid.h"
#include "support/slot_file.h"

namespace {

// Scaled intrinsic density, substrate doping, density floor and ceiling.
constexpr double NI = 1e-3;
constexpr double NB = 4.0;
constexpr double CMIN = 1e-20;
constexpr double CMAX = 1e6;
constexpr double NOT_GIVEN = 2e10;  // preset of UG and UF ("not in the deck")
constexpr double SENTINEL = -7.25;  // marks values a routine must not touch

// Values computed here along another route than the code's differ by a few
// rounding steps (exponentials of arguments up to about 100 included): 1e-12
// relative is far below any formula mistake and far above rounding.
constexpr double REL = 1e-12;

// Potentials: relative to their size, but at least to 1 (they pass through 0).
void expect_close(double got, double want, const char* what) {
    EXPECT_NEAR(got, want, REL * std::max(1.0, std::abs(want))) << what;
}
// Densities: relative, whatever their size.
void expect_rel(double got, double want, const char* what) {
    EXPECT_NEAR(got, want, REL * std::abs(want)) << what;
}

// Grid of the test device (scaled lengths). Columns: source contact 1..2,
// gate 4..12 (x = 0 .. L = 2), drain contact 14..15. Rows: gate 1..2 (oxide
// thickness 0.5), interface row 4, silicon rows 4..8; with a silicon film the
// film ends at row 8 and row 9 lies in the buried insulator.
const std::vector<double> XLINES = {-3, -1.5, -0.5, 0, 0.05, 0.4, 0.7, 0.9,
                                    1.4, 1.6, 1.95, 2, 2.6, 3.5, 5};
const std::vector<double> YLINES = {-1, -0.5, -0.2, 0, 0.1, 0.3, 0.8, 2.0};
constexpr int IXSC = 2, IXG1 = 4, IXG2 = 12, IXDC = 14, NX = 15;
constexpr int JGATE = 2, JSURF = 4, JBOT = 8, NYSI = 5;
constexpr int IXJS = 5, IXJD = 11;  // the junction columns of the test doping

void build_grid(bool lsoi) {
    std::vector<double> y = YLINES;
    if (lsoi) y.push_back(3.0);
    const short jbot = lsoi ? JBOT : 0;  // 0: bulk silicon down to the last row
    support::hand_grid(XLINES, y, {IXSC, IXG1, IXG2, IXDC, JGATE, JSURF, jbot});
}

// Scaled units of a 300 K device and the parameters the routines read.
void set_parameters(bool lsoi) {
    SCL.UT = 0.025852;
    SCL.L0 = 2.5e-6;
    SCL.C0 = 2.5857e16;
    SCL.EPSSI = sp(11.7f);
    SCL.CMIN = CMIN;
    SCL.CMAX = CMAX;
    SCL.LNCMIN = std::log(CMIN);
    SCL.LNCMAX = std::log(CMAX);
    SCL.D1 = SCL.D2 = 0.5;
    LIM.XEXP = -std::log(std::numeric_limits<double>::min());
    PAR.OP.IN.v = NI;
    PAR.PR.NB.v = NB;
    PAR.DE.C.v = 1;
    PAR.DE.L.v = 2.0;
    PAR.DE.T.v = 0.5;
    PAR.DE.I.v = 3.9;
    PAR.DE.G.v = 0.3;
    PAR.DE.F.v = lsoi ? 2.0 : 0.0;
    PAR.BI.UB.v = 0.0;
    PAR.BI.UD.v = 0.0;
    PAR.BI.UG.v = NOT_GIVEN / SCL.UT;
    PAR.OP.UF.v = NOT_GIVEN;
    PAR.OP.RB.v = 0.0;
    PAR.OP.MO.v = 3;
    SIM = SimState{};
}

// Neutral majority densities and the equilibrium potential of a region of net
// doping c; the potential as asinh(c / 2 n_i), exact for either sign.
double s_of(double c) { return std::sqrt(c * c + 4 * NI * NI); }
double n_neutral(double c) { return (c + s_of(c)) / 2; }
double p_neutral(double c) { return (s_of(c) - c) / 2; }
double psi_eq(double c) { return std::asinh(c / (2 * NI)); }

// Fixture: the device above, the global records saved and restored, a fresh
// slot file, and the arrays of one call.
class Device : public support::GuardedTest {
protected:
    void SetUp() override { setup(false); }
    void TearDown() override { SLTDEL(); }

    // Rebuilds everything, with or without the silicon film.
    void setup(bool lsoi) {
        SLTDEL();
        build_grid(lsoi);
        set_parameters(lsoi);
        support::open_slot_file(GRD.NXNY);
        psi.assign(GRD.NXNY, SENTINEL);
        cn.assign(GRD.NXNY, SENTINEL);
        cp.assign(GRD.NXNY, SENTINEL);
        cnet.assign(GRD.NXNY, SENTINEL);
    }

    // Source and drain regions in the two top silicon rows (1000, or 500 in
    // the columns next to the channel), a substrate of NB and a surface
    // implant `a` in the interface row, 1.5 a in column 8 (inside the range
    // averaged for the channel doping). Stored in SDON and SACC.
    void store_doping(double a, bool junctions = true) {
        std::vector<double> don(GRD.NPSI, 0.0), acc(GRD.NPSI, NB);
        for (int r = 1; r <= 2 && junctions; ++r)
            for (int i = 1; i <= NX; ++i) {
                if (i <= 3 || i >= 13) don[idx(i, r)] = 1000;
                if (i == IXG1 || i == IXG2) don[idx(i, r)] = 500;
            }
        for (int i = 1; i <= NX; ++i) acc[idx(i, 1)] = a;
        acc[idx(8, 1)] = 1.5 * a;
        slot_store(SDON, on_silicon(Arr1<double>(don.data(), GRD.NPSI)));
        slot_store(SACC, on_silicon(Arr1<double>(acc.data(), GRD.NPSI)));
    }

    static int idx(int i, int r) { return (i - 1) + (r - 1) * NX; }
    double& P(int i, int j) { return psi[(i - 1) + (j - 1) * NX]; }
    double& N(int i, int r) { return cn[idx(i, r)]; }
    double& Q(int i, int r) { return cp[idx(i, r)]; }
    double& C(int i, int r) { return cnet[idx(i, r)]; }
    static Arr1<double> view(std::vector<double>& v) { return Arr1<double>(v.data(), int(v.size())); }

    // The contents of slot k (n elements).
    std::vector<double> slot(int k, int n) {
        std::vector<double> v(n);
        SLTGET(Arr1<double>(v.data(), n), KSLOT(k), static_cast<short>(n));
        return v;
    }
    static std::vector<double> silicon_part(const std::vector<double>& v) {
        return std::vector<double>(v.begin(), v.begin() + GRD.NPSI);
    }
    static bool contact_node(int i, int r) {
        return (r == 1 && (i <= IXSC || i >= IXDC)) || (r == NYSI && !SCL.LSOI);
    }

    std::vector<double> psi, cn, cp, cnet;
};

// ---------------------------------------------------------------- CCNET

TEST_F(Device, NetDopingFrameAndFloor) {
    struct Case {
        const char* what;
        short type;
        double a, b, expect;
    };
    const Case cases[] = {
        {"equal arrays, n-channel: floor +n_i", 1, 5, 5, NI},
        {"equal arrays, p-channel: floor +n_i", -1, 5, 5, NI},
        {"exactly -n_i keeps its value", 1, 0, NI, -NI},
        {"exactly +n_i keeps its value", -1, 0, NI, NI},
        {"just inside the floor becomes +n_i", 1, 0, 0.999 * NI, NI},
        {"n-channel: donors minus acceptors", 1, 10, 4, 6},
        {"p-channel: acceptors minus donors", -1, 10, 4, -6},
    };
    for (const auto& c : cases) {
        PAR.DE.C.v = c.type;
        std::vector<double> a(GRD.NPSI, c.a), b(GRD.NPSI, c.b);
        CCNET(view(cnet), view(a), view(b));
        for (int k = 0; k < GRD.NPSI; ++k) EXPECT_EQ(cnet[k], c.expect) << c.what << " node " << k;
        EXPECT_EQ(cnet[GRD.NPSI], SENTINEL) << c.what << ": only NPSI nodes";
    }
}

TEST_F(Device, NetDopingInPlace) {
    std::vector<double> a(GRD.NPSI), b(GRD.NPSI);
    for (int k = 0; k < GRD.NPSI; ++k) {
        a[k] = 3.0 * k;
        b[k] = 2.0 * k + 1.0;
    }
    CCNET(view(a), view(a), view(b));
    EXPECT_EQ(a[0], -1.0);
    EXPECT_EQ(a[1], NI) << "3 - 3 = 0 lifted to the floor";
    for (int k = 2; k < GRD.NPSI; ++k) EXPECT_EQ(a[k], k - 1.0) << k;
}

// ---------------------------------------------------------------- BNDVAL

// Contact densities for every kind of contact doping, and the contact
// potentials built from them; non-contact nodes are left alone.
TEST_F(Device, ContactDensitiesAndPotentials) {
    for (int r = 1; r <= NYSI; ++r)
        for (int i = 1; i <= NX; ++i) C(i, r) = -NB;
    for (int i = 1; i <= NX; ++i) C(i, 1) = 992;
    C(1, 1) = NI;       // at the floor left by CCNET
    C(15, 1) = 1e15;    // minority density below the floor
    C(6, NYSI) = -1e15;
    SIM.UGEFF = 7.0;
    SIM.corrections.DVS = 0.3;
    SIM.corrections.DVD = -0.2;
    PAR.BI.UD.v = 5.0;
    PAR.BI.UB.v = -2.0;
    BNDVAL(view(psi), view(cn), view(cp), view(cnet), true);

    const double golden = (1 + std::sqrt(5.0)) / 2;
    expect_rel(N(1, 1), NI * golden, "floor node: n_i (1 + sqrt 5)/2");
    expect_rel(Q(1, 1), NI / golden, "floor node: p = n_i / golden ratio");
    expect_rel(N(2, 1), 992 + NI * NI / 992, "C >> n_i: n ~ C");
    expect_rel(Q(2, 1), NI * NI / N(2, 1), "C >> n_i: p from mass action");
    EXPECT_EQ(Q(15, 1), CMIN) << "minority density floored";
    expect_rel(Q(3, NYSI), p_neutral(-NB), "substrate contact: p ~ NB");
    expect_rel(N(3, NYSI), NI * NI / Q(3, NYSI), "substrate contact: n from mass action");
    EXPECT_EQ(N(6, NYSI), CMIN) << "minority electrons floored";
    for (int r = 1; r <= NYSI; ++r)
        for (int i = 1; i <= NX; ++i)
            if (!contact_node(i, r)) {
                EXPECT_EQ(N(i, r), SENTINEL) << i << "," << r;
                EXPECT_EQ(Q(i, r), SENTINEL) << i << "," << r;
            }

    for (int j = 1; j <= JGATE; ++j)
        for (int i = IXG1; i <= IXG2; ++i) EXPECT_EQ(P(i, j), 7.0) << "gate " << i << "," << j;
    for (int j = 1; j <= JSURF; ++j) {
        expect_close(P(1, j), std::log(golden) + 0.3, "source contact at the floor node");
        expect_close(P(2, j), std::log(N(2, 1) / NI) + 0.3, "source contact");
        expect_close(P(14, j), std::log(N(14, 1) / NI) + 5.0 - 0.2, "drain contact");
    }
    expect_close(P(3, 1), P(2, 1) + (7.0 - P(2, 1)) / 1.5, "top row, source side: linear in x");
    expect_close(P(13, 1), 7.0 + (P(14, 1) - 7.0) * 0.6 / 1.5, "top row, drain side");
    for (int i = 1; i <= NX; ++i)
        expect_close(P(i, JBOT), -2.0 - std::log(Q(i, NYSI) / NI), "substrate contact");
    EXPECT_EQ(P(3, 2), SENTINEL) << "insulator beside the gate is not a contact";
    EXPECT_EQ(P(8, JSURF), SENTINEL);
    EXPECT_EQ(P(8, 6), SENTINEL);

    EXPECT_EQ(slot(SPSI, GRD.NXNY), psi);
    EXPECT_EQ(slot(SCN, GRD.NPSI), silicon_part(cn));
    EXPECT_EQ(slot(SCP, GRD.NPSI), silicon_part(cp));
}

// Without the density flag the contact densities are taken as given and the
// net doping is never read.
TEST_F(Device, ContactPotentialsFromGivenDensities) {
    for (int k = 0; k < GRD.NPSI; ++k) cn[k] = cp[k] = 2.0;
    SIM.UGEFF = -1.0;
    BNDVAL(view(psi), view(cn), view(cp), Arr1<double>(), false);
    EXPECT_EQ(KSLOT(SCN), -1);
    EXPECT_EQ(KSLOT(SCP), -1);
    for (int k = 0; k < GRD.NPSI; ++k) EXPECT_EQ(cn[k], 2.0);
    expect_close(P(1, 1), std::log(2.0 / NI), "source contact from the given CN");
    expect_close(P(7, JBOT), -std::log(2.0 / NI), "substrate contact from the given CP");
    EXPECT_EQ(slot(SPSI, GRD.NXNY), psi);
}

// The substrate row: equilibrium value, absent for a film, or moved by the
// bulk-resistance drop, the interior left as it is.
TEST_F(Device, SubstrateRowAndBulkResistance) {
    enum Expect { EQUILIBRIUM, NONE, SHIFTED };
    struct Case {
        const char* what;
        bool lsoi;
        double rb;
        short mo;
        Expect expect;
    };
    const Case cases[] = {
        {"RB = 0 at the avalanche level", false, 0.0, 5, EQUILIBRIUM},
        {"RB given below the avalanche level", false, 50.0, 3, EQUILIBRIUM},
        {"silicon film: no substrate contact", true, 50.0, 5, NONE},
        {"RB at the avalanche level: resistive drop", false, 50.0, 4, SHIFTED},
        {"RB at the avalanche level: drop capped 4 below the source", false, 5000.0, 5, SHIFTED},
    };
    const std::vector<double> col5 = {0.1, 0.4, 1.0, 4.0};  // CP of column 5, rows 2..5
    for (const auto& c : cases) {
        setup(c.lsoi);
        PAR.OP.RB.v = c.rb;
        PAR.OP.MO.v = c.mo;
        PAR.BI.UB.v = -1.0;
        SIM.PSIB = 8.0;
        SIM.corrections.DVB = 0.02 * c.rb;  // the internal bulk correction, -I_B R_B with I_B = -0.02
        for (int k = 0; k < GRD.NPSI; ++k) cn[k] = cp[k] = NB;
        for (int r = 2; r <= NYSI; ++r) Q(5, r) = col5[r - 2];
        for (int j = JSURF; j <= GRD.NY; ++j)
            for (int i = IXSC + 1; i <= IXDC - 1; ++i) P(i, j) = 0.5;
        for (int j = JSURF + 1; j <= GRD.NY; ++j)
            for (int i = 1; i <= NX; ++i) P(i, j) = 0.5;
        BNDVAL(view(psi), view(cn), view(cp), Arr1<double>(), false);

        const double contact = -1.0 - std::log(NB / NI);
        if (c.expect == NONE) {
            for (int i = 1; i <= NX; ++i) EXPECT_EQ(P(i, JBOT), 0.5) << c.what;
            continue;
        }
        if (c.expect == EQUILIBRIUM) {
            for (int i = 1; i <= NX; ++i) expect_close(P(i, JBOT), contact, c.what);
            EXPECT_EQ(P(8, JBOT - 1), 0.5) << c.what;
            continue;
        }
        const double source = std::log(NB / NI);  // P(1, JSURF), no series drop
        const double target = std::min(source - 4.0, 0.02 * c.rb - 1.0 - 8.0);
        const double delta = target - contact;
        expect_close(P(1, JBOT), target, c.what);
        // Only the contact row moves; the interior keeps its values.
        for (int j = JSURF + 1; j <= JBOT - 1; ++j)
            for (int i : {1, 5, 8}) EXPECT_EQ(P(i, j), 0.5) << c.what << ": interior node " << i << ", " << j;
        EXPECT_EQ(P(8, JSURF), 0.5) << c.what << ": the interface row stays";
        EXPECT_EQ(P(1, JSURF), source) << c.what << ": the source contact stays";
        expect_close(P(8, JBOT), target, c.what);
        expect_close(P(5, JBOT), contact + delta, c.what);
    }
}

// ---------------------------------------------------------------- INITC

TEST_F(Device, DensitiesOfTheNonContactNodes) {
    struct Case {
        const char* what;
        bool lsoi;
        short mode;
    };
    const Case cases[] = {
        {"neutral CN only", false, 1},   {"equilibrium CP only", false, 2},
        {"both", false, 3},              {"both, silicon film", true, 3},
    };
    // Net doping of every sign and size; potentials that reach both clamps.
    const double dop[5] = {992, -NB, NI, -1e15, 30};
    const double pot[5] = {3.0, -5.0, 100.0, -30.0, 0.2};
    for (const auto& c : cases) {
        setup(c.lsoi);
        PAR.BI.UB.v = -0.5;
        for (int r = 1; r <= NYSI; ++r)
            for (int i = 1; i <= NX; ++i) {
                C(i, r) = dop[(i + r) % 5];
                P(i, JSURF - 1 + r) = pot[(2 * i + r) % 5];
            }
        INITC(view(psi).from(GRD.NPOX + 1), view(cn), view(cp), view(cnet), c.mode);

        const bool setn = c.mode % 2 == 1, setp = c.mode >= 2;
        for (int r = 1; r <= NYSI; ++r)
            for (int i = 1; i <= NX; ++i) {
                if (contact_node(i, r) || !setn) {
                    EXPECT_EQ(N(i, r), SENTINEL) << c.what << " CN " << i << "," << r;
                } else {
                    const double d = C(i, r);
                    const double want =
                        d >= 0 ? n_neutral(d) : std::max(NI * NI / p_neutral(d), CMIN);
                    expect_rel(N(i, r), want, c.what);
                }
                if (contact_node(i, r) || !setp) {
                    EXPECT_EQ(Q(i, r), SENTINEL) << c.what << " CP " << i << "," << r;
                } else {
                    const double want =
                        std::clamp(NI * std::exp(-0.5 - P(i, JSURF - 1 + r)), CMIN, CMAX);
                    expect_rel(Q(i, r), want, c.what);
                }
            }
        EXPECT_EQ(slot_present(SCN), setn) << c.what;
        EXPECT_EQ(slot_present(SCP), setp) << c.what;
        if (setn) {
            EXPECT_EQ(slot(SCN, GRD.NPSI), silicon_part(cn)) << c.what;
        }
        if (setp) {
            EXPECT_EQ(slot(SCP, GRD.NPSI), silicon_part(cp)) << c.what;
        }
    }
}

// ---------------------------------------------------------------- INIT

// Mean channel doping of the test doping with surface implant a: rows y = 0
// (box height 0.1) and y = 0.1 (0.3) lie above 4 nm; columns 7, 8, 9 have box
// widths 0.5, 0.7, 0.7, column 8 carrying 1.5 a at the surface.
double channel_doping(double a) {
    return (0.1 * (0.5 * a + 0.7 * 1.5 * a + 0.7 * a) + 0.3 * (0.5 + 0.7 + 0.7) * NB) / (0.4 * 1.9);
}

// Body coefficient in units of sqrt(U_T): the textbook sqrt(2 q eps_Si eps_0 N)/C_ox
// in V^(1/2), divided by sqrt(2 U_T).
double body_coefficient(double nch) {
    const double q = sp(1.6021892e-19f), eps0 = sp(8.8541878e-14f);
    const double cox = PAR.DE.I.v * eps0 / (PAR.DE.T.v * SCL.L0);
    return std::sqrt(2 * q * SCL.EPSSI * eps0 * nch * SCL.C0) / cox / std::sqrt(2 * SCL.UT);
}

const double PSIB = std::asinh(NB / (2 * NI));  // substrate Fermi potential

class Init : public Device {
protected:
    void run(double a, bool junctions = true) {
        store_doping(a, junctions);
        INIT(view(psi), view(cn), view(cp), view(cnet));
    }
};

// Flatband voltage from the gate work function when not given, the effective
// gate voltage, and the gate set to the threshold estimate when not given.
TEST_F(Init, GateVoltagesAndThresholdEstimate) {
    struct Case {
        const char* what;
        double ug, uf, ub, nb;
    };
    const double absent = NOT_GIVEN / 0.025852;
    const Case cases[] = {
        {"neither gate nor flatband voltage given", absent, NOT_GIVEN, 0.0, NB},
        {"no gate voltage, reverse-biased bulk", absent, NOT_GIVEN, -3.0, NB},
        {"no gate voltage of a p-channel deck (mirrored sign)", -absent, -30.0, 0.0, NB},
        {"gate and flatband voltage given", 40.0, -30.0, 0.0, NB},
        {"channel doping below a tenth of NB: raised to NB/10", absent, NOT_GIVEN, 0.0, 100.0},
    };
    for (const auto& c : cases) {
        setup(false);
        PAR.BI.UG.v = c.ug;
        PAR.OP.UF.v = c.uf;
        PAR.BI.UB.v = c.ub;
        PAR.PR.NB.v = c.nb;
        run(8);
        ASSERT_EQ(SIM.IERR, StopCode::None) << c.what;
        const double psib = std::asinh(c.nb / (2 * NI));
        const double uf = c.uf == NOT_GIVEN ? 0.3 / 0.025852 - psib : c.uf;
        const double gamma = body_coefficient(std::max(channel_doping(8), c.nb / 10));
        const double vt0 = psib + gamma * std::sqrt(2 * (2 * psib - c.ub));
        const bool given = std::abs(c.ug) < 1e10;
        expect_close(SIM.PSIB, psib, c.what);
        expect_close(PAR.OP.UF.v, uf, c.what);
        expect_close(SIM.UGEFF, given ? c.ug - uf - psib : vt0, c.what);
        expect_close(PAR.BI.UG.v, given ? c.ug : vt0 + uf + psib, c.what);
        expect_close(P(8, 1), SIM.UGEFF, "the gate electrode carries UGEFF");
    }
}

// The pieces of the initial potential outside the channel surface, the final
// densities and the stored slots.
TEST_F(Init, NeutralRegionsJunctionsInsulatorAndDensities) {
    const double UD = 3.0, UB = -1.0;
    PAR.BI.UD.v = UD;
    PAR.BI.UB.v = UB;
    run(8);
    ASSERT_EQ(SIM.IERR, StopCode::None);
    EXPECT_EQ(SIM.IXJS, IXJS);
    EXPECT_EQ(SIM.IXJD, IXJD);
    EXPECT_EQ(C(1, 1), 992.0) << "CNET returns the net doping";
    EXPECT_EQ(C(8, 1), -12.0);

    expect_close(P(1, JSURF), psi_eq(992), "source contact");
    expect_close(P(15, JSURF), psi_eq(992) + UD, "drain contact");
    expect_close(P(3, JSURF), psi_eq(992), "interface between contact and junction");
    expect_close(P(4, JSURF), psi_eq(492), "interface at the gate edge");
    expect_close(P(12, JSURF), psi_eq(492) + UD, "drain side of the interface");
    expect_close(P(13, JSURF), psi_eq(992) + UD, "drain side of the interface");

    // Source column 3: neutral with the doping one row up, then a depletion
    // parabola from row 6 down to the substrate value.
    expect_close(P(3, JSURF + 1), psi_eq(992), "source neutral, row 5");
    expect_close(P(3, JSURF + 2), psi_eq(996), "source neutral, row 6");
    const double ye = 0.3 + std::sqrt((P(3, JSURF + 2) - P(3, JBOT)) / NB);
    expect_close(P(3, JSURF + 3), P(3, JBOT) + NB * (ye - 0.8) * (ye - 0.8), "source depletion");
    expect_close(P(13, JSURF + 1), psi_eq(992) + UD, "drain neutral");
    expect_close(P(3, JBOT), UB - std::log(p_neutral(-NB) / NI), "substrate contact");

    // Channel column 8 below a depleted surface.
    const double nch = channel_doping(8);
    const double w = std::sqrt(std::max(0.0, P(8, JSURF) - P(8, JBOT)) / nch);
    for (int j = JSURF + 1; j <= JBOT - 1; ++j) {
        const double d = std::max(0.0, w - GRD.Y(j));
        expect_close(P(8, j), P(8, JBOT) + nch * d * d, "channel depletion");
    }
    // Junction columns: linear in x between their neighbours.
    for (int j = JSURF + 1; j <= JBOT - 1; ++j) {
        expect_close(P(IXJS, j), 0.125 * P(IXJS + 1, j) + 0.875 * P(IXJS - 1, j), "source junction");
        expect_close(P(IXJD, j), 0.875 * P(IXJD + 1, j) + 0.125 * P(IXJD - 1, j), "drain junction");
    }

    // Insulator: beside the gate linear in x, under it linear in y to UGEFF.
    const double ug = SIM.UGEFF;
    expect_close(P(3, JGATE), P(2, JGATE) + (ug - P(2, JGATE)) / 1.5, "oxide beside the gate");
    expect_close(P(13, JGATE), ug + (P(14, JGATE) - ug) * 0.6 / 1.5, "oxide beside the gate");
    for (int i = IXSC + 1; i <= IXDC - 1; ++i)
        expect_close(P(i, JGATE + 1), 0.6 * P(i, JSURF) + 0.4 * ug, "oxide under the gate");

    // Densities: neutral CN, CP in equilibrium with the potential, contacts
    // from the contact doping.
    expect_rel(N(8, 2), NI * NI / p_neutral(-NB), "channel CN from neutrality");
    expect_rel(Q(8, 2), std::clamp(NI * std::exp(UB - P(8, JSURF + 1)), CMIN, CMAX),
               "channel CP from the potential");
    expect_rel(N(3, 1), n_neutral(992), "interface CN from neutrality");
    expect_rel(N(1, 1), n_neutral(992), "contact CN");
    expect_rel(Q(8, NYSI), p_neutral(-NB), "substrate contact CP");
    EXPECT_EQ(slot(SPSI, GRD.NXNY), psi);
    EXPECT_EQ(slot(SCN, GRD.NPSI), silicon_part(cn));
    EXPECT_EQ(slot(SCP, GRD.NPSI), silicon_part(cp));
}

// A gate below flatband: the surface sits at -phi_ch between two parabolic
// depletion flanks, whose widths are shrunk together when they overfill the
// effective channel length.
TEST_F(Init, BelowFlatbandDepletionFlanks) {
    struct Case {
        const char* what;
        double a, ud;
        bool shrunk;
    };
    const Case cases[] = {
        {"light channel, drain bias: widths shrunk", 8, 10, true},
        {"heavy channel: widths kept", 300, 2, false},
    };
    for (const auto& c : cases) {
        setup(false);
        PAR.OP.UF.v = 0.0;
        PAR.BI.UG.v = -20.0;
        PAR.BI.UD.v = c.ud;
        run(c.a);
        ASSERT_EQ(SIM.IERR, StopCode::None) << c.what;
        const double nch = channel_doping(c.a);
        const double psis = -std::asinh(nch / (2 * NI));
        expect_close(P(8, JSURF), psis, c.what);

        const double ps = std::log(n_neutral(1000 - c.a) / NI), pd = ps + c.ud;
        double ws = std::sqrt((ps - psis) / nch), wd = std::sqrt((pd - psis) / nch);
        const double l1 = 2.0 - SIM.XS - SIM.LXD;
        EXPECT_EQ((ws + wd) / l1 > 1, c.shrunk) << c.what;
        if (c.shrunk) {
            ws *= l1 / (ws + wd);
            wd = l1 - ws;
        }
        const double x0 = 0.0, p0 = psi_eq(500 - c.a);
        const double x1 = 2.0, p1 = psi_eq(500 - c.a) + c.ud;
        const double ks = 1.25 * (p0 - psis) / (ws * ws);
        const double kd = (p1 - psis) / (sp(0.91f) * wd * wd);
        auto flank = [&](double x) {
            double v = x - x0 <= sp(0.2f) * ws
                           ? p0 - 4 * ks * (x - x0) * (x - x0)
                           : psis + ks * std::pow(std::max(0.0, x0 + ws - x), 2);
            if (x >= x1 - sp(0.1f) * wd) return p1 - 10 * kd * (x1 - x) * (x1 - x);
            if (x >= x1 - wd) v += kd * (x - x1 + wd) * (x - x1 + wd);
            return v;
        };
        for (int i = IXJS; i <= IXJD; ++i) expect_close(P(i, JSURF), flank(GRD.X(i)), c.what);
        EXPECT_LT(GRD.X(IXJS), sp(0.2f) * ws) << c.what << ": the steep source piece is used";
        EXPECT_GT(GRD.X(IXJD), x1 - sp(0.1f) * wd) << c.what << ": the steep drain piece is used";
    }
}

// A gate far above threshold: an inversion layer at phi_ch + V(y), the
// channel voltage rising from the source towards UD, and the inversion term
// decaying into the depth.
TEST_F(Init, InversionLayer) {
    const double UD = 5.0;
    PAR.OP.UF.v = 0.0;
    PAR.BI.UG.v = 90.0;
    PAR.BI.UD.v = UD;
    run(8);
    ASSERT_EQ(SIM.IERR, StopCode::None);
    const double nch = channel_doping(8), gamma = body_coefficient(nch);
    const double phich = std::asinh(nch / (2 * NI));
    const double ov = SIM.UGEFF - PSIB - gamma * std::sqrt(2 * (2 * PSIB - 1));
    const double a1 = ov / (ov + gamma * std::sqrt(phich)), a2 = 1 - a1, a3 = -a2 / 1.5;
    const double p = 1.5 / (a1 + 0.5);
    auto V = [&](double y) {
        return UD * std::pow(std::abs(a1 * y + a2 * y * y + a3 * y * y * y) / (1 + a3), p);
    };
    expect_close(V(1.0), UD, "the profile reaches UD at the drain end");
    const double l2 = 2.0 + (SIM.LXD - SIM.XS) / 2;
    double last = -1;
    for (int i = IXJS; i <= IXJD; ++i) {
        const double y = std::clamp((GRD.X(i) - SIM.XS / 2) / l2, 0.0, 1.0);
        expect_close(P(i, JSURF), phich + V(y), "inversion layer");
        EXPECT_GT(P(i, JSURF), last) << "the channel voltage rises toward the drain";
        last = P(i, JSURF);
    }
    const double w = std::sqrt((P(8, JSURF) - phich - P(8, JBOT)) / nch);
    for (int j = JSURF + 1; j <= JBOT - 1; ++j) {
        const double y = GRD.Y(j), d = std::max(0.0, w - y);
        expect_close(P(8, j), P(8, JBOT) + nch * d * d + phich * std::exp(-2 * std::sqrt(2 * nch) * y),
                     "depletion plus inversion term");
    }
}

// A doping without source and drain: the junction search fails, INIT stops
// before touching the potential.
TEST_F(Init, MissingJunctionStopsEarly) {
    run(8, false);
    EXPECT_EQ(SIM.IERR, StopCode::DopingInconsistent);
    EXPECT_EQ(C(8, 1), -12.0) << "the net doping is formed before the search";
    for (double v : psi) EXPECT_EQ(v, SENTINEL);
    EXPECT_EQ(KSLOT(SPSI), -1);
    EXPECT_EQ(SIM.UGEFF, 0.0);
}

// A silicon film: the film bottom takes the equilibrium potential of its
// doping, the buried insulator copies it, and no substrate contact exists.
TEST_F(Init, SiliconFilmBottom) {
    setup(true);
    PAR.BI.UD.v = 2.0;
    run(8);
    ASSERT_EQ(SIM.IERR, StopCode::None);
    for (int i = 1; i <= NX; ++i) {
        expect_close(P(i, JBOT), psi_eq(-NB), "film bottom");
        EXPECT_EQ(P(i, JBOT + 1), P(i, JBOT)) << "buried insulator";
        expect_rel(Q(i, NYSI), std::clamp(NI * std::exp(-P(i, JBOT)), CMIN, CMAX),
                   "film bottom CP from the potential");
    }
}

}  // namespace
