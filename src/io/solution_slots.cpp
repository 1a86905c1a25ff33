// The solved state of a bias point between the slot file and memory.
#include "io/solution_slots.h"

#include "core/grid_record.h"
#include "core/sim_state.h"
#include "io/slot_file.h"

namespace {

// A member with its slot.
struct Member {
    Slot slot;
    Arr1<double> Solution::*array;
};
// Loading and storing both walk this table, so a member added here moves in both directions
// through the same slot.
constexpr Member kMembers[] = {{SPSI, &Solution::psi},
                               {SCN, &Solution::cn},
                               {SCP, &Solution::cp},
                               {SDON, &Solution::donors},
                               {SACC, &Solution::acceptors}};

// The N values of slot S, empty when the slot is absent.
std::vector<double> slot_values(Slot S, int N) {
    // The count is tested before the cast to size_t, where a negative N would become a huge
    // length.
    if (!slot_present(S) || N <= 0) return {};
    std::vector<double> values(static_cast<std::size_t>(N));
    slot_load(S, Arr1<double>(values.data(), N));
    return values;
}

}  // namespace

void load_solution(const Solution& S) {
    // S can be const because its arrays are views: slot_load takes the view by value and writes to
    // the storage behind it. Members of size 0 are skipped.
    for (const Member& m : kMembers)
        if ((S.*m.array).size() > 0 && slot_present(m.slot)) slot_load(m.slot, S.*m.array);
}

void store_solution(const Solution& S) {
    for (const Member& m : kMembers)
        if ((S.*m.array).size() > 0) slot_store(m.slot, S.*m.array);
}

SolutionState read_solution_state() {
    const int nxny = GRD.NXNY, npsi = GRD.NPSI, npc = SIM.NPC;
    SolutionState s;
    s.psi = slot_values(SPSI, nxny);
    s.cn = slot_values(SCN, npsi);
    s.cp = slot_values(SCP, npsi);
    s.donors = slot_values(SDON, npsi);
    s.acceptors = slot_values(SACC, npsi);
    s.generation = slot_values(SGEN, npsi);
    // Slots count carriers from 1 and the arrays from 0: c = 2 turns STN = 32 into STP = 33, kept
    // at index 1.
    for (int c = 1; c <= 2; ++c) {
        s.temperature[c - 1] = slot_values(carrier_slot(STN, c), npc);
        s.mobility_lateral[c - 1] = slot_values(carrier_slot(SMLN, c), npc);
        s.mobility_transversal[c - 1] = slot_values(carrier_slot(SMTN, c), npc);
        s.current_lateral[c - 1] = slot_values(carrier_slot(SJLN, c), npc - 1);
        // One row of NX fewer than the nodes: NPC = 500 with NX = 50 gives 450 values.
        s.current_transversal[c - 1] = slot_values(carrier_slot(SJTN, c), npc - GRD.NX);
    }
    return s;
}
