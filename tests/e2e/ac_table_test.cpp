// The admittance table of --ac: its frequencies, columns and transit
// frequency, the B row and column of a film device, no rows for a stopped
// point, and the refusal of a bad FREQS before anything is written.
#include <cmath>
#include <string>
#include <vector>

#include "e2e/program_run.h"

namespace {

using e2e::Program;
using e2e::read_file;
using e2e::write_file;
using support::cells;

std::string deck(const std::string& device, const std::string& bias) {
    return "AC\n" + device + "\nPROFILE NB=1E16 NS=1E20 TE=950 TI=1800\n" + bias + "\nOU NO=YES\nEN\n";
}

constexpr const char* kLong = "DEVICE C=N L=5E-4 T=2E-6 W=1E-3";

}  // namespace

// N per decade from F1 to F2 inclusive, the 38 columns, one row block per
// bias point with the voltages as the table of bias points prints them, and
// FT_Hz in that table.
TEST_F(Program, AcTableHoldsTheAdmittanceOverFrequency) {
    write_file(dir / "s.deck", deck(kLong, "BIAS UD=3 UG=2\nSTEP DG=0.1 NG=2"));
    const e2e::Outcome r = run("--ac 1E6:1E12:2 s.deck");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> ac_lines = support::lines(read_file(dir / "s_ac.csv"));
    ASSERT_EQ(ac_lines.size(), 1u + 3 * 13);  // three gate voltages
    const std::vector<std::string> header = cells(ac_lines[0]);
    ASSERT_EQ(header.size(), 38u);
    EXPECT_EQ(header[5], "frequency_Hz");
    EXPECT_EQ(header[6], "Y_GG_RE_S");
    EXPECT_EQ(header[37], "Y_BB_IM_S");
    const std::vector<std::string> first = cells(ac_lines[1]), last = cells(ac_lines[13]);
    EXPECT_DOUBLE_EQ(std::stod(first[5]), 1e6);
    EXPECT_DOUBLE_EQ(std::stod(last[5]), 1e12);
    EXPECT_EQ(cells(ac_lines[14])[0], "2");
    EXPECT_GT(std::stod(first[6 + 2 * 8]), 0.0) << "Re Y_DG = g_m in saturation";
    const std::vector<std::string> table = support::lines(read_file(dir / "s.csv"));
    ASSERT_EQ(cells(table[0]).back(), "FT_Hz");
    for (int point = 1; point <= 3; ++point) {
        const std::vector<std::string> ac = cells(ac_lines[1 + 13 * (point - 1)]), dc = cells(table[point]);
        for (int k = 1; k <= 4; ++k) EXPECT_EQ(ac[k], dc[k]) << "point " << point << ", column " << header[k];
    }
    const double ft = std::stod(cells(table[1]).back());
    EXPECT_GT(ft, 1e8);
    EXPECT_LT(ft, 1e10);
}

// A list of frequencies; a film device leaves its B row and column empty.
TEST_F(Program, AcTableOfAFilmDeviceHasNoSubstrateContact) {
    write_file(dir / "f.deck", deck("DEVICE C=N L=1E-4 T=2E-6 W=1E-3 F=1E-5 B=1E-4 K=3.9", "BIAS UD=1 UG=1.5"));
    const e2e::Outcome r = run("--ac 1E3,1E9 f.deck");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> ac_lines = support::lines(read_file(dir / "f_ac.csv"));
    ASSERT_EQ(ac_lines.size(), 3u);
    const std::vector<std::string> header = cells(ac_lines[0]);
    std::vector<std::string> row = cells(ac_lines[2]);
    row.resize(header.size());
    for (std::size_t k = 6; k < header.size(); ++k) {
        const bool bulk = header[k][2] == 'B' || header[k][3] == 'B';
        EXPECT_EQ(row[k].empty(), bulk) << header[k];
    }
}

// A stopped point (the avalanche current check) writes no rows and leaves FT_Hz empty.
TEST_F(Program, StoppedPointWritesNoAcRows) {
    write_file(dir / "a.deck", "AC\nDEVICE C=N L=1E-4 T=2E-6 W=1E-3\nPROFILE NB=1E16 NS=1E20 TE=950 TI=1800\n"
                               "BIAS UD=12 UG=1\nOP MODEL=AVL\nOU NO=YES\nEN\n");
    const e2e::Outcome r = run("--ac 1E6:1E9:1 a.deck");
    ASSERT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(support::lines(read_file(dir / "a_ac.csv")).size(), 1u);
    const std::vector<std::string> table = support::lines(read_file(dir / "a.csv"));
    EXPECT_EQ(table[1].back(), ',') << "FT_Hz empty";
}

// A bad FREQS is refused at once: exit 2, one line naming the option, no output.
TEST_F(Program, BadAcSpecIsRefused) {
    write_file(dir / "s.deck", deck(kLong, "BIAS UD=3 UG=2"));
    for (const char* freqs : {"1E9:1E6:2", "1E6:1E9:0", "1E6:1E9:1.5", "-1E6:1E9:2", "0,1E6", "1E6,abc", "1E6:1E9",
                             "", "1E6:1E9:2:3", "nan"}) {
        const e2e::Outcome r = run(std::string("--ac '") + freqs + "' s.deck");
        EXPECT_EQ(r.status, 2) << freqs;
        EXPECT_EQ(r.err.rfind("kalotra: option --ac: ", 0), 0u) << freqs << ": " << r.err;
        EXPECT_FALSE(e2e::fs::exists(dir / "s.lis")) << freqs;
        EXPECT_FALSE(e2e::fs::exists(dir / "s_ac.csv")) << freqs;
    }
}
