// Weight functions of the terminal currents on a hand-made grid: the node
// values of the smooth step 3t^2 - 2t^3 - 1, the contact values of the three
// contact weights, and their link weights against weight drops times box faces
// written out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "continuity/link_test_grid.h"

namespace {

using link_test::LinkGrid;

// The step over [A, B] in the variable t = (x - A)/(B - A), written out
// independently of the centred form of the program.
struct Reference {
    double A, B;
    double g(double x) const {
        const double t = std::clamp((x - A) / (B - A), 0.0, 1.0);
        return 3.0 * t * t - 2.0 * t * t * t - 1.0;
    }
};

class CurrentWeightFunctions : public LinkGrid {
protected:
    void SetUp() override {
        LinkGrid::SetUp();
        gx = {GRD.X(GRD.IXSC + 1), GRD.X(GRD.IXDC - 1)};
        gy = {GRD.Y(GRD.JSURF), GRD.Y(GRD.JBOT)};
        WNRM();
    }
    Reference gx{}, gy{};  // lateral and vertical steps
};

}  // namespace

TEST_F(CurrentWeightFunctions, NodeValuesOfTheSteps) {
    for (int i = 1; i <= GRD.NX; ++i) EXPECT_NEAR(WGT.GX(i), gx.g(GRD.X(i)), 1e-15) << "column " << i;
    for (int j = 1; j <= GRD.NYSI; ++j)
        EXPECT_NEAR(WGT.GY(j), gy.g(GRD.Y(GRD.JSURF + j - 1)), 1e-15) << "row " << j;
    for (int i : {1, 2, 3}) EXPECT_EQ(WGT.GX(i), -1.0) << "up to the first column after the source";
    for (int i : {7, 8, 9}) EXPECT_EQ(WGT.GX(i), 0.0) << "from the last column before the drain";
    EXPECT_EQ(WGT.GY(1), -1.0);
    EXPECT_EQ(WGT.GY(GRD.NYSI), 0.0);
}

// Each contact weight is 1 on its own contact nodes and 0 on the others, and
// the three add up to 1 on every node.
TEST_F(CurrentWeightFunctions, ContactValues) {
    const short NX = GRD.NX, NYSI = GRD.NYSI;
    for (int i = 1; i <= NX; ++i) {
        if (i <= GRD.IXSC) {
            EXPECT_EQ(source_weight(i, 1), 1.0) << "source column " << i;
            EXPECT_EQ(drain_weight(i, 1), 0.0) << "source column " << i;
        }
        if (i >= GRD.IXDC) {
            EXPECT_EQ(drain_weight(i, 1), 1.0) << "drain column " << i;
            EXPECT_EQ(source_weight(i, 1), 0.0) << "drain column " << i;
        }
        EXPECT_EQ(bulk_weight(i, 1), 0.0) << "column " << i;
        EXPECT_EQ(bulk_weight(i, NYSI), 1.0) << "column " << i;
        EXPECT_EQ(drain_weight(i, NYSI), 0.0) << "column " << i;
        EXPECT_EQ(source_weight(i, NYSI), 0.0) << "column " << i;
        for (int r = 1; r <= NYSI; ++r)
            EXPECT_NEAR(drain_weight(i, r) + source_weight(i, r) + bulk_weight(i, r), 1.0, 1e-15)
                << "node " << i << ", " << r;
    }
}

// Link weights: the drop of the weight along the link times the face it
// crosses, half a spacing high at the interface and the last domain row (also
// a cut above the substrate) and half a box sum elsewhere.
TEST_F(CurrentWeightFunctions, LinkWeightsAreDropsTimesFaces) {
    const auto& Y = GRD.Y;
    const auto& X = GRD.X;
    const int JS = GRD.JSURF;
    for (short nyc : {GRD.NYSI, short(3)}) {
        SIM.NYC = nyc;
        for (int r = 1; r <= nyc; ++r) {
            const double up = r == 1 ? 0.0 : (Y(JS + r - 1) - Y(JS + r - 2)) / 2;
            const double down = r == nyc ? 0.0 : (Y(JS + r) - Y(JS + r - 1)) / 2;
            for (int i = 1; i <= GRD.NX - 1; ++i)
                for (ContactWeight w : {drain_weight, source_weight, bulk_weight})
                    EXPECT_NEAR(lateral_link_weight(w, i, r), (w(i, r) - w(i + 1, r)) * (up + down), 1e-15)
                        << "rows " << nyc << ", link " << i << ", " << r;
        }
        for (int r = 1; r <= nyc - 1; ++r)
            for (int i = 1; i <= GRD.NX; ++i) {
                const double left = i == 1 ? 0.0 : (X(i) - X(i - 1)) / 2;
                const double right = i == GRD.NX ? 0.0 : (X(i + 1) - X(i)) / 2;
                for (ContactWeight w : {drain_weight, source_weight, bulk_weight})
                    EXPECT_NEAR(transversal_link_weight(w, i, r), (w(i, r) - w(i, r + 1)) * (left + right),
                                1e-15)
                        << "rows " << nyc << ", link " << i << ", " << r;
            }
    }
}
