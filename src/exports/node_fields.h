// The solution of the bias point just processed as fields on every node of
// the grid, insulator rows included, in physical units.
#pragma once

#include <string>
#include <vector>

// One field: NX * NY values of `components` components each, node i + (j - 1) * NX
// at position (i - 1 + (j - 1) * NX) * components, row 1 at the top.
struct NodeField {
    std::string name;
    int components = 1;
    bool integer = false;        // values are whole numbers (a region code)
    std::vector<double> values;
};

// The fields of the current bias point from the slot file: potential, carrier
// densities, net doping, region code, quasi-Fermi levels, field, current
// densities and mobilities, and the generation rate and carrier temperatures at
// the levels that compute them. Carrier quantities are 0 off their rows. Uses
// work-area sections 1 to 7.
std::vector<NodeField> bias_point_fields();
