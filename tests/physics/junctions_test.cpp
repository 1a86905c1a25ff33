// Junction search on a hand-made net doping whose zero lines are known exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "doping_setup.h"
#include "physics/junctions.h"
#include "support/globals_guard.h"

namespace {

constexpr double UM = 1e-4 / doping_test::L0;  // one micrometre, scaled

class Junctions : public support::GuardedTest {
protected:
    std::vector<double> c;

    void SetUp() override {
        doping_test::reset_records();
        doping_test::set_device_grid();
        doping_test::set_channel();
        SCL.D1 = SCL.D2 = 0.25 * UM;
        fill([](double x, double y) { return std::max(source(x, y), drain(x, y)); });
    }

    // Rectangular source and drain, positive inside, negative outside, linear
    // near their edges: source up to x = 0.02 um and y = 0.17 um, drain from
    // x = 0.97 um down to 0.25 um (coordinates scaled).
    static double source(double x, double y) { return std::min(0.02 * UM - x, 0.17 * UM - y); }
    static double drain(double x, double y) { return std::min(x - 0.97 * UM, 0.25 * UM - y); }

    void fill(const std::function<double(double, double)>& net) {
        c.assign(GRD.NPSI, 0.0);
        for (int j = 1; j <= GRD.NYSI; ++j)
            for (int i = 1; i <= GRD.NX; ++i) at(i, j) = net(GRD.X(i), GRD.Y(GRD.JSURF - 1 + j));
    }
    double& at(int i, int j) { return c[(i - 1) + (j - 1) * GRD.NX]; }
    void run() { FIXJ(Arr1<double>(c.data(), GRD.NPSI)); }
};

TEST_F(Junctions, LinearCrossingsOfAKnownNetDoping) {
    run();
    ASSERT_EQ(SIM.IERR, StopCode::None);
    // The crossings are exact for a doping linear between the two points, up to rounding.
    EXPECT_NEAR(SIM.XS, 0.02 * UM, 1e-12 * UM);
    EXPECT_NEAR(SIM.LXD, 0.03 * UM, 1e-12 * UM);
    EXPECT_EQ(SIM.IXJS, 5);  // x = 0.05 um, the first negative column from the source side
    EXPECT_EQ(SIM.IXJD, 9);  // x = 0.95 um, from the drain side
    EXPECT_NEAR(SCL.D2, 0.17 * UM, 1e-12 * UM);
    EXPECT_NEAR(SCL.D1, 0.25 * UM, 1e-12 * UM);
    EXPECT_EQ(SIM.NJS, 6);  // silicon rows down to 0.15 um
    EXPECT_EQ(SIM.NJD, 7);  // down to 0.2 um
    EXPECT_EQ(SIM.NYC, 5);  // first row deeper than d2/2 = 0.085 um is 0.1 um
    EXPECT_EQ(SIM.NPC, 5 * 13);
    EXPECT_EQ(SIM.NPCNX, 4 * 13);
}

TEST_F(Junctions, FilmDeviceSolvesTheWholeFilm) {
    SCL.LSOI = true;
    PAR.DE.F.v = GRD.Y(GRD.NY);
    // A source reaching the film bottom: its junction depth is the film thickness.
    fill([](double x, double y) {
        return std::max(std::min(0.02 * UM - x, 2.0 * UM - y), drain(x, y));
    });
    run();
    ASSERT_EQ(SIM.IERR, StopCode::None);
    EXPECT_EQ(SCL.D2, PAR.DE.F.v);
    EXPECT_EQ(SIM.NJS, GRD.NYSI);
    EXPECT_NEAR(SCL.D1, 0.25 * UM, 1e-12 * UM);
    EXPECT_EQ(SIM.NYC, GRD.NYSI);
    EXPECT_EQ(SIM.NPC, GRD.NPSI);
}

TEST_F(Junctions, MissingOrMalformedJunctionsStopTheBiasPoint) {
    const auto standard = [](double x, double y) { return std::max(source(x, y), drain(x, y)); };
    struct Case {
        const char* what;
        std::function<double(double, double)> net;
        int i = 0, j = 0;  // a point then set to substrate (-1), when i > 0
    };
    const Case cases[] = {
        {"no source/drain doping", [](double, double) { return -1.0; }},
        {"no substrate under the gate", [](double, double) { return 1.0; }},
        {"no source: substrate left of the source-contact edge",
         [](double x, double y) { return drain(x, y); }},
        {"no drain", [](double x, double y) { return source(x, y); }},
        {"source contact column without a junction in a bulk device",
         [](double x, double y) {
             return std::max(std::min(0.02 * UM - x, 2.0 * UM - y), drain(x, y));
         }},
        {"drain contact column without a junction in a bulk device",
         [](double x, double y) {
             return std::max(source(x, y), std::min(x - 0.97 * UM, 2.0 * UM - y));
         }},
        {"source contact column negative at the surface", standard, 2, 1},
        {"drain contact column negative at the surface", standard, 12, 1},
    };
    for (const auto& k : cases) {
        SIM.IERR = StopCode::None;
        fill(k.net);
        if (k.i > 0) at(k.i, k.j) = -1.0;
        run();
        EXPECT_EQ(SIM.IERR, StopCode::DopingInconsistent) << k.what;
    }
}

TEST_F(Junctions, ResultsFoundBeforeAFailureStay) {
    fill([](double x, double y) { return source(x, y); });  // the drain is missing
    run();
    EXPECT_EQ(SIM.IERR, StopCode::DopingInconsistent);
    EXPECT_NEAR(SIM.XS, 0.02 * UM, 1e-12 * UM);
    EXPECT_EQ(SIM.IXJS, 5);
    EXPECT_EQ(SCL.D1, 0.25 * UM) << "the preset depth is untouched";
}

}  // namespace
