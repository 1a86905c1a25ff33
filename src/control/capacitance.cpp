// Capacitances and conductances of the contacts from the low-frequency limit
// of the small-signal admittance.
#include "control/capacitance.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/params.h"
#include "core/scales.h"
#include "core/sim_state.h"
#include "io/channels.h"
#include "smallsignal/small_signal.h"

namespace {

// Whether BIAS JC asks for the column of contact C; a film device has no
// substrate contact.
bool column_wanted(int C) {
    if (C == CBULK && SCL.LSOI) return false;
    return PAR.BI.JC.v == 0 || PAR.BI.JC.v == C;
}

// A failed small-signal solve: one line on the listing, the reference file
// and standard error.
void report_failure(const std::string& why) {
    const std::string text = "*** SMALL-SIGNAL ANALYSIS FAILED: " + why;
    write_records(CH_LISTING, "(10X,A)", {text});
    write_records(CH_REFERENCE, "(10X,A)", {text});
    std::fprintf(stderr, "kalotra: %s\n", text.c_str() + 4);
}

// Sets to zero the elements below 1E-9 of the largest one: there they are the
// rounding of the solve (a coupling that vanishes, such as drain to source in
// accumulation), not a result.
void chop_rounding(ContactMatrix& A) {
    double largest = 0.0;
    for (const auto& row : A)
        for (double a : row) largest = std::max(largest, std::fabs(a));
    for (auto& row : A)
        for (double& a : row)
            if (std::fabs(a) < 1e-9 * largest) a = 0.0;
}

}  // namespace

void contact_capacitances() {
    for (int k = 1; k <= 16; ++k) SIM.CAPMAT(k) = SIM.CONDMAT(k) = 0.0;
    for (int j = 1; j <= 4; ++j) SIM.CAPCOL(j) = false;
    if (SIM.IERR != StopCode::None) return;
    SmallSignal ss;
    ContactMatrix G, DQ;
    if (!ss.low_frequency(G, DQ)) {
        report_failure(ss.failure());
        return;
    }
    chop_rounding(G);
    chop_rounding(DQ);
    for (int j = 1; j <= 4; ++j) {
        SIM.CAPCOL(j) = column_wanted(j);
        for (int i = 1; i <= 4; ++i) {
            if (SCL.LSOI && (i == CBULK || j == CBULK)) continue;  // no substrate contact
            const double c = (i == j ? 1.0 : -1.0) * DQ[i - 1][j - 1];
            SIM.CAPMAT(i + 4 * (j - 1)) = c / SCL.I0;
            SIM.CONDMAT(i + 4 * (j - 1)) = G[i - 1][j - 1];
        }
    }
}
