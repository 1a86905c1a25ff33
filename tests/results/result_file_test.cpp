// The result file written by BINAER, read back record by record by a gfortran
// program: the records of each model, their values in physical units, and the
// groups of several bias points one after the other.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "results/gfortran_program.h"
#include "results/listing_fixture.h"
#include "results/result_file.h"
#include "support/full_device.h"
#include "support/slot_file.h"

namespace {

namespace fs = std::filesystem;

// The gfortran reader of the result file (tests/results/read_result.f90): reads
// the file named by the first argument group by group for the model number given
// second, printing each record's items one per line; then counts every record.
std::string reader_source() {
    std::ifstream in(fs::path(KALOTRA_SOURCE_DIR) / "tests" / "results" / "read_result.f90");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// One group as read back: title, channel letter, and records 2 to 22 by number
// (record 2 without its letter, record 5 as numbers).
struct Group {
    std::string title, letter;
    std::vector<std::vector<double>> record = std::vector<std::vector<double>>(23);
};

struct Readback {
    std::vector<Group> groups;
    int end_status = 0;    // iostat of the read after the last group
    int records = -1;      // records in the file
    int count_status = 0;  // iostat that ended the count
};

// Parses the reader's output for `last` records per group.
Readback parse(const fs::path& out, int last) {
    std::ifstream in(out);
    Readback r;
    std::string line;
    auto take = [&](std::vector<double>& v, std::size_t n) {
        for (std::size_t k = 0; k < n && std::getline(in, line); ++k) v.push_back(std::stod(line));
    };
    while (std::getline(in, line)) {
        if (line.rfind("END ", 0) == 0) {
            r.end_status = std::stoi(line.substr(4));
            continue;
        }
        if (line.rfind("RECORDS ", 0) == 0) {
            std::istringstream(line.substr(8)) >> r.records >> r.count_status;
            continue;
        }
        Group g;
        std::getline(in, g.title);
        std::getline(in, g.letter);
        take(g.record[2], 4);
        take(g.record[3], 7);
        take(g.record[4], 3);
        take(g.record[5], 7);
        const auto nx = std::size_t(g.record[5][0]), nyc = std::size_t(g.record[5][1]),
                   nysi = std::size_t(g.record[5][2]), ny = std::size_t(g.record[5][4]);
        const std::size_t sizes[] = {nx, ny, nysi * nx, nx * ny};
        for (int k = 6; k <= last; ++k) take(g.record[k], k <= 9 ? sizes[k - 6] : nyc * nx);
        r.groups.push_back(g);
    }
    return r;
}

constexpr double Q = 1.6021892636617166E-19;  // elementary charge as a single-precision value
constexpr double Q_OVER_EPS0 = 1.8095270716494136E-06;

class ResultFile : public listing_test::ListingFixture {
protected:
    std::vector<double> psi, cn, cp, cdon, cacc, buf, scr;
    // Stored slot arrays, kept for the expected values.
    std::vector<double> mob[2][2], jl[2], jt[2], gen, temp[2];
    fs::path dir, file;

    void SetUp() override {
        ListingFixture::SetUp();
        RUN.result_groups = 0;
        SIM.NYC = 3;
        SIM.NPC = 12;
        SIM.NPCNX = 8;
        PAR.DE.T.v = 0.02;  // 20 nm in units of L0 = 1 um
        PAR.DE.L.v = 1.0;
        PAR.DE.W.v = 10.0;
        PAR.DE.I.v = 3.9;
        PAR.IN.NS.v = 0.5;  // 0.5 C0 L0 = 5e11 cm^-2
        PAR.OP.UF.v = -30.0;
        PAR.OP.TE.v = 300.0;
        PAR.BI.US.v = 4.0;
        PAR.BI.UG.v = 40.0;
        PAR.BI.UD.v = 20.0;
        PAR.BI.UB.v = -8.0;
        SIM.CURD(1) = 0.75;
        SIM.CURD(2) = -0.25;
        SIM.CURB(1) = 0.125;
        SIM.CURB(2) = -0.0625;
        psi = potential();
        cn = tabulate(GRD.NPSI, [](int k) { return 1.5 * k; });
        cp = tabulate(GRD.NPSI, [](int k) { return 100.0 + k; });
        cdon = tabulate(GRD.NPSI, [](int k) { return 2.0 * k; });
        cacc = tabulate(GRD.NPSI, [](int k) { return 30.0 - k; });
        buf.assign(GRD.NXNY, 0.0);
        scr.assign(GRD.NXNY, 0.0);
        dir = gfortran_test::fresh_directory("result_file");
        file = dir / "run.res";
        set_channel_path(CH_RESULT, file);
    }
    void TearDown() override {
        set_channel_path(CH_RESULT, "");
        ListingFixture::TearDown();
    }

    // Stores the arrays of the coupled iteration in their slots; the transversal
    // mobilities only when `transversal`.
    void store_solution(bool transversal) {
        const int npc = SIM.NPC;
        for (int c = 0; c < 2; ++c) {
            mob[c][0] = tabulate(npc, [c](int k) { return 0.01 * k + c; });
            mob[c][1] = tabulate(npc, [c](int k) { return 0.02 * k + 0.5 * c; });
            jl[c] = tabulate(npc - 1, [c](int k) { return k * k - 3.0 * c; });
            jt[c] = tabulate(npc - GRD.NX, [c](int k) { return 7.0 - k + c; });
            temp[c] = tabulate(GRD.NPSI, [c](int k) { return 1.0 + 0.1 * k + c; });
            store(SMLN + c, mob[c][0]);
            if (transversal) store(SMTN + c, mob[c][1]);
            store(SJLN + c, jl[c]);
            store(SJTN + c, jt[c]);
            store(STN + c, temp[c]);
        }
        gen = tabulate(GRD.NPSI, [](int k) { return 3.0 * k; });
        store(SGEN, gen);
    }

    void write_group() {
        auto v = [](std::vector<double>& a) { return Arr1<double>(a.data(), int(a.size())); };
        summarize_bias_point();
        BINAER(point_summary(), v(psi), v(cn), v(cp), v(cdon), v(cacc), v(buf), v(scr));
    }

    // The file as the gfortran reader sees it.
    Readback read_back(int model) {
#ifdef KALOTRA_GFORTRAN
        const std::string args = "'" + file.string() + "' " + std::to_string(model);
        EXPECT_TRUE(gfortran_test::compile_and_run(dir, reader_source(), args))
            << "compiling or running the reader " << (dir / "prog.f90");
#endif
        return parse(dir / "stdout.txt", model >= 5 ? 22 : model >= 4 ? 20 : 14);
    }
};

// Compares a record with its expected values to rounding (products of a few
// factors, printed with 18 digits).
void expect_record(const std::vector<double>& got, const std::vector<double>& want, const char* what,
                   int number) {
    ASSERT_EQ(got.size(), want.size()) << what << ": record " << number;
    for (std::size_t k = 0; k < want.size(); ++k)
        EXPECT_NEAR(got[k], want[k], 1e-14 * std::fabs(want[k]) + 1e-300)
            << what << ": record " << number << " item " << k + 1;
}

#ifndef KALOTRA_GFORTRAN
#define REQUIRE_GFORTRAN() GTEST_SKIP() << "gfortran was not found by CMake; the result file is read with it"
#else
#define REQUIRE_GFORTRAN() (void)0
#endif

TEST_F(ResultFile, EachModelWritesItsRecordsInPhysicalUnits) {
    REQUIRE_GFORTRAN();
    struct Case {
        const char* what;
        short model, channel;
        bool transversal, film;
        int records;
    };
    const Case cases[] = {
        {"2-D, n-channel, no transversal mobility", 3, 1, false, false, 14},
        {"AVL, p-channel", 4, -1, true, false, 20},
        {"AVL with a silicon film", 4, 1, true, true, 20},
        {"HOT, n-channel", 5, 1, true, false, 22},
    };
    for (const Case& c : cases) {
        RUN.result_groups = 0;
        PAR.OP.MO.v = c.model;
        PAR.DE.C.v = c.channel;
        SCL.LSOI = c.film;
        store_solution(c.transversal);
        write_group();
        const Readback r = read_back(c.model);
        EXPECT_EQ(r.records, c.records) << c.what;
        EXPECT_LT(r.end_status, 0) << c.what << ": the file must end after the group";
        EXPECT_LT(r.count_status, 0) << c.what;
        ASSERT_EQ(r.groups.size(), 1u) << c.what;
        const Group& g = r.groups[0];

        const double s = c.channel, UT = 0.025, L0 = 1e-4, C0 = 1e16, I0 = 1e-3;
        const int NX = 4, NYC = 3, NPC = 12;
        EXPECT_EQ(g.title, RUN.title) << c.what;
        EXPECT_EQ(g.letter, c.channel == 1 ? "N" : "P") << c.what;
        // Flatband: parameter minus the interface charge's shift 5e11 q / (3.9 eps0 / 20 nm).
        const double vfb = s * UT * -30.0 - Q_OVER_EPS0 * 0.5 * C0 * L0 * (0.02 * L0) / 3.9;
        expect_record(g.record[2], {vfb, 2e-6, 1e-4, 1e-3}, c.what, 2);
        expect_record(g.record[3],
                      {s * UT * 4.0, s * UT * 44.0, s * UT * 24.0, s * UT * -4.0, -(-0.25 - 0.75) * I0,
                       (-0.0625 - 0.125 - 0.75 - 0.25) * I0, -(-0.0625 - 0.125) * I0},
                      c.what, 3);
        expect_record(g.record[4], {L0 / 0.1, UT, 0.01 * C0}, c.what, 4);
        expect_record(g.record[5], {4, 3, 3, 2, 5, 2, 3}, c.what, 5);
        expect_record(g.record[6], {-1e-4, 0.0, 1e-4, 3e-4}, c.what, 6);
        expect_record(g.record[7], {-0.2e-4, -0.1e-4, 0.0, 0.5e-4, 1.5e-4}, c.what, 7);
        expect_record(g.record[8], tabulate(12, [&](int k) { return (3.0 * k - 30.0) * C0; }), c.what, 8);
        expect_record(g.record[9], tabulate(20, [&](int k) { return s * UT * (psi[k - 1] + 4.0); }),
                      c.what, 9);

        const bool hot = c.model == 5;
        for (int carrier = 0; carrier < (c.model >= 4 ? 2 : 1); ++carrier) {
            const int base = carrier == 0 ? 10 : 15;
            const std::vector<double>& density = carrier == 0 ? cn : cp;
            expect_record(g.record[base], tabulate(NPC, [&](int k) { return density[k - 1] * C0; }),
                          c.what, base);
            // Mobility in cm^2/Vs, per unit normalised temperature with carrier temperatures.
            auto mobility = [&](int kind) {
                const std::vector<double>& m = mob[carrier][c.transversal ? kind : 0];
                return tabulate(NPC, [&](int k) {
                    return m[k - 1] / (hot ? temp[carrier][k - 1] : 1.0) * L0 * L0 / UT;
                });
            };
            expect_record(g.record[base + 1], mobility(0), c.what, base + 1);
            expect_record(g.record[base + 2], mobility(1), c.what, base + 2);
            // Link currents averaged onto the nodes; end columns 0, and from AVL on
            // in a bulk device the surface row 0 and the last row its link's value.
            const double f = (carrier == 0 ? s : -s) * Q * C0 * L0;
            const std::vector<double>& lat = jl[carrier];
            expect_record(g.record[base + 3], tabulate(NPC, [&](int k) {
                              const int i = (k - 1) % NX + 1;
                              return i == 1 || i == NX ? 0.0 : f * (lat[k - 2] + lat[k - 1]) / 2;
                          }),
                          c.what, base + 3);
            const bool ends = c.model >= 4 && !c.film;
            const std::vector<double>& tra = jt[carrier];
            expect_record(g.record[base + 4], tabulate(NPC, [&](int k) {
                              const int j = (k - 1) / NX + 1;
                              if (j == 1) return 0.0;
                              if (j == NYC) return ends ? f * tra[k - NX - 1] : 0.0;
                              return f * (tra[k - NX - 1] + tra[k - 1]) / 2;
                          }),
                          c.what, base + 4);
        }
        if (c.model >= 4)
            expect_record(g.record[20], tabulate(NPC, [&](int k) { return gen[k - 1] * C0; }), c.what, 20);
        if (hot)
            for (int carrier = 0; carrier < 2; ++carrier)
                expect_record(g.record[21 + carrier],
                              tabulate(NPC, [&](int k) { return temp[carrier][k - 1] * 300.0; }),
                              c.what, 21 + carrier);
        support::open_slot_file();
    }
}

TEST_F(ResultFile, BiasPointsFollowOneAnotherAndARunStartsAfresh) {
    REQUIRE_GFORTRAN();
    std::ofstream(file, std::ios::binary) << "records of an earlier run";
    PAR.OP.MO.v = 3;
    store_solution(true);
    write_group();
    PAR.BI.UD.v = 30.0;
    SIM.CURD(1) = 1.75;
    write_group();
    Readback r = read_back(3);
    EXPECT_EQ(r.records, 28);
    EXPECT_LT(r.end_status, 0);
    ASSERT_EQ(r.groups.size(), 2u);
    EXPECT_NEAR(r.groups[0].record[3][2], 0.025 * 24.0, 1e-15);
    EXPECT_NEAR(r.groups[1].record[3][2], 0.025 * 34.0, 1e-15);
    EXPECT_NEAR(r.groups[1].record[3][4], 2.0 * 1e-3, 1e-18);

    // A new run replaces the file with its own first group.
    RUN.result_groups = 0;
    write_group();
    r = read_back(3);
    EXPECT_EQ(r.records, 14);
    EXPECT_EQ(r.groups.size(), 1u);
}

TEST_F(ResultFile, UnwritableFilesAreReported) {
    PAR.OP.MO.v = 3;
    store_solution(true);
    const fs::path missing = dir / "no such directory" / "run.res";
    set_channel_path(CH_RESULT, missing);
    try {
        write_group();
        ADD_FAILURE() << "no error for a result file in a missing directory";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "cannot open result file " + missing.string() + ": No such file or directory");
    }
    EXPECT_FALSE(fs::exists(missing));
    if (!support::full_device_available()) GTEST_SKIP() << "/dev/full is not a character device here";
    set_channel_path(CH_RESULT, "/dev/full");
    try {
        write_group();
        ADD_FAILURE() << "no error for a full device";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "cannot write result file /dev/full: No space left on device");
    }
    EXPECT_EQ(RUN.result_groups, 0);
}

}  // namespace
