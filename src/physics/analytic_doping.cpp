// Analytic doping: uniform substrate, source/drain profiles made of a lateral
// erfc factor times a diffused depth factor, optional shifted second profiles
// and laterally uniform channel implantations.
#include "physics/analytic_doping.h"

#include <algorithm>
#include <cmath>

#include "core/grid_record.h"
#include "core/params.h"
#include "core/scales.h"
#include "core/sim_state.h"
#include "core/sp.h"
#include "io/fatal_stop.h"
#include "physics/complementary_error.h"
#include "physics/doping_files.h"
#include "physics/implantation.h"

namespace {

// Which edges a lateral factor describes: the source edge x = 0, the drain
// edge x_js, and the shifted profile with edges -|o| and x_jd.
enum class Side { BOTH, SOURCE, DRAIN, SHIFTED_BOTH, SHIFTED_DRAIN };

// Exponential with its argument clamped to the safe range of exp.
double EXPL(double u) { return std::exp(std::copysign(std::min(std::fabs(u), LIM.XEXP), u)); }

// Depth of silicon row j below the interface.
double depth(int j) { return GRD.Y(GRD.JSURF - 1 + j); }

// Scaled diffusion length 2 sqrt(D t) of element e after t seconds at tc degrees
// Celsius. A zero time gives the undiffused limit through a floor far below any
// physical length, which keeps the erfc arguments finite.
double diffusion_length(short e, double tc, double t) {
    return std::max(2.0 * std::sqrt(DIFCOF(e, tc) * t) / SCL.L0, LIM.EPSM);
}

// Depth factor of a surface source of element e diffused with the PROFILE
// temperature and time: a Gaussian of half the source/drain doping below the
// flat top y_o, cut to 0 from the first row where its exponent leaves the safe
// range. Returns its diffusion length.
double surface_source(Arr1<double> FY, short e) {
    const double L = diffusion_length(e, PAR.PR.TE.v, PAR.PR.TI.v);
    const double half = std::fabs(PAR.PR.NS.v) / 2.0;
    bool cut = false;
    for (int j = 1; j <= FY.size(); ++j) {
        const double r = std::max(0.0, depth(j) - PAR.PR.YO.v) / L;
        const double v = r * r;
        if (v >= LIM.XEXP) cut = true;
        FY(j) = cut ? 0.0 : half * std::exp(-v);
    }
    return L;
}

// Depth factor of a Gaussian implant (range R, straggle sig, peak cp) diffused
// over the length L with a reflecting surface: A * (G(-v) + G(v)) with
// v = max(0, y - yo), G(u) = exp(-(u - R)^2 / S) * erfc(-(b1 u + b0)) and
// A = cp sig q / share.
void implant_depth_factor(Arr1<double> FY, double R, double sig, double cp, double L, double share,
                          double yo) {
    const double S = L * L + 2.0 * sig * sig;  // twice the variance of the diffused Gaussian
    const double alpha = 1.0 / S;
    const double q = std::sqrt(2.0 / S);
    const double b0 = R * q * L / (2.0 * sig);
    const double b1 = q * sig / L;
    const double A = cp * sig * q / share;
    auto G = [&](double u) { return EXPL(-alpha * (u - R) * (u - R)) * OERFC(-(b1 * u + b0)); };
    for (int j = 1; j <= FY.size(); ++j) {
        const double v = std::max(0.0, depth(j) - yo);
        FY(j) = A * (G(-v) + G(v));
    }
}

// Depth factor of profile implant k, implanted through the screen oxide and
// diffused with the PROFILE temperature and time, at half its physical
// amplitude (the lateral factor reaches 2). Returns its diffusion length.
double profile_implant(Arr1<double> FY, int k) {
    const short e = PAR.PR.EL(k).v;
    double R, sig, cp;
    IMPPAR(e, PAR.PR.DO(k).v, PAR.PR.AK(k).v, 1, PAR.PR.TO.v, R, sig, cp);
    const double L = diffusion_length(e, PAR.PR.TE.v, PAR.PR.TI.v);
    implant_depth_factor(FY, R, sig, cp, L, 4.0, PAR.PR.YO.v);
    return L;
}

// Depth factor of channel implant k through the gate insulator, annealed with
// the IMPLANT temperature and time, at its physical amplitude.
void channel_implant(Arr1<double> FY, int k) {
    const short e = PAR.IM.EL(k).v;
    const short mask = PAR.DE.I.v == sp(3.9f) ? 1 : 2;  // oxide, or the other insulator
    double R, sig, cp;
    IMPPAR(e, PAR.IM.DO(k).v, PAR.IM.AK(k).v, mask, PAR.DE.T.v, R, sig, cp);
    const double L = diffusion_length(e, PAR.IM.TE.v, PAR.IM.TI.v);
    implant_depth_factor(FY, R, sig, cp, L, 2.0, 0.0);
}

// Lateral factor of the source/drain profile edges named by `side`, with the
// diffusion length L: each edge contributes erfc(distance into the region / L).
void lateral_factor(Arr1<double> FX, Side side, double L) {
    const double o = PAR.PR.XO.v;  // |o| after scaling
    for (int i = 1; i <= FX.size(); ++i) {
        const double x = GRD.X(i);
        switch (side) {
            case Side::BOTH: FX(i) = OERFC(x / L) + OERFC((SCL.XJS - x) / L); break;
            case Side::SOURCE: FX(i) = OERFC(x / L); break;
            case Side::DRAIN: FX(i) = OERFC((SCL.XJS - x) / L); break;
            case Side::SHIFTED_BOTH: FX(i) = OERFC((x + o) / L) + OERFC((SCL.XJD - x) / L); break;
            case Side::SHIFTED_DRAIN: FX(i) = OERFC((SCL.XJD - x) / L); break;
        }
    }
}

// An implanted profile adds donors unless its element is boron.
bool implant_is_donor(short e) { return e != 1; }

// Concentrations cannot be negative: every value below 0 becomes 0.
void clamp_negative(Arr1<double> ND, Arr1<double> NA) {
    for (int k = 1; k <= GRD.NPSI; ++k) {
        ND(k) = std::max(ND(k), 0.0);
        NA(k) = std::max(NA(k), 0.0);
    }
}

}  // namespace

double DIFCOF(short IEL, double TC) {
    static const Vec1<double, 4> D0 = {{0.5554, 3.85, 12.9, 24.0}};                // cm^2/s
    static const Vec1<double, 4> QT = {{-39750.0, -42470.0, -46190.0, -47350.0}};  // K
    if (IEL < 1 || IEL > 4) ABTKAL(FATAL_INTERNAL);
    return D0(IEL) * std::exp(QT(IEL) / (TC + 273.16));
}

void DOP0DA(Arr1<double> ND, Arr1<double> NA, Arr1<double> FX, Arr1<double> FY, bool DONOR,
            bool TWOD) {
    Arr2<double> c(DONOR ? ND.data() : NA.data(), GRD.NX, GRD.NYSI);
    for (int j = 1; j <= GRD.NYSI; ++j)
        for (int i = 1; i <= GRD.NX; ++i) c(i, j) += TWOD ? FX(i) * FY(j) : FY(j);
}

void CONCNT(Arr1<double> ND, Arr1<double> NA, Arr1<double> FX, Arr1<double> FY, Arr1<double> W1,
            Arr1<double> W2, Arr1<double> W3) {
    // Doping from a process simulation's doping file instead of the analytic profiles.
    if (PAR.PR.FI.v != 0) {
        if (PAR.PR.FI.v == 1)
            DOP1D(ND, NA, W1, W2);
        else if (PAR.PR.FI.v == 2)
            DOP2D(ND, NA, W1, W2, W3, FX, FY);
        else
            ABTKAL(FATAL_INTERNAL);
        clamp_negative(ND, NA);
        return;
    }

    const Arr1<double> fx(FX.data(), GRD.NX);
    const Arr1<double> fy(FY.data(), GRD.NYSI);
    const short s = PAR.DE.C.v;
    const short c = PAR.PR.code;
    const short e1 = PAR.PR.EL(1).v;
    const short e2 = PAR.PR.EL(2).v;
    const bool own = s == 1;         // source and drain dopant: donors for n-channel
    const short esrc = (s + 3) / 2;  // surface-source element: P for n-channel, B for p-channel
    if (c < 0 || c > 7) ABTKAL(FATAL_INTERNAL);

    // Substrate of the type opposite to the channel.
    for (int k = 1; k <= GRD.NPSI; ++k) {
        ND(k) = own ? 0.0 : PAR.PR.NB.v;
        NA(k) = own ? PAR.PR.NB.v : 0.0;
    }

    // A composition that needs a profile implant whose element was never given
    // cannot be built: the doping is inconsistent.
    const bool needs2 = c == 3 || c == 5 || c == 7;
    if ((c >= 1 && e1 == 0) || (needs2 && e2 == 0)) {
        SIM.IERR = StopCode::DopingInconsistent;
        return;
    }

    // Source and drain.
    double L;  // diffusion length of the depth factor computed last
    if (c == 0) {
        L = surface_source(fy, esrc);
        lateral_factor(fx, Side::BOTH, L);
        DOP0DA(ND, NA, fx, fy, own, true);
    } else {
        L = profile_implant(fy, 1);
        lateral_factor(fx, Side::SOURCE, L);
        DOP0DA(ND, NA, fx, fy, implant_is_donor(e1), true);
        lateral_factor(fx, Side::DRAIN, L);  // keeps the L of implant 1 in every case
        if (c == 2) {
            L = surface_source(fy, esrc);
            DOP0DA(ND, NA, fx, fy, own, true);
        } else if (c == 3) {
            L = profile_implant(fy, 2);
            DOP0DA(ND, NA, fx, fy, implant_is_donor(e2), true);
        } else {
            DOP0DA(ND, NA, fx, fy, implant_is_donor(e1), true);
        }
    }

    // Shifted second source/drain profile.
    if (c >= 4) {
        lateral_factor(fx, c <= 5 ? Side::SHIFTED_BOTH : Side::SHIFTED_DRAIN, L);
        if (c == 4 || c == 6) {
            surface_source(fy, esrc);
            DOP0DA(ND, NA, fx, fy, own, true);
        } else {
            profile_implant(fy, 2);
            DOP0DA(ND, NA, fx, fy, implant_is_donor(e2), true);
        }
    }

    // Channel implants, the same in every column.
    for (int k = 1; k <= 2; ++k) {
        const short e = PAR.IM.EL(k).v;
        if (e == 0) continue;
        channel_implant(fy, k);
        DOP0DA(ND, NA, fx, fy, implant_is_donor(e), false);
    }

    clamp_negative(ND, NA);
}
