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

// Doping files written by process simulators (read from the file of the
// doping channel, CH_DOPING). A file that ends too early or is not a sound
// record sequence ends the run with its fatal stop; a missing file throws
// std::runtime_error naming it.

// Cubic with the values Y(1), Y(2) and the slopes D(1), D(2) at the ends of an
// interval of length h, evaluated at the distance d from its start.
double CUBF(double d, double h, Arr1<double> Y, Arr1<double> D);

// Donors ND and acceptors NA of every silicon point from the one-dimensional
// doping file: the vertical profile under the gate plus the tabulated
// source/drain profiles at the distance from the mask edges (lateral distances
// shortened by PROFILE LF). W1, W2 (at least 600 values) hold the table.
// Replaces PROFILE NB by the file's deep substrate doping.
void DOP1D(Arr1<double> ND, Arr1<double> NA, Arr1<double> W1, Arr1<double> W2);

// Donors CDON and acceptors CACC of every silicon point interpolated from the
// tabulated blocks of the two-dimensional doping file: the source block left of
// mid-channel, the drain block (or the source block mirrored) from there on.
// W1, W2, W3 hold a block (66 * 66 values each), FX, FY its lines (66 values).
// Replaces PROFILE NB by the doping at the bottom of mid-channel; sets
// SIM.IERR = 1 when the blocks disagree at the seam.
void DOP2D(Arr1<double> CDON, Arr1<double> CACC, Arr1<double> W1, Arr1<double> W2,
           Arr1<double> W3, Arr1<double> FX, Arr1<double> FY);

// Reads one concentration set of the current block of the two-dimensional
// doping file: with H = 1 first the block's line counts MX, MY and its lines FX
// (scaled, D * x) and FY (scaled depths); then the values V and, when NF > 0,
// the x and y derivatives GX, GY (per scaled length). D = -1 stores every
// record reversed and negates x and its derivatives: the mirrored drain block.
void DOP2DR(Arr1<double> V, Arr1<double> GX, Arr1<double> GY, Arr1<double> FX, Arr1<double> FY,
            short H, short D, short& MX, short& MY, short NF);
