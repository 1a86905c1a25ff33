// Carrier fields of the current bias point in physical units, taken from the
// slot file: mobilities, current densities on the grid points, and arrays that
// are scaled as stored. The result file and the field files both use them.
#pragma once

#include "core/arrays.h"
#include "io/slot_file.h"

// Lateral (transversal = false) or transversal mobility of carrier c in cm^2/Vs
// into BUF(1..NPC); with carrier temperatures (model HOT) the stored mobility is
// divided by the carrier's normalised temperature, loaded into SCR. Without a
// transversal mobility the lateral one stands in for it.
void carrier_mobility(int c, bool transversal, Arr1<double> BUF, Arr1<double> SCR);

// Lateral (transversal = false) or transversal current density of carrier c in
// A/cm^2, moved from the links between the nodes onto the NPC nodes of BUF; SCR
// receives the link values.
void carrier_current(int c, bool transversal, Arr1<double> BUF, Arr1<double> SCR);

// The NPC values of a slot times f into BUF; an absent slot stands for the
// value `absent` everywhere.
void scaled_slot(Slot slot, double f, double absent, Arr1<double> BUF);
