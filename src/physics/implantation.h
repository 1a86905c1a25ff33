// Implantation moments: range, straggle and peak concentration of an implant.
#pragma once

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
