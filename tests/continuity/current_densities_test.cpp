// Current densities and terminal-current components: zero in equilibrium, and
// the exact current of drift-diffusion states with a constant field, whose
// densities follow from the continuous equations. The exponential fitting is
// exact for a constant current in a constant field, so the link currents must
// reproduce it to rounding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "continuity/bernoulli_weights.h"
#include "continuity/current_densities.h"
#include "continuity/link_test_grid.h"
#include "support/slot_file.h"

namespace {

using link_test::LinkGrid;
using Field = std::function<double(double, double)>;

// The link currents of one JCC call.
struct Currents {
    std::vector<double> JL, JT;
};

class CurrentDensities : public LinkGrid {
protected:
    void SetUp() override {
        LinkGrid::SetUp();
        WNRM();
    }
    // The potential psi, the mobilities of both carriers (the transversal slot
    // only when given) and the Bernoulli weights of the links.
    void prepare(const Field& psi, const Field& mu_lateral, const Field* mu_transversal = nullptr) {
        psi_ = field(psi);
        const auto ml = field(mu_lateral);
        put(SMLN, ml, SIM.NPC);
        put(SMLP, ml, SIM.NPC);
        if (mu_transversal) {
            const auto mt = field(*mu_transversal);
            put(SMTN, mt, SIM.NPC);
            put(SMTP, mt, SIM.NPC);
        }
        std::vector<double> dpsi = work(), bp = work(), bm = work(), tl = work(), tn = work(),
                            tp = work();
        BERCO(view(psi_), view(dpsi), view(bp), view(bm), view(tl), view(tn), view(tp), 2);
    }
    // JCC for carrier kc with density c.
    static Currents jcc(short kc, std::vector<double> c) {
        std::vector<double> a1 = work(), a2 = work(), a3 = work(), jl = work(), jt = work();
        JCC(view(a1), view(a2), view(a3), view(c), view(jl), view(jt), kc);
        return {jl, jt};
    }
    std::vector<double> psi_;
};

// Node number of column i in domain row r, 0-based.
int node(int i, int r) { return i - 1 + (r - 1) * GRD.NX; }

// Lateral extent of the grid.
double width() { return GRD.X(GRD.NX) - GRD.X(1); }

// The smooth step 3t^2 - 2t^3 - 1 over [a, b], written out by hand.
double step(double x, double a, double b) {
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return 3 * t * t - 2 * t * t * t - 1;
}
double gx(int i) { return step(GRD.X(i), GRD.X(GRD.IXSC + 1), GRD.X(GRD.IXDC - 1)); }
double gy(int r) { return step(GRD.Y(GRD.JSURF + r - 1), GRD.Y(GRD.JSURF), GRD.Y(GRD.JBOT)); }

// Integral of 1 + g_x over the columns by the box rule, boxes halfway to the
// neighbours: the drain weight a unit vertical current picks up.
double gx_mass() {
    double sum = 0.0;
    for (int i = 1; i <= GRD.NX; ++i) {
        const double left = i == 1 ? 0.0 : (GRD.X(i) - GRD.X(i - 1)) / 2;
        const double right = i == GRD.NX ? 0.0 : (GRD.X(i + 1) - GRD.X(i)) / 2;
        sum += (1 + gx(i)) * (left + right);
    }
    return sum;
}

// Height of the box face of domain row r of nyc rows.
double face(int r, int nyc) {
    const double up = r == 1 ? 0.0 : (GRD.Y(GRD.JSURF + r - 1) - GRD.Y(GRD.JSURF + r - 2)) / 2;
    const double down = r == nyc ? 0.0 : (GRD.Y(GRD.JSURF + r) - GRD.Y(GRD.JSURF + r - 1)) / 2;
    return up + down;
}

}  // namespace

// Boltzmann densities with constant quasi-Fermi levels on a potential that
// varies by tens of thermal voltages, under non-uniform mobilities.
TEST_F(CurrentDensities, EquilibriumCarriesNoCurrent) {
    const Field psi = [](double x, double y) {
        return 4.0 * std::sin(0.9 * x) + 3.0 * y * y - 2.0 * x * y + (x > 4.0 ? 25.0 : 0.0);
    };
    const Field mu = [](double x, double y) { return 1.0 + 0.5 * std::sin(x + 3.0 * y); };
    const Field mut = [](double x, double y) { return 0.3 + y * y + 0.1 * x * x; };
    prepare(psi, mu, &mut);
    SIM.LEVEL = ModelLevel::Avalanche;
    const auto n = field([&](double x, double y) { return std::exp(psi(x, y) - 5.0); });
    const auto p = field([&](double x, double y) { return std::exp(-3.0 - psi(x, y)); });
    for (short kc : {1, 2}) {
        const auto& c = kc == 1 ? n : p;
        const Currents j = jcc(kc, c);
        // Each term of a link current is at most mu C (1 + |dpsi|)/h; the
        // densities carry rounding of order 30 ulps from their exponents, and
        // the two terms must cancel to that.
        double bound = 0.0;
        auto check = [&](const std::vector<double>& J, int k, int d, double h, double w, const char* what) {
            const double scale = 3.0 * std::max(c[k], c[k + d]) * (1.0 + std::abs(psi_[k + d] - psi_[k])) / h;
            EXPECT_LE(std::abs(J[k]), 1e-12 * scale) << what << " link " << k + 1 << ", carrier " << kc;
            bound += 1e-12 * scale * std::abs(w);
        };
        for (int r = 1; r <= SIM.NYC; ++r)
            for (int i = 1; i <= GRD.NX - 1; ++i)
                check(j.JL, node(i, r), 1, GRD.HX(i),
                      std::max(std::abs(lateral_link_weight(drain_weight, i, r)),
                               std::abs(lateral_link_weight(bulk_weight, i, r))),
                      "lateral");
        for (int r = 1; r <= SIM.NYC - 1; ++r)
            for (int i = 1; i <= GRD.NX; ++i)
                check(j.JT, node(i, r), GRD.NX, GRD.HY(GRD.JSURF + r - 1),
                      std::max(std::abs(transversal_link_weight(drain_weight, i, r)),
                               std::abs(transversal_link_weight(bulk_weight, i, r))),
                      "transversal");
        EXPECT_LE(std::abs(SIM.CURD(kc)), bound) << "carrier " << kc;
        EXPECT_LE(std::abs(SIM.CURB(kc)), bound) << "carrier " << kc;
    }
}

// A constant field a along x and the densities of a constant current J in
// every row r of mobility mu_r: n = K e^(a x) - J/(mu_r a) for the channel
// carriers, p = J/(mu_r a) + K e^(-a x) for the others. Every lateral link then
// carries J; the transversal links carry only the mean mobility times the
// density step between the rows, mu_T (J/a)(1/mu_r - 1/mu_r+1)/h times the sign
// of the carrier. The drain component is J times g_y times the face of each
// row, plus the vertical part.
TEST_F(CurrentDensities, ConstantLateralCurrent) {
    const double a = 0.4, K = 0.5;
    const Field uniform = [](double, double) { return 2.0; };
    const Field graded = [](double, double y) { return 2.0 + 3.0 * y; };
    struct Case {
        const char* what;
        short kc;
        double J;
        short nyc;
        const Field* mu;
    };
    const Case cases[] = {
        {"channel carriers on all silicon rows", 1, -3.0, GRD.NYSI, &uniform},
        {"other carriers on all silicon rows", 2, 3.0, GRD.NYSI, &uniform},
        {"channel carriers on the three upper rows", 1, -3.0, 3, &uniform},
        {"channel carriers, mobility growing with depth", 1, -3.0, GRD.NYSI, &graded},
        {"other carriers, mobility growing with depth", 2, 3.0, GRD.NYSI, &graded},
    };
    for (const auto& c : cases) {
        support::open_slot_file(GRD.NXNY);
        SIM.NYC = c.nyc;
        SIM.NPC = static_cast<short>(GRD.NX * c.nyc);
        SIM.CURD = {{17.0, 17.0}};
        prepare([&](double x, double) { return a * x; }, *c.mu);
        const double s = c.kc == 1 ? 1.0 : -1.0;
        const auto density = field(
            [&](double x, double y) { return K * std::exp(s * a * x) - s * c.J / ((*c.mu)(x, y) * a); });
        const Currents j = jcc(c.kc, density);

        double curd = 0.0;
        for (int r = 1; r <= c.nyc; ++r) {
            const double y = GRD.Y(GRD.JSURF + r - 1);
            // Rounding of the two terms, which are a few times larger than J h/mu.
            for (int i = 1; i <= GRD.NX - 1; ++i)
                EXPECT_NEAR(j.JL[node(i, r)], c.J, 1e-13) << c.what << ": column " << i << ", row " << r;
            // Along a row the drain weight falls from -g_y at the drain end to 0.
            curd += c.J * gy(r) * face(r, c.nyc);
            if (r == c.nyc) continue;
            // The link from the row end to the next row start is kept undivided;
            // it joins rows of different density offsets, so it is checked only
            // where the mobility is uniform: then it carries the same exact
            // current over the (negative) distance X(1) - X(NX).
            if (c.mu == &uniform) {
                EXPECT_NEAR(j.JL[node(GRD.NX, r)], c.J * (GRD.X(1) - GRD.X(GRD.NX)), 1e-12)
                    << c.what << ": wrap-around link of row " << r;
            }
            const double y1 = GRD.Y(GRD.JSURF + r), mu0 = (*c.mu)(0.0, y), mu1 = (*c.mu)(0.0, y1);
            const double jt = (mu0 + mu1) / 2 * s * c.J / a * (1 / mu0 - 1 / mu1) / (y1 - y);
            for (int i = 1; i <= GRD.NX; ++i)
                EXPECT_NEAR(j.JT[node(i, r)], jt, 1e-13) << c.what << ": column " << i << ", row " << r;
            curd += (gy(r + 1) - gy(r)) * gx_mass() * jt;
        }
        EXPECT_EQ(get(SJLN + c.kc - 1, SIM.NPC - 1),
                  std::vector<double>(j.JL.begin(), j.JL.begin() + SIM.NPC - 1))
            << c.what;
        EXPECT_EQ(get(SJTN + c.kc - 1, SIM.NPC - GRD.NX),
                  std::vector<double>(j.JT.begin(), j.JT.begin() + SIM.NPC - GRD.NX))
            << c.what;
        EXPECT_NEAR(SIM.CURD(c.kc), curd, 1e-12) << c.what;
        EXPECT_EQ(SIM.CURD(3 - c.kc), 17.0) << c.what << ": the other carrier's component is kept";
    }
}

// A constant field b along y and the densities of a constant vertical current J,
// n = K e^(b y) - J/(mu_T b): the transversal links must use the transversal
// mobility when it is kept, the lateral one otherwise. Down every column the
// drain weight falls by 1 + g_x, the substrate weight rises by 1 (no film,
// levels 4 and 5), each times the box width of the column.
TEST_F(CurrentDensities, ConstantVerticalCurrent) {
    const double b = 1.5, J = -2.0, K = 0.5, mu = 2.0;
    const Field uniform = [&](double, double) { return mu; };
    const Field graded = [&](double x, double y) { return 7.0 + x + y; };
    struct Case {
        const char* what;
        const Field* lateral;
        const Field* transversal;
        short level;
        bool film;
        bool bulk;  // the bulk component is evaluated
    };
    const Case cases[] = {
        {"no transversal mobility, level 3", &uniform, nullptr, 3, false, false},
        {"transversal mobility kept, level 4", &graded, &uniform, 4, false, true},
        {"transversal mobility kept, level 5", &graded, &uniform, 5, false, true},
        {"level 4 with a film", &uniform, nullptr, 4, true, false},
    };
    for (const auto& c : cases) {
        support::open_slot_file(GRD.NXNY);
        SIM.LEVEL = static_cast<ModelLevel>(c.level);
        SCL.LSOI = c.film;
        SIM.CURB = {{23.0, 23.0}};
        prepare([&](double, double y) { return b * y; }, *c.lateral, c.transversal);
        const auto n = field([&](double, double y) { return K * std::exp(b * y) - J / (mu * b); });
        const Currents j = jcc(1, n);

        for (int r = 1; r <= SIM.NYC; ++r)
            for (int i = 1; i <= GRD.NX; ++i) {
                if (i < GRD.NX) {
                    EXPECT_EQ(j.JL[node(i, r)], 0.0) << c.what << ": column " << i << ", row " << r;
                }
                if (r < SIM.NYC) {
                    EXPECT_NEAR(j.JT[node(i, r)], J, 1e-13) << c.what << ": column " << i << ", row " << r;
                }
            }
        EXPECT_NEAR(SIM.CURD(1), J * gx_mass(), 1e-12) << c.what;
        EXPECT_NEAR(SIM.CURB(1), c.bulk ? -J * width() : 23.0, 1e-12) << c.what;
        EXPECT_EQ(SIM.CURB(2), 23.0) << c.what;
    }
}
