// Continuity equations of the two carrier types: the Bernoulli weights of the
// exponentially fitted fluxes and the direct solver of the five-point Newton
// systems.
#pragma once


#include "run/arrays.h"

// Bernoulli function B(x) = x/(e^x - 1) of N arguments, accurate over the whole
// range: U holds the arguments on entry and B(U(i)) on return, V receives B(-U(i)).
void BERFUN(Arr1<double> U, Arr1<double> V, short N);

// Solves the five-point system D d(k) + E d(k+1) + W d(k-1) + S d(k+NX) + N d(k-NX) = R
// of a block of NX columns and NROW rows directly. Every array (NX*NROW values)
// is overwritten; on return R holds the solution. WK needs 2*min(NX, NROW) values.
void SOLVNS(Arr1<double> N, Arr1<double> W, Arr1<double> D, Arr1<double> E, Arr1<double> S,
            Arr1<double> R, Arr1<double> WK, short NX, short NROW);

// Solves a unit-diagonal five-point system of L columns and NR rows by red-black
// reduction and band elimination of the black nodes; R holds the right-hand side
// on entry and the solution on return. T (L*L values) holds the window of the band
// factor, whose completed row pairs are kept in a buffer of the process; WK (2*L values) is the
// row buffer.
void GAUSS(Arr1<double> N, Arr1<double> W, Arr1<double> E, Arr1<double> S, Arr1<double> R,
           Arr1<double> T, Arr1<double> WK, short L, short NR);

// Transposes a grid array: B, an N2 x N1 array, receives the N1 x N2 array A.
void SWAP(Arr1<double> A, Arr1<double> B, short N1, short N2);

// ---- Link weights of the exponentially fitted fluxes and the current densities ----

// Bernoulli weights B(x) and B(-x) of every lateral and transversal link of the
// continuity domain, stored in the eight weight slots; with carrier temperatures
// the arguments and weights carry the temperature correction. PSI is the
// potential from the first silicon node on; DPSI, BP, BM, TL, TN, TP are work
// arrays of NPC values (TN, TP receive the carrier temperatures when present).
// NCAR = 2 treats both carriers, any other value the channel carriers only.
// Without the second carrier's temperature its slots share the records of the
// first carrier's, B(x) and B(-x) exchanged.
void BERCO(Arr1<double> PSI, Arr1<double> DPSI, Arr1<double> BP, Arr1<double> BM,
           Arr1<double> TL, Arr1<double> TN, Arr1<double> TP, short NCAR);

// Scharfetter-Gummel current densities of carrier KC (1 channel carriers,
// 2 other carriers) with density C on every lateral (JL) and transversal (JT)
// link of the continuity domain, stored in the carrier's current slots, and the
// carrier's drain-current component CURD(KC) and, without a film at levels 4
// and 5, its bulk-current component CURB(KC). A1, A2, A3 are work arrays; every
// array holds at least NPC values.
void JCC(Arr1<double> A1, Arr1<double> A2, Arr1<double> A3, Arr1<double> C, Arr1<double> JL,
         Arr1<double> JT, short KC);

// ---- Discretisation and Newton step of one carrier's continuity equation ----
//
// The continuity domain is the first SIM.NYC silicon rows, SIM.NPC = NX * NYC
// nodes numbered k = i + (r - 1) * NX from the interface row (r = 1). The
// Newton system of carrier KC reads, at node k,
//   D(k) d(k) + E(k) d(k+1) + W(k) d(k-1) + S(k) d(k+NX) + N(k) d(k-NX) = R(k),
// with the Scharfetter-Gummel coefficients of the box method in E, W, S, N.

// One Newton step of the continuity equation of carrier KC (1 channel carriers,
// slot SCN; 2 other carriers, slot SCP) with the potential and the other
// carrier held fixed; below level 4 the other carriers are set to their
// equilibrium density instead. PSI is the potential from the first silicon
// node on; W2 ... W9 are work arrays of NXNY values. On return W9 holds the
// new density (also stored in its slot) and, after a Newton step, W5 and W6
// the lateral and transversal current densities. Sets SIM.CNRMIN (KC = 1) or
// SIM.CNRMAJ (KC = 2) and, through JCC, the carrier's terminal currents.
void EQCON(Arr1<double> PSI, Arr1<double> W2, Arr1<double> W3, Arr1<double> W4, Arr1<double> W5,
           Arr1<double> W6, Arr1<double> W7, Arr1<double> W8, Arr1<double> W9, short KC);

// Geometric array of the continuity domain in A(1 ... NPC): KIND = 1 the
// lateral link factors GX, 2 the transversal link factors GY, 3 the box areas,
// all from the Poisson coefficients with the boxes cut to the silicon and to
// the solved rows. A needs NPC + NPOX values. Any other KIND is an internal
// error (fatal stop).
void COECON(Arr1<double> A, short KIND);

// Fixes the densities of the source and drain contact nodes of the interface
// row and, without a film when all silicon rows are solved, of the substrate
// row; cuts every coupling into them. NROWC receives the number of domain rows
// of the linear system.
void BNDCON(Arr1<double> N, Arr1<double> W, Arr1<double> D, Arr1<double> E, Arr1<double> S,
            Arr1<double> R, short& NROWC);

// Applies the update DC to the NN densities C: contact nodes of the interface
// row keep their values, with LDAMP a step that would end at or below zero is
// damped, and every density is clamped to [CMIN, CMAX]. DC receives the old
// densities; the difference measure of new and old goes to SIM.CNRMIN for
// KC = 1 and to SIM.CNRMAJ otherwise.
void UPDCC(Arr1<double> C, Arr1<double> DC, short NN, bool LDAMP, short KC);
