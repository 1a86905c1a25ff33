// Breakdown traces (--breakdown IMAX) of drain sweeps at the avalanche level:
// the traced current rises to IMAX, the drain voltage turns and snaps back
// where independent load-line runs show it, every traced state is a steady
// state that voltage control reproduces, and a device without breakdown in
// the sweep traces nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/program_run.h"

namespace {

using namespace e2e;

// A device of the traces: n-channel, L = 1 um, 20 nm oxide, 1E20 source and
// drain. The first bias point is at UG = -1 V (no current), so that a
// load-line run with a drain resistance adapts the same grid there (OP GR=YES
// keeps it): near breakdown the characteristic moves by tenths of a volt with
// the grid. The traced sweep is the second one, at UG = 2 V.
struct Device {
    const char* name;
    const char* geometry;  // DEVICE parameters
    const char* NB;        // substrate doping, cm^-3
    double first_ud;       // V
    int steps;             // drain steps of 0.5 V
    const char* imax;      // A
    bool breaks_down;
    // The turning point of the characteristic (V, A), measured once with the
    // Release build by independent load-line runs of the same deck with OP
    // RD=250 and RD=500 (RD=200, 250, 300 for the film) PHYSCK=NO and --ramp,
    // drain steps of 0.05 V: the largest of UD - ID * RD, interpolated by a
    // parabola in ln ID through its neighbours (the loads agree within 10 mV
    // and 4 %); and less than the snapback the 250 ohm load line shows up to
    // IMAX (V).
    double turn_ud, turn_id, snapback;
};

void PrintTo(const Device& d, std::ostream* os) { *os << d.name; }

std::string deck_text(const Device& d, const std::string& bias, const std::string& options) {
    std::ostringstream s;
    s << "BREAKDOWN " << d.name << "\n"
      << "DEVICE C=N L=1E-4 T=2E-6 W=1E-3 " << d.geometry << "\n"
      << "PROFILE NB=" << d.NB << " NS=1E20 TE=950 TI=1800\n"
      << bias << "\nOP MODEL=AVL GR=YES" << options << "\nEN\n";
    return s.str();
}

std::string sweep_bias(const Device& d) {
    std::ostringstream s;
    s << "BIAS UD=" << d.first_ud << " UG=-1\nSTEP DD=0.5 ND=" << d.steps << " DG=3 NG=1";
    return s.str();
}

const Device kDevices[] = {
    // Load lines: 250 ohm 5.9806 V at 5.019E-03 A, 500 ohm 5.9722 V at 4.839E-03 A;
    // 5.84 V at 8.05E-03 A.
    {"bulk_NB1E16", "", "1E16", 5.0, 2, "8E-3", true, 5.976, 4.93e-3, 0.1},
    // Floating body of a 100 nm film on 1 um buried oxide; its load lines at
    // EN E=1E-3 (OP RD=200, 250, 300): 2.9928 V at 3.282E-03 A, 2.9924 V at
    // 3.302E-03 A, 2.9930 V at 3.323E-03 A; 2.92 V at 5.9E-03 A. At the
    // default E=1E-2 they stop on states that depend on where they start
    // (3.49 V at 4.0E-03 A on 250 ohm, no turn), at E=1E-4 they stop before
    // the turning point; where they converge the three bounds agree within
    // 1E-4 V. The trace at the default bound agrees with them.
    {"film_NB1E16", "F=1E-5 B=1E-4 K=3.9", "1E16", 2.5, 1, "6E-3", true, 2.993, 3.30e-3, 0.05},
    // No breakdown up to 8 V: the plain run stops at 7 V on the twofold-current
    // check, continuation solves every point.
    {"bulk_NB1E17", "", "1E17", 6.0, 4, "8E-3", false, 0, 0, 0},
};

// One row of the breakdown table.
struct Row {
    int curve = 0, step = 0, iterations = 0, status = 0;
    double UD = 0, ID = 0;
    std::string IS, IB;
};

std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> f;
    std::stringstream in(line);
    std::string cell;
    while (std::getline(in, cell, ',')) f.push_back(cell);
    if (!line.empty() && line.back() == ',') f.emplace_back();
    return f;
}

std::vector<Row> table_rows(const std::string& text) {
    std::vector<Row> rows;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "curve,step,US_V,UG_V,UB_V,UD_V,ID_A,IS_A,IB_A,iterations,status");
    while (std::getline(in, line)) {
        const std::vector<std::string> f = fields(line);
        if (f.size() != 11) {
            ADD_FAILURE() << "row " << line;
            continue;
        }
        rows.push_back({std::stoi(f[0]), std::stoi(f[1]), std::stoi(f[9]), std::stoi(f[10]),
                        std::stod(f[5]), std::stod(f[6]), f[7], f[8]});
    }
    return rows;
}

// The number in TEXT after the first occurrence of KEY.
double number_after(const std::string& text, const std::string& key) {
    const std::size_t at = text.find(key);
    if (at == std::string::npos) return NAN;
    return std::stod(text.substr(at + key.size()));
}

int count(const std::string& text, const std::string& piece) {
    int n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

// The lines of the trace steps in the reference file that end with OUTCOME.
int trace_lines(const std::string& reference, const std::string& outcome) {
    int n = 0;
    for (const std::string& l : support::lines(reference))
        if (l.find("BREAKDOWN TRACE ID =") != std::string::npos && l.ends_with(outcome)) ++n;
    return n;
}

class BreakdownTrace : public Program, public ::testing::WithParamInterface<Device> {};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Devices, BreakdownTrace, ::testing::ValuesIn(kDevices),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(BreakdownTrace, FollowsTheCharacteristicPastTheTurningPoint) {
    const Device& d = GetParam();
    write_file(dir / "t.deck", deck_text(d, sweep_bias(d), ""));
    write_file(dir / "t_breakdown.csv", "a table of an earlier run\n");
    const Outcome r = run(std::string("--breakdown ") + d.imax + " t.deck");
    if (!d.breaks_down) {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("breakdown"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir / "t_breakdown.csv"));
        EXPECT_EQ(read_file(dir / "t.csv").find("BREAKDOWN"), std::string::npos);
        return;
    }
    EXPECT_EQ(r.status, 3) << r.err;
    const std::vector<Row> rows = table_rows(read_file(dir / "t_breakdown.csv"));
    ASSERT_GE(rows.size(), 4u);

    // The current rises at every step to IMAX; each state converged (its
    // currents are counted node by node in breakdown_currents_test.cpp).
    const double imax = std::stod(d.imax);
    const bool film = std::string(d.geometry).find("F=") != std::string::npos;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        EXPECT_EQ(rows[k].curve, 2);
        EXPECT_EQ(rows[k].step, static_cast<int>(k));
        EXPECT_EQ(rows[k].status, 0);
        EXPECT_LT(rows[k].iterations, 500 * 30);
        if (k > 0) {
            EXPECT_GT(rows[k].ID, rows[k - 1].ID) << "step " << k;
        }
        EXPECT_EQ(rows[k].IS.empty(), film) << "step " << k;  // no source and bulk current of a film
        EXPECT_EQ(rows[k].IB.empty(), film) << "step " << k;
    }
    EXPECT_GE(rows.back().ID, 0.99 * imax);

    // The drain voltage turns inside the trace and snaps back by the load lines' amount.
    const auto top = std::max_element(rows.begin(), rows.end(),
                                      [](const Row& a, const Row& b) { return a.UD < b.UD; });
    ASSERT_NE(top, rows.begin());
    ASSERT_NE(top + 1, rows.end());
    EXPECT_GE(top->UD - rows.back().UD, d.snapback);

    // The breakdown voltage against the load lines, in every report.
    const double ud = number_after(r.err, "breakdown: UG=2 UB=0 V: UD = ");
    const double id = number_after(r.err, " V at ID = ");
    EXPECT_NEAR(ud, d.turn_ud, 0.05) << r.err;
    EXPECT_NEAR(id / d.turn_id, 1.0, 0.10) << r.err;
    EXPECT_GE(ud, top->UD - 1e-3);
    char message[64];
    std::snprintf(message, sizeof message, "\"BREAKDOWN AT UD = %.3f V\"", ud);
    EXPECT_EQ(count(read_file(dir / "t.csv"), message), count(r.err, "stopped: BREAKDOWN AT UD"));
    EXPECT_GE(count(r.err, "stopped: BREAKDOWN AT UD"), 1);
    const std::string reference = read_file(dir / "t.ref");
    EXPECT_EQ(trace_lines(reference, "CONVERGED"), static_cast<int>(rows.size()));
    EXPECT_NEAR(number_after(reference, "BREAKDOWN AT UD ="), ud, 5e-4);

    // Voltage control reproduces a traced state on the rising branch, below
    // the turning point.
    const auto below = std::find_if(rows.rbegin(), rows.rend(), [&](const Row& s) {
        return &s < &*top && s.UD < ud - 0.1;
    });
    ASSERT_NE(below, rows.rend());
    std::ostringstream bias;
    bias.precision(17);
    bias << "BIAS UD=" << d.first_ud << " UG=-1\nSTEP DD=" << below->UD - d.first_ud
         << " ND=1 DG=3 NG=1";
    write_file(dir / "v.deck", deck_text(d, bias.str(), " PHYSCK=NO"));
    run("--ramp v.deck");
    std::istringstream table(read_file(dir / "v.csv"));
    std::string line, last;
    while (std::getline(table, line)) last = line;
    ASSERT_EQ(fields(last)[16], "0") << last;                      // status
    const double voltage_controlled = std::stod(fields(last)[8]);  // ID_AVL_A
    EXPECT_NEAR(voltage_controlled / below->ID, 1.0, 0.01) << "UD " << below->UD;
}

namespace {

class BreakdownTraceStop : public Program {};

}  // namespace

// A trace step that fails at the step floor ends the trace: the bulk device
// traced towards 10 A fails at 1.5 A, where the current rises with the drain
// voltage again after the snapback and the steps stop converging. The states
// traced so far stay in the table, closed by the failed step with its stop
// code; the turning point is still the breakdown voltage; exit status 4.
TEST_F(BreakdownTraceStop, KeepsTheTracedStatesAndEndsWithStatusFour) {
    const Device& d = kDevices[0];
    write_file(dir / "t.deck", deck_text(d, sweep_bias(d), ""));
    const Outcome r = run("--breakdown 10 t.deck");
    EXPECT_EQ(r.status, 4) << r.err;
    const std::vector<Row> rows = table_rows(read_file(dir / "t_breakdown.csv"));
    ASSERT_GE(rows.size(), 4u);
    const Row& failed = rows.back();
    EXPECT_NE(failed.status, 0);
    for (std::size_t k = 0; k + 1 < rows.size(); ++k) {
        EXPECT_EQ(rows[k].step, static_cast<int>(k));
        EXPECT_EQ(rows[k].status, 0) << "step " << k;
        if (k > 0) {
            EXPECT_GT(rows[k].ID, rows[k - 1].ID) << "step " << k;
        }
    }
    const Row& last = rows[rows.size() - 2];
    EXPECT_EQ(failed.step, last.step + 1);
    EXPECT_GT(last.ID, 0.1);  // well past the snapback
    EXPECT_LT(last.ID, 9.9);

    const std::string line = "breakdown: UG=2 UB=0 V: UD = ";
    EXPECT_NEAR(number_after(r.err, line), d.turn_ud, 0.05) << r.err;
    const std::size_t at = r.err.find(line);
    ASSERT_NE(at, std::string::npos) << r.err;
    EXPECT_EQ(r.err.substr(r.err.find('\n', at) - 31, 31), "(the trace stopped before IMAX)") << r.err;
    const std::string reference = read_file(dir / "t.ref");
    EXPECT_NEAR(number_after(reference, "BREAKDOWN TRACE STOPPED AT ID =") / last.ID, 1.0, 1e-3);
    EXPECT_EQ(trace_lines(reference, "CONVERGED"), static_cast<int>(rows.size()) - 1);
    EXPECT_GE(trace_lines(reference, "FAILED"), 1);
}
