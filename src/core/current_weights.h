// Weight functions of the terminal currents: one smooth function per contact,
// 1 on its contact nodes and 0 on the others, built from smooth steps g_x and
// g_y. A contact current is the sum over the links of the continuity domain of
// the weight drop along the link times the link's current through its box face,
// which equals the net current out of the contact's nodes.
#pragma once

#include "core/arrays.h"
#include "core/grid_record.h"

struct CurrentWeights {
    Vec1<double, MAXLINES> GX;  // g_x(X(i)), i = 1 .. NX
    Vec1<double, MAXLINES> GY;  // g_y at silicon row j, j = 1 .. NYSI
};
extern CurrentWeights& WGT;

// Computes the node values of g_x and g_y on the current grid: g_x rises
// smoothly from -1 at the first column after the source contact to 0 at the
// last column before the drain contact, g_y from -1 at the interface to 0 at
// the last silicon row. Valid until the grid changes.
void WNRM();

// Weight function of one contact at column i of silicon row r.
using ContactWeight = double (*)(int i, int r);

// Drain: (1 + g_x)(-g_y), 1 on the drain contact, 0 on source and substrate.
double drain_weight(int i, int r);
// Substrate: 1 + g_y, 1 on the substrate row, 0 on the interface row.
double bulk_weight(int i, int r);
// Source: 1 minus the drain and substrate weights, g_x g_y.
double source_weight(int i, int r);

// Weight of lateral link (i, r) -> (i + 1, r) and of transversal link
// (i, r) -> (i, r + 1) in the current of contact w: the weight drop along the
// link times the face of the box it crosses, on the NYC rows of the domain.
double lateral_link_weight(ContactWeight w, int i, int r);
double transversal_link_weight(ContactWeight w, int i, int r);

// Current of contact w from the lateral and transversal current densities JL,
// JT of the continuity domain (as JCC stores them).
double contact_current(ContactWeight w, Arr1<double> JL, Arr1<double> JT);
