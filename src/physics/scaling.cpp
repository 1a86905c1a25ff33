// The scaled unit system: numeric limits, scale factors, conversion of every
// physical parameter in place, and the mirroring of a p-channel device into
// the n-channel frame in which all later computations work.


#include "physics/scaling.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/params.h"
#include "core/scales.h"
#include "io/channels.h"
#include "physics/band_parameters.h"
#include "physics/numeric_limits.h"

namespace {

// Puts a pair given as (electrons, holes) into carrier order: index K1
// receives the electron entry, K2 the hole entry.
void carrier_order(Pair<double>& p) {
    const Par<double> electrons = p(1);
    const Par<double> holes = p(2);
    p(SCL.K1) = electrons;
    p(SCL.K2) = holes;
}

// Scale factors C0, L0, I0 and the density limits, from the intrinsic density
// of the deck or, when it gives none (zero or negative), the computed one.
void scale_factors(double ni_computed) {
    auto& IN = PAR.OP.IN.v;
    if (IN <= 0.0) IN = ni_computed;
    const double ni = IN;

    SCL.C0 = std::sqrt(NMAX) * std::sqrt(ni);
    SCL.CMIN = std::max(LIM.XMIN, sp(0.01f) * std::min(1.0, ni * ni / NMAX) / SCL.C0);
    SCL.CMAX = NMAX / SCL.C0;
    IN = ni / SCL.C0;
    SCL.LNCMAX = std::log(SCL.CMAX);
    SCL.LNCMIN = std::log(SCL.CMIN);
    SCL.NC = SCL.NC / SCL.C0;
    SCL.NV = SCL.NV / SCL.C0;

    // Intrinsic Debye length belonging to C0.
    SCL.L0 = std::sqrt(SCL.UT * EPS0 / QELEM * SCL.EPSSI / SCL.C0);
    SCL.I0 = SCL.L0 * SCL.L0 * QELEM * SCL.C0 * PAR.DE.W.v;
}

// Lengths of the DEVICE statement, the film flag and the region defaults.
void scale_device() {
    auto& DE = PAR.DE;
    const double L0 = SCL.L0;
    DE.T.v /= L0;
    DE.L.v /= L0;
    DE.W.v /= L0;
    DE.B.v /= L0;
    DE.F.v /= L0;
    SCL.LSOI = DE.F.v != 0.0;

    DE.S.v = DE.S.v <= 0.0 ? 10.0 * DE.T.v : DE.S.v / L0;
    DE.D.v = DE.D.v <= 0.0 ? DE.S.v : DE.D.v / L0;
}

// Ionisation energies become degeneracy-weighted Boltzmann factors; a
// negative energy means complete ionisation and stays as it is.
void ionisation_factors() {
    auto& OP = PAR.OP;
    if (OP.EA.v >= 0.0) OP.EA.v = 4.0 * std::exp(OP.EA.v / SCL.UT);
    if (OP.ED.v >= 0.0) OP.ED.v = 2.0 * std::exp(OP.ED.v / SCL.UT);
}

// Uniform interface charges and traps (areal densities in C0 * L0) and the
// width and centre of the localised charge.
void scale_interface() {
    auto& IF = PAR.IN;
    const double sheet = SCL.C0 * SCL.L0;
    IF.PS.v /= sheet;
    IF.FS.v /= sheet;
    IF.NS.v /= sheet;
    IF.SI.v /= SCL.L0;
    if (IF.XI.v > -1.0) IF.XI.v /= SCL.L0;  // -1 and below: no localised charge
}

// Series resistances, threshold current, flatband voltage, carrier-temperature factors.
void scale_options(short s) {
    auto& OP = PAR.OP;
    const double ohm = SCL.I0 / SCL.UT;
    OP.RB.v *= ohm;
    OP.RD.v *= ohm;
    OP.RS.v *= ohm;

    if (OP.CU.v == 0.0) OP.CU.v = sp(1e-7f) * PAR.DE.W.v / PAR.DE.L.v;
    OP.CU.v /= SCL.I0;

    if (OP.UF.v < sp(1e10f)) OP.UF.v = OP.UF.v / SCL.UT * s;  // 2E10: not given

    carrier_order(OP.U);
}

// Lengths and concentrations of the PROFILE statement.
void scale_profile() {
    auto& PR = PAR.PR;
    PR.TO.v /= SCL.L0;
    PR.XO.v /= SCL.L0;
    PR.YO.v /= SCL.L0;
    PR.NB.v /= SCL.C0;
    PR.NS.v /= SCL.C0;
}

// Generation and recombination coefficients, with the temperature-dependent
// defaults for every coefficient given as negative.
void scale_recombination() {
    auto& RE = PAR.RE;
    const double theta = PAR.OP.TE.v / 300.0;
    const double L0 = SCL.L0;
    const double C0 = SCL.C0;

    // Impact-ionisation prefactors (1/cm).
    if (RE.A(1).v < 0.0) RE.A(1).v = 7.0e5 * (sp(0.57f) + sp(0.43f) * theta * theta);
    if (RE.A(2).v < 0.0) RE.A(2).v = 1.58e6 * (sp(0.58f) + sp(0.42f) * theta * theta);
    RE.A(1).v *= L0;
    RE.A(2).v *= L0;
    carrier_order(RE.A);

    // Auger coefficients (cm^6/s).
    if (RE.C(1).v < 0.0) RE.C(1).v = sp(2.8e-31f) * std::pow(theta, sp(0.14f));
    if (RE.C(2).v < 0.0) RE.C(2).v = sp(9.9e-32f) * std::pow(theta, sp(0.2f));
    RE.C(1).v *= C0 * C0;
    RE.C(2).v *= C0 * C0;
    carrier_order(RE.C);

    // Critical fields of impact ionisation (V/cm), kept negative for exp(B/F).
    if (RE.B(1).v < 0.0) RE.B(1).v = 1.23e6 * (0.625 + 0.375 * theta);
    if (RE.B(2).v < 0.0) RE.B(2).v = 2.04e6 * (sp(0.67f) + sp(0.33f) * theta);
    RE.B(1).v = -(RE.B(1).v * L0 / SCL.UT);
    RE.B(2).v = -(RE.B(2).v * L0 / SCL.UT);
    carrier_order(RE.B);

    // Surface recombination velocities and lifetimes.
    RE.S(1).v /= L0;
    RE.S(2).v /= L0;
    carrier_order(RE.S);
    carrier_order(RE.T);
    RE.V(1).v /= L0;
    RE.V(2).v /= L0;
    carrier_order(RE.V);
}

// Mirrors a p-channel device: potentials, currents and the source/drain
// doping change sign, and the two bands exchange their roles.
void mirror_p_channel() {
    auto& ST = PAR.ST;
    auto& BI = PAR.BI;
    ST.DB.v = -ST.DB.v;
    ST.DD.v = -ST.DD.v;
    ST.DG.v = -ST.DG.v;
    SCL.I0 = -SCL.I0;
    PAR.PR.NS.v = -PAR.PR.NS.v;
    BI.UB.v = -BI.UB.v;
    BI.UD.v = -BI.UD.v;
    BI.UG.v = -BI.UG.v;
    BI.US.v = -BI.US.v;
    std::swap(SCL.NC, SCL.NV);
    std::swap(SCL.MN, SCL.MP);
}

// Terminal voltages relative to the source; a film device has no bulk
// contact of its own, its bulk follows the source.
void refer_to_source() {
    auto& BI = PAR.BI;
    BI.UB.v = SCL.LSOI ? BI.US.v : BI.UB.v - BI.US.v;
    BI.UD.v = BI.UD.v - BI.US.v;
    BI.UG.v = BI.UG.v - BI.US.v;
}

// Profile edges, absolute lateral shift and the preset junction depths.
void profile_geometry() {
    const double L = PAR.DE.L.v;
    double& o = PAR.PR.XO.v;
    SCL.XJS = L + std::max(0.0, -o);
    SCL.XJD = SCL.XJS + o;
    o = std::fabs(o);
    SCL.D1 = SCL.D2 = std::min(L / 4.0, sp(1e-4f) / SCL.L0);
}

}  // namespace

void NORMAL() {
    LIMITS(LIM.EPSM, LIM.XMIN, LIM.XBER);
    LIM.XEXP = -std::log(LIM.XMIN);
    LIM.XERF = std::sqrt(LIM.XEXP);
    SCL.RG = (1.0 + std::sqrt(5.0)) / 2.0;

    double ni = 0.0;
    GAPPAR(PAR.OP.TE.v, SCL.EG, SCL.MN, SCL.MP, SCL.NC, SCL.NV, SCL.UT, ni);
    scale_factors(ni);

    // Integer division truncating toward zero: s = +1 gives (1, 2), s = -1 gives (2, 1).
    const short s = PAR.DE.C.v;
    SCL.K1 = static_cast<short>(-((s - 3) / 2));
    SCL.K2 = static_cast<short>((s + 3) / 2);

    // Terminal voltages and voltage steps in units of UT.
    auto& BI = PAR.BI;
    BI.UB.v /= SCL.UT;
    BI.UD.v /= SCL.UT;
    BI.UG.v /= SCL.UT;
    BI.US.v /= SCL.UT;

    scale_device();
    PAR.IN.CI.v /= SCL.C0 * SCL.L0;  // peak of the localised interface charge
    ionisation_factors();
    scale_interface();
    scale_options(s);
    scale_profile();
    scale_recombination();

    auto& ST = PAR.ST;
    ST.DB.v /= SCL.UT;
    ST.DD.v /= SCL.UT;
    ST.DG.v /= SCL.UT;

    if (s == -1) mirror_p_channel();
    refer_to_source();
    profile_geometry();

    write_records(CH_REFERENCE, "(8(11X,1PE10.2,' = ',A/))",
                  {LIM.EPSM, "PRECISION OF 1.0", LIM.XMIN, "SMALLEST FLOATING POINT QUANTITY",
                   LIM.XEXP, "UPPER LIMIT FOR EXP(X)", LIM.XERF, "UPPER LIMIT FOR ERF(X)",
                   LIM.XBER, "LOWER LIMIT FOR BER(X)", SCL.UT, "SCALING FACTOR FOR POTENTIALS",
                   SCL.L0, "SCALING FACTOR FOR LENGTHS", SCL.C0,
                   "SCALING FACTOR FOR CONCENTRATIONS"});
}
