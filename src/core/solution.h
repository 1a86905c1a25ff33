// The solved state of a bias point by name: the arrays the solvers share, the
// slots that keep them between routines, and the one way to move them between
// the slot file and memory.
#pragma once

#include <array>
#include <vector>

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

// Loads every member of S from its slot when the slot is present; a member
// whose slot is absent keeps what it holds.
void load_solution(const Solution& S);
// Stores every member of S in its slot.
void store_solution(const Solution& S);
// A view of each member of S, NXNY elements of the potential and NPSI of the
// others, from the storage of the given arrays (each at least that long).
Solution solution_on_grid(Arr1<double> psi, Arr1<double> cn, Arr1<double> cp,
                          Arr1<double> donors, Arr1<double> acceptors);

// The whole solved state of the present bias point, copied out of the slot
// file by name for analyses that work beside the solvers. An array whose slot
// is absent is empty; arrays of a carrier pair are indexed 0 for the channel
// carrier and 1 for the other carrier.
struct SolutionState {
    std::vector<double> psi;                   // NXNY nodes
    std::vector<double> cn, cp;                // NPSI silicon nodes
    std::vector<double> donors, acceptors;     // NPSI silicon nodes
    std::vector<double> generation;            // avalanche generation rate (SGEN), NPSI
    std::array<std::vector<double>, 2> temperature;           // STN, STP: NPC nodes (units of T)
    std::array<std::vector<double>, 2> mobility_lateral;      // SMLN, SMLP: NPC nodes
    std::array<std::vector<double>, 2> mobility_transversal;  // SMTN, SMTP: NPC nodes
    std::array<std::vector<double>, 2> current_lateral;       // SJLN, SJLP: NPC - 1 links
    std::array<std::vector<double>, 2> current_transversal;   // SJTN, SJTP: NPC - NX links
};

// Reads the solved state of the present bias point from the slot file.
SolutionState read_solution_state();
