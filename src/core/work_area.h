// The work area of grid arrays and its partition into sections.
#pragma once

#include "core/arrays.h"
#include "core/grid_record.h"

constexpr int NSECTIONS = 10;
constexpr int WORKSIZE = NSECTIONS * MAXLINES * MAXLINES;  // ten sections of the largest grid, 181 x 181

extern double (&WORK)[WORKSIZE];
extern Vec1<int, NSECTIONS>& IPTR;   // 1-based start of each section in WORK

// Partitions WORK into ten sections of NXNY elements for the current grid:
// IPTR(1) = 1, IPTR(k + 1) = IPTR(k) + NXNY. Call again after every change of NX or NY.
void MEMRY();

// Section k (1..10) of the work area as a view of the section length of the
// last partition (NXNY of the grid that MEMRY saw).
Arr1<double> work_section(int k);
// View of `count` elements of the work area from its 1-based index `start` on.
Arr1<double> work_span(int start, int count);
