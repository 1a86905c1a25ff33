// Space charge of the silicon and the incomplete ionisation of dopants.
#pragma once

#include "core/arrays.h"

// Concentrations between which dopant ionisation is blended towards
// completeness (scaled); fixed at the first space-charge call of the run.
struct IonisationLimits {
    bool set = false;
    double CLOW = 0.0;   // 1E18 cm^-3: full incomplete-ionisation formula up to here
    double CHIGH = 0.0;  // 1E19 cm^-3: complete ionisation above
};

// The ionisation limits of the run, which the one reset clears.
IonisationLimits& ionisation_limits();

// Net space charge RHO on the silicon nodes (p - n + ionised donors - ionised
// acceptors, sign reversed in the mirrored p-channel frame) and, when LDER is
// set, its derivative W2 = -dRHO/dpsi; W1 is work for the carrier temperature.
// CDON and CACC are replaced by their ionised parts when ionisation is on.
void CHARGE(Arr1<double> RHO, Arr1<double> CN, Arr1<double> CP, Arr1<double> CDON,
            Arr1<double> CACC, Arr1<double> W1, Arr1<double> W2, bool LDER);

// Replaces the dopant concentration C(1..N) by its ionised part in
// equilibrium with the carrier density CARR (band-edge density CREF,
// degeneracy factor G) and, when LDER is set, adds the derivative of the
// ionised part with respect to the potential to D.
void IONIZE(Arr1<double> C, Arr1<double> D, Arr1<double> CARR, double CREF, double G,
            bool LDER, int N);
