// The parameter record: every input parameter of the deck, named by its
// statement and keyword, with its occurrence flag. Filled by the keyword
// handlers; the scaling step converts the physical values in place.
#pragma once

#include <cassert>

#include "core/model_level.h"

// One parameter: its value and whether its keyword has been given.
template <class T>
struct Par {
    T v{};
    bool occ = false;
};

// A parameter that exists twice: the two slots of PROFILE and IMPLANT, or the
// two carriers of the RE statement (electrons 1, holes 2 as read; channel
// carriers 1, other carriers 2 after scaling). Addressed p(1), p(2).
template <class T>
struct Pair {
    Par<T> s[2];
    Par<T>& operator()(int k) {
        assert(k == 1 || k == 2);
        return s[k - 1];
    }
    const Par<T>& operator()(int k) const {
        assert(k == 1 || k == 2);
        return s[k - 1];
    }
};

struct DeviceParams {        // DEVICE
    Par<double> B;           // buried-insulator thickness (cm)
    Par<short> C;            // channel type: +1 n-channel, -1 p-channel, 3 invalid
    Par<double> D;           // drain region length (cm)
    Par<double> F;           // silicon film thickness (cm), 0 for a bulk device
    Par<double> G;           // gate work-function value (V)
    Par<double> I;           // gate insulator relative permittivity
    Par<double> K;           // buried insulator relative permittivity
    Par<double> L;           // channel length (cm)
    Par<double> S;           // source region length (cm)
    Par<double> T;           // gate insulator thickness (cm)
    Par<double> W;           // channel width (cm)
};

struct ProfileParams {       // PROFILE
    Pair<double> AK;         // implantation energy of profile implant k (keV)
    Par<bool> AS;            // drain side has a profile of its own
    Pair<double> DO;         // dose of profile implant k (cm^-2)
    Pair<short> EL;          // element of profile implant k, 1..4 = B, P, Sb, As
    Par<short> FI;           // doping file: 0 none, 1 one-, 2 two-dimensional
    Par<double> LF;          // lateral factor of the file-built source/drain profiles
    Par<double> NB;          // substrate doping (cm^-3)
    Par<double> NS;          // source/drain doping (cm^-3)
    Par<double> TE;          // diffusion temperature (C)
    Par<double> TI;          // diffusion time (s)
    Par<double> TO;          // screen-oxide thickness (cm)
    Par<double> XO;          // lateral offset of the source/drain profile (cm)
    Par<double> YO;          // flat-top depth of the source/drain profile (cm)
    short code = 0;          // profile composition code (completed after the deck)
};

struct ImplantParams {       // IMPLANT
    Pair<double> AK;         // implantation energy of implant k (keV)
    Pair<double> DO;         // dose of implant k (cm^-2)
    Pair<short> EL;          // element of implant k
    Par<double> TE;          // anneal temperature (C)
    Par<double> TI;          // anneal time (s)
};

struct InterfaceParams {     // INTERFACE
    Par<double> CI;          // peak of the localised interface charge (cm^-2)
    Par<double> FS;          // interface trap density (cm^-2)
    Par<double> NS;          // uniform charge at the gate interface (cm^-2)
    Par<double> PS;          // uniform charge at the film bottom (cm^-2)
    Par<double> SI;          // width of the localised charge (cm)
    Par<double> XI;          // lateral centre of the localised charge (cm)
};

struct BiasParams {          // BIAS
    Par<short> JC;           // contact of the capacitance report, 0..4 = A G S D B
    Par<double> UB;          // bulk voltage (V)
    Par<double> UD;          // drain voltage (V)
    Par<double> UG;          // gate voltage (V); 2E10 when not given
    Par<double> US;          // source voltage (V)
    Par<double> VI;          // stored only
    Par<double> VR;          // stored only
    bool capacitance = false;  // capacitance report requested (VI or VR given)
};

struct StepParams {          // STEP
    Par<double> DB;          // bulk voltage step (V)
    Par<double> DD;          // drain voltage step (V)
    Par<double> DG;          // gate voltage step (V)
    Par<short> NB;           // number of bulk values (steps + 1)
    Par<short> ND;           // number of drain values
    Par<short> NG;           // number of gate values
};

struct MobilityParams {      // MO
    Par<double> MB, MI, ML, MR, MS, MT, MV;
};

struct RecombParams {        // RE: one value per carrier
    Pair<double> A;          // impact-ionisation prefactor (1/cm)
    Pair<double> B;          // impact-ionisation critical field (V/cm)
    Pair<double> C;          // Auger coefficient (cm^6/s)
    Pair<double> S;          // surface recombination velocity, gate interface (cm/s)
    Pair<double> T;          // carrier lifetime (s)
    Pair<double> V;          // surface recombination velocity, film bottom (cm/s)
};

struct OptionParams {        // OP
    Par<double> CU;          // threshold drain current (A), stored as magnitude
    Par<double> EA;          // acceptor ionisation energy (eV)
    Par<double> ED;          // donor ionisation energy (eV)
    Par<bool> GR;            // grid switch of the one-dimensional level
    Par<double> IN;          // intrinsic carrier density (cm^-3)
    Par<short> MO;           // MODEL: 1 1-D, 2 T, 3 2-D, 4 AVL, 5 HOT
    Par<double> OM;          // stored only
    Par<bool> PH;            // PHYSCK
    Par<double> RB, RD, RS;  // series resistances of bulk, drain, source (ohm)
    Par<double> TE;          // lattice temperature (K)
    Par<double> UF;          // flatband voltage (V); 2E10 when not given
    Pair<double> U;          // carrier-temperature factors UN (1) and UP (2)
};

struct OutputParams {        // OU: output switches (IN and OX share one switch)
    Par<bool> AL, AV, CC, DC, EL, ET, IN, JL, JT, MA, MI, MO, NO, PH, PS, RH, TC;
};

struct EndParams {           // EN
    Par<bool> B;             // write the result file
    Par<double> C;           // stored only
    Par<double> E;           // error bound of the coupled iteration
    Par<double> T;           // bound of the carrier-temperature update
};

struct Params {
    DeviceParams DE;
    ProfileParams PR;
    ImplantParams IM;
    InterfaceParams IN;
    BiasParams BI;
    StepParams ST;
    MobilityParams MO;
    RecombParams RE;
    OptionParams OP;
    OutputParams OU;
    EndParams EN;
};
extern Params& PAR;

// The model level the deck asks for (MO option of the OP statement).
inline ModelLevel requested_level() { return static_cast<ModelLevel>(PAR.OP.MO.v); }
