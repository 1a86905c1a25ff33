// Small-signal response of the converged bias point in the slot file: the
// admittance matrix Y(w) of the contacts G, S, D, B and its low-frequency
// limit, conductances G = Re Y and capacitances dQ/dV = Im Y / w.
#pragma once

#include <array>
#include <complex>
#include <vector>
#include <memory>
#include <string>

#include "smallsignal/device_linearisation.h"
#include "smallsignal/sparse_lu.h"

using ContactMatrix = double[NCONTACTS][NCONTACTS];
using ComplexContactMatrix = std::complex<double>[NCONTACTS][NCONTACTS];

class SmallSignal {
public:
    // Linearises the bias point (the slot file is left as it was).
    SmallSignal();
    // The low-frequency limit in physical units: G(i, j) = Re Y_ij (S) and
    // DQ(i, j) = dQ_i/dV_j = lim Im Y_ij / w (F), Y_ij the small-signal
    // current into the device at contact i per volt at contact j (rows and
    // columns G, S, D, B). False when the solve fails (failure()).
    bool low_frequency(ContactMatrix& G, ContactMatrix& DQ);
    // Y(2 pi f) in siemens; false when the solve fails.
    bool admittance(double f, ComplexContactMatrix& Y);
    const std::string& failure() const { return failure_; }

private:
    using Columns = std::array<std::vector<std::complex<double>>, NCONTACTS>;
    // Factorises J + jw M and solves for the response to the gate, drain and
    // bulk voltages (the source's follows from them).
    bool respond(double omega, Columns& x);
    // The functional F (gradient over the unknowns) applied to X.
    template <class T>
    static T apply(const std::vector<double>& F, const std::vector<T>& x);
    // The grid node of each unknown, the groups of the sparse ordering (none
    // below the levels where both carriers move).
    std::vector<int> node_groups() const;
    DevicePoint point_;
    LinearisedDevice lin_;
    std::unique_ptr<SparseLU> lu_;
    double scale_;  // siemens per unit of the scaled admittance
    std::string failure_;
};
