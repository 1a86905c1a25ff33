// One reset returns every piece of the run state to that of a fresh process:
// the generic records of core and, through their reset hooks, the state the
// subsystems above keep themselves.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "control/breakdown_record.h"
#include "control/continuation.h"
#include "core/reset_hooks.h"
#include "core/run_state.h"
#include "input/scan_state.h"
#include "io/channels.h"
#include "io/slot_file.h"
#include "physics/doping_files.h"
#include "poisson/space_charge.h"
#include "results/threshold.h"
#include "support/globals_guard.h"

namespace {

// Each piece of the run state: how a run leaves it, and whether it is fresh.
struct Piece {
    const char* what;
    // Has to leave values that differ from the fresh ones; otherwise the check after the reset
    // would pass even if the reset skipped this piece.
    std::function<void()> use;
    std::function<bool()> fresh;
};

}  // namespace

TEST(RunState, ResetLeavesNothingOfTheRunBefore) {
    const support::GlobalsGuard guard;
    std::ostringstream listing;
    // The initial values, taken apart from the instance (on the heap: the work area is large).
    const auto pristine = std::make_unique<const RunState>();
    const RunState& pristine_records = *pristine;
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
        {"doping file records", [] { doping_channel() = RecordReader({4, 0, 0, 0, 1, 2, 3, 4, 4, 0, 0, 0}); },
         [] { return doping_channel().next() == RecordStatus::END; }},
        {"ionisation limits", [] { ionisation_limits() = {true, 1.0, 10.0}; },
         [] { return !ionisation_limits().set; }},
        {"threshold search", [] { threshold_steps() = {0.5, 0.1, 7}; },
         [] { return threshold_steps().NSTEP == 0 && threshold_steps().UGPREV == 0.0; }},
        {"breakdown traces", [] { BREAKDOWN.IMAX = 1e-3; BREAKDOWN.states.resize(2); },
         [] { return BREAKDOWN.IMAX == 0.0 && BREAKDOWN.states.empty(); }},
        {"last converged point",
         [] { last_converged_point().present = true; last_converged_point().psi.assign(1, 1.0); },
         [] { return !last_converged_point().present && last_converged_point().psi.empty(); }},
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

// A hook registered from above runs at every later reset, after those before it.
TEST(RunState, ResetCallsTheRegisteredHooksInOrder) {
    const support::GlobalsGuard guard;
    static std::string calls;
    register_reset_hook([] { calls += 'a'; });
    register_reset_hook([] { calls += 'b'; });
    calls.clear();
    STATE.reset();
    EXPECT_EQ(calls, "ab");
}
