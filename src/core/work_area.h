// The work area of grid arrays and the array slot file that keeps arrays
// between routines.
#pragma once

#include <filesystem>

#include "core/arrays.h"

// Partitions WORK into ten sections of NXNY elements for the current grid:
// IPTR(1) = 1, IPTR(k + 1) = IPTR(k) + NXNY. Call again after every change of NX or NY.
void MEMRY();

// Section k (1..10) of the work area as a view of the section length of the
// last partition (NXNY of the grid that MEMRY saw).
Arr1<double> work_section(int k);
// View of `count` elements of the work area from its 1-based index `start` on.
Arr1<double> work_span(int start, int count);

// Slot-file operations. Any failure of the file (create, extend, write, read,
// delete), a count beyond the record length or the array, and a record never
// assigned throw std::runtime_error naming the file and the reason.
