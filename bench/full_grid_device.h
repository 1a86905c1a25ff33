// The 1 um n-channel transistor of the example deck on the largest grid
// (66 x 66 lines), solved once at the two-dimensional level: the starting
// point of the solver benchmarks.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "control/grid_weights.h"
#include "control/model_levels.h"
#include "core/channels.h"
#include "core/clock.h"
#include "core/grid_record.h"
#include "core/params.h"
#include "core/run_record.h"
#include "core/sim_state.h"
#include "core/slot_file.h"
#include "core/work_area.h"
#include "grid/grid_adaption.h"
#include "grid/grid_generation.h"
#include "grid/mesh_lines.h"
#include "input/deck_reader.h"
#include "input/defaults.h"
#include "physics/scaling.h"

namespace full_grid_device {

// Refines every interval of the grid until both directions have 66 lines (or
// no interval can be split any more), keeping the structural lines.
inline void refine_to_full_grid() {
    for (;;) {
        const short nx = GRD.NX, ny = GRD.NY;
        Arr1<double> wfx = work_section(4), wfy = wfx.from(66);
        for (int i = 1; i < MAXLINES; ++i) wfx(i) = wfy(i) = 2.0;
        bool done = false;
        CHECK(wfx, wfy, done);
        FIMILE();
        MEMRY();
        if ((GRD.NX == MAXLINES && GRD.NY == MAXLINES) || (GRD.NX == nx && GRD.NY == ny)) return;
    }
}

// Reads the example deck, builds the full grid with its doping and slot file,
// and solves the one- (grid kept) and two-dimensional levels once. The text
// channels are unbound afterwards: later log lines are formatted and dropped.
inline void set_up() {
    static bool ready = false;
    if (ready) return;
    std::ifstream file(std::string(KALOTRA_SOURCE_DIR) + "/examples/nmos_1um.deck");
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
    NORMAL();
    GRID();
    FIMILE();
    MEMRY();
    refine_to_full_grid();
    compute_grid_doping();
    mark_slots_absent();
    SLTOPN(GRD.NXNY);
    slot_store(SDON, on_silicon(work_section(2)));
    slot_store(SACC, on_silicon(work_section(3)));
    PAR.OP.GR.v = true;  // keep the full grid: no adaption after the first bias point
    SIM.NBIAS = 1;
    SUB02B();
    SUB02C();
    bind_input_channel(CH_DECK, nullptr);
    bind_channel(CH_LISTING, nullptr);
    bind_channel(CH_REFERENCE, nullptr);
    ready = true;
}

}  // namespace full_grid_device
