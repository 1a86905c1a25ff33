// One reset returns every piece of the run state to that of a fresh process.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <stdexcept>

#include "core/channels.h"
#include "core/run_state.h"
#include "support/globals_guard.h"

namespace {

// Each piece of the run state: how a run leaves it, and whether it is fresh.
struct Piece {
    const char* what;
    std::function<void()> use;
    std::function<bool()> fresh;
};

}  // namespace

TEST(RunState, ResetLeavesNothingOfTheRunBefore) {
    const support::GlobalsGuard guard;
    std::ostringstream listing;
    const RunState pristine_records{};  // the initial values, taken apart from the instance
    const Piece pieces[] = {
        {"run record", [] { RUN.title = "OLD TITLE"; RUN.syntax_errors = 3; },
         [&] { return RUN.title == pristine_records.run.title && RUN.syntax_errors == 0; }},
        {"parameter record", [] { PAR.DE.L = {1e-4, true}; },
         [] { return PAR.DE.L.v == 0.0 && !PAR.DE.L.occ; }},
        {"scan state", [] { SCAN.pos = 40; SCAN.implant_slot = 2; },
         [] { return SCAN.pos == 1 && SCAN.implant_slot == 0; }},
        {"limits and scales", [] { LIM.EPSM = 1e-16; SCL.UT = 0.025; SCL.EPSSI = 1.0; },
         [&] { return LIM.EPSM == 0.0 && SCL.UT == 0.0 && SCL.EPSSI == pristine_records.scl.EPSSI; }},
        {"grid", [] { GRD.NX = 20; GRD.NXNY = 400; }, [] { return GRD.NX == 0 && GRD.NXNY == 0; }},
        {"simulation scalars", [] { SIM.IERR = StopCode::CycleLimit; SIM.MOBMAX(1) = 1400.0; },
         [] { return SIM.IERR == StopCode::None && SIM.MOBMAX(1) == -1.0; }},
        {"current weights", [] { WGT.GX(3) = -0.5; }, [] { return WGT.GX(3) == 0.0; }},
        {"work area", [] { WORK[WORKSIZE - 1] = 7.0; IPTR(2) = 401; },
         [] { return WORK[WORKSIZE - 1] == 0.0 && IPTR(2) == 0; }},
        {"slot table", [] { KSLOT(SPSI) = 4; }, [] { return !slot_present(SPSI); }},
        {"channels", [&] { bind_channel(CH_LISTING, &listing); set_channel_path(CH_DOPING, "old.dop"); },
         [&] {
             write_records(CH_LISTING, "(A)", {"dropped"});
             return listing.str().empty() && channel_path(CH_DOPING).empty();
         }},
        {"doping file records", [] { STATE.doping = RecordReader({4, 0, 0, 0, 1, 2, 3, 4, 4, 0, 0, 0}); },
         [] { return STATE.doping.next() == RecordStatus::END; }},
        {"ionisation limits", [] { STATE.ion = {true, 1.0, 10.0}; }, [] { return !STATE.ion.set; }},
        {"threshold search", [] { STATE.threshold = {0.5, 0.1, 7}; },
         [] { return STATE.threshold.NSTEP == 0 && STATE.threshold.UGPREV == 0.0; }},
        {"last converged point", [] { STATE.converged.present = true; STATE.converged.psi[0] = 1.0; },
         [] { return !STATE.converged.present && STATE.converged.psi[0] == 0.0; }},
    };
    for (const Piece& p : pieces) p.use();
    SLTOPN(16);
    double a[1] = {0.0};
    int k = -1;
    SLTPUT(Arr1<double>(a, 1), k, 1);
    STATE.reset();
    for (const Piece& p : pieces) EXPECT_TRUE(p.fresh()) << p.what;
    EXPECT_THROW(SLTGET(Arr1<double>(a, 1), 1, 1), std::runtime_error) << "the slot file is deleted";
}
