// Temperature-dependent band structure of silicon: density-of-states masses,
// band gap, effective densities of states, thermal voltage, intrinsic density.
#include "physics/band_parameters.h"

#include <cmath>

#include "core/scales.h"

void GAPPAR(const double& T, double& EG, double& MN, double& MP, double& NC, double& NV,
            double& UT, double& NI) {
    MN = sp(1.045f) + sp(4.5e-4f) * T;
    MP = sp(0.523f) + sp(1.4e-3f) * T - sp(1.48e-6f) * T * T;

    // Two quadratic fits that meet (to about 3e-5 eV) at the break temperature.
    if (T > sp(170.0f))
        EG = sp(1.1785f) - sp(9.025e-5f) * T - sp(3.05e-7f) * T * T;
    else
        EG = sp(1.17f) + sp(1.059e-5f) * T - sp(6.05e-7f) * T * T;

    // Geometric mean sqrt(NC * NV) of the two effective densities of states.
    const double theta = T / sp(300.0f);
    const double n = std::exp(sp(45.13f) + sp(0.75f) * std::log(MN * MP * theta * theta));
    // (MN / MP)^(3/4) splits the mean into the two bands.
    const double ratio = MN / MP;
    const double r = std::sqrt(std::sqrt(ratio * ratio * ratio));
    NC = n * r;
    NV = n / r;

    UT = T * KBOLTZ / QELEM;
    NI = n * std::exp(-EG / (2.0 * UT));
}
