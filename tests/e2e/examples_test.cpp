// End-to-end runs of the example decks of examples/: every deck is accepted by
// the input phase, every bias point is solved and reported, and the results
// agree with what the classical long-channel theory of the MOS transistor says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/deck_run.h"
#include "support/listing.h"

namespace fs = std::filesystem;

namespace {

using e2e::DeckRun;
using e2e::run_deck;
using namespace support;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The values of the lines "THRESHOLD VOLTAGE = ... (V)" of the reference file,
// one per step of the threshold search.
std::vector<double> threshold_steps(const std::string& reference) {
    std::vector<double> r;
    const std::string key = "THRESHOLD VOLTAGE =";
    for (const std::string& l : lines(reference))
        if (l.compare(0, 11, std::string(11, ' ')) == 0 && l.compare(11, key.size(), key) == 0)
            r.push_back(std::stod(l.substr(11 + key.size(), 10)));
    return r;
}

int occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
    return n;
}

// ---- The example decks ----

// Model numbers of the OP keyword MODEL.
enum Model : short { M1D = 1, MT = 2, M2D = 3, MAVL = 4, MHOT = 5 };

struct DeckCase {
    const char* stem;
    Model model;
    int points;          // bias points of the STEP statement
    bool film;           // silicon film on a buried insulator
    bool doping_table;   // OU DC: the doping table with the first bias point
    std::vector<const char*> tables;  // tables the OU selection asks for at every bias point
};

const char* const kDefaultTables[] = {"ELECTROSTATIC POTENTIAL", "LATERAL FIELD",
                                      "TRANSVERSAL FIELD"};

const DeckCase kDecks[] = {
    {"nmos_1um", M2D, 1, false, false, {"ELECTRON CONCENTRATION"}},
    {"nmos_dop1d", M2D, 1, false, false, {"ELECTRON CONCENTRATION"}},
    {"nmos_dop2d", M2D, 1, false, false, {"ELECTRON CONCENTRATION"}},
    {"nmos_1d", M1D, 1, false, false, {"ELECTRON CONCENTRATION"}},
    {"nmos_threshold", MT, 1, false, false, {"ELECTRON CONCENTRATION"}},
    {"nmos_2d", M2D, 1, false, true, {"ELECTRON CONCENTRATION", "SPACE CHARGE", "ELECTRON MOBILITY"}},
    {"nmos_avl", MAVL, 3, false, false,
     {"ELECTRON CONCENTRATION", "HOLE CONCENTRATION", "AVALANCHE GENERATION"}},
    {"nmos_hot", MHOT, 1, false, false, {"ELECTRON CONCENTRATION", "ELECTRON TEMPERATURE"}},
    {"pmos_1d", M1D, 1, false, false, {"HOLE CONCENTRATION"}},
    {"pmos_threshold", MT, 1, false, false, {"HOLE CONCENTRATION"}},
    {"pmos_2d", M2D, 1, false, false, {"HOLE CONCENTRATION", "HOLE FERMILEVEL", "LATER. HOLE CURRENT"}},
    {"pmos_avl", MAVL, 2, false, false, {"HOLE CONCENTRATION", "AVALANCHE GENERATION"}},
    {"pmos_hot", MHOT, 1, false, false, {"HOLE CONCENTRATION", "HOLE TEMPERATURE"}},
    {"nmos_drain_sweep", M2D, 7, false, false, {}},
    {"nmos_gate_sweep", M2D, 7, false, false, {}},
    {"nmos_cv", M2D, 11, false, false, {}},
    {"nmos_subthreshold", M2D, 4, false, false, {}},
    {"soi_2d", M2D, 1, true, false, {"ELECTRON CONCENTRATION"}},
    {"nmos_implant", M2D, 1, false, true, {"ELECTRON CONCENTRATION"}},
    {"nmos_charges_resistances", M2D, 1, false, false, {"ELECTRON CONCENTRATION"}},
};

// Every example deck but the one that shows the input errors is in the table.
TEST(ExampleDecks, TheTableNamesEveryDeck) {
    std::vector<std::string> listed, found;
    for (const DeckCase& d : kDecks) listed.push_back(d.stem);
    for (const auto& e : fs::directory_iterator(fs::path(KALOTRA_SOURCE_DIR) / "examples"))
        if (e.path().extension() == ".deck" && e.path().stem() != "errors")
            found.push_back(e.path().stem().string());
    std::sort(listed.begin(), listed.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(listed, found);
}

// Each deck says in one comment line, right under its title, what it shows.
TEST(ExampleDecks, EachDeckIsDocumentedAtItsTop) {
    for (const DeckCase& d : kDecks) {
        const std::vector<std::string> deck =
            lines(read_file(fs::path(KALOTRA_SOURCE_DIR) / "examples" / (std::string(d.stem) + ".deck")));
        ASSERT_GE(deck.size(), 3u) << d.stem;
        EXPECT_EQ(deck[1].substr(0, 2), "* ") << d.stem;
        for (const std::string& l : deck) EXPECT_LE(l.size(), 72u) << d.stem << ": " << l;
    }
}

// Test names and messages show the deck by its name.
void PrintTo(const DeckCase& d, std::ostream* os) { *os << d.stem; }

class ExampleDeck : public ::testing::TestWithParam<DeckCase> {};

INSTANTIATE_TEST_SUITE_P(Examples, ExampleDeck, ::testing::ValuesIn(kDecks),
                         [](const auto& info) { return std::string(info.param.stem); });

// The input phase accepts the deck: no marker under any line, no message of
// the consistency checks, and the run goes on to the simulation phase.
TEST_P(ExampleDeck, PassesTheInputPhase) {
    const DeckRun r = run_deck(GetParam().stem);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "*KALOTRA* DONE\n");
    for (const char* mark : {"*ERROR*", "*CAUTION*", "*WARNING*", "ERROR(S)"})
        EXPECT_FALSE(contains(r.listing, mark)) << mark << "\n" << r.listing;
    EXPECT_TRUE(contains(r.reference, " INITIAL PROCESSING\n")) << r.reference;
    EXPECT_TRUE(contains(r.reference, " KALOTRA DONE\n")) << r.reference;
}

// The messages of an interrupted calculation and of an inconsistent doping.
const char* const kStopMessages[] = {"*** DOPING PROFILE INCONSISTENT", "*** CALCULATION STOPPED",
                                     "SEEMS TO DIVERGE", "*** CYCLE LIMIT REACHED",
                                     "*** JOB COULD BE RESTARTED"};

// Every bias point is solved without a stop code, each model level up to the
// requested one runs once per point, and the listing shows per point a header
// page with the values of the levels computed and exactly the tables asked for.
TEST_P(ExampleDeck, SolvesAndReportsEveryBiasPoint) {
    const DeckCase& d = GetParam();
    const DeckRun r = run_deck(d.stem);
    ASSERT_EQ(r.status, 0) << r.out;
    for (const char* m : kStopMessages) {
        EXPECT_FALSE(contains(r.listing, m)) << m;
        EXPECT_FALSE(contains(r.reference, m)) << m;
    }
    EXPECT_EQ(occurrences(r.reference, " OUTPUT PROCESSING\n"), d.points);
    EXPECT_EQ(occurrences(r.reference, " ITERATION FOR MODEL = 1-D\n"), d.points);
    EXPECT_EQ(occurrences(r.reference, " ITERATION FOR MODEL = 2-D\n"), d.model >= M2D ? d.points : 0);
    EXPECT_EQ(occurrences(r.reference, " ITERATION FOR MODEL = AVL\n"), d.model >= MAVL ? d.points : 0);

    const std::vector<BiasPoint> points = bias_points(r.listing);
    ASSERT_EQ(static_cast<int>(points.size()), d.points);
    for (std::size_t k = 0; k < points.size(); ++k) {
        const BiasPoint& p = points[k];
        SCOPED_TRACE("bias point " + std::to_string(k + 1));
        for (const char* label : {"SOURCE VOLTAGE", "DRAIN VOLTAGE", "FERMI VOLTAGE", "WORK FUNCTION",
                                  "THERMAL VOLTAGE", "OXIDE CAPACITANCE", "JUNCTION DEPTH",
                                  "SUBDIFFUSION", "DEBEYE LENGTH", "INTRINSIC NUMBER"})
            EXPECT_EQ(p.count(label), 1) << label;
        EXPECT_EQ(p.count("GATE VOLTAGE"), d.model == MT ? 0 : 1);
        EXPECT_EQ(p.count("BULK VOLTAGE"), d.film ? 0 : 1);
        EXPECT_EQ(p.count("FLATBAND VOLTAGE"), d.film ? 0 : 1);
        EXPECT_EQ(p.count("THRESHOLD VOLTAGE"), d.model == MT ? 1 : 0);
        EXPECT_EQ(p.count("DRAIN CURRENT", "(A) MODEL=1-D"), d.model == MT ? 0 : 1);
        EXPECT_EQ(p.count("DRAIN CURRENT", "(A) MODEL=2-D"), d.model >= M2D ? 1 : 0);
        EXPECT_EQ(p.count("DRAIN CURRENT", "(A) MODEL=AVL"), d.model >= MAVL ? 1 : 0);
        EXPECT_EQ(p.count("DRAIN CURRENT", "(A) MODEL=HOT"), d.model == MHOT ? 1 : 0);
        const int terminal_lines = d.film ? 0 : (d.model == MHOT ? 2 : d.model == MAVL ? 1 : 0);
        EXPECT_EQ(p.count("SOURCE CURRENT"), terminal_lines);
        EXPECT_EQ(p.count("BULK CURRENT"), terminal_lines);

        std::vector<std::string> expected;
        if (!d.tables.empty()) {
            if (d.doping_table && k == 0) expected.push_back("DOPING CONCENTRATION");
            expected.insert(expected.end(), std::begin(kDefaultTables), std::end(kDefaultTables));
            expected.insert(expected.end(), d.tables.begin(), d.tables.end());
        }
        std::vector<std::string> printed = p.tables;
        std::sort(expected.begin(), expected.end());
        std::sort(printed.begin(), printed.end());
        EXPECT_EQ(printed, expected);
    }
}

// ---- Reading a deck ----

// The value of KEY on the first line of the statement STATEMENT (its first two
// letters), as written; empty when the keyword is not there.
std::string deck_text(const std::string& deck, const std::string& statement, const std::string& key) {
    for (const std::string& l : lines(deck)) {
        if (l.compare(0, 2, statement) != 0) continue;
        const auto p = l.find(" " + key + "=");
        if (p == std::string::npos) return "";
        const auto v = p + key.size() + 2;
        return l.substr(v, l.find(' ', v) - v);
    }
    return "";
}

// The device and bias values of a deck that the classical estimates need.
struct Device {
    double sigma;  // +1 n-channel, -1 p-channel
    double NB;     // substrate doping (cm^-3)
    double tox;    // gate-oxide thickness (cm)
    double G;      // gate work-function value (V)
    double W, L;   // channel width and length (cm)
};

Device device_of(const std::string& stem) {
    const std::string deck =
        read_file(fs::path(KALOTRA_SOURCE_DIR) / "examples" / (stem + ".deck"));
    Device d;
    d.sigma = deck_text(deck, "DE", "C") == "P" ? -1.0 : 1.0;
    d.NB = std::stod(deck_text(deck, "PR", "NB"));
    d.tox = std::stod(deck_text(deck, "DE", "T"));
    d.W = std::stod(deck_text(deck, "DE", "W"));
    d.L = std::stod(deck_text(deck, "DE", "L"));
    const std::string g = deck_text(deck, "DE", "G");
    d.G = g.empty() || g[0] == 'N' ? double(-0.55f) : g[0] == 'P' ? double(0.55f)
          : g[0] == 'A'            ? double(-0.59f) : std::stod(g);
    return d;
}

// ---- Classical MOS theory ----

// Silicon at 300 K with the program's constants: thermal voltage and intrinsic
// density from the band-gap and density-of-states fits, the permittivities.
struct Silicon {
    double q = double(1.6021892e-19f);
    double eps0 = double(8.85418782e-14f);
    double eps_si = double(11.7f) * eps0;
    double eps_ox = double(3.9f) * eps0;
    double UT, ni;
    Silicon() {
        const double T = 300.0;
        const double mn = double(1.045f) + double(4.5e-4f) * T;
        const double mp = double(0.523f) + double(1.4e-3f) * T - double(1.48e-6f) * T * T;
        const double EG = double(1.1785f) - double(9.025e-5f) * T - double(3.05e-7f) * T * T;
        const double N = std::exp(double(45.13f) + double(0.75f) * std::log(mn * mp));
        UT = T * double(1.380662e-23f) / q;
        ni = N * std::exp(-EG / (2.0 * UT));
    }
};

// Long-channel electrostatics of a device: Fermi potential of the substrate,
// flatband voltage as the program defines it (work-function value less the
// substrate Fermi potential, signed by the channel type), oxide capacitance,
// body factor, depletion capacitance at the onset of strong inversion, and the
// classical threshold voltage V_FB + 2 phi_F + gamma sqrt(2 phi_F) (signed).
struct Classical {
    double phiF, VFB, Cox, gamma, Cdep, VT0;
    Classical(const Device& d, const Silicon& si) {
        const double N = d.NB;
        phiF = si.UT * std::log((N + std::sqrt(N * N + 4 * si.ni * si.ni)) / (2 * si.ni));
        VFB = d.G - d.sigma * phiF;
        Cox = si.eps_ox / d.tox;
        gamma = std::sqrt(2 * si.q * si.eps_si * N) / Cox;
        Cdep = si.eps_si / std::sqrt(2 * si.eps_si * 2 * phiF / (si.q * N));
        VT0 = VFB + d.sigma * (2 * phiF + gamma * std::sqrt(2 * phiF));
    }
};

// The listing's Fermi and flatband voltages are those of the estimate: the
// estimates below use the program's own flatband definition and band values.
// (Both are printed in mV with two decimals.)
void expect_same_electrostatics(const BiasPoint& p, const Device& d, const Classical& c) {
    EXPECT_NEAR(p.value("FERMI VOLTAGE"), 1000 * d.sigma * c.phiF, 0.01);
    EXPECT_NEAR(p.value("FLATBAND VOLTAGE"), 1000 * c.VFB, 0.01);
}

// The threshold search converges: it writes one line per step, the last step
// changes nothing (so the last two lines agree), and the listing reports the
// last voltage. Returns that voltage.
double converged_threshold(const DeckRun& r, const BiasPoint& p) {
    const std::vector<double> steps = threshold_steps(r.reference);
    EXPECT_GE(steps.size(), 2u) << r.reference;
    if (steps.size() < 2) return std::nan("");
    EXPECT_EQ(steps[steps.size() - 1], steps[steps.size() - 2]);
    EXPECT_EQ(p.value("THRESHOLD VOLTAGE"), steps.back());
    return steps.back();
}

// The threshold found by a threshold deck, with its classical estimate; the
// header page's electrostatic values are checked on the way.
struct ThresholdRun {
    double VT = std::nan(""), VT0 = std::nan("");
};
ThresholdRun threshold_run(const std::string& stem) {
    const DeckRun r = run_deck(stem);
    const std::vector<BiasPoint> points = bias_points(r.listing);
    EXPECT_EQ(points.size(), 1u) << r.listing;
    if (points.size() != 1) return {};
    const Device d = device_of(stem);
    const Classical c(d, Silicon());
    expect_same_electrostatics(points[0], d, c);
    return {converged_threshold(r, points[0]), c.VT0};
}

// A long n-channel device (5 um gate, 4.8 um between the junctions) reaches the
// criterion current of 1E-7 A W/L within 0.15 V of the classical threshold.
TEST(ExamplePhysics, LongChannelThresholdIsTheClassicalOne) {
    const ThresholdRun t = threshold_run("nmos_threshold");
    EXPECT_NEAR(t.VT, t.VT0, 0.15) << "classical estimate " << t.VT0;
}

// The p-channel twin: its search converges too, and the criterion current is
// reached beyond the classical threshold (more negative). Holes at the surface
// are about five times slower than electrons, so the same criterion current
// needs more inversion charge than for the n-channel device: a charge-sheet
// model puts it 0.15 V beyond the classical value for 130 cm^2/Vs and 0.18 V
// for 100 cm^2/Vs; 0.3 V bounds it for any hole mobility above 50 cm^2/Vs.
TEST(ExamplePhysics, PChannelThresholdLiesBeyondTheClassicalOne) {
    const ThresholdRun t = threshold_run("pmos_threshold");
    EXPECT_LT(t.VT, t.VT0);
    EXPECT_GT(t.VT, t.VT0 - 0.3) << "classical estimate " << t.VT0;
}

// Swept voltage and the drain current of the highest level at every bias point.
struct Sweep {
    std::vector<double> V, I;
};

Sweep sweep_of(const std::vector<BiasPoint>& points, const std::string& voltage,
               const std::string& level) {
    Sweep s;
    for (const BiasPoint& p : points) {
        s.V.push_back(p.value(voltage));
        s.I.push_back(p.drain_current(level));
    }
    return s;
}

// Below threshold the drain current of a long device grows by a decade per
// (1 + C_dep/C_ox) U_T ln 10 of gate voltage; C_dep is taken at the onset of
// strong inversion (surface potential 2 phi_F), where the sweep ends. The 15 %
// cover the larger depletion capacitance at the lower surface potentials of the
// sweep (about 4 % at 0.25 V) and the diffusion of the source junction into the
// channel. The printed three digits put 0.002 decade into the measured swing.
TEST(ExamplePhysics, SubthresholdSwingIsTheClassicalOne) {
    const std::string stem = "nmos_subthreshold";
    const DeckRun r = run_deck(stem);
    const Sweep s = sweep_of(bias_points(r.listing), "GATE VOLTAGE", "2-D");
    ASSERT_EQ(s.V.size(), 4u) << r.listing;
    const Device d = device_of(stem);
    const Silicon si;
    const Classical c(d, si);
    const double criterion = 1e-7 * d.W / d.L;  // the threshold criterion current
    for (double I : s.I) EXPECT_LT(I, criterion / 10) << "not below threshold";
    const double swing = (s.V.back() - s.V.front()) / std::log10(s.I.back() / s.I.front());
    const double estimate = (1 + c.Cdep / c.Cox) * si.UT * std::log(10.0);
    EXPECT_NEAR(swing / estimate, 1.0, 0.15)
        << "swing " << 1000 * swing << " mV/decade, estimate " << 1000 * estimate;
}

struct SweepCase {
    const char* stem;
    const char* voltage;  // the swept terminal voltage
    double first, step;   // its first value and step (V)
};

// The drain current rises at every step of a gate or drain sweep, and the swept
// voltage goes through the values of the STEP statement.
TEST(ExamplePhysics, DrainCurrentRisesAlongTheSweeps) {
    const SweepCase cases[] = {
        {"nmos_gate_sweep", "GATE VOLTAGE", 0.0, 0.5},
        {"nmos_drain_sweep", "DRAIN VOLTAGE", 0.1, 0.5},
        {"nmos_subthreshold", "GATE VOLTAGE", 0.1, 0.1},
    };
    for (const SweepCase& c : cases) {
        SCOPED_TRACE(c.stem);
        const Sweep s = sweep_of(bias_points(run_deck(c.stem).listing), c.voltage, "2-D");
        ASSERT_GE(s.V.size(), 4u);
        for (std::size_t k = 0; k < s.V.size(); ++k) {
            EXPECT_NEAR(s.V[k], c.first + k * c.step, 0.005) << k;
            if (k > 0) {
                EXPECT_GT(s.I[k], s.I[k - 1]) << k;
            }
        }
    }
}

// In the drain sweep at UG = 2 V the device passes from the linear region into
// saturation: the output conductance at the last step is well below the one at
// the first step.
TEST(ExamplePhysics, DrainCurrentSaturates) {
    const Sweep s = sweep_of(bias_points(run_deck("nmos_drain_sweep").listing), "DRAIN VOLTAGE", "2-D");
    ASSERT_EQ(s.V.size(), 7u);
    const double first = (s.I[1] - s.I[0]) / (s.V[1] - s.V[0]);
    const double last = (s.I[6] - s.I[5]) / (s.V[6] - s.V[5]);
    EXPECT_LT(last, 0.2 * first) << "conductance " << first << " A/V, then " << last << " A/V";
}

// Impact ionisation near the drain: the carriers of the other type leave through
// the bulk, so the bulk current has the opposite sign of the drain current and
// grows with the drain voltage; the avalanche level adds the multiplied
// carriers to the drain current; the terminal currents add up to zero (each
// printed to three digits).
TEST(ExamplePhysics, AvalancheBulkCurrentGrowsWithTheDrainVoltage) {
    for (const char* stem : {"nmos_avl", "pmos_avl"}) {
        SCOPED_TRACE(stem);
        const std::vector<BiasPoint> points = bias_points(run_deck(stem).listing);
        ASSERT_GE(points.size(), 2u);
        for (std::size_t k = 0; k < points.size(); ++k) {
            const BiasPoint& p = points[k];
            const double ID = p.drain_current("AVL"), IB = p.value("BULK CURRENT"),
                         IS = p.value("SOURCE CURRENT");
            EXPECT_LT(IB * ID, 0.0) << k;
            EXPECT_GE(std::abs(ID), std::abs(p.drain_current("2-D"))) << k;
            EXPECT_NEAR(ID + IS + IB, 0.0, 0.005 * (std::abs(ID) + std::abs(IS) + std::abs(IB))) << k;
            if (k == 0) continue;
            const BiasPoint& before = points[k - 1];
            EXPECT_GT(std::abs(p.value("DRAIN VOLTAGE")), std::abs(before.value("DRAIN VOLTAGE")));
            EXPECT_GT(std::abs(IB), std::abs(before.value("BULK CURRENT"))) << k;
        }
    }
}

}  // namespace

namespace {

// The lines of a listing without the page headers (their time stamps), the
// echo of the BIAS statement, the blank lines and the capacitance report.
std::vector<std::string> without_capacitance_report(const std::string& listing) {
    std::vector<std::string> kept;
    for (const std::string& l : lines(listing))
        if (!trim(l).empty() && !contains(l, "KALOTRA 4.0") && !contains(l, "BIAS ") &&
            !contains(l, "CAPACITY  "))
            kept.push_back(l);
    return kept;
}

// The deck of examples/STEM.deck with the capacitance report of all contacts.
std::string with_capacitance_report(const std::string& stem) {
    std::string out;
    for (const std::string& l :
         lines(read_file(fs::path(KALOTRA_SOURCE_DIR) / "examples" / (stem + ".deck"))))
        out += l + (l.rfind("BIAS", 0) == 0 ? " JC=A VI=0.01\n" : "\n");
    return out;
}

}  // namespace

// The extra solutions of the capacitance report leave the bias points as they
// were: the listing is that of the run without the report, at every model
// level, for both channel types and with a film; a film device has no
// substrate row or column.
TEST(ExamplePhysics, CapacitanceReportChangesNothingElse) {
    for (const char* stem : {"nmos_2d", "nmos_threshold", "nmos_avl", "pmos_hot", "soi_2d"}) {
        SCOPED_TRACE(stem);
        const DeckRun off = run_deck(stem);
        const DeckRun on = run_deck(stem, with_capacitance_report(stem));
        ASSERT_EQ(on.status, 0) << on.out;
        EXPECT_EQ(without_capacitance_report(on.listing), without_capacitance_report(off.listing));
        const BiasPoint p = bias_points(on.listing).front();
        EXPECT_GT(p.value("CAPACITY  S/G"), 0.0);
        if (std::string(stem) == "soi_2d") {
            EXPECT_EQ(p.value("CAPACITY  B/G"), 0.0);
        }
    }
}

// The C-V example goes from accumulation, where the gate charge is mirrored in
// the substrate, to inversion, where source and drain supply it.
TEST(ExamplePhysics, CapacitanceFollowsTheGateFromSubstrateToChannel) {
    const std::vector<BiasPoint> points = bias_points(run_deck("nmos_cv").listing);
    ASSERT_EQ(points.size(), 11u);
    auto channel = [](const BiasPoint& p) {
        return p.value("CAPACITY  S/G") + p.value("CAPACITY  D/G");
    };
    EXPECT_GT(points.front().value("CAPACITY  B/G"), 5.0 * channel(points.front()));
    EXPECT_GT(channel(points.back()), 100.0 * points.back().value("CAPACITY  B/G"));
}
