// Implantation moments: empirical range and straggle fits of the four dopants
// in silicon and in the gate insulators, and the scaled Gaussian parameters of
// an implantation through a mask.
#include "physics/implantation.h"

#include <cmath>

#include "core/arrays.h"
#include "core/scales.h"
#include "core/sp.h"
#include "io/fatal_stop.h"

namespace {

// Coefficients of one fitted length (energies in keV, lengths in angstrom):
// a cubic through the origin below the energy A, a power law D * E^F above it.
struct Fit {
    double A, B, C, D, F;
};

// Range and straggle fit of one (material, element) pair.
struct FitRow {
    Fit range;
    Fit straggle;
};

// Row 4 * (material - 1) + element: materials silicon, oxide, nitride;
// elements B, P, Sb, As.
const Vec1<FitRow, 12> TABLE = {{
    {{sp(8.84f), sp(-5.693f), sp(0.347f), sp(70.31f), sp(0.836f)},
     {sp(9.25f), sp(-3.802f), sp(0.2142f), sp(229.43f), sp(0.331f)}},
    {{sp(3.44f), sp(-7.274f), sp(0.6979f), sp(13.58f), sp(0.966f)},
     {sp(6.99f), sp(-2.419f), sp(0.1623f), sp(16.21f), sp(0.689f)}},
    {{sp(3.76f), sp(-10.022f), sp(0.8748f), sp(10.5f), sp(0.842f)},
     {sp(4.19f), sp(-1.729f), sp(0.1336f), sp(3.58f), sp(0.816f)}},
    {{sp(4.4f), sp(-6.88f), sp(0.5171f), sp(8.92f), sp(0.937f)},
     {sp(3.7f), sp(-2.431f), sp(0.2132f), sp(4.68f), sp(0.849f)}},
    {{sp(9.56f), sp(-4.428f), sp(0.2687f), sp(83.17f), sp(0.815f)},
     {sp(9.82f), sp(-3.058f), sp(0.1672f), sp(333.86f), sp(0.279f)}},
    {{sp(2.96f), sp(-8.429f), sp(0.9428f), sp(12.98f), sp(0.979f)},
     {sp(7.64f), sp(-1.932f), sp(0.1223f), sp(14.95f), sp(0.702f)}},
    {{sp(3.75f), sp(-10.241f), sp(0.8979f), sp(9.46f), sp(0.852f)},
     {sp(4.14f), sp(-1.403f), sp(0.1099f), sp(2.88f), sp(0.826f)}},
    {{sp(4.4f), sp(-6.706f), sp(0.5052f), sp(7.86f), sp(0.952f)},
     {sp(4.31f), sp(-1.551f), sp(0.117f), sp(3.55f), sp(0.874f)}},
    {{sp(9.52f), sp(-3.707f), sp(0.223f), sp(67.73f), sp(0.808f)},
     {sp(9.78f), sp(-2.503f), sp(0.1363f), sp(275.66f), sp(0.269f)}},
    {{sp(2.99f), sp(-6.915f), sp(0.7666f), sp(10.79f), sp(0.972f)},
     {sp(7.56f), sp(-1.598f), sp(0.1016f), sp(12.4f), sp(0.693f)}},
    {{sp(3.68f), sp(-9.084f), sp(0.8117f), sp(7.92f), sp(0.849f)},
     {sp(3.81f), sp(-1.317f), sp(0.112f), sp(2.48f), sp(0.82f)}},
    {{sp(4.2f), sp(-6.142f), sp(0.484f), sp(6.58f), sp(0.947f)},
     {sp(4.18f), sp(-1.342f), sp(0.1043f), sp(3.04f), sp(0.866f)}},
}};

// Fitted length (micrometres) at energy E (keV). The cubic's linear
// coefficient K makes value and slope continuous at E = A.
double fitted_length(const Fit& c, double E) {
    const double K = c.D * c.F * std::pow(c.A, c.F - 1.0) - 2.0 * c.A * c.B - 3.0 * c.C * c.A * c.A;
    double angstrom;
    if (E <= c.A)
        angstrom = K * E + c.B * E * E + c.C * E * E * E;
    else
        angstrom = (K * c.A + c.B * c.A * c.A + c.C * c.A * c.A * c.A) + c.D * std::pow(E, c.F) -
                   c.D * std::pow(c.A, c.F);
    return angstrom * 1e-4;
}

}  // namespace

void IMPSTA(short IEL, short MAT, double EKEV, double& RP, double& DRP) {
    if (IEL < 1 || IEL > 4 || MAT < 1 || MAT > 3) ABTKAL(FATAL_INTERNAL);
    const FitRow& row = TABLE(4 * (MAT - 1) + IEL);
    RP = fitted_length(row.range, EKEV);
    DRP = fitted_length(row.straggle, EKEV);
}

void IMPPAR(short IEL, double DOSE, double EKEV, short MASK, double TMASK, double& R, double& SIG,
            double& CP) {
    double rsi, drsi, rmask, drmask;
    IMPSTA(IEL, 1, EKEV, rsi, drsi);
    IMPSTA(IEL, MASK + 1, EKEV, rmask, drmask);
    rsi *= 1e-4;  // micrometres to cm
    drsi *= 1e-4;
    rmask *= 1e-4;
    CP = DOSE * 0.39894229 / (drsi * SCL.C0);  // dose / (sqrt(2 pi) straggle)
    SIG = drsi / SCL.L0;
    // The range in silicon is shortened by the fraction of the mask range spent in the mask.
    R = rsi * (1.0 - TMASK / (rmask / SCL.L0)) / SCL.L0;
}
