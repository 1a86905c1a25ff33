// The grid refinement of the command line (--refine K): factors outside the
// bound are refused before anything is written, K = 1 leaves the reports as
// they are, the grid size reaches the listing and the table, and the drain
// current converges as the grid is refined.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/masked_text.h"
#include "e2e/program_run.h"

namespace {

namespace fs = std::filesystem;
using e2e::Outcome;
using e2e::Program;
using e2e::read_file;
using e2e::write_file;
using support::cells;

const char* const kBulk =
    "BULK DEVICE\n"
    "DEVICE C=N L=1E-4 T=2E-6 W=1E-3\n"
    "PROFILE NB=1E16 NS=1E20 TE=950 TI=1800\n";
const char* const kFilm =
    "FILM DEVICE\n"
    "DEVICE C=N L=1E-4 T=2E-6 W=1E-3 F=1E-5 B=1E-4 K=3.9\n"
    "PROFILE NB=1E16 NS=1E20 TE=950 TI=1800\n";

// The last line of a table, and its header.
std::string last_line(const std::string& text) {
    const std::size_t end = text.find_last_not_of('\n');
    return text.substr(text.rfind('\n', end) + 1, end - text.rfind('\n', end));
}
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

// The cell of column `name` in the last row of the table.
std::string cell(const std::string& table, const std::string& name) {
    const std::vector<std::string> header = cells(first_line(table)), row = cells(last_line(table));
    for (std::size_t k = 0; k < header.size(); ++k)
        if (header[k] == name) return k < row.size() ? row[k] : std::string();
    return "no column " + name;
}

TEST_F(Program, RefineFactorOutsideItsBoundIsRefusedAtOnce) {
    write_file(dir / "r.deck", std::string(kBulk) + "BIAS UD=0.1 UG=2\nEN\n");
    for (const char* k : {"0", "9", "16", "-1", "2.5", "two", "2x", "''"}) {
        const Outcome r = run(std::string("--refine ") + k + " r.deck");
        EXPECT_EQ(r.status, 2) << k;
        EXPECT_NE(r.err.find("--refine takes an integer from 1 to 8 (a refined grid holds at most 521 "
                             "lines per direction)"),
                  std::string::npos)
            << k << ": " << r.err;
        EXPECT_FALSE(fs::exists(dir / "r.lis")) << k;
        EXPECT_FALSE(fs::exists(dir / "r.csv")) << k;
    }
    EXPECT_EQ(run("r.deck --refine").status, 2);
}

// --refine 1 is today's grid: listing and reference file as without it; the
// table gets the grid size of the point, the last grid of the reference file.
// A refined grid says its size in the listing too.
TEST_F(Program, RefineOneKeepsTheReportsAndTheTableSaysTheGridSize) {
    write_file(dir / "r.deck", std::string(kBulk) + "BIAS UD=0.1 UG=2\nEN\n");
    ASSERT_EQ(run("r.deck").status, 0);
    const std::string listing = read_file(dir / "r.lis"), reference = read_file(dir / "r.ref");
    const std::string table = read_file(dir / "r.csv");
    ASSERT_EQ(run("--refine 1 r.deck").status, 0);
    EXPECT_EQ(e2e::masked(read_file(dir / "r.lis")), e2e::masked(listing));
    EXPECT_EQ(e2e::masked(read_file(dir / "r.ref")), e2e::masked(reference));
    const std::string refined_table = read_file(dir / "r.csv");
    EXPECT_EQ(first_line(refined_table), first_line(table) + ",grid_NX,grid_NY");
    // The last grid line of the reference file ends "= NX * NY".
    std::istringstream grid(reference.substr(reference.find('=', reference.rfind("GRID ("))+ 1));
    int nx = 0, ny = 0;
    char times = ' ';
    grid >> nx >> times >> ny;
    EXPECT_EQ(cell(refined_table, "grid_NX"), std::to_string(nx));
    EXPECT_EQ(cell(refined_table, "grid_NY"), std::to_string(ny));
    EXPECT_EQ(listing.find("GRID LINES"), std::string::npos);

    ASSERT_EQ(run("--refine 2 r.deck").status, 0);
    const std::string twice = read_file(dir / "r.csv");
    char line[96];
    std::snprintf(line, sizeof line, "GRID LINES          = %4d *%4d   (REFINED 2 TIMES)",
                  std::stoi(cell(twice, "grid_NX")), std::stoi(cell(twice, "grid_NY")));
    EXPECT_NE(read_file(dir / "r.lis").find(line), std::string::npos) << line;
    EXPECT_GT(std::stoi(cell(twice, "grid_NX")), nx * 3 / 2);
    EXPECT_GT(std::stoi(cell(twice, "grid_NY")), ny * 3 / 2);
}

// A refined grid holds the 66 lines of the default grid with their intervals
// cut K times. One that runs into them (the 5 um film on a 200 um buried
// insulator, refined twice, in depth: 131 lines) is said to be so, once; the
// film on a 20 um buried insulator stays below them and is not.
TEST_F(Program, RefinedGridAtItsCapacityIsNoted) {
    const std::string film = "THICK FILM\nDEVICE C=N L=1E-4 T=2E-6 W=1E-3 F=5E-4 K=3.9 B=";
    const std::string rest = "\nPROFILE NB=1E16 NS=1E20 TE=950 TI=1800\nBIAS UD=0.1 UG=2\nOP PHYSCK=NO\nOU NO=YES\nEN\n";
    const std::string note = "kalotra: note: the grid refined 2 times reached 131 lines in a "
                             "direction, the most it may hold (the 66 lines of the default grid, "
                             "each interval cut 2 times); the adaption could not add every line it "
                             "asked for there\n";
    write_file(dir / "f.deck", film + "2E-2" + rest);
    Outcome r = run("--quiet --refine 2 f.deck");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, note);
    EXPECT_EQ(cell(read_file(dir / "f.csv"), "grid_NY"), "131");
    write_file(dir / "f.deck", film + "2E-3" + rest);
    r = run("--quiet --refine 2 f.deck");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

struct ConvergenceCase {
    const char* name;
    const char* device;
    const char* bias;
};

class GridConvergence : public Program, public ::testing::WithParamInterface<ConvergenceCase> {};

// Each doubling of the refinement changes the drain current less than the one
// before, and in the same direction (the default grid overestimates it): the
// refined grids are the adapted grid cut K times, whose error falls steadily.
// The iteration bound E=1E-5 keeps the iteration error well below the changes
// compared (0.05 % and more). K = 8 is measured by bench/grid_convergence.py.
TEST_P(GridConvergence, EachDoublingChangesTheDrainCurrentLess) {
    const ConvergenceCase& c = GetParam();
    write_file(dir / "g.deck", std::string(c.device) + "BIAS " + c.bias + "\nOU NO=YES\nEN E=1E-5\n");
    std::vector<double> current;
    for (int k : {1, 2, 4}) {
        ASSERT_EQ(run("--refine " + std::to_string(k) + " g.deck").status, 0) << k;
        current.push_back(std::stod(cell(read_file(dir / "g.csv"), "ID_2D_A")));
    }
    const double first = current[1] / current[0] - 1, second = current[2] / current[1] - 1;
    const std::string currents = "ID at K = 1, 2, 4: " + std::to_string(current[0]) + " " +
                                 std::to_string(current[1]) + " " + std::to_string(current[2]);
    EXPECT_LT(first, 0) << currents;
    EXPECT_LT(second, 0) << currents;
    EXPECT_LT(std::abs(second), std::abs(first)) << currents;
}

INSTANTIATE_TEST_SUITE_P(
    BulkAndFilm, GridConvergence,
    ::testing::Values(ConvergenceCase{"bulk_linear", kBulk, "UD=0.1 UG=2"},
                      ConvergenceCase{"bulk_saturation", kBulk, "UD=3 UG=2"},
                      ConvergenceCase{"bulk_subthreshold", kBulk, "UD=0.1 UG=0.2"},
                      ConvergenceCase{"film_linear", kFilm, "UD=0.1 UG=2"},
                      ConvergenceCase{"film_saturation", kFilm, "UD=3 UG=2"},
                      ConvergenceCase{"film_subthreshold", kFilm, "UD=0.1 UG=0.2"}),
    [](const ::testing::TestParamInfo<ConvergenceCase>& info) { return std::string(info.param.name); });

}  // namespace
