// The discretised stationary device equations of the converged bias point in
// the slot file, linearised: one sparse Jacobian over the potential of every
// node and both carrier densities of every silicon node, the storage term of
// the continuity equations, the derivatives with respect to the contact
// voltages, and the terminal currents and contact charges as linear functions
// of the unknowns.
#pragma once

#include <array>
#include <vector>

#include "core/model_level.h"

// Contacts in the order of the small-signal tables: G, S, D, B (0 ... 3).
constexpr int NCONTACTS = 4;

// One entry of a sparse matrix in coordinate form (0-based); entries with the
// same position add up.
struct MatrixEntry {
    int row, col;
    double value;
};

// The state of a bias point and the fixed data of its discretisation. The
// unknowns are numbered psi(k) -> k - 1 (k = 1 ... NXNY), the channel
// carriers n(m) -> NXNY + m - 1 and the other carriers p(m) ->
// NXNY + NPSI + m - 1 (m = 1 ... NPSI, silicon numbering); the equation of an
// unknown has its number.
struct DevicePoint {
    ModelLevel level = ModelLevel::None;  // model level the point ended at
    bool holes_move = false;           // the other carriers have their continuity equation (levels 4, 5)
    std::vector<double> psi, n, p;     // the unknowns (0-based storage)
    std::vector<double> psi0, n0, p0;  // the converged state: the values of the fixed nodes
    std::vector<double> cx, cy;        // Poisson couplings (NXNY)
    std::vector<double> gx, gy, area;  // continuity link factors and box areas (NPC)
    std::vector<double> tn, tp;        // frozen carrier temperatures (NPC), empty when absent
    std::vector<double> gen;           // frozen avalanche generation (NPSI), empty when absent
    std::vector<double> mun, mup;      // mobilities of the state (NPC); mup only when holes move
    // d psi / d V_j of the fixed-potential nodes for j = G, D, B (NXNY each).
    std::array<std::vector<double>, 3> boundary;
    int unknowns() const;
};

// The linearised system: J dx + jw M dx = -b_j dV_j, the conduction current
// of each contact (into the device, units of I0, potentials in U_T) with its
// gradient, and the gradient of each contact's charge (units of I0 seconds).
// The source has none of its own: its weight is 1 minus the others', and the
// voltages are those against it.
struct LinearisedDevice {
    int N = 0;
    std::vector<MatrixEntry> J;
    std::vector<double> M;                               // diagonal of the storage matrix
    std::vector<double> F;                               // residual of the state
    std::array<std::vector<double>, NCONTACTS> b;        // dF/dV_j (G, D, B)
    std::array<std::vector<double>, NCONTACTS> current;  // d I_i / dx (conduction)
    std::array<std::vector<double>, NCONTACTS> charge;   // d Q_i / dx
    std::array<double, NCONTACTS> conduction{};          // conduction currents of the state
};

// Reads the converged bias point from the slot file, with the mobilities of
// its state and the boundary sensitivities. Overwrites the stored potential
// and mobilities (keep them with KeptSlots).
DevicePoint load_device_point();

// Mobilities of the state of D (through the program's mobility model, with
// the carrier temperatures held).
void update_mobility(DevicePoint& d);

// Residual of the discretised equations at the state of D (mobilities as D
// holds them).
std::vector<double> device_residual(const DevicePoint& d);

// The whole linearisation at the state of D: the residual, the Jacobian with
// the mobility linearised through finite differences of the mobility model,
// the storage term, the voltage derivatives and the current and charge
// functionals.
LinearisedDevice linearise(DevicePoint& d);

// Keeps the slot-file arrays that the evaluations at perturbed states
// overwrite (potential, densities, mobilities) and puts them back when it ends.
class KeptSlots {
public:
    KeptSlots();
    ~KeptSlots();
    KeptSlots(const KeptSlots&) = delete;
    KeptSlots& operator=(const KeptSlots&) = delete;

private:
    std::array<std::vector<double>, 5> kept_;
};
