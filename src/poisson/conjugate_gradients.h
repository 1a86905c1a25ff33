// Conjugate-gradient solvers of the red-black ordered Poisson systems.
#pragma once

#include "core/arrays.h"

// Line conjugate-gradient solvers of the odd/even-ordered system
// [T_o, C; C^T, T_e] [X_o; X_e] = [B_o; B_e]. For each half: x-couplings E
// (scaled in place), y-couplings CY, diagonal D (overwritten), right-hand
// side B (B_e overwritten), solution X (out), work vector W, pivots F.
// CJCG1 serves halves of equal size K; CJCG2 an odd half one row longer
// (K_o = K_e + NX). KIT: iteration count, 101 when the limit was reached.
void CJCG1(Arr1<double> E_o, Arr1<double> E_e, Arr1<double> CY_o, Arr1<double> CY_e,
           Arr1<double> D_o, Arr1<double> D_e, Arr1<double> B_o, Arr1<double> B_e,
           Arr1<double> X_o, Arr1<double> X_e, Arr1<double> W_o, Arr1<double> W_e,
           Arr1<double> F_o, Arr1<double> F_e, int NX, int K, short& KIT);
void CJCG2(Arr1<double> E_o, Arr1<double> E_e, Arr1<double> CY_o, Arr1<double> CY_e,
           Arr1<double> D_o, Arr1<double> D_e, Arr1<double> B_o, Arr1<double> B_e,
           Arr1<double> X_o, Arr1<double> X_e, Arr1<double> W_o, Arr1<double> W_e,
           Arr1<double> F_o, Arr1<double> F_e, int NX, int K_o, int K_e, short& KIT);
