// The traced breakdown states are steady states of the avalanche level: their
// terminal currents counted node by node, as the net currents out of the
// drain, source and substrate contact nodes from the stored link currents
// (independent of the weight functions that give the program's terminal
// currents, whose three currents sum to zero by construction), sum to zero,
// and the traced drain and substrate currents are those of the nodes. A
// MODEL=HOT deck is traced at the avalanche level, its start too.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "control/breakdown_record.h"
#include "control/breakdown_trace.h"
#include "core/run_record.h"
#include "core/run_state.h"
#include "core/scales.h"
#include "core/sim_state.h"
#include "io/channels.h"
#include "io/slot_file.h"
#include "run/program.h"
#include "support/contact_fluxes.h"

namespace {

// One traced state as the observer found it (currents in units of I0).
struct StateCurrents {
    double ID, IB;               // the program's terminal currents
    double drain, source, bulk;  // out of the contact nodes
    ModelLevel level;
    bool temperatures;           // carrier temperatures in the slot file
};

std::vector<StateCurrents> seen;

void count_contact_currents() {
    const support::LinkFluxes links;
    const support::ContactFluxes nodes(links);
    seen.push_back({SIM.CURD(1) - SIM.CURD(2), SIM.CURB(1) - SIM.CURB(2), nodes.drain, nodes.source,
                    nodes.bulk, SIM.LEVEL, KSLOT(STN) != -1 || KSLOT(STP) != -1});
}

// Runs DECK in this process with --breakdown IMAX; its traced states.
std::vector<StateCurrents> traced_states(const std::string& deck, double imax) {
    STATE.reset();
    std::istringstream in(deck);
    std::ostringstream listing, reference;
    bind_input_channel(CH_DECK, &in);
    bind_channel(CH_LISTING, &listing);
    bind_channel(CH_REFERENCE, &reference);
    RUN.ramp = true;
    BREAKDOWN.IMAX = imax;
    set_traced_state_observer(count_contact_currents);
    seen.clear();
    KALOTR();
    EXPECT_EQ(seen.size(), BREAKDOWN.states.size());
    STATE.reset();  // unbinds the streams before they go
    return seen;
}

struct Case {
    const char* name;
    const char* device;  // DEVICE statement
    const char* model;
    double first_ud;     // V, then drain steps of 0.5 V
    int steps;
    double imax;         // A
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"bulk", "DEVICE C=N L=1E-4 T=2E-6 W=1E-3", "AVL", 5.0, 2, 8e-3},
    {"film_floating_body", "DEVICE C=N L=1E-4 T=2E-6 W=1E-3 F=1E-5 B=1E-4 K=3.9", "AVL", 2.5, 1, 6e-3},
    {"bulk_hot", "DEVICE C=N L=1E-4 T=2E-6 W=1E-3", "HOT", 5.0, 2, 8e-3},
};

class BreakdownCurrents : public ::testing::TestWithParam<Case> {};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Devices, BreakdownCurrents, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(BreakdownCurrents, EveryTracedStateConservesTheCurrentNodeByNode) {
    const Case& c = GetParam();
    std::ostringstream deck;
    deck << "CURRENTS\n" << c.device << "\nPROFILE NB=1E16 NS=1E20 TE=950 TI=1800\nBIAS UD=" << c.first_ud
         << " UG=-1\nSTEP DD=0.5 ND=" << c.steps << " DG=3 NG=1\nOP MODEL=" << c.model << " GR=YES\nEN\n";
    const std::vector<StateCurrents> states = traced_states(deck.str(), c.imax);
    ASSERT_GE(states.size(), 4u);
    for (std::size_t k = 0; k < states.size(); ++k) {
        const StateCurrents& s = states[k];
        const double tol = 1e-6 * std::abs(s.ID);
        EXPECT_LE(std::abs(s.drain + s.source + s.bulk), tol) << "step " << k;
        EXPECT_NEAR(s.drain, s.ID, tol) << "step " << k;
        EXPECT_NEAR(s.bulk, s.IB, tol) << "step " << k;
        EXPECT_EQ(s.level, ModelLevel::Avalanche) << "step " << k;
        EXPECT_FALSE(s.temperatures) << "step " << k;
    }
}
