// Composition of the analytic doping profiles on the silicon points.
#pragma once

#include "core/arrays.h"

// Diffusion coefficient (cm^2/s) of element IEL in silicon at TC degrees Celsius.
double DIFCOF(short IEL, double TC);

// Donor (ND) and acceptor (NA) concentrations of every silicon point, composed
// analytically or taken from the doping file. FX (NX values) and FY (NYSI values)
// are the lateral and depth factors; W1, W2, W3 are work arrays of the doping files.
void CONCNT(Arr1<double> ND, Arr1<double> NA, Arr1<double> FX, Arr1<double> FY, Arr1<double> W1,
            Arr1<double> W2, Arr1<double> W3);

// Adds the separable profile FX(i) * FY(j) (TWOD) or FY(j) (not TWOD) to the
// donors (DONOR) or the acceptors at every silicon point.
void DOP0DA(Arr1<double> ND, Arr1<double> NA, Arr1<double> FX, Arr1<double> FY, bool DONOR,
            bool TWOD);

// Doping files written by process simulators (read from the file of the
// doping channel, CH_DOPING). A file that ends too early or is not a sound
// record sequence ends the run with its fatal stop; a missing file throws
// std::runtime_error naming it.
