// The one way to move the solved state of a bias point between the slot file
// and memory, by name.
#pragma once

#include <array>
#include <vector>

#include "core/solution.h"

// Loads every member of S from its slot when the slot is present; a member
// whose slot is absent keeps what it holds.
void load_solution(const Solution& S);
// Stores every member of S in its slot.
void store_solution(const Solution& S);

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
