// Continuation of stopped avalanche levels (--ramp) on drain sweeps of short
// n-channel devices: each point converges, or is in avalanche breakdown, and the
// converged currents agree with what the plain iteration solves.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/listing.h"
#include "e2e/masked_text.h"

namespace fs = std::filesystem;

namespace {

using namespace support;

// A device of the sweeps: 20 nm oxide, 1E20 source and drain, UG = 2 V, UD
// stepped by 1 V from FIRST_UD to LAST_UD.
struct Device {
    const char* name;
    const char* L;   // channel length, cm
    const char* NB;  // substrate doping, cm^-3
    int first_ud, last_ud;  // V
};

void PrintTo(const Device& d, std::ostream* os) { *os << d.name; }

std::string deck_text(const Device& d, bool physck) {
    std::ostringstream s;
    s << "N-CHANNEL L=" << d.L << " NB=" << d.NB << " AVALANCHE DRAIN SWEEP\n"
      << "DEVICE C=N L=" << d.L << " T=2E-6 W=1E-3\n"
      << "PROFILE NB=" << d.NB << " NS=1E20 TE=950 TI=1800\n"
      << "BIAS UD=" << d.first_ud << " UG=2\n"
      << "STEP DD=1 ND=" << d.last_ud - d.first_ud << "\n"
      << "OP MODEL=AVL" << (physck ? "" : " PHYSCK=NO") << "\n"
      << "EN\n";
    return s.str();
}

// Files and standard error of one run.
struct Outcome {
    std::string err, listing, reference;
};

// Runs the program with ARGS on the deck in a fresh directory.
Outcome run(const std::string& deck, const std::string& args) {
    static int serial = 0;
    const fs::path dir = fs::temp_directory_path() /
                         ("kalotra-ramp-" + std::to_string(::getpid()) + "-" +
                          std::to_string(++serial));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "sweep.deck", std::ios::binary) << deck;
    const std::string cmd = "cd '" + dir.string() + "' && '" KALOTRA_BINARY "' " + args +
                            " sweep.deck >/dev/null 2>err.txt";
    const int raw = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(raw)) << cmd;
    Outcome r{read_file(dir / "err.txt"), read_file(dir / "sweep.lis"), read_file(dir / "sweep.ref")};
    fs::remove_all(dir);
    return r;
}

// One continuation step of the reference file: the generation scale reached
// and the drain current, or the scale at which the continuation stopped.
struct Step {
    double scale = 0.0;
    bool converged = false;
    double drain = 0.0;  // A
};

// The continuation of one bias point: its steps and where it stopped (1 when it did not).
struct Continuation {
    std::vector<Step> steps;
    double stopped_at = 1.0;
};

// The continuation lines of every bias point, in order: the reference file
// closes the log of each point with its "OUTPUT PROCESSING" line.
std::vector<Continuation> continuations(const std::string& reference) {
    std::vector<Continuation> r(1);
    for (const std::string& l : lines(reference)) {
        std::istringstream in(l);
        std::string w1, w2, w3, w4;
        in >> w1 >> w2;
        if (w2 == "OUTPUT") {
            r.emplace_back();
        } else if (w1 == "CONTINUATION" && w2 == "GEN") {
            Step s;
            std::string it, result;
            in >> w3 >> s.scale >> w4 >> it >> result >> w4 >> s.drain;
            s.converged = result == "CONVERGED";
            r.back().steps.push_back(s);
        } else if (w1 == "CONTINUATION" && w2 == "STOPPED") {
            in >> w3 >> w4 >> w4 >> r.back().stopped_at;
        }
    }
    return r;
}

double drain(const BiasPoint& p) { return p.drain_current("AVL"); }
double bulk(const BiasPoint& p) { return p.value("BULK CURRENT"); }

const Device kDevices[] = {
    {"L1um_NB1E16", "1E-4", "1E16", 3, 6},
    {"L1um_NB3E16", "1E-4", "3E16", 3, 7},
    {"L1um_NB1E17", "1E-4", "1E17", 3, 8},
    {"L05um_NB1E16", "0.5E-4", "1E16", 3, 5},
    {"L05um_NB3E16", "0.5E-4", "3E16", 3, 5},
    {"L05um_NB1E17", "0.5E-4", "1E17", 3, 5},
    {"L2um_NB3E16", "2E-4", "3E16", 7, 8},
    {"L2um_NB1E17", "2E-4", "1E17", 6, 8},
};

class RampSweep : public ::testing::TestWithParam<Device> {};

}  // namespace

INSTANTIATE_TEST_SUITE_P(ShortChannels, RampSweep, ::testing::ValuesIn(kDevices),
                         [](const auto& info) { return std::string(info.param.name); });

// Every point converges with --ramp or is in breakdown: the continuation stops
// below the full generation rate, after its current rose with every converged
// step and a step at the floor failed, and the plain iteration without the
// current check lets the drain current run away beyond ten times its 2-D value. The
// converged currents rise with UD; where the plain iteration (with or without
// the current check) converges they agree with it within 2 %.
TEST_P(RampSweep, EachPointConvergesOrIsInBreakdown) {
    const Device& d = GetParam();
    const Outcome plain = run(deck_text(d, true), "");
    const Outcome unchecked = run(deck_text(d, false), "");
    const Outcome ramp = run(deck_text(d, true), "--ramp");
    const auto p = bias_points(plain.listing), u = bias_points(unchecked.listing),
               r = bias_points(ramp.listing);
    const auto steps = continuations(ramp.reference);
    const std::size_t n = d.last_ud - d.first_ud + 1;
    ASSERT_EQ(p.size(), n);
    ASSERT_EQ(u.size(), n);
    ASSERT_EQ(r.size(), n);
    ASSERT_EQ(steps.size(), n + 1);
    bool plain_stopped = false;
    const BiasPoint* previous = nullptr;  // the last converged point with --ramp
    for (std::size_t k = 0; k < n; ++k) {
        SCOPED_TRACE("UD = " + std::to_string(d.first_ud + k) + " V");
        plain_stopped = plain_stopped || p[k].stopped;
        if (r[k].stopped) {
            const Continuation& c = steps[k];
            ASSERT_FALSE(c.steps.empty());
            EXPECT_LT(c.stopped_at, 1.0);
            // The last step tried, beyond the last converged state, was at least the
            // floor of 1/32 and below twice that: its half fell below the floor.
            EXPECT_FALSE(c.steps.back().converged);
            const double last_step = c.steps.back().scale - c.stopped_at;
            EXPECT_GE(last_step, 1.0 / 32 - 1e-5);
            EXPECT_LT(last_step, 1.0 / 16 - 1e-5);
            // The current of the converged states rises with the generation.
            double scale = 0.0, current = r[k].drain_current("2-D");
            for (const Step& s : c.steps) {
                if (!s.converged) continue;
                EXPECT_GT(s.scale, scale);
                EXPECT_GT(s.drain, current);
                scale = s.scale;
                current = s.drain;
            }
            EXPECT_EQ(scale, c.stopped_at);
            EXPECT_TRUE(u[k].stopped);
            EXPECT_GT(drain(u[k]), 10.0 * r[k].drain_current("2-D"));
            continue;
        }
        if (!p[k].stopped) {
            EXPECT_TRUE(steps[k].steps.empty());
            EXPECT_NEAR(drain(r[k]), drain(p[k]), 0.02 * drain(p[k]));
            EXPECT_NEAR(bulk(r[k]), bulk(p[k]), 0.02 * std::fabs(bulk(p[k])));
        } else if (!u[k].stopped) {
            ASSERT_FALSE(steps[k].steps.empty());
            EXPECT_EQ(steps[k].steps.back().scale, 1.0);
            EXPECT_NEAR(drain(r[k]), drain(u[k]), 0.02 * drain(u[k]));
            EXPECT_NEAR(bulk(r[k]), bulk(u[k]), 0.02 * std::fabs(bulk(u[k])));
        }
        if (previous) {
            EXPECT_GT(drain(r[k]), drain(*previous));
            EXPECT_GT(std::fabs(bulk(r[k])), std::fabs(bulk(*previous)));
        }
        previous = &r[k];
    }
    EXPECT_EQ(plain_stopped, plain.err.find("--ramp") != std::string::npos) << plain.err;
    EXPECT_EQ(ramp.err.find("--ramp"), std::string::npos) << ramp.err;
}

// A deck whose points all converge gives the same reports with and without --ramp.
TEST(Ramp, ConvergedDeckKeepsItsReports) {
    const fs::path examples = fs::path(KALOTRA_SOURCE_DIR) / "examples";
    for (const char* stem : {"nmos_avl", "nmos_hot"}) {
        SCOPED_TRACE(stem);
        const std::string deck = read_file(examples / (std::string(stem) + ".deck"));
        const Outcome plain = run(deck, ""), ramp = run(deck, "--ramp");
        ASSERT_FALSE(bias_points(plain.listing).empty());
        EXPECT_EQ(e2e::masked(ramp.listing), e2e::masked(plain.listing));
        EXPECT_EQ(e2e::masked(ramp.reference), e2e::masked(plain.reference));
        EXPECT_EQ(ramp.err, "");
    }
}

// At 77 K the one-dimensional level of UD = 8 V stops after the point at 5 V;
// with --ramp the two-dimensional level is reached from the point at 5 V by
// moving the drain voltage, and its drain current agrees within 2 % with a run
// of the single point at 8 V, whose own grid converges at every level (the
// grids differ, hence the tolerance).
TEST(Ramp, StoppedOneDimensionalLevelContinuesInTheDrainVoltage) {
    const std::string device =
        "DEVICE C=N L=1E-4 T=2E-6 W=1E-3\n"
        "PROFILE NB=1E17 NS=1E20 TE=950 TI=1800\n";
    const std::string sweep = "COLD SWEEP\n" + device +
                              "BIAS UD=2 UG=5\nSTEP DD=3 ND=2\nOP MODEL=AVL PHYSCK=NO TE=77\nEN\n";
    const std::string single = "COLD POINT\n" + device + "BIAS UD=8 UG=5\nOP MODEL=2-D TE=77\nEN\n";
    const auto plain = bias_points(run(sweep, "").listing);
    const Outcome ramp = run(sweep, "--ramp");
    const auto r = bias_points(ramp.listing);
    const auto alone = bias_points(run(single, "").listing);
    ASSERT_EQ(plain.size(), 3u);
    ASSERT_EQ(r.size(), 3u);
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_TRUE(plain[2].stopped);
    EXPECT_TRUE(std::isnan(plain[2].drain_current("2-D")));
    EXPECT_FALSE(r[2].stopped);
    EXPECT_NE(ramp.reference.find("CONTINUATION OF THE 2-D LEVEL FROM THE LAST CONVERGED BIAS POINT"),
              std::string::npos);
    const double expect = alone[0].drain_current("2-D");
    EXPECT_NEAR(r[2].drain_current("2-D"), expect, 0.02 * expect);
    EXPECT_GT(r[2].drain_current("AVL"), r[1].drain_current("AVL"));
}
