// Doping read from one- and two-dimensional doping files.
#pragma once

#include "core/arrays.h"
#include "io/fortran_records.h"

// The doping channel: the records of the doping file being read, which the
// one reset drops.
RecordReader& doping_channel();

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
// StopCode::DopingInconsistent when the blocks disagree at the seam.
void DOP2D(Arr1<double> CDON, Arr1<double> CACC, Arr1<double> W1, Arr1<double> W2,
           Arr1<double> W3, Arr1<double> FX, Arr1<double> FY);

// Reads one concentration set of the current block of the two-dimensional
// doping file: with H = 1 first the block's line counts MX, MY and its lines FX
// (scaled, D * x) and FY (scaled depths); then the values V and, when NF > 0,
// the x and y derivatives GX, GY (per scaled length). D = -1 stores every
// record reversed and negates x and its derivatives: the mirrored drain block.
void DOP2DR(Arr1<double> V, Arr1<double> GX, Arr1<double> GY, Arr1<double> FX, Arr1<double> FY,
            short H, short D, short& MX, short& MY, short NF);
