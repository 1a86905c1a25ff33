// The Poisson Newton step: its limiter, its paths (converged, forced,
// rejected extrapolation), the series-resistance correction, and the
// equilibrium of a long-channel device against the one-dimensional MOS
// solution.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "control/initial_solution.h"
#include "core/grid_record.h"
#include "core/params.h"
#include "core/scales.h"
#include "core/sim_state.h"
#include "core/work_area.h"
#include "grid/grid_generation.h"
#include "grid/mesh_lines.h"
#include "input/deck_fixture.h"
#include "io/slot_file.h"
#include "physics/analytic_doping.h"
#include "physics/scaling.h"
#include "poisson/newton_step.h"
#include "poisson/poisson_coefficients.h"
#include "support/globals_guard.h"
#include "support/slot_file.h"

namespace {

using Vec = std::vector<double>;

Arr1<double> view(Vec& v) { return Arr1<double>(v.data(), static_cast<int>(v.size())); }
Arr1<double> S(int k) { return work_section(k); }

// A long n-channel transistor on a 1E16 cm^-3 substrate, all terminals at 0 V
// except the gate, so that the device is in equilibrium (the physical check
// that refuses a zero drain voltage is switched off), with further OP keywords.
std::string long_channel_deck(const std::string& gate_voltage, const std::string& options = "") {
    return "LONG CHANNEL IN EQUILIBRIUM\n"
           "DEVICE C=N L=1E-3 T=2E-6 W=1E-3\n"
           "PROFILE NB=1E16 NS=1E20 TE=1000 TI=3600\n"
           "BIAS UD=0 UB=0 US=0 UG=" + gate_voltage + "\n"
           "OP PH=NO " + options + "\n"
           "EN\n";
}

// The initial processing and the initial solution of the first bias point on
// the deck's first grid, then the Poisson coefficients, as the two-dimensional
// level finds them: sections 1 to 4 hold PSI, CN, CP, CNET. The shared records
// are restored afterwards.
class PoissonStep : public support::GuardedTest {
protected:
    Vec cnet;  // net doping of the silicon nodes

    void TearDown() override { SLTDEL(); }

    void set_up(const std::string& deck) {
        const deck_fixture::DeckRun run = deck_fixture::run_deck(deck);
        ASSERT_FALSE(run.stop) << run.stop->message;
        SIM = SimState{};
        NORMAL();
        GRID();
        FIMILE();
        MEMRY();
        // The doping scratch as the initial processing lays it out (compute_grid_doping).
        const int second_vector = std::max<int>(UNREFINED_LINES, GRD.NX), two_d = UNREFINED_LINES * UNREFINED_LINES;
        auto span = [](int start, int count) { return Arr1<double>(WORK + (start - 1), count); };
        CONCNT(S(2), S(3), span(IPTR(1), second_vector), span(IPTR(1) + second_vector, GRD.NXNY),
               span(IPTR(4), two_d), span(IPTR(4) + two_d, two_d), span(IPTR(4) + 2 * two_d, two_d));
        support::open_slot_file(GRD.NXNY);
        slot_store(SDON, on_silicon(S(2)));
        slot_store(SACC, on_silicon(S(3)));
        INIT(S(1), S(2), S(3), S(4));
        ASSERT_EQ(SIM.IERR, StopCode::None);
        cnet.assign(S(4).data(), S(4).data() + GRD.NPSI);
        SIM.LEVEL = ModelLevel::TwoD;
        SIM.NYC = GRD.NYSI;
        SIM.NPC = GRD.NPSI;
        COEPOI(S(6), S(7), S(8), S(9));
        SIM.RESMAX = 0.0;
        SIM.NHIST = SIM.KHIST = 0;
    }

    // Carrier densities in equilibrium with the potential (quasi-Fermi levels
    // at the common 0 of all contacts), stored in SCN and SCP.
    static void boltzmann_carriers() {
        const double ni = PAR.OP.IN.v;
        Arr1<double> psi = S(1).from(GRD.NPOX + 1), cn = S(2), cp = S(3);
        for (int k = 1; k <= GRD.NPSI; ++k) {
            cn(k) = std::max(ni * std::exp(psi(k)), SCL.CMIN);
            cp(k) = std::max(ni * std::exp(-psi(k)), SCL.CMIN);
        }
        slot_store(SCN, on_silicon(cn));
        slot_store(SCP, on_silicon(cp));
    }

    short step(bool& force) {
        short KIT = -1;
        EQPOI(S(1), S(2), S(3), S(4), S(5), S(6), S(7), S(8), S(9), KIT, force);
        return KIT;
    }

    // The coupled iteration reduced to Poisson steps with equilibrium carriers:
    // returns the number of iterations to convergence, or 0 after `limit`.
    int converge(int limit) {
        bool force = true;
        SIM.ITER = 0;
        while (SIM.ITER < limit) {
            ++SIM.ITER;
            boltzmann_carriers();
            step(force);
            if (SIM.DPSMAX <= LIM.EPSM && SIM.RESMAX <= PAR.EN.E.v) return SIM.ITER;
        }
        return 0;
    }

    static Vec potential() {
        Arr1<double> psi = S(1);
        return Vec(psi.data(), psi.data() + GRD.NXNY);
    }
    static Vec slot(Slot entry) {
        Vec v(GRD.NXNY);
        slot_load(entry, on_nodes(view(v)));
        return v;
    }
};

// Surface potential of the one-dimensional MOS capacitor (scaled units): the
// displacement through the oxide, R1 (psi_G - psi_s) / t_ox, equals the
// silicon field at the surface, sign(psi_s - psi_b) sqrt(2 (G(psi_s) - G(psi_b)))
// with G(psi) = ni (e^psi + e^-psi) + NA psi the first integral of Poisson's
// equation over a p-type substrate with the Fermi level at 0. Bisection.
double mos_surface_potential(double psiG, double tox, double R1, double NA, double ni) {
    const double psib = -std::log((NA + std::sqrt(NA * NA + 4.0 * ni * ni)) / (2.0 * ni));
    auto G = [&](double p) { return ni * (std::exp(p) + std::exp(-p)) + NA * p; };
    auto mismatch = [&](double ps) {
        const double field = std::sqrt(std::max(0.0, 2.0 * (G(ps) - G(psib))));
        return R1 * (psiG - ps) / tox - (ps >= psib ? field : -field);
    };
    double lo = -60.0, hi = 60.0;  // mismatch decreases with psi_s
    for (int n = 0; n < 200; ++n) {
        const double mid = 0.5 * (lo + hi);
        (mismatch(mid) > 0.0 ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

// Residual norms of the present state, from the discrete equation itself:
// F(i,j) = sum over the neighbours of C (psi_l - psi) + AREA rho, rho = p - n +
// N_D - N_A (complete ionisation, no interface charge), zero on the contact,
// gate and top-row nodes; the insulator terms scaled by the oxide field factor,
// the silicon terms by 1/max(N_D + N_A, n + p), both per box area, over all
// rows above the bulk contact.
std::pair<double, double> reference_norms() {
    const int NX = GRD.NX, NY = GRD.NY, nxny = GRD.NXNY, npsi = GRD.NPSI;
    auto load = [&](int entry, int count) {
        Vec v(nxny);
        SLTGET(view(v), KSLOT(entry), static_cast<short>(count));
        return v;
    };
    Vec psi = load(SPSI, nxny), cx = load(SCX, nxny), cy = load(SCY, nxny);
    Vec area = load(SAREA, npsi + GRD.NPOX);
    Vec cn = load(SCN, npsi), cp = load(SCP, npsi), don = load(SDON, npsi), acc = load(SACC, npsi);
    const Arr2<double> P(psi.data(), NX, NY), CX(cx.data(), NX, NY), CY(cy.data(), NX, NY),
        A(area.data(), NX, GRD.JBOT);
    auto si = [&](const Vec& v, int i, int j) { return v[(i - 1) + (j - GRD.JSURF) * NX]; };
    auto fixed = [&](int i, int j) {
        return j == 1 || (j <= GRD.JSURF && (i <= GRD.IXSC || i >= GRD.IXDC)) ||
               (j <= GRD.JGATE && i >= GRD.IXG1 && i <= GRD.IXG2);
    };
    const double uG = PAR.BI.UG.v;
    const double span = std::max({std::abs(uG - PAR.BI.US.v), std::abs(uG - SIM.PSIB),
                                  std::abs(uG - PAR.BI.UD.v)});
    const double sigma = PAR.DE.T.v * PAR.DE.T.v / (PAR.DE.I.v / SCL.EPSSI * span);
    double m = 0.0, sum = 0.0, total_area = 0.0;
    for (int j = 1; j <= GRD.JBOT - 1; ++j) {
        for (int i = 1; i <= NX; ++i) {
            total_area += A(i, j);
            if (fixed(i, j)) continue;
            double F = 0.0;
            if (i > 1) F += CX(i - 1, j) * (P(i - 1, j) - P(i, j));
            if (i < NX) F += CX(i, j) * (P(i + 1, j) - P(i, j));
            if (j > 1) F += CY(i, j - 1) * (P(i, j - 1) - P(i, j));
            if (j < NY) F += CY(i, j) * (P(i, j + 1) - P(i, j));
            double scale = sigma;
            if (j >= GRD.JSURF) {
                F += A(i, j) * (si(cp, i, j) - si(cn, i, j) + si(don, i, j) - si(acc, i, j));
                scale = 1.0 / std::max(si(don, i, j) + si(acc, i, j), si(cn, i, j) + si(cp, i, j));
            }
            const double t = scale * F;
            m = std::max(m, std::abs(t) / A(i, j));
            sum += t * t / A(i, j);
        }
    }
    return {m, std::sqrt(sum / total_area)};
}

}  // namespace

// Hand values of the damped update: 3.5 ln 100 = 16.1181, 4^0.8 = 3.0314;
// updates up to 1 pass unchanged; the sign is kept. The single-precision
// constants shift the values by about 1e-7 relative: tolerance 1e-4.
TEST(PoissonLimiter, DampsLargeUpdates) {
    struct Case {
        const char* what;
        double delta, expect;
    };
    const Case cases[] = {
        {"logarithmic branch", 100.0, 16.1181},
        {"logarithmic branch, negative", -100.0, -16.1181},
        {"power branch", 4.0, 3.0314},
        {"power branch, negative", -4.0, -3.0314},
        {"small update unchanged", 0.7, 0.7},
        {"negative small update unchanged", -0.7, -0.7},
        {"unit update unchanged", 1.0, 1.0},
    };
    for (const Case& c : cases) EXPECT_NEAR(limited_update(c.delta), c.expect, 1e-4) << c.what;
}

// The branches meet: both give 10.13 at 18.073 and 1 at 1, so the limiter
// jumps by no more than its slope times the step across either joint.
TEST(PoissonLimiter, IsContinuousAtItsJoints) {
    for (double joint : {18.073, 1.0}) {
        const double below = limited_update(joint * (1.0 - 1e-9));
        const double above = limited_update(joint * (1.0 + 1e-9));
        EXPECT_NEAR(below, above, 1e-6) << "joint " << joint;
        EXPECT_GT(above, below) << "monotone across " << joint;
    }
    EXPECT_NEAR(limited_update(18.073 * (1.0 + 1e-9)), 10.13, 5e-3);
}

// A long-channel device in equilibrium: Poisson steps alternating with
// Boltzmann carriers converge, and mid-channel the surface potential is that
// of the one-dimensional MOS capacitor with the same effective gate potential,
// oxide and doping, from depletion to strong inversion. The first grid has
// only a few rows in the inversion layer; with the iteration's tolerance the
// difference stays below 0.2 U_T (measured 0.06, 0.07, 0.18), so the bound of
// 0.5 U_T leaves margin while a wrong oxide, permittivity or charge term would
// miss by several.
TEST_F(PoissonStep, LongChannelMatchesTheMosCapacitor) {
    struct Case {
        const char* what;
        const char* gate;
    };
    const Case cases[] = {{"depletion", "-0.5"}, {"weak inversion", "0.2"}, {"strong inversion", "3"}};
    for (const Case& c : cases) {
        set_up(long_channel_deck(c.gate));
        const int iterations = converge(60);
        ASSERT_GT(iterations, 0) << c.what << ": no convergence";
        int mid = 1;
        for (int i = 1; i <= GRD.NX; ++i)
            if (std::abs(GRD.X(i) - PAR.DE.L.v / 2) < std::abs(GRD.X(mid) - PAR.DE.L.v / 2)) mid = i;
        const double NA = -cnet[mid - 1];  // net doping of the interface node, negative in the substrate
        const double expect = mos_surface_potential(SIM.UGEFF, PAR.DE.T.v, PAR.DE.I.v / SCL.EPSSI, NA,
                                                    PAR.OP.IN.v);
        const double got = Arr2<double>(S(1).data(), GRD.NX, GRD.NY)(mid, GRD.JSURF);
        EXPECT_NEAR(got, expect, 0.5) << c.what << " after " << iterations << " iterations";
        EXPECT_EQ(slot(SPSI), potential()) << c.what << ": potential stored";
    }
}

// The norms of the step are those of the residual it starts from: maximum and
// area-weighted rms of the scaled residual (agreement to rounding, 1e-12
// relative: the same sums in another order). The initial oxide potential is
// nearly harmonic, so it is disturbed to give the insulator terms their weight.
TEST_F(PoissonStep, NormsMeasureTheScaledResidual) {
    set_up(long_channel_deck("1"));
    Arr2<double> psi(S(1).data(), GRD.NX, GRD.NY);
    for (int j = GRD.JGATE + 1; j <= GRD.JSURF - 1; ++j)
        for (int i = GRD.IXG1; i <= GRD.IXG2; ++i) psi(i, j) += 3.0 * std::sin(i + j);
    slot_store(SPSI, on_nodes(S(1)));
    boltzmann_carriers();
    const auto [m, r] = reference_norms();
    bool force = true;
    step(force);
    EXPECT_NEAR(SIM.RESMAX, m, 1e-12 * m);
    EXPECT_NEAR(SIM.RESRMS, r, 1e-12 * r);
}

// At convergence the step only measures: no solve, no update. Forced, it
// solves once all the same and clears the force flag.
TEST_F(PoissonStep, ForcedStepSolvesAConvergedState) {
    set_up(long_channel_deck("1"));
    ASSERT_GT(converge(60), 0);
    const Vec converged = potential();
    SIM.NHIST = SIM.KHIST = 0;  // a new round of the iteration starts without history

    bool force = false;
    EXPECT_EQ(step(force), 0);
    EXPECT_EQ(SIM.DPSMAX, 0.0);
    EXPECT_EQ(potential(), converged) << "converged state left as it is";

    force = true;
    EXPECT_GT(step(force), 0) << "forced solve";
    EXPECT_FALSE(force);
    EXPECT_EQ(slot(SPSI), potential());
}

// A step whose norms did not fall after an extrapolation with two or more
// vectors undoes it: the history slot at KHIST becomes SPSI again, its
// potential is returned, the iteration count goes back by one and the norms
// keep their values. With a single vector the history is only dropped.
TEST_F(PoissonStep, RejectsAnExtrapolationThatDidNotHelp) {
    set_up(long_channel_deck("1"));
    ASSERT_GT(converge(60), 0);
    Vec before = potential();
    for (double& p : before) p += 0.25;  // the potential before the extrapolation
    slot_store(SHIS2, on_nodes(view(before)));

    SIM.NHIST = 2;
    SIM.KHIST = 2;
    SIM.RESMAX = SIM.RESRMS = 0.0;  // the new norms cannot be smaller
    SIM.ITER = 7;
    const int spsi = KSLOT(SPSI), his = KSLOT(SHIS2);
    bool force = true;
    step(force);
    EXPECT_EQ(SIM.ITER, 6);
    EXPECT_EQ(SIM.NHIST, 0);
    EXPECT_EQ(SIM.KHIST, 0);
    EXPECT_EQ(KSLOT(SPSI), his);
    EXPECT_EQ(KSLOT(SHIS2), spsi);
    EXPECT_EQ(potential(), before);
    EXPECT_EQ(SIM.RESMAX, 0.0);
    EXPECT_EQ(SIM.RESRMS, 0.0);
    EXPECT_TRUE(force) << "no solve, flag kept";

    SIM.NHIST = 1;
    SIM.KHIST = 1;
    SIM.RESMAX = SIM.RESRMS = 0.0;
    step(force);
    EXPECT_EQ(SIM.ITER, 6) << "single vector: the step goes on";
    EXPECT_GT(SIM.RESMAX, 0.0);
    EXPECT_FALSE(force);
}

// A step that rejects the extrapolation also withdraws the series-resistance
// correction it made: the potential it returns carries the contact values of
// the corrections at its start, and the corrections and their previous values
// are those again, so the next step compares against the last kept change.
TEST_F(PoissonStep, RejectionWithdrawsTheSeriesResistanceCorrection) {
    set_up(long_channel_deck("1", "RS=1 RD=1"));
    ASSERT_GT(converge(60), 0);
    Vec before = potential();
    slot_store(SHIS2, on_nodes(view(before)));
    SIM.CURD(1) = 1.0 / PAR.OP.RS.v;  // drops of one thermal voltage: the step moves them
    SIM.corrections.DVS = 0.3;
    SIM.corrections.DVS0 = 0.2;
    SIM.corrections.DVD = -0.3;
    SIM.corrections.DVD0 = -0.2;
    SIM.NHIST = 2;
    SIM.KHIST = 2;
    SIM.RESMAX = SIM.RESRMS = 0.0;  // the correction runs and the new norms cannot be smaller
    SIM.ITER = 7;
    bool force = true;
    step(force);
    ASSERT_EQ(SIM.ITER, 6) << "the step was rejected";
    EXPECT_EQ(potential(), before);
    EXPECT_EQ(SIM.corrections.DVS, 0.3);
    EXPECT_EQ(SIM.corrections.DVS0, 0.2);
    EXPECT_EQ(SIM.corrections.DVD, -0.3);
    EXPECT_EQ(SIM.corrections.DVD0, -0.2);
}

// Series resistances: each step moves the internal source and drain voltages
// towards the drops -I_S R_S and -I_D R_D by at most 0.01 V, a third of that
// when the step turns back; the source contact potential follows. Without
// resistances the corrections stay where they are.
TEST_F(PoissonStep, SeriesResistanceCorrection) {
    set_up(long_channel_deck("1", "RS=1 RD=1"));
    const double RS = PAR.OP.RS.v;
    ASSERT_GT(RS, 0.0);
    ASSERT_EQ(PAR.OP.RD.v, RS);
    const double dmax = 0.01 / SCL.UT;
    // Drain current I_D = 1/RS leaving through the source: drops +1 and -1 (U_T).
    SIM.CURD(1) = 1.0 / RS;
    SIM.CURD(2) = 0.0;
    const double psi_source0 = S(1)(1);
    struct Expect {
        double dvs, dvd;
    };
    const Expect expect[] = {{dmax, -dmax}, {2 * dmax, -2 * dmax}};
    bool force = true;
    for (const Expect& e : expect) {
        SIM.RESMAX = 0.0;
        boltzmann_carriers();
        step(force);
        EXPECT_NEAR(SIM.corrections.DVS, e.dvs, 1e-12);
        EXPECT_NEAR(SIM.corrections.DVD, e.dvd, 1e-12);
        if (SIM.NHIST == 1) {  // not yet mixed with earlier iterates by the extrapolation
            EXPECT_NEAR(S(1)(1) - psi_source0, SIM.corrections.DVS, 1e-12) << "source contact follows DVS";
        }
    }
    // The current stops: the next step turns back, by a third of the limit.
    SIM.CURD(1) = 0.0;
    SIM.RESMAX = 0.0;
    step(force);
    EXPECT_NEAR(SIM.corrections.DVS, 2 * dmax - 0.33 * dmax, 1e-12);
    EXPECT_NEAR(SIM.corrections.DVD, -2 * dmax + 0.33 * dmax, 1e-12);
    // Above the residual bound 0.5 nothing moves.
    SIM.RESMAX = 0.6;
    const double dvs = SIM.corrections.DVS;
    step(force);
    EXPECT_EQ(SIM.corrections.DVS, dvs);

    set_up(long_channel_deck("1"));
    SIM.CURD(1) = 5.0;
    SIM.corrections.DVS = SIM.corrections.DVS0 = 0.2;
    SIM.corrections.DVD = SIM.corrections.DVD0 = -0.3;
    ASSERT_GT(converge(60), 0);
    EXPECT_EQ(SIM.corrections.DVS, 0.2);
    EXPECT_EQ(SIM.corrections.DVD, -0.3);
}
