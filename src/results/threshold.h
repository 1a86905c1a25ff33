// Threshold voltage: the search for the gate voltage at which the channel
// carriers carry the criterion current.
#pragma once

// Gate voltage of the previous step, the proposed step and the steps taken,
// kept during one threshold-voltage search.
struct ThresholdSteps {
    double UGPREV = 0.0;
    double S = 0.0;
    int NSTEP = 0;
};

// The steps of the search under way, which the one reset clears.
ThresholdSteps& threshold_steps();

// One step of the threshold-voltage search. IPREV (in/out) is the channel-carrier
// drain current of the previous step, 0 before the first call of a search; the
// current of the last solution is SIM.CURD(1). Proposes the next gate voltage
// (PAR.BI.UG and SIM.UGEFF move together) by a secant step on ln I below the
// criterion current and on sqrt(I) above it, limited to 1 V; DONE is set when
// the step or the current error is within the tolerance, or when the current
// no longer responds to the gate (StopCode::ThresholdFailed, with the PHYSCK option) or has
// not settled after 100 steps (the same stop). Every
// call writes the gate voltage to the reference file.
void THRES(double& IPREV, bool& DONE);
