// Discretisation of Poisson's equation: coefficients, boundary terms, charge and flux.
#pragma once

#include "core/arrays.h"

// Geometric part of the Poisson operator on the current grid: couplings CX,
// CY, diagonal DIAG and box areas AREA (NXNY work arrays), stored in their
// slots SCX, SCY, SDIAG, SAREA.
void COEPOI(Arr1<double> DIAG, Arr1<double> CX, Arr1<double> CY, Arr1<double> AREA);

// Contact conditions on the Newton system: source, drain, gate and top-row
// nodes become fixed-potential nodes (diagonal -1, no couplings, zero right-
// hand side); NLAST receives the last grid row of the linear system.
void BNDPOI(Arr1<double> DIAG, Arr1<double> CX, Arr1<double> CY, Arr1<double> R, short& NLAST);

// First half of the Poisson Newton set-up: volume terms. Loads carriers and
// dopants from their slots, evaluates the space charge and its derivative,
// and leaves on return (full-grid arrays, silicon part from node NPOX + 1):
//   CN    first-carrier density on the silicon part (used again by poisson_flux_terms);
//   R     -AREA*RHO on the silicon nodes, 0 on the insulator nodes;
//   AREA  the box areas (nodes 1 .. NPSI + NPOX);
//   DIAG  the Newton diagonal DIAG - AREA*D;
//   WGT   the residual weights 1/max(N_D + N_A, n + p) on the silicon part.
// CP, CDON and CACC are work arrays here and hold nothing useful afterwards.
void poisson_charge_terms(Arr1<double> CN, Arr1<double> CP, Arr1<double> CDON, Arr1<double> CACC,
            Arr1<double> R, Arr1<double> AREA, Arr1<double> DIAG, Arr1<double> WGT);

// Second half of the Poisson Newton set-up: sheet charges of the interfaces,
// the flux terms of the potential PSI, and the contact conditions. CN, R and
// DIAG are as poisson_charge_terms left them; CX, CY are loaded from their slots. On return
// R holds minus the residual, DIAG, CX, CY the Newton matrix and NLAST the
// last grid row of the linear system.
void poisson_flux_terms(Arr1<double> PSI, Arr1<double> CN, Arr1<double> CX, Arr1<double> CY,
            Arr1<double> DIAG, Arr1<double> R, short& NLAST);
