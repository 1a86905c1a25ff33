// Starting point and Dirichlet data of a bias point: net doping, contact
// values of the potential and the carrier densities, and the analytic initial
// potential of the whole device.
//
// All quantities are scaled. PSI covers every grid node, PSI(i, j) being
// element i + (j - 1) * NX; the silicon arrays CN, CP, CNET cover the NPSI
// silicon nodes, (i, r) being element i + (r - 1) * NX with silicon row r = 1
// the interface row JSURF.
#pragma once

#include "core/arrays.h"

// Initial solution of a bias point: net doping and junctions, substrate Fermi
// potential, flatband and effective gate voltage (the threshold estimate when no
// gate voltage is given), an analytic surface, depletion and inversion estimate
// of the potential, the insulator potential and the carrier densities. On return
// PSI, CN, CP are in SPSI, SCN, SCP and CNET holds the net doping; returns at
// once when the junction search sets SIM.IERR.
void INIT(Arr1<double> PSI, Arr1<double> CN, Arr1<double> CP, Arr1<double> CNET);
