// The Jacobian of the discretised device against central differences of the
// residual in random directions, at every model level that has carriers, for
// a bulk and a film device; and the conduction current of the state against
// the program's own terminal current.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "control/model_levels.h"
#include "control/solution_fixture.h"
#include "smallsignal/device_linearisation.h"

namespace {

using solution_fixture::Device;

std::string deck(const std::string& device, const std::string& op, const std::string& bias) {
    return "LINEARISATION\n" + device + "\nPROFILE NB=1E16 NS=1E20 TE=950 TI=1800\n" + bias + "\n" + op +
           "\nOU NO=YES\nEN E=1E-4\n";
}

// The state of D moved by h along direction v (potential, then densities).
DevicePoint moved(const DevicePoint& d, const std::vector<double>& v, double h) {
    DevicePoint e = d;
    const std::size_t a = d.psi.size(), b = d.n.size();
    for (std::size_t k = 0; k < a; ++k) e.psi[k] += h * v[k];
    for (std::size_t k = 0; k < b; ++k) {
        e.n[k] += h * v[a + k];
        e.p[k] += h * v[a + b + k];
    }
    update_mobility(e);
    return e;
}

// Largest deviation of J v from the central difference of the residual along
// v, per row relative to the size of the row's terms sum |J_kq v_q|.
double worst_row_error(DevicePoint& d, const LinearisedDevice& lin, const std::vector<double>& v) {
    const std::size_t N = v.size();
    std::vector<double> Jv(N, 0.0), size(N, 0.0);
    for (const MatrixEntry& e : lin.J) {
        Jv[static_cast<std::size_t>(e.row)] += e.value * v[static_cast<std::size_t>(e.col)];
        size[static_cast<std::size_t>(e.row)] += std::fabs(e.value * v[static_cast<std::size_t>(e.col)]);
    }
    const double h = 1e-5;
    const std::vector<double> Fp = device_residual(moved(d, v, h)), Fm = device_residual(moved(d, v, -h));
    double worst = 0.0;
    for (std::size_t k = 0; k < N; ++k) {
        if (size[k] == 0.0) continue;
        const double fd = (Fp[k] - Fm[k]) / (2.0 * h);
        worst = std::max(worst, std::fabs(fd - Jv[k]) / size[k]);
    }
    return worst;
}

// A random direction of relative size: potential steps of order U_T, density
// steps of order the density.
std::vector<double> random_direction(const DevicePoint& d, std::mt19937& gen) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> v;
    for (std::size_t k = 0; k < d.psi.size(); ++k) v.push_back(u(gen));
    for (double x : d.n) v.push_back(u(gen) * x);
    for (double x : d.p) v.push_back(u(gen) * x);
    return v;
}

struct Case {
    const char* what;
    std::string text;
    double ug, ud;
};

}  // namespace

TEST(DeviceLinearisation, JacobianMatchesDifferencesOfTheResidual) {
    const std::string bulk = "DEVICE C=N L=1E-4 T=2E-6 W=1E-3";
    const std::string film = "DEVICE C=N L=1E-4 T=2E-6 W=1E-3 F=1E-5 B=1E-4 K=3.9";
    const std::string pmos = "DEVICE C=P L=1E-4 T=2E-6 W=1E-3";
    const Case cases[] = {
        {"bulk, 1-D level", deck(bulk, "OP MODEL=1D", "BIAS UD=0.5 UG=2"), 2, 0.5},
        {"bulk, 2-D level in saturation", deck(bulk, "OP MODEL=2D", "BIAS UD=3 UG=2"), 2, 3},
        {"bulk, avalanche level", deck(bulk, "OP MODEL=AVL", "BIAS UD=4 UG=2"), 2, 4},
        {"bulk, carrier temperatures", deck(bulk, "OP MODEL=HOT", "BIAS UD=3 UG=2"), 2, 3},
        {"film, 2-D level", deck(film, "OP MODEL=2D", "BIAS UD=1 UG=1.5"), 1.5, 1},
        {"film, avalanche level", deck(film, "OP MODEL=AVL", "BIAS UD=2 UG=1.5"), 1.5, 2},
        {"p-channel, 2-D level", deck(pmos, "OP MODEL=2D", "BIAS UD=-2 UG=-2"), -2, -2},
    };
    std::mt19937 gen(7);
    for (const Case& c : cases) {
        Device dev(c.text);
        dev.solve(c.ug * PAR.DE.C.v, c.ud * PAR.DE.C.v, has_two_dimensional(requested_level()));
        if (has_avalanche(requested_level()) && SIM.IERR == StopCode::None) SUB02D();
        ASSERT_EQ(SIM.IERR, StopCode::None) << c.what;
        KeptSlots kept;
        DevicePoint d = load_device_point();
        const LinearisedDevice lin = linearise(d);
        for (int trial = 0; trial < 3; ++trial)
            EXPECT_LT(worst_row_error(d, lin, random_direction(d, gen)), 1e-5) << c.what << ", direction " << trial;
        // The conduction current of the drain is the program's drain current.
        const double ID = SIM.CURD(1) - SIM.CURD(2);
        EXPECT_NEAR(lin.conduction[2], ID, 1e-3 * std::fabs(ID)) << c.what;
    }
}
