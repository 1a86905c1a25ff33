// Doping of the silicon: implantation moments, the analytic composition of
// substrate, source/drain and channel profiles, and the junction search.
// Silicon arrays hold NPSI values, row by row from the interface row (GRD.JSURF):
// point (i, j) of column i and silicon row j is element i + (j - 1) * NX.
#pragma once

#include "run/arrays.h"

// Projected range RP and straggle DRP (micrometres) of element IEL (1 B, 2 P,
// 3 Sb, 4 As) implanted with energy EKEV (keV) into material MAT (1 silicon,
// 2 oxide, 3 the other gate insulator).
void IMPSTA(short IEL, short MAT, double EKEV, double& RP, double& DRP);

// Scaled profile parameters of an implantation of element IEL with dose DOSE
// (cm^-2, unscaled) and energy EKEV (keV) through a mask of material MASK + 1
// (MASK 1 oxide, 2 the other insulator) and scaled thickness TMASK: effective
// range R in silicon, straggle SIG and peak concentration CP, all scaled.
void IMPPAR(short IEL, double DOSE, double EKEV, short MASK, double TMASK, double& R, double& SIG,
            double& CP);

// Complementary error function erfc(x).
double OERFC(double X);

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

// Metallurgical junctions of the net doping C (positive in source and drain,
// negative in the substrate) and the rows of the carrier equations; sets
// SIM.IERR = 1 when a junction is missing.
void FIXJ(Arr1<double> C);
