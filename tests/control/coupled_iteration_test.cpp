// Pieces of the coupled iteration that need no physics: the iteration log, the
// convergence test and the compaction of the slot file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "control/coupled_iteration.h"
#include "core/params.h"
#include "core/scales.h"
#include "core/sim_state.h"
#include "core/work_area.h"
#include "io/slot_file.h"
#include "support/channels.h"
#include "support/globals_guard.h"
#include "support/hand_grid.h"
#include "support/scales_300k.h"
#include "support/slot_file.h"

namespace {

constexpr double UT = support::UT_300K;  // V

using support::lines_of;

// The iteration log goes to the reference file, bound to a string.
struct IterationLog : support::GuardedTest {
    // Must stay declared before reference: members are initialised in declaration order, and
    // reference binds to a stream inside channels.
    support::BoundChannels channels;
    std::ostringstream& reference = channels.reference;
    void SetUp() override {
        // Clears first, since the two scales set below would otherwise be wiped.
        support::clear_records();
        SCL.UT = UT;
        SCL.I0 = 1e-5;
    }
    // Empties the captured text, so that each case reads only the lines it wrote itself.
    void restart() { reference.str(""); }
};

// A film device has no bulk column even at level 4, so both the level and LSOI decide the header.
TEST_F(IterationLog, HeaderHasABulkColumnOnlyAtTheAvalancheLevelsOfABulkDevice) {
    const std::string with_bulk =
        "       CPU   IT  L-(MAJ)  L-(MIN)   L-(F)   L-(PSI) NIT    DRAIN     BULK";
    const std::string without = "       CPU   IT  L-(MAJ)  L-(MIN)   L-(F)   L-(PSI) NIT    DRAIN";
    struct Case { const char* what; short level; bool lsoi; const std::string& header; };
    const Case cases[] = {
        {"two-dimensional level", 3, false, without},
        {"avalanche level", 4, false, with_bulk},
        {"carrier-temperature level", 5, false, with_bulk},
        {"avalanche level of a film device", 4, true, without},
    };
    for (const Case& c : cases) {
        restart();
        SIM.LEVEL = static_cast<ModelLevel>(c.level);
        SCL.LSOI = c.lsoi;
        write_iteration_header();
        // The header is preceded by an empty line, which is part of the expected layout.
        EXPECT_EQ(lines_of(reference.str()), (std::vector<std::string>{"", c.header})) << c.what;
    }
}

// An iteration line (reference values from gfortran with the same layouts);
// the elapsed time in columns 2 to 10 is checked separately.
TEST_F(IterationLog, LineShowsNormsSolverCountAndCurrents) {
    // The same record serves both cases: with NHIST = 2 the count prints as -7, with NHIST = 1 as
    // 7.
    SIM.ITER = 7;
    SIM.CNRMAJ = 1.24e-3;
    SIM.CNRMIN = 3.5e-2;
    SIM.RESMAX = 0.49;
    SIM.CURD(1) = 1.5;       // drain current (1.5 - 0.2345) * I0 = 1.2655E-05 A
    SIM.CURD(2) = 0.2345;
    // CURB stays set in the level 3 case too, where the line must still end after the drain
    // current.
    SIM.CURB(1) = -0.2e-6;   // bulk current (-0.2e-6 + 0.47e-6) * I0 = 2.7E-12 A
    SIM.CURB(2) = -0.47e-6;
    struct Case { const char* what; short level; short nhist; double dpsmax; short kit; const char* tail; };
    const Case cases[] = {
        {"avalanche level after an extrapolation", 4, 2, 0.0, 12,
         "   -7  1.2E-03  3.5E-02  4.9E-01  0.0E+00  12  1.27E-05  2.70E-12"},
        {"one stored vector keeps the sign", 3, 1, 25.0, 0,
         "    7  1.2E-03  3.5E-02  4.9E-01  2.5E+01   0  1.27E-05"},
    };
    for (const Case& c : cases) {
        restart();
        SIM.LEVEL = static_cast<ModelLevel>(c.level);
        SIM.NHIST = c.nhist;
        SIM.DPSMAX = c.dpsmax;
        write_iteration_line(c.kit);
        const std::vector<std::string> lines = lines_of(reference.str());
        // The two ASSERT checks come before the substrings: a line shorter than 10 characters
        // would make substr(10) throw.
        ASSERT_EQ(lines.size(), 1u) << c.what;
        ASSERT_GT(lines[0].size(), 10u) << c.what;
        EXPECT_EQ(lines[0].substr(10), c.tail) << c.what;
        const std::string time = lines[0].substr(0, 10);
        // The time differs from run to run, so only its layout and sign are checked: index 6 is
        // column 7, which leaves three decimals up to column 10.
        EXPECT_EQ(time[6], '.') << c.what;
        EXPECT_GE(std::strtod(time.c_str(), nullptr), 0.0) << c.what;
    }
}

// Each failing case puts just one measure above its limit, so a failure names the condition that
// was missed. The three norms at exactly 0.01 must still pass, and DPSMAX passes at eps but not at
// 2 eps.
TEST(IterationConvergence, AllMeasuresWithinTheToleranceAndNoSolve) {
    struct Case {
        const char* what;
        double dpsmax, resmax, cnrmin, cnrmaj, delta_volts;
        bool converged;
    };
    // This is a plain TEST without the guarded fixture, so the guard restores the shared records
    // that the loop overwrites.
    const support::GlobalsGuard guard;
    const double eps = std::ldexp(1.0, -52);
    const Case cases[] = {
        {"everything small", 0.0, 0.005, 0.002, 0.009, 0.0, true},
        {"every measure exactly at the tolerance", 0.0, 0.01, 0.01, 0.01, 0.005, true},
        {"the Poisson step solved", 2.0 * eps, 0.0, 0.0, 0.0, 0.0, false},
        {"an update of rounding size", eps, 0.0, 0.0, 0.0, 0.0, true},
        {"residual too large", 0.0, 0.011, 0.0, 0.0, 0.0, false},
        {"channel-carrier update too large", 0.0, 0.0, 0.02, 0.0, 0.0, false},
        {"other-carrier update too large", 0.0, 0.0, 0.0, 0.02, 0.0, false},
        {"series-resistance correction still moving", 0.0, 0.0, 0.0, 0.0, 0.011, false},
    };
    for (const Case& c : cases) {
        support::clear_records();
        LIM.EPSM = eps;
        SCL.UT = UT;
        PAR.EN.E.v = 0.01;
        SIM.DPSMAX = c.dpsmax;
        SIM.RESMAX = c.resmax;
        SIM.CNRMIN = c.cnrmin;
        SIM.CNRMAJ = c.cnrmaj;
        // The measure is a tenth of the change of the drain correction, in volts.
        SIM.corrections.DVD0 = 3.0;
        // UT cancels in the measure: for 0.011 the correction moves by 0.11 V, a tenth of which is
        // 0.011, just above the tolerance of 0.01.
        SIM.corrections.DVD = 3.0 - c.delta_volts / (0.1 * UT);
        // Equal but nonzero values: the source side adds no change, and the size of a correction
        // alone must not prevent convergence.
        SIM.corrections.DVS = SIM.corrections.DVS0 = -1.0;
        EXPECT_EQ(iteration_converged(), c.converged) << c.what;
    }
}

// Small grid (4 x 5 nodes, silicon from row 2) with distinct contents in many slots.
struct SlotCompaction : support::GuardedTest {
    // 4 columns times 5 rows give 20 nodes: 16 on the four silicon rows and 4 on the single oxide
    // row.
    static constexpr int NXNY = 20, NPSI = 16, NPOX = 4;
    void SetUp() override {
        support::hand_grid({0, 1, 2, 3}, {-1, 0, 1, 2, 3}, {1, 2, 3, 4, 1, 2});
        MEMRY();
        support::open_slot_file();
        // Stored in an order unlike the one of the compaction, with slots it drops.
        const int order[] = {SGEN, SCP, STN, SAREA, SPSI, SHIS2, SDIAG, SJLN, SCX,
                             SACC, SMLN, SCN, SCY, SDON, SBMLN};
        // Every slot gets the full 20 values, also those of which compaction keeps only the first
        // 16.
        for (int slot : order) store(slot, NXNY);
    }
    void TearDown() override { SLTDEL(); }
    // Content of a slot: 100 * slot + element index.
    static void fill(std::vector<double>& a, int slot) {
        // With at most 20 elements the ranges of two slots cannot overlap, so a value from the
        // wrong slot or a shifted element shows up.
        for (std::size_t i = 0; i < a.size(); ++i) a[i] = 100.0 * slot + static_cast<double>(i + 1);
    }
    static void store(int slot, int count) {
        std::vector<double> a(count);
        fill(a, slot);
        // Storing a slot marked -1 also gives it a record number in KSLOT, which the ends of both
        // compaction tests rely on.
        SLTPUT(Arr1<double>(a.data(), count), KSLOT(slot), static_cast<short>(count));
    }
    // The slot holds its first `count` original values.
    static void expect_content(int slot, int count) {
        std::vector<double> got(count), want(count);
        fill(want, slot);
        SLTGET(Arr1<double>(got.data(), count), KSLOT(slot), static_cast<short>(count));
        // Exact comparison is fine here because the contents are small whole numbers, which a
        // double holds without rounding.
        EXPECT_EQ(got, want) << "slot " << slot;
    }
};

TEST_F(SlotCompaction, KeepsSolutionDopantsAndCoefficientsInThisOrder) {
    // With false the coefficient slots survive and follow the solution and dopants as records 6 to
    // 9.
    compact_slot_file(false);
    const struct { int slot, record, count; } kept[] = {
        {SPSI, 1, NXNY}, {SCN, 2, NPSI}, {SCP, 3, NPSI}, {SDON, 4, NPSI}, {SACC, 5, NPSI},
        {SCX, 6, NXNY}, {SCY, 7, NXNY}, {SDIAG, 8, NXNY}, {SAREA, 9, NPSI + NPOX}};
    // Slots are numbered from 1, so element 0 is unused.
    std::vector<bool> is_kept(NSLOTS + 1, false);
    for (const auto& k : kept) {
        EXPECT_EQ(KSLOT(k.slot), k.record) << "slot " << k.slot;
        expect_content(k.slot, k.count);
        is_kept[k.slot] = true;
    }
    // Covers every slot number, including slots that were never stored.
    for (int s = 1; s <= NSLOTS; ++s) {
        if (!is_kept[s]) {
            EXPECT_EQ(KSLOT(s), -1) << "slot " << s << " must be dropped";
        }
    }
    store(SGEN, NPSI);
    // The next new slot goes directly behind the nine kept records, so the file has no gap left
    // from the dropped ones.
    EXPECT_EQ(KSLOT(SGEN), 10);
}

TEST_F(SlotCompaction, FreshCoefficientsDropTheOldOnes) {
    // With true only the five solution and dopant slots remain; the coefficients are dropped
    // although they were stored.
    compact_slot_file(true);
    const int solution[] = {SPSI, SCN, SCP, SDON, SACC};
    for (int r = 1; r <= 5; ++r) EXPECT_EQ(KSLOT(solution[r - 1]), r);
    expect_content(SACC, NPSI);
    for (int s : {SCX, SCY, SDIAG, SAREA, SGEN, STN, SHIS2}) EXPECT_EQ(KSLOT(s), -1) << "slot " << s;
    store(SCX, NXNY);
    // Record 6 follows the five kept ones, so new coefficients take the place right behind the
    // dopants.
    EXPECT_EQ(KSLOT(SCX), 6);
}

}  // namespace
