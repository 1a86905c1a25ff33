// Scale factors, conversion of the parameters, p-channel mirroring and the
// log of the limits and scales on the reference file.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "core/params.h"
#include "core/scales.h"
#include "physics/printed_digits.h"
#include "physics/scaling.h"
#include "support/channels.h"
#include "support/deck_device.h"
#include "support/globals_guard.h"

namespace {

// A minimal accepted device in physical units: 1 um channel, 20 nm oxide,
// 10 um wide, with the rest of the parameters at their defaults; the reference
// file captured, the shared records restored afterwards.
class Normal : public support::GuardedTest {
protected:
    void SetUp() override {
        PAR = Params{};
        LIM = NumericLimits{};
        SCL = Scales{};
        support::set_deck_device();
        PAR.BI.UD.v = 1.0;
        PAR.BI.UG.v = 2.0;
        channels.reference.str("");
    }

    std::vector<std::string> reference_lines() const {
        std::vector<std::string> lines;
        std::istringstream in(channels.reference.str());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    support::BoundChannels channels;
};

double relative(double got, double want) { return std::fabs(got / want - 1.0); }

}  // namespace

// The 300 K scales with every default, to the digits they are known to.
TEST_F(Normal, ScalesAt300K) {
    NORMAL();
    EXPECT_TRUE(matches_printed(SCL.UT, "0.025852")) << SCL.UT;
    EXPECT_TRUE(matches_printed(PAR.OP.IN.v * SCL.C0, "1.393e10")) << PAR.OP.IN.v * SCL.C0;
    EXPECT_TRUE(matches_printed(SCL.C0, "2.5857e16")) << SCL.C0;
    EXPECT_TRUE(matches_printed(SCL.L0, "2.5426e-6")) << SCL.L0;
    EXPECT_TRUE(matches_printed(SCL.CMIN * SCL.C0, "4.04e-5")) << SCL.CMIN * SCL.C0;
    EXPECT_TRUE(matches_printed(LIM.XEXP, "708.40")) << LIM.XEXP;
    EXPECT_TRUE(matches_printed(LIM.XERF, "26.616")) << LIM.XERF;

    // Independent forms: the Debye length, the current unit, the density
    // ceiling and the golden ratio (a few roundings apart: 1e-14).
    const double debye = std::sqrt(SCL.EPSSI * EPS0 * SCL.UT / (QELEM * SCL.C0));
    EXPECT_LT(relative(SCL.L0, debye), 1e-14);
    EXPECT_LT(relative(SCL.I0, QELEM * SCL.C0 * SCL.L0 * SCL.L0 * 1e-3), 1e-14);
    EXPECT_LT(relative(SCL.CMAX * SCL.C0, NMAX), 1e-14);
    EXPECT_DOUBLE_EQ(SCL.LNCMIN, std::log(SCL.CMIN));
    EXPECT_DOUBLE_EQ(SCL.RG * SCL.RG, SCL.RG + 1.0);
}

// Every conversion against its hand-written form in physical units.
TEST_F(Normal, ConvertsParametersInPlace) {
    PAR.DE.S.v = 5e-5;
    PAR.DE.F.v = 0.0;
    PAR.BI.US.v = 0.1;
    PAR.BI.UB.v = -1.0;
    PAR.ST.DD.v = 0.5;
    PAR.OP.RD.v = 20.0;
    PAR.OP.UF.v = -0.9;
    PAR.OP.EA.v = 0.045;
    PAR.IN.CI.v = 1e11;
    PAR.IN.NS.v = 2e10;
    PAR.IN.XI.v = 2e-5;
    PAR.PR.XO.v = -1e-5;
    PAR.PR.YO.v = 3e-6;
    NORMAL();
    const double UT = SCL.UT, L0 = SCL.L0, C0 = SCL.C0, I0 = SCL.I0;
    struct Case {
        const char* what;
        double got, want;
    };
    const Case cases[] = {
        {"oxide thickness", PAR.DE.T.v, 2e-6 / L0},
        {"channel length", PAR.DE.L.v, 1e-4 / L0},
        {"source length given", PAR.DE.S.v, 5e-5 / L0},
        {"drain length copies the source", PAR.DE.D.v, 5e-5 / L0},
        {"drain voltage from the source", PAR.BI.UD.v, (1.0 - 0.1) / UT},
        {"gate voltage from the source", PAR.BI.UG.v, (2.0 - 0.1) / UT},
        {"bulk voltage from the source", PAR.BI.UB.v, (-1.0 - 0.1) / UT},
        {"source voltage keeps its value", PAR.BI.US.v, 0.1 / UT},
        {"drain step", PAR.ST.DD.v, 0.5 / UT},
        {"drain resistance", PAR.OP.RD.v, 20.0 * I0 / UT},
        {"flatband voltage", PAR.OP.UF.v, -0.9 / UT},
        {"acceptor factor", PAR.OP.EA.v, 4.0 * std::exp(0.045 / UT)},
        {"donor energy not given", PAR.OP.ED.v, -1.0},
        {"localised charge peak", PAR.IN.CI.v, 1e11 / (C0 * L0)},
        {"gate interface charge", PAR.IN.NS.v, 2e10 / (C0 * L0)},
        {"localised charge width", PAR.IN.SI.v, sp(1e-5f) / L0},
        {"localised charge centre", PAR.IN.XI.v, 2e-5 / L0},
        {"substrate doping", PAR.PR.NB.v, 1e16 / C0},
        {"source/drain doping", PAR.PR.NS.v, 1e20 / C0},
        {"flat-top depth", PAR.PR.YO.v, 3e-6 / L0},
        {"lateral shift becomes its magnitude", PAR.PR.XO.v, 1e-5 / L0},
        {"source profile edge", SCL.XJS, (1e-4 + 1e-5) / L0},
        {"drain profile edge", SCL.XJD, 1e-4 / L0},
        {"junction depths: a quarter channel", SCL.D1, 0.25e-4 / L0},
        {"threshold current 1e-7 A W/L", PAR.OP.CU.v * I0, sp(1e-7f) * 10.0},
        {"lifetime unscaled", PAR.RE.T(1).v, sp(1e-6f)},
        {"surface velocity", PAR.RE.S(1).v, 100.0 / L0},
    };
    // Scaled and hand-scaled values differ only by the order of a few roundings.
    for (const auto& c : cases) EXPECT_LT(relative(c.got, c.want), 1e-13) << c.what;
    EXPECT_EQ(SCL.D2, SCL.D1);
    EXPECT_FALSE(SCL.LSOI);
    EXPECT_EQ(PAR.OP.TE.v, 300.0) << "the lattice temperature stays in kelvin";
}

// Unset markers: no flatband voltage, no localised charge, the threshold
// current given explicitly.
TEST_F(Normal, MarkersStayMarkers) {
    PAR.OP.CU.v = 1e-6;
    NORMAL();
    EXPECT_EQ(PAR.OP.UF.v, 2e10);
    EXPECT_EQ(PAR.IN.XI.v, -2.0);
    EXPECT_LT(relative(PAR.OP.CU.v * SCL.I0, 1e-6), 1e-14);
}

// Temperature-dependent defaults at 300 K (theta = 1), given and zero values.
TEST_F(Normal, GenerationDefaults) {
    PAR.RE.A(2).v = 0.0;  // holes: exactly zero stays zero
    PAR.RE.C(1).v = 0.0;
    NORMAL();
    const double L0 = SCL.L0, C0 = SCL.C0, UT = SCL.UT;
    // The single-precision pieces of each default sum to 1 within float rounding.
    EXPECT_LT(relative(PAR.RE.A(1).v, 7.0e5 * L0), 1e-7);
    EXPECT_EQ(PAR.RE.A(2).v, 0.0);
    EXPECT_EQ(PAR.RE.C(1).v, 0.0);
    EXPECT_LT(relative(PAR.RE.C(2).v, 9.9e-32 * C0 * C0), 1e-7);
    EXPECT_LT(relative(PAR.RE.B(1).v, -1.23e6 * L0 / UT), 1e-7);
    EXPECT_LT(relative(PAR.RE.B(2).v, -2.04e6 * L0 / UT), 1e-7);
}

// Default region lengths: the source 10 oxide thicknesses, the drain the same.
TEST_F(Normal, DefaultRegionLengths) {
    struct Case {
        const char* what;
        double S, D, want_S, want_D;  // inputs in cm, results in oxide thicknesses
    };
    const Case cases[] = {
        {"both defaults", -1.0, -1.0, 10.0, 10.0},
        {"source zero, drain zero", 0.0, 0.0, 10.0, 10.0},
        {"source given, drain copies it", 4e-5, -1.0, 20.0, 20.0},
        {"source default, drain given", -1.0, 6e-5, 10.0, 30.0},
    };
    for (const auto& c : cases) {
        SetUp();
        PAR.DE.S.v = c.S;
        PAR.DE.D.v = c.D;
        NORMAL();
        EXPECT_NEAR(PAR.DE.S.v / PAR.DE.T.v, c.want_S, 1e-12) << c.what;
        EXPECT_NEAR(PAR.DE.D.v / PAR.DE.T.v, c.want_D, 1e-12) << c.what;
    }
}

// A given intrinsic density fixes every scale; zero or negative is replaced.
TEST_F(Normal, IntrinsicDensity) {
    struct Case {
        const char* what;
        double given;
        const char* c0;
    };
    const Case cases[] = {
        {"not given", -1.0, "2.5857e16"},
        {"given as zero", 0.0, "2.5857e16"},
        {"given as 1e10", 1e10, "2.19080e16"},
    };
    for (const auto& c : cases) {
        SetUp();
        PAR.OP.IN.v = c.given;
        NORMAL();
        EXPECT_TRUE(matches_printed(SCL.C0, c.c0)) << c.what << ": " << SCL.C0;
        const double ni = PAR.OP.IN.v * SCL.C0;
        EXPECT_LT(relative(SCL.C0 * SCL.C0, NMAX * ni), 1e-14) << c.what;
        EXPECT_LT(relative(SCL.CMIN * SCL.C0, 0.01 * ni * ni / NMAX), 1e-7) << c.what;
        if (c.given > 0.0) {
            EXPECT_LT(relative(ni, c.given), 1e-15) << c.what;
        }
    }
}

// A film thickness sets the film flag; the bulk then follows the source.
TEST_F(Normal, FilmFlag) {
    struct Case {
        const char* what;
        double F;
        bool lsoi;
        double UB;  // expected bulk voltage in V
    };
    const Case cases[] = {
        {"bulk device", 0.0, false, -1.0 - 0.2},
        {"silicon film", 1e-5, true, 0.2},
    };
    for (const auto& c : cases) {
        SetUp();
        PAR.DE.F.v = c.F;
        PAR.DE.B.v = c.F > 0 ? 1e-4 : 0.0;
        PAR.BI.US.v = 0.2;
        PAR.BI.UB.v = -1.0;
        NORMAL();
        EXPECT_EQ(SCL.LSOI, c.lsoi) << c.what;
        EXPECT_LT(relative(PAR.BI.UB.v * SCL.UT, c.UB), 1e-14) << c.what;
    }
}

// A p-channel device is mirrored into the n-channel frame: the scales stay,
// index 1 of every carrier pair becomes the holes, potentials, the current
// unit and the source/drain doping change sign, and the bands swap.
TEST_F(Normal, PChannelMirroring) {
    auto deck = [] {
        PAR.BI.UD.v = -1.0;
        PAR.BI.UG.v = -2.0;
        PAR.BI.US.v = 0.1;
        PAR.ST.DG.v = -0.5;
        PAR.RE.T(1).v = 1e-6;   // electrons
        PAR.RE.T(2).v = 3e-6;   // holes
        PAR.RE.S(1).v = 100.0;
        PAR.RE.S(2).v = 400.0;
        PAR.RE.V(1).v = 10.0;
        PAR.RE.V(2).v = 20.0;
        PAR.RE.A(2).v = 5e5;    // holes given, electrons default
        PAR.RE.C(1).v = 0.0;    // electrons zero, holes default
        PAR.RE.B(1).v = 1e6;
        PAR.OP.U(1).v = 0.3;
        PAR.OP.U(2).v = 0.6;
        PAR.OP.UF.v = 0.5;
    };
    deck();
    NORMAL();
    const Scales n = SCL;
    const Params pn = PAR;

    SetUp();
    PAR.DE.C.v = -1;
    deck();
    NORMAL();
    const Scales& p = SCL;

    EXPECT_EQ(n.K1, 1);
    EXPECT_EQ(n.K2, 2);
    EXPECT_EQ(p.K1, 2);
    EXPECT_EQ(p.K2, 1);
    EXPECT_EQ(p.UT, n.UT);
    EXPECT_EQ(p.L0, n.L0);
    EXPECT_EQ(p.C0, n.C0);
    EXPECT_EQ(p.I0, -n.I0);
    EXPECT_EQ(p.NC, n.NV);
    EXPECT_EQ(p.NV, n.NC);
    EXPECT_EQ(p.MN, n.MP);
    EXPECT_EQ(p.MP, n.MN);

    const char* pairs[] = {"A", "B", "C", "S", "T", "V", "U"};
    const Pair<double>* in_n[] = {&pn.RE.A, &pn.RE.B, &pn.RE.C, &pn.RE.S, &pn.RE.T, &pn.RE.V, &pn.OP.U};
    const Pair<double>* in_p[] = {&PAR.RE.A, &PAR.RE.B, &PAR.RE.C, &PAR.RE.S, &PAR.RE.T, &PAR.RE.V, &PAR.OP.U};
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ((*in_p[k])(1).v, (*in_n[k])(2).v) << pairs[k] << ": channel carriers are holes";
        EXPECT_EQ((*in_p[k])(2).v, (*in_n[k])(1).v) << pairs[k] << ": other carriers are electrons";
    }
    EXPECT_EQ(pn.RE.T(1).v, 1e-6);
    EXPECT_EQ(PAR.RE.T(1).v, 3e-6);
    EXPECT_EQ(PAR.RE.C(2).v, 0.0) << "the electron zero moved to index 2";

    // Potentials in the mirrored frame, relative to the mirrored source.
    EXPECT_LT(relative(PAR.BI.UD.v, -(-1.0 - 0.1) / n.UT), 1e-14);
    EXPECT_LT(relative(PAR.BI.UG.v, -(-2.0 - 0.1) / n.UT), 1e-14);
    EXPECT_LT(relative(PAR.BI.US.v, -0.1 / n.UT), 1e-14);
    EXPECT_LT(relative(PAR.ST.DG.v, 0.5 / n.UT), 1e-14);
    EXPECT_LT(relative(PAR.OP.UF.v, -0.5 / n.UT), 1e-14);
    EXPECT_EQ(PAR.PR.NS.v, -pn.PR.NS.v);
    EXPECT_EQ(PAR.PR.NB.v, pn.PR.NB.v);
    EXPECT_EQ(PAR.OP.CU.v, pn.OP.CU.v) << "scaled before the current unit changes sign";
}

// The eight lines of limits and scales on the reference file, and nothing
// else: 11 blanks (carriage control and indent), a 10-position E field, the label.
TEST_F(Normal, ReferenceLines) {
    NORMAL();
    const std::string indent(11, ' ');
    const std::vector<std::string> want = {
        indent + "  2.22E-16 = PRECISION OF 1.0",
        indent + "  2.23-308 = SMALLEST FLOATING POINT QUANTITY",
        indent + "  7.08E+02 = UPPER LIMIT FOR EXP(X)",
        indent + "  2.66E+01 = UPPER LIMIT FOR ERF(X)",
        indent + "  8.00E-02 = LOWER LIMIT FOR BER(X)",
        indent + "  2.59E-02 = SCALING FACTOR FOR POTENTIALS",
        indent + "  2.54E-06 = SCALING FACTOR FOR LENGTHS",
        indent + "  2.59E+16 = SCALING FACTOR FOR CONCENTRATIONS",
        "",  // the closing slash of the group leaves an empty record
    };
    EXPECT_EQ(reference_lines(), want);

    // A p-channel device prints the same scales.
    SetUp();
    PAR.DE.C.v = -1;
    NORMAL();
    EXPECT_EQ(reference_lines(), want);
}
