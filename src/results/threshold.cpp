// Threshold-voltage search: secant steps of the gate voltage on a transformed
// drain current until the current meets the criterion.
#include "results/threshold.h"

#include <cmath>

#include "core/params.h"
#include "core/reset_hooks.h"
#include "core/scales.h"
#include "core/sim_state.h"
#include "core/sp.h"
#include "io/channels.h"

namespace {

ThresholdSteps steps;
const bool reset_registered = register_reset_hook([] { steps = ThresholdSteps{}; });

// Gate voltage of the previous step and the proposed step, kept during one search.
double& UGPREV = steps.UGPREV;
double& S = steps.S;
// Gate steps taken in this search; a search that has not ended after MAXSTEP
// steps (1 V steps reach far beyond any gate voltage of a deck) is cycling.
constexpr int MAXSTEP = 100;
int& NSTEP = steps.NSTEP;

// ln x below the criterion current, sqrt x above it: the current is nearly
// exponential in the gate voltage below threshold and quadratic above.
double transformed(double x, bool below) { return below ? std::log(x) : std::sqrt(x); }

// +|a| when b >= 0, otherwise -|a|.
double with_sign(double a, double b) { return b >= 0.0 ? std::fabs(a) : -std::fabs(a); }

// Secant step of the gate voltage towards the criterion current, limited to 1 V,
// never downwards while the current is still below the criterion.
double secant_step(double ID, double ICRIT, double IPREV, double DU) {
    const bool below = ID <= ICRIT;
    const double LC = transformed(ICRIT, below);
    const double LP = transformed(std::fabs(IPREV), below);
    const double LN = transformed(std::fabs(ID), below);
    const double one_volt = 1.0 / SCL.UT;
    double step;
    if (std::fabs((LN - LC) * DU) * SCL.UT < std::fabs(LN - LP))
        step = -(LN - LC) * DU / (LN - LP);
    else
        step = with_sign(one_volt, -(LN - LC) * DU * (LN - LP));
    if (step < 0.0 && ID < ICRIT) step = one_volt;
    return step;
}

}  // namespace

ThresholdSteps& threshold_steps() { return steps; }

void THRES(double& IPREV, bool& DONE) {
    double& UG = PAR.BI.UG.v;
    const double ID = SIM.CURD(1);
    const double ICRIT = PAR.OP.CU.v;
    const double EPS = PAR.EN.E.v;
    bool stalled = false;
    if (IPREV == 0.0) {
        UGPREV = UG;
        IPREV = ID;
        NSTEP = 0;
        S = (ICRIT - ID >= 0.0 ? 0.5 : -0.5) / SCL.UT;
    } else {
        const double DU = UG - UGPREV;
        S = secant_step(ID, ICRIT, IPREV, DU);
        // A falling step while the current hardly responds to the gate: no threshold.
        stalled = PAR.OP.PH.v && S < 0.0 &&
                  std::fabs(std::log(std::fabs(ID / IPREV))) < sp(1.0e-4f) * std::fabs(DU);
        if (!stalled) {
            if (std::fabs(UG + S - UGPREV) <= std::fabs(S)) S *= 0.5;  // would fall back between the points
            IPREV = ID;
            UGPREV = UG;
        }
    }
    if (stalled) {
        SIM.IERR = StopCode::ThresholdFailed;
        DONE = true;
    } else {
        DONE = std::fabs(S) * SCL.UT <= EPS || std::fabs(ID - ICRIT) <= ICRIT * EPS;
        if (!DONE && ++NSTEP > MAXSTEP) {
            SIM.IERR = StopCode::ThresholdFailed;
            DONE = true;
        } else if (!DONE) {
            UG += S;
            SIM.UGEFF += S;
        }
    }
    if (!std::isfinite(UG)) {  // a current that is no number gives no threshold
        SIM.IERR = StopCode::NotFinite;
        DONE = true;
        return;
    }
    write_records(CH_REFERENCE, "(/11X,'THRESHOLD VOLTAGE =',F10.2,' (V)')",
                  {PAR.DE.C.v * (UG + PAR.BI.US.v) * SCL.UT});
}
