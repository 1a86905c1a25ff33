// The two devices of the solver benchmarks, each solved once at the
// two-dimensional level: the 2 um n-channel transistor of the sweep decks on
// the grid the program itself builds for it (the peer-sized grid), and the
// 1 um example transistor on the largest grid, refined in the silicon.
#pragma once

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "control/grid_weights.h"
#include "control/model_levels.h"
#include "control/simulation_phase.h"
#include "core/grid_record.h"
#include "core/params.h"
#include "core/run_record.h"
#include "core/sim_state.h"
#include "core/work_area.h"
#include "grid/grid_adaption.h"
#include "grid/grid_generation.h"
#include "grid/mesh_lines.h"
#include "input/deck_reader.h"
#include "input/defaults.h"
#include "io/channels.h"
#include "io/clock.h"
#include "io/slot_file.h"
#include "physics/scaling.h"

namespace bench_devices {

enum class Device { Peer, Full };

inline const char* device_name(Device d) { return d == Device::Peer ? "peer" : "full"; }

// Refines the grid until both directions have 66 lines (or no interval can be
// split any more), keeping the structural lines; vertically only the silicon
// intervals are split, so that the rows go where the carriers flow.
inline void refine_to_full_grid() {
    for (;;) {
        const short nx = GRD.NX, ny = GRD.NY;
        Arr1<double> wfx = work_section(4), wfy = wfx.from(66);
        for (int i = 1; i < MAXLINES; ++i) {
            wfx(i) = 2.0;
            wfy(i) = i >= GRD.JSURF ? 2.0 : 0.0;
        }
        bool done = false;
        CHECK(wfx, wfy, done);
        FIMILE();
        MEMRY();
        if ((GRD.NX == MAXLINES && GRD.NY == MAXLINES) || (GRD.NX == nx && GRD.NY == ny)) return;
    }
}

// The full grid with its doping and a fresh slot file holding the doping.
inline void build_full_grid() {
    NORMAL();
    GRID();
    FIMILE();
    MEMRY();
    refine_to_full_grid();
    compute_grid_doping();
    mark_slots_absent();
    SLTOPN(GRD.NXNY);
    SLTPUT(work_section(2), KSLOT(SDON), static_cast<short>(GRD.NPSI));
    SLTPUT(work_section(3), KSLOT(SACC), static_cast<short>(GRD.NPSI));
    PAR.OP.GR.v = true;  // keep the full grid: no adaption at the bias point
}

// Reads the device's deck, builds its grid and solves the one- and
// two-dimensional levels of its first bias point, unless that device is set
// up already. The text channels are unbound afterwards: later log lines are
// formatted and dropped.
inline void set_up(Device d) {
    static std::optional<Device> current;
    if (current == d) return;
    const std::string deck_path = std::string(KALOTRA_SOURCE_DIR) +
                                  (d == Device::Peer ? "/bench/decks/idvd_2d.deck"
                                                     : "/examples/nmos_1um.deck");
    std::ifstream file(deck_path);
    std::stringstream text;
    text << file.rdbuf();
    std::istringstream deck(text.str());
    std::ostringstream listing, reference;
    bind_input_channel(CH_DECK, &deck);
    bind_channel(CH_LISTING, &listing);
    bind_channel(CH_REFERENCE, &reference);
    ZZZSEC(RUN.start_time);
    PDATA();
    SUB01();
    if (d == Device::Peer) SUB02A();  // initial processing with the grid adaption to the doping
    else build_full_grid();
    SIM.NBIAS = d == Device::Peer ? 0 : 1;  // the peer's grid is adapted at its first point
    SIM.IERR = StopCode::None;
    SUB02B();
    SUB02C();
    bind_input_channel(CH_DECK, nullptr);
    bind_channel(CH_LISTING, nullptr);
    bind_channel(CH_REFERENCE, nullptr);
    current = d;
}

}  // namespace bench_devices
