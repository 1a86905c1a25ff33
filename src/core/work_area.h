// The work area of grid arrays, its partition into sections, and the roles
// the phases give the sections. This is the one place that numbers them.
#pragma once

#include "core/arrays.h"
#include "core/grid_record.h"
#include "core/solution.h"

constexpr int NSECTIONS = 10;
constexpr int WORKSIZE = NSECTIONS * MAXLINES * MAXLINES;  // ten sections of the largest grid, 521 x 521

extern double (&WORK)[WORKSIZE];
extern Vec1<int, NSECTIONS>& IPTR;   // 1-based start of each section in WORK

// Partitions WORK into ten sections of NXNY elements for the current grid:
// IPTR(1) = 1, IPTR(k + 1) = IPTR(k) + NXNY. Call again after every change of NX or NY.
void MEMRY();

// Section k (1..10) of the work area as a view of the section length of the
// last partition (NXNY of the grid that MEMRY saw). The layouts below name
// the sections; code outside this file asks for a layout.
Arr1<double> work_section(int k);
// View of `count` elements of the work area from its 1-based index `start` on.
Arr1<double> work_span(int start, int count);

// A solved state loaded whole (results, boundary values, charges, field
// files, compaction of the slot file): the state in the first five sections,
// five work arrays after it.
struct StateSections {
    Solution state;            // potential, carrier densities, donors, acceptors
    Arr1<double> net_doping;   // the section of the donors, which CCNET turns into the net doping
    Arr1<double> work[5];      // work arrays of the routine at hand (print buffer first)
};
StateSections state_sections();

// The coupled iteration: the potential of all nodes, kept in its section
// from one solver to the next, and the work arrays the solvers call W2 ... W10.
struct IterationSections {
    Arr1<double> psi;
    Arr1<double> W2, W3, W4, W5, W6, W7, W8, W9, W10;
};
IterationSections iteration_sections();

// The grid check and adaption of the one-dimensional level.
struct AdaptionSections {
    Arr1<double> psi;          // the potential of the present grid
    Arr1<double> net_doping;   // the donors of the adapted grid, then its net doping
    Arr1<double> cn;           // the acceptors of the adapted grid, then the channel carriers;
                               // before that, work of the grid weight functions
    Arr1<double> cp;           // the other carriers
    Arr1<double> wfx, wfy;     // grid weights of the x and y intervals
    Arr1<double> weights;      // work of the grid weight functions
    Arr1<double> dfdx, dfdy;   // derivatives of the interpolation onto the adapted grid
    Arr1<double> lines;        // the refinement indicator of the mobility model (the
                               // coupled iteration's W10), then the old grid lines
};
AdaptionSections adaption_sections();
// Where the interpolated potential and density (NEED elements of the adapted
// grid) go while the sections are still those of the old grid of OLD_NXNY
// nodes: from the section of the net doping on when they end below the
// derivatives, else beyond the ten old sections.
int interpolation_start(int NEED, int OLD_NXNY);

// The doping of a grid: donors and acceptors, their net doping, and the
// scratch arrays of the profile routines and the grid weights.
struct DopingSections {
    Arr1<double> donors, acceptors, net_doping;
    Arr1<double> weights;      // work of the grid weights of the doping
    Arr1<double> low_scratch;  // the work area from the first section on
    Arr1<double> high_scratch; // the work area from the fourth section on
};
DopingSections doping_sections();
