// The parameter record and its defaults: what a deck need not say.
#include "input/defaults.h"

#include "core/params.h"
#include "core/run_record.h"
#include "core/scales.h"
#include "core/sim_state.h"
#include "core/sp.h"

namespace {

// Structure statements: gate insulator oxide, n+ polysilicon gate, no doping file.
void preset_structure() {
    PAR.DE.D.v = -1.0;            // drain region as long as the source region
    PAR.DE.S.v = -1.0;            // source region ten times the insulator thickness
    PAR.DE.I.v = sp(3.9f);        // silicon dioxide
    PAR.DE.G.v = sp(-0.55f);      // n+ polysilicon
    PAR.PR.LF.v = sp(0.7f);
    PAR.IN.SI.v = sp(1E-5f);
    PAR.IN.XI.v = -2.0;           // no localised interface charge
}

// Operating statements: gate contact for the capacitance report, one bias
// point, the 2-D model at 300 K, unit mobility factors.
void preset_operation() {
    PAR.BI.JC.v = 1;
    PAR.BI.UG.v = 2E10;           // marks the gate voltage as not given
    PAR.ST.NB.v = PAR.ST.ND.v = PAR.ST.NG.v = 1;
    for (Par<double>* f : {&PAR.MO.MB, &PAR.MO.MI, &PAR.MO.ML, &PAR.MO.MR, &PAR.MO.MS,
                           &PAR.MO.MT, &PAR.MO.MV})
        f->v = 1.0;
    for (int c = 1; c <= 2; ++c) {
        PAR.RE.A(c).v = PAR.RE.B(c).v = PAR.RE.C(c).v = -1.0;  // computed from the temperature
        PAR.RE.S(c).v = PAR.RE.V(c).v = 100.0;
        PAR.RE.T(c).v = sp(1E-6f);
        PAR.OP.U(c).v = sp(0.8f);
    }
    PAR.OP.MO.v = level_code(ModelLevel::TwoD);
    PAR.OP.PH.v = true;
    PAR.OP.IN.v = PAR.OP.EA.v = PAR.OP.ED.v = -1.0;
    PAR.OP.OM.v = 1E6;
    PAR.OP.TE.v = 300.0;
    PAR.OP.UF.v = 2E10;           // marks the flatband voltage as not given
    for (Par<bool>* s : {&PAR.OU.CC, &PAR.OU.EL, &PAR.OU.ET, &PAR.OU.MI, &PAR.OU.PS}) s->v = true;
    PAR.EN.C.v = PAR.EN.E.v = PAR.EN.T.v = sp(0.01f);
}

// Simulation-state values that later phases test as "not yet computed".
void preset_simulation() {
    SIM = SimState{};
    SCL.EPSSI = sp(11.7f);
    SIM.MOBMAX(1) = SIM.MOBMAX(2) = -1.0;
    SIM.VELMAX(1) = SIM.VELMAX(2) = -1.0;
    SIM.TAUMAX(1) = SIM.TAUMAX(2) = -1.0;
}

}  // namespace

// Presets every parameter, switch, occurrence flag and run counter.
void PDATA() {
    PAR = Params{};               // zero values, false switches and flags
    RUN.occurrence_errors = RUN.physical_errors = RUN.syntax_errors = RUN.unsimulable = 0;
    RUN.page = 0;
    preset_structure();
    preset_operation();
    preset_simulation();
}
