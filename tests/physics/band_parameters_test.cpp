// Band gap, masses, densities of states, thermal voltage and intrinsic density.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/sp.h"
#include "physics/band_parameters.h"
#include "physics/printed_digits.h"

namespace {

struct Band {
    double EG, MN, MP, NC, NV, UT, NI;
};

Band band_at(double T) {
    Band b{};
    GAPPAR(T, b.EG, b.MN, b.MP, b.NC, b.NV, b.UT, b.NI);
    return b;
}

}  // namespace

// The reference table of the band model, each value matched to the digits it
// is given with (64-bit arithmetic on the single-precision constants).
TEST(Gappar, ReferenceTable) {
    struct Case {
        double T;
        const char *mn, *mp, *eg, *nc, *nv, *ut, *ni;
    };
    const Case cases[] = {
        {77, "1.07965", "0.622025", "1.16723", "5.80349e18", "2.53791e18", "0.00663536", "2.43e-20"},
        {170, "1.1215", "0.718228", "1.15432", "2.01558e19", "1.03299e19", "0.0146495", "111.9"},
        {300, "1.18", "0.8098", "1.12398", "5.09957e19", "2.89919e19", "0.025852", "1.39298e10"},
        {450, "1.2475", "0.8533", "1.07613", "1.01838e20", "5.76103e19", "0.0387781", "7.21403e13"},
    };
    for (const auto& c : cases) {
        const Band b = band_at(c.T);
        SCOPED_TRACE("T = " + std::to_string(c.T));
        EXPECT_TRUE(matches_printed(b.MN, c.mn)) << b.MN;
        EXPECT_TRUE(matches_printed(b.MP, c.mp)) << b.MP;
        EXPECT_TRUE(matches_printed(b.EG, c.eg)) << b.EG;
        EXPECT_TRUE(matches_printed(b.NC, c.nc)) << b.NC;
        EXPECT_TRUE(matches_printed(b.NV, c.nv)) << b.NV;
        EXPECT_TRUE(matches_printed(b.UT, c.ut)) << b.UT;
        EXPECT_TRUE(matches_printed(b.NI, c.ni)) << b.NI;
    }
}

// Mass action and the band split hold as identities of the model:
// NC * NV * exp(-EG / UT) = NI^2 and NC / NV = (MN / MP)^1.5. The tolerance
// covers a few roundings of exp, log and the square roots.
TEST(Gappar, MassActionAndBandSplit) {
    for (double T : {77.0, 170.0, 250.0, 300.0, 450.0}) {
        const Band b = band_at(T);
        SCOPED_TRACE("T = " + std::to_string(T));
        EXPECT_NEAR(b.NC * b.NV * std::exp(-b.EG / b.UT) / (b.NI * b.NI), 1.0, 1e-13);
        EXPECT_NEAR(b.NC / b.NV / std::pow(b.MN / b.MP, 1.5), 1.0, 1e-14);
    }
}

// The break temperature belongs to the low-temperature piece; just above it
// the high-temperature piece takes over; the two differ by about 3e-5 eV.
TEST(Gappar, BreakTemperatureTakesLowPiece) {
    const double T = 170.0;
    const double low = sp(1.17f) + sp(1.059e-5f) * T - sp(6.05e-7f) * T * T;
    const double high = sp(1.1785f) - sp(9.025e-5f) * T - sp(3.05e-7f) * T * T;
    EXPECT_EQ(band_at(T).EG, low);
    const double above = std::nextafter(T, 200.0);
    EXPECT_NEAR(band_at(above).EG, high, 1e-12);
    EXPECT_NEAR(std::fabs(low - high), 3e-5, 1e-5);
}

// At the lowest temperature the intrinsic density is tiny but must stay a
// normal positive number: the scaling takes its square root and logarithm.
TEST(Gappar, IntrinsicDensityAt77KIsNormal) {
    const Band b = band_at(77.0);
    EXPECT_TRUE(std::isnormal(b.NI));
    EXPECT_GT(b.NI, 0.0);
    EXPECT_LT(b.NI, 1e-19);
}
