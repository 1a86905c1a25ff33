// Partition of the work area into ten sections of the current grid size.
#include <gtest/gtest.h>

#include "core/grid_record.h"
#include "core/work_area.h"
#include "io/slot_file.h"
#include "support/globals_guard.h"

namespace {

void set_grid(short nx, short ny) {
    GRD.NX = nx;
    GRD.NY = ny;
    GRD.NXNY = nx * ny;
    MEMRY();
}

// The tests change the grid size and the work area; both are restored afterwards.
class WorkArea : public support::GuardedTest {};

}  // namespace

// The largest grid, 521 x 521 (a refined one), fills the work area exactly.
TEST_F(WorkArea, LargestGridFillsWorkExactly) {
    set_grid(521, 521);
    EXPECT_EQ(IPTR(1), 1);
    EXPECT_EQ(IPTR(10) + 521 * 521 - 1, WORKSIZE);
    EXPECT_EQ(WORKSIZE, 2714410);
    const Arr1<double> last = work_section(10);
    EXPECT_EQ(last.data() + last.size(), WORK + WORKSIZE);
}

// Sections follow each other without gaps or overlaps, NXNY elements each,
// and move when the grid changes.
TEST_F(WorkArea, SectionsTileTheGrid) {
    for (auto [nx, ny] : {std::pair<short, short>{5, 4}, {66, 30}, {7, 66}}) {
        set_grid(nx, ny);
        const int nxny = nx * ny;
        for (int k = 1; k <= NSECTIONS; ++k) {
            EXPECT_EQ(IPTR(k), 1 + (k - 1) * nxny) << nx << "x" << ny << " section " << k;
            const Arr1<double> s = work_section(k);
            EXPECT_EQ(s.size(), nxny);
            EXPECT_EQ(s.data(), WORK + (IPTR(k) - 1));
        }
    }
}

// Writing through one section touches only that section's part of WORK.
TEST_F(WorkArea, SectionViewsAreDisjoint) {
    set_grid(6, 5);
    for (int i = 1; i <= 10 * 30; ++i) WORK[i - 1] = 0.0;
    Arr1<double> third = work_section(3);
    for (int i = 1; i <= third.size(); ++i) third(i) = i;
    EXPECT_EQ(WORK[59], 0.0);   // last element of section 2
    EXPECT_EQ(WORK[60], 1.0);   // WORK(61) = IPTR(3)
    EXPECT_EQ(WORK[89], 30.0);  // WORK(90), last of section 3
    EXPECT_EQ(WORK[90], 0.0);   // first of section 4
}

// Before any file exists every slot is absent.
TEST_F(WorkArea, SlotsStartAbsent) {
    EXPECT_EQ(KSLOT(SBMLN), -1);
    EXPECT_EQ(KSLOT(SHIS3), -1);
    EXPECT_EQ(SHIS3, NSLOTS);
}
