// Cautions about the device that the run computes anyway: source and drain
// regions that touch along the surface are named on the console and in the
// message column of every row of the table.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
