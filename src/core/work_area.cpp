// The work area of grid arrays: storage and its partition into sections.
#include "core/work_area.h"

#include <cassert>

#include "core/grid_record.h"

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

namespace {

// The work area from the start of section k to its end.
Arr1<double> from_section(int k) { return work_span(IPTR(k), WORKSIZE - IPTR(k) + 1); }

}  // namespace

StateSections state_sections() {
    StateSections s;
    s.state = solution_on_grid(work_section(1), work_section(2), work_section(3), work_section(4),
                               work_section(5));
    s.net_doping = work_section(4);
    for (int k = 0; k < 5; ++k) s.work[k] = work_section(6 + k);
    return s;
}

IterationSections iteration_sections() {
    return {work_section(1), work_section(2), work_section(3), work_section(4), work_section(5),
            work_section(6), work_section(7), work_section(8), work_section(9), work_section(10)};
}

AdaptionSections adaption_sections() {
    return {work_section(1), work_section(2), work_section(3), work_section(4),
            work_section(5), work_section(6), work_section(7), work_section(8),
            work_section(9), work_section(10)};
}

int interpolation_start(int NEED, int OLD_NXNY) {
    // Sections 2 to 7 of the old grid lie below the derivatives in 8 and 9.
    return NEED <= 6 * OLD_NXNY ? IPTR(2) : NSECTIONS * OLD_NXNY + 1;
}

DopingSections doping_sections() {
    return {work_section(2), work_section(3), work_section(5), work_section(6), from_section(1),
            from_section(4)};
}
