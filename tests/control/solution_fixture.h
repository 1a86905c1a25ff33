// Test fixture of the solution control: reads a deck with the text channels
// bound to strings, runs the initial processing (scaling, grid, doping, grid
// adaption to the doping, slot file) and then model levels of one bias point.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "control/model_levels.h"
#include "control/simulation_phase.h"
#include "core/params.h"
#include "core/run_record.h"
#include "core/scales.h"
#include "core/sim_state.h"
#include "input/deck_fixture.h"
#include "input/deck_reader.h"
#include "input/defaults.h"
#include "io/clock.h"
#include "io/slot_file.h"
#include "support/globals_guard.h"

namespace solution_fixture {

// The text of a file of the source tree.
inline std::string source_file(const std::string& relative) {
    std::ifstream in(std::string(KALOTRA_SOURCE_DIR) + "/" + relative);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One device read from a deck, with the slot file open from the initial
// processing until the object goes; the shared records are restored then.
struct Device {
    support::GlobalsGuard globals;    // saved first, restored last
    deck_fixture::Channels channels;  // deck, listing and reference file as strings

    explicit Device(const std::string& text) : channels(text) {
        support::clear_records();
        RUN.start_time = 0.0;
        ZZZSEC(RUN.start_time);
        PDATA();
        SUB01();
        SUB02A();
    }
    ~Device() { SLTDEL(); }
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // The one- and, with two_d, the two-dimensional level at the gate and drain
    // voltages given in volts (relative to the source), starting as the phase
    // driver starts a bias point.
    void solve(double ug_volts, double ud_volts, bool two_d = true) {
        PAR.BI.UG.v = ug_volts / SCL.UT;
        PAR.BI.UD.v = ud_volts / SCL.UT;
        SIM.IERR = StopCode::None;
        SIM.CURD(2) = SIM.CURB(2) = 0.0;
        SUB02B();
        if (two_d && SIM.IERR == StopCode::None) SUB02C();
    }

    // Drain current of the last solution in amperes.
    static double drain_current() { return -(SIM.CURD(2) - SIM.CURD(1)) * SCL.I0; }
};

}  // namespace solution_fixture
