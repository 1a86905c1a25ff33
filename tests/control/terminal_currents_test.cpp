// Terminal currents of solved devices against the net currents out of the
// contact nodes, summed link by link from the stored current densities, and
// against the current through a vertical cut at mid-channel.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "control/solution_fixture.h"
#include "support/contact_fluxes.h"

namespace {

using solution_fixture::Device;

// A deck of one n-channel device: the DEVICE and OP statements given, and the
// source and drain diffusion (a short one for the shortest channels).
std::string deck(const std::string& device, const std::string& op,
                 const std::string& diffusion = "TE=950 TI=1800") {
    return "TERMINAL CURRENTS\n" + device + "\nPROFILE NB=1E16 NS=1E20 " + diffusion + "\nBIAS UD=0.1 UG=1\n" +
           op + "\nEN\n";
}

// The column of the lateral links through the middle of the gate.
int mid_channel_column() {
    const double xm = (GRD.X(GRD.IXG1) + GRD.X(GRD.IXG2)) / 2;
    int i = GRD.IXG1;
    while (GRD.X(i + 1) <= xm) ++i;
    return i;
}

}  // namespace

// Film devices have no substrate contact: the drain current also flows through
// the cut. A short bulk device in punch-through carries its current deep below
// the channel; at the avalanche level the substrate collects the generated
// carriers, so there the cut carries the drain current and the part of the
// substrate current collected beyond the cut, which is not checked.
TEST(TerminalCurrents, EqualTheNetCurrentOutOfTheContactNodes) {
    struct Case {
        const char* what;
        std::string text;
        double ug, ud;
        bool avalanche;
    };
    const std::string film = "DEVICE C=N L=5E-5 T=2E-6 W=1E-3 F=1E-5 B=1E-4 K=3.9";
    const Case cases[] = {
        {"0.5 um film, saturation at a low gate voltage", deck(film, "OP MODEL=2D"), 0.5, 2, false},
        {"0.05 um film at the carrier-temperature level, beyond the accepted length",
         deck("DEVICE C=N L=5E-6 T=2E-6 W=1E-3 F=1E-5 B=1E-4 K=3.9", "OP MODEL=HOT PHYSCK=NO", "TE=850 TI=60"),
         0.5, 2, false},
        {"1 um film, linear region",
         deck("DEVICE C=N L=1E-4 T=2E-6 W=1E-3 F=1E-5 B=1E-4 K=3.9", "OP MODEL=2D"), 2, 0.1, false},
        {"0.25 um bulk device in punch-through",
         deck("DEVICE C=N L=2.5E-5 T=2E-6 W=1E-3", "OP MODEL=2D"), 0, 5, false},
        {"1 um bulk device at the avalanche level",
         deck("DEVICE C=N L=1E-4 T=2E-6 W=1E-3", "OP MODEL=AVL"), 2, 5, true},
    };
    for (const Case& c : cases) {
        Device dev(c.text);
        dev.solve(c.ug, c.ud);
        if (has_avalanche(requested_level()) && SIM.IERR == StopCode::None) SUB02D();  // the avalanche (and carrier-temperature) level
        ASSERT_EQ(SIM.IERR, StopCode::None) << c.what;
        const double ID = SIM.CURD(1) - SIM.CURD(2), IB = SIM.CURB(1) - SIM.CURB(2);
        const support::LinkFluxes links;
        const support::ContactFluxes nodes(links);
        // The continuity equations hold to the iteration tolerance at the
        // interior nodes, which leaves a few parts in 1E6 of the drain current.
        const double tol = 1e-4 * std::abs(ID);
        EXPECT_NEAR(ID, nodes.drain, tol) << c.what;
        EXPECT_NEAR(IB, nodes.bulk, tol) << c.what;
        EXPECT_NEAR(-(ID + IB), nodes.source, tol) << c.what;
        if (c.avalanche) {
            EXPECT_LT(IB, -0.01 * ID) << c.what << ": a substrate current worth checking";
        } else {
            EXPECT_NEAR(ID, support::ContactFluxes::cut(links, mid_channel_column()), tol) << c.what;
        }
    }
}
