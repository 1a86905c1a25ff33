// Quasi-Fermi levels and the tables of the selected distributions.
#pragma once

#include <string>
#include <string_view>

#include "core/arrays.h"
#include "core/grid_record.h"

// Quasi-Fermi potential PHI(1..NPC) of the channel carriers (ITYP = 1) or of the
// other carriers (ITYP = 2) from the potential PSI of the silicon nodes (from the
// interface row on) and the carrier density C: PHI = PSI -+ ln(C / n_i).
void QUAPHI(Arr1<double> PSI, Arr1<double> C, Arr1<double> PHI, short ITYP);

// Prints the array A (leading dimension N1, second dimension N2) as tables of at
// most twelve columns, each part on a new page headed by TITLE, UNIT and the part
// number: the column coordinates XC(1..NC), then one row per row coordinate
// YC(1..NR) with SCALE * A((i - 1) * N1 + j) for the columns j of the part.
// ISEL picks the row layout: 1 exponent form, 2 three decimals, 3 whole numbers.
void PRARAY(short N1, short N2, Arr1<double> A, std::string_view TITLE, std::string_view UNIT,
            double SCALE, short NC, short NR, Arr1<double> XC, Arr1<double> YC, short ISEL);

// Coordinate tables of the grid in micrometres, row and column labels of the tables.
struct Coordinates {
    Vec1<double, MAXLINES> x;     // grid-line abscissae
    Vec1<double, MAXLINES> xmid;  // midpoints between neighbouring abscissae
    Vec1<double, MAXLINES> y;     // grid-line ordinates
    Vec1<double, MAXLINES> ymid;  // midpoints between neighbouring ordinates
};

// Fills the coordinate tables from the current grid.
void build_coordinates(Coordinates& c);

// Prints every array table that the OU switches select and the slot file can
// supply, in the fixed order of the listing, from the solution in sections 1-5.
void print_array_tables(const Coordinates& c);
