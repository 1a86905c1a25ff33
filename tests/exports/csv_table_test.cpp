// The table of bias points: header, cells of computed and missing quantities,
// quoted stop texts, numbers that read back exactly, appended columns, and
// failed writes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "exports/csv_table.h"
#include "exports/number_text.h"
#include "io/scratch.h"
#include "run/output_files.h"
#include "support/listing.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using support::read_file;

PointSummary avalanche_point() {
    PointSummary p;
    p.point = 3;
    p.UG = 2.0;
    p.UD = 0.1f;  // a deck value held in single precision
    p.model = "AVL";
    p.ID_1D = 1.5e-4;
    p.ID_2D = 1.25e-4;
    p.ID_AVL = 1.3e-4;
    p.IS_AVL = -1.2e-4;
    p.IB_AVL = -1e-5;
    p.iterations = 41;
    return p;
}

TEST(CsvTable, RowsHoldTheComputedQuantitiesAndLeaveTheOthersEmpty) {
    const fs::path path = support::temp_path("table_test.csv");
    {
        std::ofstream out(path, std::ios::binary);
        CsvTable table(out, path, bias_point_columns());
        table.write_row(avalanche_point());
        // The row is on disk as soon as it is written, before the table is closed.
        EXPECT_EQ(read_file(path).substr(read_file(path).find('\n') + 1),
                  "3,0,2,0.1,0,AVL,0.00015,0.000125,0.00013,-0.00012,-1e-05,,,,,"
                  "41,0,\n");
        PointSummary stopped;
        stopped.point = 4;
        stopped.status = 1;
        stopped.message = "DOPING \"PROFILE\" INCONSISTENT";
        table.write_row(stopped);
    }
    const std::string expected =
        "point,US_V,UG_V,UD_V,UB_V,model,ID_1D_A,ID_2D_A,ID_AVL_A,IS_AVL_A,IB_AVL_A,ID_HOT_A,"
        "IS_HOT_A,IB_HOT_A,VT_V,iterations,status,message\n"
        "3,0,2,0.1,0,AVL,0.00015,0.000125,0.00013,-0.00012,-1e-05,,,,,41,0,\n"
        "4,0,0,0,0,,,,,,,,,,,0,1,\"DOPING \"\"PROFILE\"\" INCONSISTENT\"\n";
    EXPECT_EQ(read_file(path), expected);
    fs::remove(path);
}

TEST(CsvTable, AppendedColumnsFollowTheFixedOnes) {
    const fs::path path = support::temp_path("table_extra.csv");
    std::vector<CsvColumn> columns = bias_point_columns();
    columns.push_back(
        {"C_GG_F", [](const PointSummary&, const TableContext&) { return number_text(2.5e-15); }});
    {
        std::ofstream out(path, std::ios::binary);
        CsvTable table(out, path, columns);
        table.write_row(avalanche_point());
    }
    std::istringstream in(read_file(path));
    std::string header, row;
    std::getline(in, header);
    std::getline(in, row);
    EXPECT_EQ(header.substr(header.size() - 15), ",message,C_GG_F") << header;
    EXPECT_EQ(row.substr(row.size() - 8), ",2.5e-15") << row;
    fs::remove(path);
}

TEST(CsvTable, NumbersAreTheShortestTextThatReadsBack) {
    struct Case {
        double v;
        const char* text;
    };
    const Case cases[] = {
        {0.1f, "0.10000000149011612"},  // a single-precision value widened
        {1.0 / 3.0, "0.3333333333333333"},
        {-1.25e-4, "-0.000125"},
        {1e300, "1e+300"},
        {123456789.0, "123456789"},
        {5e-324, "5e-324"},
        {-0.0, "0"},  // no sign on a zero
    };
    for (const Case& c : cases) {
        EXPECT_EQ(number_text(c.v), c.text);
        EXPECT_EQ(std::strtod(c.text, nullptr), c.v) << c.text;
    }
    EXPECT_EQ(number_text(0.1f), "0.1");
    EXPECT_EQ(number_text(-0.0f), "0");
    EXPECT_EQ(number_text(3e-8f), "3e-08");
}

// The voltage cells of one row as the table prints them: US, UG, UD, UB.
std::vector<std::string> voltage_cells(const std::string& row) {
    std::vector<std::string> cells;
    std::istringstream in(row);
    std::string cell;
    for (int k = 0; k < 5 && std::getline(in, cell, ','); ++k)
        if (k > 0) cells.push_back(cell);
    return cells;
}

// An Id-Vd family as the bias loop computes it: drain and gate values accumulated
// in double precision from single-precision deck values (UD = 0.1 + k 0.2,
// UG = -3 + k 0.2), so the computed voltages of one step drift in their last
// bits from gate curve to gate curve. Grouped by their text, as a pivot
// table does, every drain step holds one row per gate value, and the gate
// steps that reach zero print 0.
TEST(CsvTable, VoltagesOfOneStepShareOneTextAndZeroIsZero) {
    const float ud0 = 0.1f, dd = 0.2f, ug0 = -3.0f, dg = 0.2f;
    const int nd = 4, ng = 20;
    const double ut = 0.025851991;  // the computation steps scaled voltages
    TableContext sweep;
    sweep.UD_step = ut * (dd / ut);
    sweep.UG_step = ut * (dg / ut);
    sweep.drain_values = nd;
    sweep.gate_values = ng;
    std::ostringstream out;
    CsvTable table(out, "family.csv", bias_point_columns());
    table.set_context(sweep);
    double ug = ug0 / ut;
    int point = 0;
    for (int g = 0; g < ng; ++g, ug += dg / ut) {
        double ud = ud0 / ut;
        for (int d = 0; d < nd; ++d, ud += dd / ut) {
            PointSummary p;
            p.point = ++point;
            p.UD = ut * ud;
            p.UG = ut * ug;
            table.write_row(p);
        }
    }
    std::map<std::string, std::set<std::string>> gates_of_drain;
    std::set<std::string> drains, gates;
    std::istringstream in(out.str());
    std::string row;
    std::getline(in, row);
    while (std::getline(in, row)) {
        const std::vector<std::string> v = voltage_cells(row);
        drains.insert(v[2]);
        gates.insert(v[1]);
        gates_of_drain[v[2]].insert(v[1]);
        EXPECT_EQ(v[0], "0");
        EXPECT_EQ(v[3], "0");
    }
    EXPECT_EQ(drains, (std::set<std::string>{"0.1", "0.3", "0.5", "0.7"}));
    EXPECT_EQ(gates.size(), std::size_t{ng});
    EXPECT_EQ(gates.count("0"), 1u) << "UG = -3 + 15 * 0.2";
    EXPECT_EQ(gates.count("-1"), 1u);
    for (const auto& [drain, of] : gates_of_drain) EXPECT_EQ(of.size(), std::size_t{ng}) << drain;
}

// The gate column of the threshold search is the threshold voltage found, a
// result printed in full; the other voltages stay nominal.
TEST(CsvTable, ThresholdVoltageKeepsItsPrecision) {
    TableContext sweep;
    sweep.threshold = true;
    std::ostringstream out;
    CsvTable table(out, "t.csv", bias_point_columns());
    table.set_context(sweep);
    PointSummary p;
    p.point = 1;
    p.UG = 0.7234567891234;
    p.UD = 0.1f;
    table.write_row(p);
    EXPECT_EQ(voltage_cells(out.str().substr(out.str().find('\n') + 1)),
              (std::vector<std::string>{"0", "0.7234567891234", "0.1", "0"}));
}

// A table without rows still gets its header line; a failed write names the
// file and the system's reason (a descriptor open only for reading cannot be written).
TEST(CsvTable, HeaderWithoutRowsAndUnwritableFileIsNamed) {
    std::ostringstream out;
    CsvTable(out, "x.csv", bias_point_columns()).finish();
    EXPECT_EQ(out.str().substr(0, 12), "point,US_V,U");
    EXPECT_EQ(out.str().back(), '\n');

    const int fd = ::open("/proc/version", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    DescriptorBuf buf(fd);
    std::ostream unwritable(&buf);
    CsvTable table(unwritable, "/some/dir/x.csv", bias_point_columns());
    try {
        table.write_row(avalanche_point());
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "cannot write table /some/dir/x.csv: Bad file descriptor");
    }
    ::close(fd);
}

}  // namespace
