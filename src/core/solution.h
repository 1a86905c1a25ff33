// The solved state of a bias point by name: the arrays the solvers share as
// views into memory (io/solution_slots.h moves them between the slot file and
// memory).
#pragma once

#include "core/arrays.h"

// The arrays of a solved state as views into memory (the work area or any
// other). Densities and dopants cover the NPSI silicon nodes from the
// interface row on, the potential all NXNY nodes; all in scaled units, in the
// carrier frame (the channel carrier first). A member left without elements
// is not moved.
struct Solution {
    Arr1<double> psi;        // electrostatic potential (units of U_T), slot SPSI
    Arr1<double> cn;         // channel-carrier density (units of C0), slot SCN
    Arr1<double> cp;         // other-carrier density, slot SCP
    Arr1<double> donors;     // donor concentration, slot SDON
    Arr1<double> acceptors;  // acceptor concentration, slot SACC
};

// A view of each member of S, NXNY elements of the potential and NPSI of the
// others, from the storage of the given arrays (each at least that long).
Solution solution_on_grid(Arr1<double> psi, Arr1<double> cn, Arr1<double> cp,
                          Arr1<double> donors, Arr1<double> acceptors);
