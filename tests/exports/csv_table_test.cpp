// The table of bias points: header, cells of computed and missing quantities,
// quoted stop texts, numbers that read back exactly, appended columns, and
// failed writes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/scratch.h"
#include "exports/csv_table.h"
#include "exports/number_text.h"
#include "run/output_files.h"
#include "support/temp_dir.h"
#include "support/listing.h"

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
                  "3,0,2,0.10000000149011612,0,AVL,0.00015,0.000125,0.00013,-0.00012,-1e-05,,,,,"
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
        "3,0,2,0.10000000149011612,0,AVL,0.00015,0.000125,0.00013,-0.00012,-1e-05,,,,,41,0,\n"
        "4,0,0,0,0,,,,,,,,,,,0,1,\"DOPING \"\"PROFILE\"\" INCONSISTENT\"\n";
    EXPECT_EQ(read_file(path), expected);
    fs::remove(path);
}

TEST(CsvTable, AppendedColumnsFollowTheFixedOnes) {
    const fs::path path = support::temp_path("table_extra.csv");
    std::vector<CsvColumn> columns = bias_point_columns();
    columns.push_back({"C_GG_F", [](const PointSummary&) { return number_text(2.5e-15); }});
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
