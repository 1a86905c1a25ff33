// The coupled iteration as the one- and two-dimensional levels drive it, on
// whole devices read from decks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "control/coupled_iteration.h"
#include "control/solution_fixture.h"
#include "core/current_weights.h"

namespace {

using solution_fixture::Device;

// A long-channel n-channel transistor: L = W = 10 um, 20 nm oxide, n+ gate
// (work function -0.55 V by default), substrate 1E16 cm-3.
const std::string LONG_CHANNEL =
    "LONG-CHANNEL N-CHANNEL MOSFET, L = W = 10 UM\n"
    "DEVICE C=N L=1E-3 T=2E-6 W=1E-3\n"
    "PROFILE NB=1E16 NS=1E20 TE=1000 TI=3600\n"
    "BIAS UD=0.05 UG=2\n"
    "EN\n";

constexpr double Q = 1.6021892e-19;      // C
constexpr double EPS0 = 8.85418782e-14;  // F/cm
constexpr double EPS_SI = 11.7, EPS_OX = 3.9;
constexpr double NB = 1e16, TOX = 2e-6, L = 1e-3, W = 1e-3;  // cm-3, cm
constexpr double GATE = -0.55;                               // V

// Long-channel estimate of the linear-region drain current (A): the square law
// with threshold V_T = V_FB + 2 phi_B + gamma sqrt(2 phi_B) and the effective
// mobility of the surface law 638/(1 + (E_eff/7E5)^1.3) cm2/Vs at the mean
// field E_eff = (Q_B + Q_I/2)/eps_Si of the inversion layer.
double square_law(double ug, double ud) {
    const double ut = SCL.UT, ni = PAR.OP.IN.v * SCL.C0;
    const double phib = ut * std::log(NB / ni);
    const double cox = EPS_OX * EPS0 / TOX;
    const double gamma = std::sqrt(2.0 * Q * EPS_SI * EPS0 * NB) / cox;
    const double vt = (GATE - phib) + 2.0 * phib + gamma * std::sqrt(2.0 * phib);
    const double qb = gamma * cox * std::sqrt(2.0 * phib), qi = cox * (ug - vt);
    const double eeff = (qb + qi / 2.0) / (EPS_SI * EPS0);
    const double mu = 638.0 / (1.0 + std::pow(eeff / 7e5, 1.3));
    return mu * cox * W / L * ((ug - vt) * ud - ud * ud / 2.0);
}

// Currents (units of I0) leaving the source, drain and bulk contacts into the
// device, from the stored current densities of the channel carriers: lateral
// densities times the half-box heights, vertical ones times the half-box
// widths, on the links between a contact node and the device. (The other
// carriers carry no current below the avalanche level.)
struct ContactCurrents {
    double source = 0.0, drain = 0.0, bulk = 0.0;
};
ContactCurrents contact_currents() {
    const Grid& g = GRD;
    const int NX = g.NX, NYC = SIM.NYC, NPC = SIM.NPC;
    std::vector<double> jl(NPC), jt(NPC);
    SLTGET(Arr1<double>(jl.data(), NPC), KSLOT(SJLN), static_cast<short>(NPC - 1));
    SLTGET(Arr1<double>(jt.data(), NPC), KSLOT(SJTN), static_cast<short>(NPC - NX));
    auto JL = [&](int i, int r) { return jl[(i - 1) + (r - 1) * NX]; };
    auto JT = [&](int i, int r) { return jt[(i - 1) + (r - 1) * NX]; };
    auto width = [&](int i) { return g.X2(i) / 2.0; };
    const double h1 = g.HY(g.JSURF) / 2.0;
    ContactCurrents c;
    c.source = JL(g.IXSC, 1) * h1;
    for (int i = 1; i <= g.IXSC; ++i) c.source += JT(i, 1) * width(i);
    c.drain = -JL(g.IXDC - 1, 1) * h1;
    for (int i = g.IXDC; i <= NX; ++i) c.drain += JT(i, 1) * width(i);
    for (int i = 1; i <= NX; ++i) c.bulk -= JT(i, NYC - 1) * width(i);
    return c;
}

TEST(CoupledIteration, NoDrainCurrentWithoutDrainBias) {
    Device dev(LONG_CHANNEL);
    dev.solve(2.0, 0.05);
    ASSERT_EQ(SIM.IERR, StopCode::None);
    const double biased = Device::drain_current();
    dev.solve(2.0, 0.0);
    ASSERT_EQ(SIM.IERR, StopCode::None);
    // Without drain bias the equilibrium densities solve the continuity equations
    // exactly; what is left comes from the band elimination, which skips
    // multipliers below 1E-8 against link fluxes far larger than the 50 mV current
    // (about 3E-8 of it here, 1E-15 A when nothing is skipped).
    EXPECT_LE(std::fabs(Device::drain_current()), 1e-6 * biased) << Device::drain_current();
}

TEST(CoupledIteration, LinearRegionCurrentFollowsTheSquareLaw) {
    Device dev(LONG_CHANNEL);
    double previous = 0.0;
    for (double ug : {1.0, 2.0, 3.0}) {
        dev.solve(ug, 0.05);
        ASSERT_EQ(SIM.IERR, StopCode::None) << "UG = " << ug;
        const double id = Device::drain_current();
        EXPECT_GT(id, previous) << "the current grows with the gate voltage, UG = " << ug;
        const double estimate = square_law(ug, 0.05);
        EXPECT_GT(id, estimate / 2.0) << "UG = " << ug << ", estimate " << estimate;
        EXPECT_LT(id, estimate * 2.0) << "UG = " << ug << ", estimate " << estimate;
        previous = id;
    }
}

TEST(CoupledIteration, TerminalCurrentsBalance) {
    Device dev(LONG_CHANNEL);
    dev.solve(2.0, 0.05);
    ASSERT_EQ(SIM.IERR, StopCode::None);
    ASSERT_EQ(SIM.NYC, GRD.NYSI);
    const ContactCurrents c = contact_currents();
    const double id = SIM.CURD(1) - SIM.CURD(2);
    EXPECT_GT(c.drain, 0.0);
    // Kirchhoff: the currents into the three contacts cancel as far as the
    // interior box equations hold. The band elimination skips multipliers below
    // 1E-8 against link fluxes some 1E4 times the drain current, which leaves
    // about 1E-4 of it here (1E-12 when nothing is skipped); a wrong contact
    // condition or flux would leave a sizeable fraction.
    EXPECT_NEAR(c.source + c.drain + c.bulk, 0.0, 1e-3 * c.drain);
    EXPECT_LT(std::fabs(c.bulk), 1e-6 * c.drain) << "no generation: the substrate takes nothing";
    // The weighted drain current of the terminal-current evaluation and the
    // flux into the drain contact measure the same field: they agree to the
    // same solver accuracy.
    EXPECT_NEAR(id, c.drain, 1e-3 * c.drain);
}

TEST(CoupledIteration, CompactionKeepsTheSolutionFirstAndTheCoefficients) {
    Device dev(LONG_CHANNEL);
    dev.solve(2.0, 0.05);
    ASSERT_EQ(SIM.IERR, StopCode::None);
    // Stored in this order by the compaction of the two-dimensional level and
    // rewritten in place since (the potential may have changed records with the
    // extrapolation history).
    const struct { int slot, record; } kept[] = {{SCN, 2}, {SCP, 3}, {SDON, 4}, {SACC, 5},
                                                 {SCX, 6}, {SCY, 7}, {SDIAG, 8}, {SAREA, 9}};
    for (const auto& k : kept) EXPECT_EQ(KSLOT(k.slot), k.record) << "slot " << k.slot;
    EXPECT_EQ(KSLOT(SGEN), -1);
    EXPECT_EQ(KSLOT(STN), -1);
    // The current weights belong to the last grid.
    const CurrentWeights used = WGT;
    WNRM();
    for (int i = 1; i <= GRD.NX; ++i) EXPECT_EQ(used.GX(i), WGT.GX(i)) << "column " << i;
    for (int j = 1; j <= GRD.NYSI; ++j) EXPECT_EQ(used.GY(j), WGT.GY(j)) << "row " << j;
}

// The non-empty records of the reference file from the first one containing `from`.
std::vector<std::string> log_after(const std::string& text, const std::string& from) {
    std::vector<std::string> out;
    bool on = false;
    for (const std::string& r : deck_fixture::records(text)) {
        on = on || r.find(from) != std::string::npos;
        if (on && !r.empty()) out.push_back(r);
    }
    return out;
}

// Iteration numbers of the log lines that follow the last header in `lines`.
std::vector<int> last_iterations(const std::vector<std::string>& lines) {
    std::vector<int> its;
    for (const std::string& r : lines) {
        if (r.find("CPU   IT") != std::string::npos) its.clear();
        else if ((r.size() == 65 || r.size() == 75) && r[6] == '.') its.push_back(std::stoi(r.substr(10, 5)));
    }
    return its;
}

// A converged log line: the Poisson step neither solved nor moved the potential.
bool converged_line(const std::string& r) {
    return r.size() >= 55 && r.substr(42, 13) == "  0.0E+00   0";
}

TEST(CoupledIteration, ExampleDeckConvergesInOneAndTwoDimensions) {
    Device dev(solution_fixture::source_file("examples/nmos_1um.deck"));
    SUB02B();
    ASSERT_EQ(SIM.IERR, StopCode::None);
    EXPECT_LT(SIM.NYC, GRD.NYSI) << "the one-dimensional problem covers the upper rows";
    const std::vector<int> one_d =
        last_iterations(log_after(dev.channels.reference.str(), "ITERATION FOR MODEL = 1-D"));
    ASSERT_FALSE(one_d.empty());
    SUB02C();
    ASSERT_EQ(SIM.IERR, StopCode::None);
    const std::vector<std::string> log =
        log_after(dev.channels.reference.str(), "ITERATION FOR MODEL = 2-D");
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[1], "       CPU   IT  L-(MAJ)  L-(MIN)   L-(F)   L-(PSI) NIT    DRAIN");
    const std::vector<int> two_d = last_iterations(log);
    ASSERT_EQ(static_cast<int>(two_d.size()), SIM.ITER);
    for (int k = 0; k < SIM.ITER; ++k) EXPECT_EQ(std::abs(two_d[k]), k + 1) << "line " << k + 1;
    // The converged step neither solved nor moved the potential.
    EXPECT_TRUE(converged_line(log.back())) << log.back();
    EXPECT_GT(Device::drain_current(), 0.0);
}

TEST(CoupledIteration, ConvergedPointTakesTwoIterations) {
    Device dev(LONG_CHANNEL);
    dev.solve(2.0, 0.05);
    ASSERT_EQ(SIM.IERR, StopCode::None);
    const double id = Device::drain_current();
    dev.channels.reference.str("");
    SIM.ITER = 0;
    SUB02I(false, false, 1);
    ASSERT_EQ(SIM.IERR, StopCode::None);
    // The first Poisson step is forced to solve; the second finds convergence.
    EXPECT_EQ(SIM.ITER, 2);
    EXPECT_EQ(last_iterations(log_after(dev.channels.reference.str(), "CPU")).size(), 2u);
    EXPECT_NEAR(Device::drain_current(), id, 0.01 * id);
}

// The 1 um transistor (without interface charges) at UG = 2 V with equal
// source and drain resistances of `ohms` and the drain voltage `ud` (V).
std::string with_series_resistances(const std::string& ohms, const std::string& ud) {
    return "N-CHANNEL MOSFET, L = 1 UM, SERIES RESISTANCES\n"
           "DEVICE C=N L=1E-4 T=2E-6 W=1E-3\n"
           "PROFILE NB=1E16 NS=1E20 TE=950 TI=1800\n"
           "BIAS UD=" + ud + " UG=2\n"
           "OP RS=" + ohms + " RD=" + ohms + "\n"
           "EN\n";
}

// Solves the first bias point of the deck at both levels, as the phase driver
// starts it: no current yet, so no voltage drop over the resistances.
void solve_first_point(Device& dev, double ud) {
    SIM.corrections.DVS = SIM.corrections.DVS0 = SIM.corrections.DVD = SIM.corrections.DVD0 = 0.0;
    SIM.CURD(1) = SIM.CURB(1) = 0.0;
    dev.solve(2.0, ud);
}

// With series resistances the iteration settles with the internal source and
// drain voltages at the drops over the resistances. The larger resistances
// used to set the contact corrections and the rejected extrapolations against
// each other in a cycle that ran into the iteration limit. A converged state
// lies within one correction step (10 mV) of the drops: a step that is not
// limited lands on the drop of the currents it is given.
TEST(CoupledIteration, SeriesResistancesSettleAtTheirVoltageDrops) {
    struct Case { const char* what; const char* ohms; const char* ud; };
    const Case cases[] = {
        {"50 ohm at 2 V", "50", "2"},
        {"50 ohm at 3 V", "50", "3"},
        {"60 ohm at 2 V", "60", "2"},
        {"100 ohm at 2 V", "100", "2"},
    };
    for (const Case& c : cases) {
        Device dev(with_series_resistances(c.ohms, c.ud));
        solve_first_point(dev, std::stod(c.ud));
        ASSERT_EQ(SIM.IERR, StopCode::None) << c.what;
        const double id = Device::drain_current(), r = std::stod(c.ohms);
        const double is = -(id + (SIM.CURB(1) - SIM.CURB(2)) * SCL.I0);
        EXPECT_GT(id, 0.0) << c.what;
        EXPECT_NEAR(SIM.corrections.DVD * SCL.UT, -id * r, 0.01) << c.what;
        EXPECT_NEAR(SIM.corrections.DVS * SCL.UT, -is * r, 0.01) << c.what;
    }
}

// A point whose iteration never rejects an extrapolation right after a
// correction of the contact voltages is not touched by the withdrawal of such
// a correction: it keeps the current it had before (1.9143426143616312E-04 A
// after the two-dimensional level), to rounding.
TEST(CoupledIteration, SeriesResistanceCaseWithoutRejectedCorrectionKeepsItsCurrent) {
    Device dev(with_series_resistances("5", "0.1"));
    solve_first_point(dev, 0.1);
    ASSERT_EQ(SIM.IERR, StopCode::None);
    const double before = 1.9143426143616312e-04;
    EXPECT_NEAR(Device::drain_current(), before, 1e-9 * before);
}

// ---- The model-level drivers on the 1 um device of the example deck ----

// The 1 um device with an OP statement and a BIAS statement.
std::string short_channel(const std::string& op, const std::string& bias) {
    return "N-CHANNEL MOSFET, L = 1 UM\n"
           "DEVICE C=N L=1E-4 T=2E-6 W=1E-3\n"
           "PROFILE NB=1E16 NS=1E20 TE=1000 TI=3600\n" +
           bias + "\n" + op + "\nEN\n";
}

// Number of records of `lines` containing `text`.
int count(const std::vector<std::string>& lines, const std::string& text) {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& r) {
        return r.find(text) != std::string::npos;
    }));
}

// The 1 um transistor at the avalanche level, UG = 2 V and drain voltage `ud`,
// with the OP values `op` (MODEL=AVL added).
std::string avalanche_deck(const std::string& op, const std::string& ud) {
    return "N-CHANNEL MOSFET, L = 1 UM, BULK RESISTANCE\n"
           "DEVICE C=N L=1E-4 T=2E-6 W=1E-3\n"
           "PROFILE NB=3E16 NS=1E20 TE=950 TI=1800\n"
           "BIAS UD=" + ud + " UG=2\n"
           "OP MODEL=AVL " + op + "\n"
           "EN\n";
}

// Terminal currents (A) and the internal bulk correction (V) of one solved point.
struct AvalanchePoint {
    double id, ib, is, dvb;
};

// Solves the first bias point of the deck up to the avalanche level, the bulk
// voltage raised by `dub` (V) first.
AvalanchePoint solve_avalanche(const std::string& text, double ud, double dub) {
    Device dev(text);
    PAR.BI.UB.v += dub / SCL.UT;
    SIM.corrections.DVB = SIM.corrections.DVB0 = SIM.corrections.TVB0 = SIM.corrections.GVB = 0.0;
    solve_first_point(dev, ud);
    if (SIM.IERR == StopCode::None) SUB02D();
    EXPECT_EQ(SIM.IERR, StopCode::None) << text;
    const double ib = (SIM.CURB(1) - SIM.CURB(2)) * SCL.I0;
    const double id = Device::drain_current();
    return {id, ib, -(id + ib), SIM.corrections.DVB * SCL.UT};
}

// A bulk resistance acts within the bias point: the substrate contact settles
// at UB - I_B R_B, and the point equals one without the resistance whose bulk
// voltage is that internal voltage. The larger resistances once ran into the
// iteration limit: the whole drop was applied at once and swung the currents.
// At 1E5 ohm the substrate floats near the forward voltage of the source
// junction, which takes most of the generated holes: the bulk current is the
// small rest, known to the iteration tolerance of the larger currents, and a
// step of the internal voltage is damped by the steep slope of the drop, so
// there the drop holds to 5 mV and the bulk current to 1 % of the drain current.
TEST(CoupledIteration, BulkResistanceActsAsTheInternalBulkVoltage) {
    struct Case { const char* rb; const char* others; const char* ud; bool floating; };
    const Case cases[] = {
        {"1E1", "", "5", false},
        {"1E2", "RS=1E-3", "5", false},
        {"1E3", "RS=20 RD=20", "5", false},
        {"1E4", "", "3.5", false},
        {"1E5", "RS=20 RD=20", "3.5", true},
    };
    for (const Case& c : cases) {
        const std::string what = std::string("RB=") + c.rb + " " + c.others + " at UD=" + c.ud;
        const double ud = std::stod(c.ud), rb = std::stod(c.rb);
        const std::string op = std::string("RB=") + c.rb + " " + c.others;
        const AvalanchePoint r = solve_avalanche(avalanche_deck(op, c.ud), ud, 0.0);
        EXPECT_NEAR(r.dvb, -r.ib * rb, c.floating ? 5e-3 : 1e-3) << what << ": drop I_B R_B";
        EXPECT_GT(r.dvb, 0.0) << what << ": the collected holes raise the bulk";
        const AvalanchePoint u = solve_avalanche(avalanche_deck(c.others, c.ud), ud, r.dvb);
        const double bulk_tol = 0.01 * std::abs(c.floating ? r.id : r.ib);
        EXPECT_NEAR(u.id, r.id, 0.01 * std::abs(r.id)) << what << ": drain current";
        EXPECT_NEAR(u.ib, r.ib, bulk_tol) << what << ": bulk current";
        EXPECT_NEAR(u.is, r.is, 0.01 * std::abs(r.is)) << what << ": source current";
    }
}

TEST(ModelLevels, ThresholdSearchSolvesOncePerGateVoltage) {
    Device dev(short_channel("OP MODEL=T", "BIAS UD=0.1"));
    SUB02B();
    ASSERT_EQ(SIM.IERR, StopCode::None);
    EXPECT_EQ(SIM.LEVEL, ModelLevel::Threshold);
    const std::vector<std::string> log = log_after(dev.channels.reference.str(), "MODEL = 1-D");
    const int steps = count(log, "THRESHOLD VOLTAGE =");
    EXPECT_GE(steps, 2);
    EXPECT_EQ(count(log, "CPU   IT"), steps) << "one coupled iteration before every step";
    char last[64];
    std::snprintf(last, sizeof last, "           THRESHOLD VOLTAGE =%10.2f (V)", PAR.BI.UG.v * SCL.UT);
    EXPECT_EQ(log.back(), last);
    // Ended by a step of at most 10 mV or a current within 1 % of the criterion;
    // below threshold 10 mV change the current by well under a factor of 2.
    EXPECT_GT(SIM.CURD(1), PAR.OP.CU.v / 2.0);
    EXPECT_LT(SIM.CURD(1), PAR.OP.CU.v * 2.0);
    EXPECT_EQ(SIM.NBIAS, 1);
    EXPECT_EQ(SIM.CURD1D, SIM.CURD(1));
}

TEST(ModelLevels, IterationLimitEndsTheOneDimensionalLevel) {
    Device dev(short_channel("OP GR=YES", "BIAS UD=0.1 UG=2"));
    PAR.EN.E.v = 0.0;  // a tolerance no iteration can meet
    SUB02B();
    EXPECT_EQ(SIM.IERR, StopCode::CycleLimit);
    EXPECT_EQ(SIM.ITER, 500);
    const std::vector<int> its = last_iterations(deck_fixture::records(dev.channels.reference.str()));
    ASSERT_FALSE(its.empty());
    EXPECT_EQ(std::abs(its.back()), 500);
    EXPECT_EQ(SIM.NBIAS, 1) << "the end step of the level still runs";
    EXPECT_EQ(SIM.CURD1D, SIM.CURD(1));
}

TEST(ModelLevels, GridSwitchKeepsTheGridAfterTheFirstBiasPoint) {
    Device dev(short_channel("OP GR=YES", "BIAS UD=0.1 UG=2"));
    dev.solve(2.0, 0.1, false);
    ASSERT_EQ(SIM.IERR, StopCode::None);
    const short nx = GRD.NX, ny = GRD.NY;
    dev.channels.reference.str("");
    dev.solve(2.5, 0.1, false);
    ASSERT_EQ(SIM.IERR, StopCode::None);
    const std::vector<std::string> log = deck_fixture::records(dev.channels.reference.str());
    EXPECT_EQ(count(log, "START OF GRID ADAPTION"), 0);
    EXPECT_EQ(count(log, "CPU   IT"), 1) << "exactly one coupled iteration";
    EXPECT_EQ(GRD.NX, nx);
    EXPECT_EQ(GRD.NY, ny);
    EXPECT_EQ(SIM.NBIAS, 2);
}

TEST(ModelLevels, AvalancheLevelEndsOnAQuickSecondConvergence) {
    Device dev(short_channel("OP MODEL=AVL", "BIAS UD=3 UG=2"));
    SUB02B();
    SUB02C();
    ASSERT_EQ(SIM.IERR, StopCode::None);
    const double two_d = SIM.CURD(1);
    EXPECT_EQ(SIM.CURD2D, two_d);
    SUB02D();
    ASSERT_EQ(SIM.IERR, StopCode::None);
    EXPECT_EQ(SIM.LEVEL, ModelLevel::Avalanche);
    EXPECT_NE(KSLOT(SGEN), -1);
    EXPECT_EQ(SIM.IDAVL, SIM.CURD(1) - SIM.CURD(2));
    EXPECT_EQ(SIM.IBAVL, SIM.CURB(1) - SIM.CURB(2));
    // At 3 V the impact ionisation adds little to the drain current.
    EXPECT_NEAR(SIM.IDAVL, two_d, 0.01 * std::fabs(two_d));
    const std::vector<std::string> log = log_after(dev.channels.reference.str(), "MODEL = AVL");
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[1],
              "       CPU   IT  L-(MAJ)  L-(MIN)   L-(F)   L-(PSI) NIT    DRAIN     BULK");
    // The call ends at the first convergence that follows another within two
    // iterations: the last one does, every earlier one came more than two after
    // the one before it.
    std::vector<int> converged;
    for (std::size_t k = 2; k < log.size(); ++k)
        if (converged_line(log[k])) converged.push_back(std::abs(std::stoi(log[k].substr(10, 5))));
    ASSERT_GE(converged.size(), 2u);
    EXPECT_EQ(converged.back(), SIM.ITER);
    EXPECT_LE(converged.back() - converged[converged.size() - 2], 2);
    for (std::size_t k = 1; k + 1 < converged.size(); ++k)
        EXPECT_GT(converged[k] - converged[k - 1], 2) << "convergence " << k + 1 << " of " << converged.size();
}

TEST(ModelLevels, CarrierTemperaturePassesContinueTheIterationCount) {
    Device dev(short_channel("OP MODEL=HOT", "BIAS UD=3 UG=2"));
    SUB02B();
    SUB02C();
    SUB02D();
    ASSERT_EQ(SIM.IERR, StopCode::None);
    EXPECT_EQ(SIM.LEVEL, ModelLevel::Hot);
    EXPECT_GE(SIM.NTPASS, 1);
    EXPECT_LE(SIM.TCONV, PAR.EN.T.v) << "the last pass found the temperatures settled";
    const std::vector<std::string> log = log_after(dev.channels.reference.str(), "MODEL = AVL");
    EXPECT_EQ(count(log, "CPU   IT"), 1) << "one header for all passes";
    EXPECT_EQ(count(log, "CARRIER TEMPERATURE UPDATE"), SIM.NTPASS);
    const std::vector<int> its = last_iterations(log);
    ASSERT_FALSE(its.empty());
    for (std::size_t k = 0; k < its.size(); ++k)
        EXPECT_EQ(std::abs(its[k]), static_cast<int>(k) + 1) << "line " << k + 1;
    // The last pass only updated the temperatures: counted, but without a line.
    EXPECT_EQ(std::abs(its.back()), SIM.ITER - 1);
}

}  // namespace
