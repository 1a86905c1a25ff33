// The small-signal admittance of long-channel n-channel transistors against
// physics that owes nothing to the linearisation: conservation of current and
// invariance to a common shift of the voltages, the reciprocity of the
// capacitances near equilibrium, differences of the DC currents and of the
// gate charge of separately solved points, the transit frequency of the
// long-channel model, and the distributed RC line of the channel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>

#include "control/model_levels.h"
#include "control/solution_fixture.h"
#include "core/grid_record.h"
#include "io/slot_file.h"
#include "io/solution_slots.h"
#include "smallsignal/small_signal.h"

namespace {

using solution_fixture::Device;

// A deck of an n-channel device of length L (cm) and oxide T (cm) at the error bound E.
std::string deck(const std::string& L, const std::string& T, const std::string& E, const std::string& op = "") {
    return "SMALL SIGNAL\nDEVICE C=N L=" + L + " T=" + T + " W=1E-3\nPROFILE NB=1E16 NS=1E20 TE=950 TI=1800\n"
           "BIAS UD=0.1 UG=1\nOP GR=YES " + op + "\nOU NO=YES\nEN E=" + E + "\n";
}

struct LowFrequency {
    ContactMatrix G, DQ;
    // The capacitance matrix C_ij = -dQ_i/dV_j, C_jj = dQ_j/dV_j.
    double C(int i, int j) const { return i == j ? DQ[i][j] : -DQ[i][j]; }
    double largest() const {
        double m = 0.0;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) m = std::max(m, std::fabs(DQ[i][j]));
        return m;
    }
};

LowFrequency low_frequency() {
    LowFrequency r;
    SmallSignal ss;
    EXPECT_TRUE(ss.low_frequency(r.G, r.DQ)) << ss.failure();
    return r;
}

// Gate charge (C) of the solved state by Gauss's law: the flux leaving the
// gate electrode, with the shares of the top-row nodes between a contact and
// the gate that interpolate the gate potential (the factor 2 of the box sums
// removed).
double gate_charge() {
    const Grid& g = GRD;
    const SolutionState s = read_solution_state();
    std::vector<double> cx(static_cast<std::size_t>(g.NXNY)), cy(cx);
    slot_load(SCX, Arr1<double>(cx.data(), g.NXNY));
    slot_load(SCY, Arr1<double>(cy.data(), g.NXNY));
    auto psi = [&](int i, int j) { return s.psi[static_cast<std::size_t>(i - 1 + (j - 1) * g.NX)]; };
    auto CX = [&](int i, int j) { return cx[static_cast<std::size_t>(i - 1 + (j - 1) * g.NX)]; };
    auto CY = [&](int i, int j) { return cy[static_cast<std::size_t>(i - 1 + (j - 1) * g.NX)]; };
    auto flux = [&](int i, int j) {
        double f = 0.0;
        if (i < g.NX) f += CX(i, j) * (psi(i, j) - psi(i + 1, j));
        if (i > 1) f += CX(i - 1, j) * (psi(i, j) - psi(i - 1, j));
        if (j < g.NY) f += CY(i, j) * (psi(i, j) - psi(i, j + 1));
        if (j > 1) f += CY(i, j - 1) * (psi(i, j) - psi(i, j - 1));
        return f;
    };
    double q = 0.0;
    for (int j = 1; j <= g.JGATE; ++j)
        for (int i = g.IXG1; i <= g.IXG2; ++i) q += flux(i, j);
    for (int i = g.IXSC + 1; i < g.IXG1; ++i) q += flux(i, 1) * (g.X(i) - g.X(g.IXSC)) / (g.X(g.IXG1) - g.X(g.IXSC));
    for (int i = g.IXG2 + 1; i < g.IXDC; ++i) q += flux(i, 1) * (g.X(i) - g.X(g.IXDC)) / (g.X(g.IXG2) - g.X(g.IXDC));
    return q / 2.0 * SCL.I0;  // units of I0 seconds
}

}  // namespace

// Y sums to zero over the contacts of a column (current conservation) and over
// the columns of a row (a common shift of all voltages changes nothing) at
// every frequency; the capacitance matrix does so at the default error bound.
TEST(SmallSignal, CurrentIsConservedAndACommonShiftChangesNothing) {
    struct Case {
        const char* what;
        double ug, ud;
    };
    const Case cases[] = {{"linear region", 2.0, 0.1}, {"saturation", 2.0, 3.0}, {"depletion", -0.5, 0.05}};
    for (const Case& c : cases) {
        Device dev(deck("5E-4", "2E-6", "0.01"));
        dev.solve(c.ug, c.ud);
        ASSERT_EQ(SIM.IERR, StopCode::None) << c.what;
        SmallSignal ss;
        for (double f : {1e3, 1e7, 1e9, 1e11}) {
            ComplexContactMatrix Y;
            ASSERT_TRUE(ss.admittance(f, Y)) << ss.failure();
            double m = 0.0;
            for (auto& row : Y)
                for (auto& y : row) m = std::max(m, std::abs(y));
            for (int k = 0; k < 4; ++k) {
                std::complex<double> column = 0.0, row = 0.0;
                for (int l = 0; l < 4; ++l) {
                    column += Y[l][k];
                    row += Y[k][l];
                }
                EXPECT_LT(std::abs(column), 1e-6 * m) << c.what << ", " << f << " Hz, column " << k;
                EXPECT_LT(std::abs(row), 1e-6 * m) << c.what << ", " << f << " Hz, row " << k;
            }
        }
        const LowFrequency r = low_frequency();
        for (int k = 0; k < 4; ++k) {
            double column = 0.0, row = 0.0;
            for (int l = 0; l < 4; ++l)
                if (l != k) {
                    column += r.C(l, k);
                    row += r.C(k, l);
                }
            EXPECT_NEAR(column, r.C(k, k), 1e-3 * r.largest()) << c.what << ": column " << k;
            EXPECT_NEAR(row, r.C(k, k), 1e-3 * r.largest()) << c.what << ": row " << k;
        }
    }
}

// At the default error bound every capacitance lies within 1 % of C_GG of the
// point solved to E = 1E-5, saturation included.
TEST(SmallSignal, DefaultErrorBoundGivesTheCapacitancesOfATightOne) {
    struct Case {
        const char* what;
        const char* L;
        const char* T;
        double ug, ud;
    };
    const Case cases[] = {
        {"L = 5 um, saturation", "5E-4", "2E-6", 2.0, 5.0},
        {"L = 4 um, 15 nm oxide, saturation", "4E-4", "1.5E-6", 2.0, 3.0},
        {"L = 5 um, linear region", "5E-4", "2E-6", 2.0, 0.1},
    };
    for (const Case& c : cases) {
        LowFrequency r[2];
        const char* bounds[2] = {"0.01", "1E-5"};
        for (int b = 0; b < 2; ++b) {
            Device dev(deck(c.L, c.T, bounds[b]));
            dev.solve(c.ug, c.ud);
            ASSERT_EQ(SIM.IERR, StopCode::None) << c.what;
            r[b] = low_frequency();
        }
        const double CGG = r[1].C(0, 0);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                EXPECT_NEAR(r[0].C(i, j), r[1].C(i, j), 0.01 * CGG) << c.what << ": C(" << i << ", " << j << ")";
    }
}

// Near equilibrium the quasi-static capacitances are reciprocal, C_ij = C_ji,
// in accumulation, depletion and inversion.
TEST(SmallSignal, CapacitancesAreReciprocalNearEquilibrium) {
    struct Case {
        const char* what;
        double ug, ud;
        const char* op;
    };
    const Case cases[] = {
        {"accumulation, UD = 0.05 V", -2.0, 0.05, ""},
        {"depletion, UD = 0.05 V", -0.5, 0.05, ""},
        {"accumulation, UD = 0", -2.0, 0.0, "PHYSCK=NO"},
        {"depletion, UD = 0", -0.5, 0.0, "PHYSCK=NO"},
    };
    for (const Case& c : cases) {
        Device dev(deck("5E-4", "2E-6", "1E-4", c.op));
        dev.solve(c.ug, c.ud);
        ASSERT_EQ(SIM.IERR, StopCode::None) << c.what;
        const LowFrequency r = low_frequency();
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < i; ++j)
                EXPECT_NEAR(r.C(i, j), r.C(j, i), 0.01 * r.largest()) << c.what << ": C(" << i << ", " << j << ")";
    }
}

// Slope of f at 0 from f(-2h), f(-h), f(0), f(h), f(2h): the median of the
// four differences of neighbours. The DC solutions carry small jumps where a
// point crosses the onset of velocity saturation (the mobility model applies
// no reduction below 3 %), which spoil a single difference across them.
template <class F>
double robust_slope(F f, double f0, double h) {
    const double v[5] = {f(-2 * h), f(-h), f0, f(h), f(2 * h)};
    double d[4];
    for (int k = 0; k < 4; ++k) d[k] = (v[k + 1] - v[k]) / h;
    std::sort(d, d + 4);
    return (d[1] + d[2]) / 2;
}

// The low-frequency conductances against differences of the DC terminal
// currents of separately solved points (g_m, g_ds, g_mb), and C_GG against
// differences of the gate charge by Gauss's law, at E = 1E-5.
TEST(SmallSignal, LowFrequencyResponseMatchesDifferencesOfSolvedPoints) {
    struct Case {
        const char* what;
        double ug, ud;
        const char* L;
        const char* op;
    };
    const Case cases[] = {
        {"linear region", 2.0, 0.1, "5E-4", ""},
        {"saturation", 2.0, 3.0, "5E-4", ""},
        {"weak inversion", 0.6, 1.0, "5E-4", ""},
        {"100 ohm source and drain resistances, saturation", 2.0, 3.0, "5E-4", "RS=100 RD=100"},
        {"100 ohm source and drain resistances, linear region", 2.0, 0.1, "5E-4", "RS=100 RD=100"},
    };
    for (const Case& c : cases) {
        Device dev(deck(c.L, "2E-6", "1E-5", c.op));
        dev.solve(c.ug, c.ud);
        ASSERT_EQ(SIM.IERR, StopCode::None) << c.what;
        const LowFrequency r = low_frequency();
        const double id0 = Device::drain_current(), qg0 = gate_charge();
        const double h = 0.004, ub = PAR.BI.UB.v;
        // The point moved by dg, dd, db volts: drain current, or gate charge.
        auto at = [&](double dg, double dd, double db, bool charge) {
            PAR.BI.UB.v = ub + db / SCL.UT;
            dev.solve(c.ug + dg, c.ud + dd);
            PAR.BI.UB.v = ub;
            EXPECT_EQ(SIM.IERR, StopCode::None) << c.what;
            return charge ? gate_charge() : Device::drain_current();
        };
        const double gm = robust_slope([&](double d) { return at(d, 0, 0, false); }, id0, h);
        const double gds = robust_slope([&](double d) { return at(0, d, 0, false); }, id0, h);
        const double gmb = robust_slope([&](double d) { return at(0, 0, d, false); }, id0, h);
        const double cgg = robust_slope([&](double d) { return at(d, 0, 0, true); }, qg0, h);
        EXPECT_NEAR(r.G[2][0], gm, 0.01 * std::fabs(gm)) << c.what << ": g_m";
        EXPECT_NEAR(r.G[2][2], gds, 0.01 * std::fabs(gds)) << c.what << ": g_ds";
        EXPECT_NEAR(r.G[2][3], gmb, 0.01 * std::fabs(gmb)) << c.what << ": g_mb";
        EXPECT_NEAR(r.C(0, 0), cgg, 0.01 * cgg) << c.what << ": C_GG";
    }
}

// A p-channel device is reported in its physical signs: Y = dI/dV with the
// physical current into the contact and the physical voltage, so that in
// saturation g_m and g_ds are positive as for an n-channel device.
TEST(SmallSignal, PChannelDeviceInItsPhysicalSigns) {
    Device dev("P SMALL SIGNAL\nDEVICE C=P L=5E-4 T=2E-6 W=1E-3\nPROFILE NB=1E16 NS=1E20 TE=950 TI=1800\n"
               "BIAS UD=-0.1 UG=-1\nOP GR=YES\nOU NO=YES\nEN E=1E-5\n");
    dev.solve(2.0, 3.0);  // the mirrored frame: UG = -2 V, UD = -3 V
    ASSERT_EQ(SIM.IERR, StopCode::None);
    const LowFrequency r = low_frequency();
    const double id0 = Device::drain_current();
    ASSERT_LT(id0, 0.0) << "the physical drain current leaves the device";
    // The physical gate voltage moved by d is the mirrored one moved by -d.
    const double gm = robust_slope([&](double d) { dev.solve(2.0 - d, 3.0); return Device::drain_current(); }, id0, 0.004);
    EXPECT_GT(r.G[2][0], 0.0);
    EXPECT_GT(r.G[2][2], 0.0);
    EXPECT_GT(r.C(0, 0), 0.0);
    EXPECT_NEAR(r.G[2][0], gm, 0.01 * gm);
}

// f_T, where |Y_DG / Y_GG| falls to 1, within 15 % of g_m / (2 pi C_GG) on a
// long channel in saturation.
TEST(SmallSignal, TransitFrequencyOfALongChannel) {
    Device dev(deck("5E-4", "2E-6", "1E-4"));
    dev.solve(2.0, 3.0);
    ASSERT_EQ(SIM.IERR, StopCode::None);
    const LowFrequency r = low_frequency();
    const double estimate = r.G[2][0] / (2 * std::numbers::pi * r.C(0, 0));
    SmallSignal ss;
    auto gain = [&](double f) {
        ComplexContactMatrix Y;
        EXPECT_TRUE(ss.admittance(f, Y));
        return std::abs(Y[2][0] / Y[0][0]);
    };
    double lo = estimate / 10, hi = estimate * 10;
    ASSERT_GT(gain(lo), 1.0);
    ASSERT_LT(gain(hi), 1.0);
    for (int k = 0; k < 60; ++k) {
        const double mid = std::sqrt(lo * hi);
        (gain(mid) > 1.0 ? lo : hi) = mid;
    }
    EXPECT_NEAR(lo, estimate, 0.15 * estimate);
}

// Non-quasi-static response of a 10 um channel in strong inversion at
// UD = 0.05 V, a distributed RC line with R_ch = 1/G_DD and C_ch = C_GG:
// Im Y_GG / w keeps its low-frequency value within 10 % below 0.01 f_0 and
// falls below half of it above 100 f_0, f_0 = 1/(2 pi R_ch C_ch).
TEST(SmallSignal, LongChannelIsADistributedLine) {
    Device dev(deck("1E-3", "2E-6", "1E-4"));
    dev.solve(3.0, 0.05);
    ASSERT_EQ(SIM.IERR, StopCode::None);
    const LowFrequency r = low_frequency();
    const double Rch = 1.0 / r.G[2][2], Cch = r.C(0, 0);
    const double f0 = 1.0 / (2 * std::numbers::pi * Rch * Cch);
    SmallSignal ss;
    auto cgg = [&](double f) {
        ComplexContactMatrix Y;
        EXPECT_TRUE(ss.admittance(f, Y));
        return Y[0][0].imag() / (2 * std::numbers::pi * f);
    };
    for (double f : {1e-4 * f0, 1e-3 * f0, 1e-2 * f0}) EXPECT_NEAR(cgg(f), Cch, 0.1 * Cch) << f / f0 << " f_0";
    for (double f : {100 * f0, 1000 * f0}) EXPECT_LT(cgg(f), 0.5 * Cch) << f / f0 << " f_0";
}
