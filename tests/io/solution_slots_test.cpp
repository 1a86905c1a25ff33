// The solved state between the slot file and memory, by name.
#include <gtest/gtest.h>

#include <vector>

#include "core/grid_record.h"
#include "core/sim_state.h"
#include "core/work_area.h"
#include "io/slot_file.h"
#include "io/solution_slots.h"
#include "support/globals_guard.h"
#include "support/slot_file.h"

namespace {

using Vec = std::vector<double>;

// A 4 x 5 grid whose last three rows are silicon: 20 nodes, 12 of them silicon.
class SolutionSlots : public support::GuardedTest {
protected:
    void SetUp() override {
        GRD.NX = 4;
        GRD.NY = 5;
        GRD.NXNY = 20;
        GRD.NPSI = 12;
        GRD.NPOX = 8;
        SIM.NPC = 8;
        MEMRY();
        support::open_slot_file();
    }
    void TearDown() override { SLTDEL(); }

    // Values distinct for every slot and node: 100 * slot + node.
    static Vec values(Slot s, int n) {
        Vec v(n);
        for (int k = 0; k < n; ++k) v[k] = 100.0 * static_cast<int>(s) + k + 1;
        return v;
    }
    static void store(Slot s, int n) {
        Vec v = values(s, n);
        slot_store(s, Arr1<double>(v.data(), n));
    }
};

Arr1<double> view(Vec& v) { return Arr1<double>(v.data(), static_cast<int>(v.size())); }

}  // namespace

// store_solution puts each named array into its slot and load_solution brings
// it back; a slot that is absent leaves its array as it was.
TEST_F(SolutionSlots, StoreAndLoadByName) {
    Vec psi = values(SPSI, 20), cn = values(SCN, 12), cp = values(SCP, 12);
    Vec don = values(SDON, 12), acc = values(SACC, 12);
    store_solution({view(psi), view(cn), view(cp), view(don), view(acc)});
    Vec got(20, 0.0);
    slot_load(SDON, Arr1<double>(got.data(), 12));
    EXPECT_EQ(Vec(got.begin(), got.begin() + 12), don);

    StateSections s = state_sections();
    EXPECT_EQ(s.state.psi.size(), 20);
    EXPECT_EQ(s.state.cn.size(), 12);
    load_solution(s.state);
    EXPECT_EQ(Vec(s.state.psi.data(), s.state.psi.data() + 20), psi);
    EXPECT_EQ(Vec(s.state.acceptors.data(), s.state.acceptors.data() + 12), acc);

    KSLOT(SCP) = -1;
    for (int k = 1; k <= 12; ++k) s.state.cp(k) = -1.0;
    load_solution(s.state);
    EXPECT_EQ(s.state.cp(5), -1.0) << "an absent slot leaves the array alone";
}

// The whole state of a point by name: every present slot with its length,
// carrier pairs in the carrier order, absent slots empty.
TEST_F(SolutionSlots, ReadsTheWholeStateByName) {
    store(SPSI, 20);
    store(SCN, 12);
    store(SDON, 12);
    store(SGEN, 12);
    store(STP, 8);
    store(SMLN, 8);
    store(SJLP, 7);
    store(SJTN, 4);
    const SolutionState s = read_solution_state();
    EXPECT_EQ(s.psi, values(SPSI, 20));
    EXPECT_EQ(s.cn, values(SCN, 12));
    EXPECT_TRUE(s.cp.empty());
    EXPECT_EQ(s.donors, values(SDON, 12));
    EXPECT_TRUE(s.acceptors.empty());
    EXPECT_EQ(s.generation, values(SGEN, 12));
    EXPECT_TRUE(s.temperature[0].empty());
    EXPECT_EQ(s.temperature[1], values(STP, 8));
    EXPECT_EQ(s.mobility_lateral[0], values(SMLN, 8));
    EXPECT_TRUE(s.mobility_transversal[0].empty());
    EXPECT_EQ(s.current_lateral[1], values(SJLP, 7));
    EXPECT_EQ(s.current_transversal[0], values(SJTN, 4));
}
