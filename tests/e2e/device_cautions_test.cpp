// Cautions about the device that the run computes anyway, named on the console
// and in the message column of every row of the table: source and drain
// regions that touch along the surface, and a doping to which the first grid
// adaption does not settle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/fortran_records.h"

#include "e2e/program_run.h"

namespace {

using e2e::Outcome;
using e2e::Program;
using e2e::read_file;
using e2e::write_file;

const std::string kCaution = "CAUTION: SOURCE AND DRAIN REGIONS TOUCH ALONG THE SURFACE";

// A bulk device of channel length L with the usual 30 min diffusion at 950 C
// (junctions about 0.15 um deep and as far under the gate), two gate voltages.
std::string device(const char* L, const char* model) {
    return std::string("SHORT CHANNEL\nDEVICE C=N L=") + L +
           " T=2E-6 W=1E-3\nPROFILE NB=1E16 NS=1E20 TE=950 TI=1800\nBIAS UD=0.1 UG=0\n"
           "STEP DG=1 NG=1\nOP MODEL=" + model + "\nEN\n";
}

TEST_F(Program, TouchingSourceAndDrainAreCautionedAndStillComputed) {
    struct Case {
        const char* what;
        const char* L;
        const char* model;
        bool touch;
    };
    const Case cases[] = {
        {"0.2 um: the two diffusions meet under the gate", "2E-5", "2-D", true},
        {"the same at the one-dimensional level", "2E-5", "1-D", true},
        {"1 um: a channel of substrate doping between them", "1E-4", "2-D", false},
    };
    for (const Case& c : cases) {
        write_file(dir / "s.deck", device(c.L, c.model));
        const Outcome r = run("s.deck");
        EXPECT_EQ(r.status, 0) << c.what << r.err;
        EXPECT_EQ(r.err.find(kCaution) != std::string::npos, c.touch) << c.what << ": " << r.err;
        const std::string table = read_file(dir / "s.csv");
        std::size_t rows = 0;
        for (std::size_t at = table.find(kCaution); at != std::string::npos; at = table.find(kCaution, at + 1))
            ++rows;
        EXPECT_EQ(rows, c.touch ? 2u : 0u) << c.what << ": " << table;
        EXPECT_EQ(table.find(",0,\"" + kCaution) != std::string::npos, c.touch) << "status 0, then the caution";
    }
}

// A two-dimensional doping file of one block mirrored to the drain: a shallow
// source diffusion, and acceptors of 1E14 down to 2.5 um and of `deep` below.
// With deep = 1E18 a grid reaching below 2.5 um sees a heavily doped substrate
// whose depletion region asks for a shallower grid, and a shallower one sees
// 1E14, whose depletion region asks for a deeper grid: the adaption cycles.
std::vector<unsigned char> layered_substrate(double deep) {
    const std::vector<double> fx = {-0.5e-4, -0.4e-4, -0.3e-4, -0.2e-4, -0.1e-4,
                                    0.0,     0.1e-4,  0.2e-4,  0.3e-4,  0.4e-4};
    const std::vector<double> fy = {0,      0.2e-4, 0.4e-4, 0.6e-4, 0.8e-4, 1e-4,  1.2e-4,
                                    1.4e-4, 1.6e-4, 1.8e-4, 2e-4,   3e-4,   5e-4,  10e-4,
                                    20e-4,  40e-4,  80e-4,  120e-4, 160e-4, 200e-4};
    RecordWriter w;
    w.record().int16(-1);
    w.record().int16(static_cast<short>(fx.size())).int16(static_cast<short>(fy.size()));
    w.record();
    for (double x : fx) w.real(x);
    w.record();
    for (double y : fy) w.real(y);
    for (double y : fy) {
        w.record();
        for (double x : fx) w.real(x < 0 && y < 0.3e-4 ? 1e20 : 1.0);
    }
    for (double y : fy) {
        w.record();
        for (std::size_t i = 0; i < fx.size(); ++i) w.real(y < 2.5e-4 ? 1e14 : deep);
    }
    return w.finish();
}

TEST_F(Program, AGridThatNeverSettlesToTheDopingIsCautionedAndStillComputed) {
    const std::string caution = "CAUTION: THE GRID ADAPTION TO THE DOPING DID NOT SETTLE WITHIN 50 PASSES";
    struct Case {
        const char* what;
        double deep;
        bool cycles;
    };
    const Case cases[] = {
        {"1E18 below 2.5 um: the extent of the grid flips between two grids", 1e18, true},
        {"1E14 throughout: the grid settles", 1e14, false},
    };
    write_file(dir / "d.deck",
               "DOPED FROM A FILE\nDEVICE C=N L=1E-4 T=2E-6 W=1E-3\nPROFILE FI=2\nBIAS UD=0.1 UG=2\nEN\n");
    for (const Case& c : cases) {
        const std::vector<unsigned char> bytes = layered_substrate(c.deep);
        write_file(dir / "d.dop", std::string(bytes.begin(), bytes.end()));
        const Outcome r = run("--doping d.dop d.deck");
        EXPECT_EQ(r.status, 0) << c.what << r.err;
        EXPECT_EQ(r.err.find(caution) != std::string::npos, c.cycles) << c.what << ": " << r.err;
        const std::string table = read_file(dir / "d.csv");
        EXPECT_EQ(table.find(",0,\"" + caution) != std::string::npos, c.cycles) << c.what << ": " << table;
    }
}

}  // namespace
