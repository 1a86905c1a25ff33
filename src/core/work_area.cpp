// The work area of grid arrays: storage and its partition into sections.
#include "core/work_area.h"

#include <cassert>

#include "core/grid_record.h"
#include "core/slot_file.h"

// Lays the sections end to end by a running sum, so NXNY = 100 gives the starts 1, 101, 201;
// work_section takes its length from the first two starts, so this must run first.
void MEMRY() {
    IPTR(1) = 1;
    for (int k = 1; k <= NSECTIONS - 1; ++k) IPTR(k + 1) = IPTR(k) + GRD.NXNY;
}

Arr1<double> work_section(int k) {
    assert(k >= 1 && k <= NSECTIONS && IPTR(1) == 1);
    const int length = IPTR(2) - IPTR(1);
    assert(IPTR(k) + length - 1 <= WORKSIZE);
    return Arr1<double>(WORK + (IPTR(k) - 1), length);
}

Arr1<double> work_span(int start, int count) {
    assert(start >= 1 && count >= 0 && start - 1 + count <= WORKSIZE);
    return Arr1<double>(WORK + (start - 1), count);
}
