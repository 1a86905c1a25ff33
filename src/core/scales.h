// Numeric limits, the scaled unit system and the physical constants.
#pragma once

#include "core/sp.h"

// Limits of the floating-point arithmetic, found at run time.
struct NumericLimits {
    double EPSM = 0.0;   // smallest power of two e with 1 + e > 1
    double XMIN = 0.0;   // smallest normal number
    double XEXP = 0.0;   // largest safe argument of exp
    double XERF = 0.0;   // largest useful argument of erfc
    double XBER = 0.0;   // below it the Bernoulli function uses its series
};
extern NumericLimits& LIM;

// Scale factors, band parameters and quantities derived from the parameters.
struct Scales {
    double EPSSI = sp(11.7f);  // relative permittivity of silicon
    double UT = 0.0;     // thermal voltage (V): unit of potentials
    double L0 = 0.0;     // unit of lengths (cm)
    double C0 = 0.0;     // unit of concentrations (cm^-3)
    double I0 = 0.0;     // unit of currents (A); negative for a p-channel device
    double EG = 0.0;     // band gap (eV)
    double MN = 0.0, MP = 0.0;  // density-of-states masses (channel-carrier order after mirroring)
    double NC = 0.0, NV = 0.0;  // effective densities of states (scaled)
    double CMAX = 0.0, CMIN = 0.0;      // density ceiling and floor (scaled)
    double LNCMAX = 0.0, LNCMIN = 0.0;  // their natural logarithms
    double RG = 0.0;     // golden ratio, the spacing ratio of the grid
    double XJS = 0.0, XJD = 0.0;  // lateral positions of the source and drain profile edges
    double D1 = 0.0, D2 = 0.0;    // drain- and source-side junction depths
    short K1 = 1, K2 = 2;         // carrier index of electrons (K1) and holes (K2)
    bool LSOI = false;            // silicon film on a buried insulator
};
extern Scales& SCL;

// Physical constants, single-precision values widened to double.
constexpr double QELEM = sp(1.6021892e-19f);   // elementary charge (C)
constexpr double EPS0 = sp(8.85418782e-14f);   // vacuum permittivity (F/cm)
constexpr double KBOLTZ = sp(1.380662e-23f);   // Boltzmann constant (J/K)
constexpr double NMAX = sp(4.7995884e22f);     // reference concentration (cm^-3) of the scale C0
