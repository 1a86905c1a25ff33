// Scalars of the simulation phase shared by the drivers, the solvers and the
// result listing.
#pragma once

#include "core/arrays.h"
#include "core/model_level.h"
#include "core/stop_code.h"

// The internal contact voltages of the series resistances with what their
// next step is measured against. They move together: whoever keeps or
// restores them copies the whole value.
// Contact order of the charge vector and of the capacitance matrix.
enum Contact : int { CGATE = 1, CSOURCE = 2, CDRAIN = 3, CBULK = 4 };

struct SeriesCorrections {
    double DVD = 0.0, DVS = 0.0;    // series-resistance corrections of drain and source
    double DVD0 = 0.0, DVS0 = 0.0;  // their previous values
    double DVB = 0.0, DVB0 = 0.0;   // bulk-resistance correction of the substrate contact, previous value
    double TVB0 = 0.0;              // the drop -I_B R_B at the previous bulk correction
    double GVB = 0.0;               // |slope| of that drop against DVB, damping the bulk steps
};

struct SimState {
    StopCode IERR = StopCode::None;      // stop code of the current bias point
    ModelLevel LEVEL = ModelLevel::None;  // model level being solved
    short ITER = 0;           // iteration counter of the coupled iteration
    int POINTIT = 0;          // coupled iterations of the current bias point, all levels
    Vec1<double, 2> CURD{};   // drain-current components per carrier (units of I0)
    Vec1<double, 2> CURB{};   // bulk-current components per carrier
    SeriesCorrections corrections;  // internal contact voltages of the series resistances
    double DVBTOP = 0.0;            // largest DVB: the substrate contact 4 U_T below the source contact
    double UGEFF = 0.0;       // effective gate voltage
    double PSIB = 0.0;        // substrate Fermi potential psi_B (scaled), set by INIT
    double RESMAX = 0.0, DPSMAX = 0.0, CNRMIN = 0.0, CNRMAJ = 0.0;  // convergence measures
    double CURD1D = 0.0, CURD2D = 0.0;  // CURD(1) at the end of the 1-D and the 2-D level
    double IDAVL = 0.0, IBAVL = 0.0;    // drain and bulk current after the first avalanche pass
    // The three maxima below are indexed by the physical carrier: 1 electrons, 2 holes.
    Vec1<double, 2> MOBMAX{{-1.0, -1.0}};  // per-carrier maximum mobility (cm^2/Vs), -1 until set
    Vec1<double, 2> VELMAX{{-1.0, -1.0}};  // per-carrier maximum drift velocity (cm/s), -1 until set
    Vec1<double, 2> TAUMAX{{-1.0, -1.0}};  // per-carrier maximum energy relaxation time (s), -1 until set
    double TCONV = 0.0;       // carrier-temperature update measure of the last level-5 mobility call
    short NTPASS = 0;         // carrier-temperature pass counter of the avalanche level
    // Capacitance matrix of the contacts G, S, D, B (units of I0): element (a, b), the
    // response of contact a to contact b, at a + 4 * (b - 1); zero where not computed.
    Vec1<double, 16> CAPMAT{};
    Vec1<bool, 4> CAPCOL{};   // the columns of CAPMAT computed at this bias point
    Vec1<double, 16> CONDMAT{};  // low-frequency conductances Re Y (S), laid out as CAPMAT
    // Junctions of the current net doping and the rows of the carrier equations (FIXJ).
    double XS = 0.0;          // source-junction position x_s, the lateral subdiffusion (scaled)
    double LXD = 0.0;         // drain-side distance L - x_d of the drain junction (scaled)
    short IXJS = 0;           // first column from the source side with negative net doping
    short IXJD = 0;           // first column from the drain side with negative net doping
    short NJS = 0;            // silicon rows above the source junction depth (1 = interface row)
    short NJD = 0;            // silicon rows above the drain junction depth
    short NYC = 0;            // silicon rows on which the continuity equations are solved
    int NPC = 0;              // nodes of the continuity problem, NX * NYC
    int NPCNX = 0;            // NPC - NX
    // Poisson Newton step and its extrapolation (EQPOI, ACCEL).
    double RESRMS = 0.0;      // area-weighted rms of the scaled Poisson residual
    short NHIST = 0;          // stored extrapolation vectors, 0..3
    short KHIST = 0;          // cyclic position of the newest stored vector, 1..3
    // Model-level drivers.
    short NBIAS = 0;          // one-dimensional levels completed in this run (bias-point index)
    // Continuation of a stopped avalanche level (--ramp).
    double GSCALE = 1.0;      // factor of the avalanche generation rate
    double RAMPID = 0.0;      // drain current at the start of a continuation step, 0 outside one
};
extern SimState& SIM;
