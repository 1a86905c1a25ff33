// The binary result file: the solution of each bias point in physical units,
// as a group of Fortran sequential unformatted records for other programs.
#pragma once

#include "core/arrays.h"
#include "results/point_summary.h"

// Appends the records of the current bias point to the result file (channel
// CH_RESULT): title, device, the voltages and currents of the summary P, scales, grid, net doping,
// potential, and per carrier its density, mobilities and current densities
// (the second carrier and the generation rate from model AVL on, the carrier
// temperatures with model HOT). PSI holds the potential of all nodes; CN, CP,
// CDON, CACC the carrier densities and dopants of the silicon nodes; BUF and
// SCR are work arrays of NXNY values. The first group of a run starts the file
// afresh; each group is written whole or not at all. A file that cannot be
// written throws std::runtime_error naming it.
void BINAER(const PointSummary& P, Arr1<double> PSI, Arr1<double> CN, Arr1<double> CP,
            Arr1<double> CDON, Arr1<double> CACC, Arr1<double> BUF, Arr1<double> SCR);
