// The writers of the bias-point exports, hooked onto the bias loop.
#include "exports/bias_point_exports.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "control/breakdown_record.h"
#include "control/simulation_phase.h"
#include "core/params.h"
#include "core/reset_hooks.h"
#include "core/run_record.h"
#include "core/sim_state.h"
#include "exports/ac_table.h"
#include "exports/breakdown_table.h"
#include "exports/csv_table.h"
#include "exports/field_files.h"
#include "exports/node_fields.h"
#include "exports/progress_line.h"
#include "grid/grid_generation.h"
#include "input/consistency_checks.h"
#include "io/clock.h"

namespace fs = std::filesystem;

namespace {

// What the writers keep from one bias point to the next.
struct ExportState {
    ExportSettings settings;
    std::unique_ptr<CsvTable> table;
    std::unique_ptr<AcTable> ac;
    std::vector<CollectionEntry> collection;
    int points = 0;
    std::size_t traced = 0;  // traced breakdown states in the table
    bool full_grid_noted = false;  // the console has said that a refined grid is full
    double started = 0.0;  // run seconds at the start of the point
};
std::unique_ptr<ExportState> state;
// The one reset drops the writers of a run that did not stop its exports.
const bool reset_registered = register_reset_hook([] { state.reset(); });

// The columns of the table: the fixed ones, then the capacitance matrix when
// the deck switches its report on, then the grid size when asked for.
std::vector<CsvColumn> table_columns(bool capacitance) {
    std::vector<CsvColumn> columns = bias_point_columns();
    if (capacitance)
        for (CsvColumn& c : capacitance_columns()) columns.push_back(std::move(c));
    if (state->ac) columns.push_back(transit_frequency_column());
    if (state->settings.grid_size)
        for (CsvColumn& c : grid_size_columns()) columns.push_back(std::move(c));
    return columns;
}

// The table anew with the capacitance columns, once the deck has switched the
// capacitance report on (the deck is read after the table is created, and
// before its header line is written).
void add_capacitance_columns() {
    state->table = std::make_unique<CsvTable>(*state->settings.table, state->settings.table_path,
                                              table_columns(true));
}

// Before the first point: the table's columns and context, and the device's
// cautions on the console.
void run_begins() {
    if (state->table && PAR.BI.capacitance) add_capacitance_columns();
    if (state->table) state->table->set_context(run_table_context());
    for (const std::string& c : device_cautions()) std::fprintf(stderr, "kalotra: %s\n", c.c_str());
}

void point_begins() {
    if (state->points == 0) run_begins();
    state->started = run_elapsed_seconds();
}

// The field file of a point that ended without a stop, and the collection anew.
void write_fields(const PointSummary& p) {
    char name[32];
    std::snprintf(name, sizeof name, "_%04d.vtr", p.point);
    const std::string file = state->settings.stem + name;
    const fs::path& dir = *state->settings.field_dir;
    write_rectilinear_grid(dir / file, bias_point_fields());
    state->collection.push_back({file, p});
    write_collection(dir / (state->settings.stem + ".pvd"), state->collection);
}

// The note, once per run, that a refined grid ran into its capacity.
void note_full_grid() {
    if (!RUN.refined_grid_full || state->full_grid_noted) return;
    state->full_grid_noted = true;
    std::fprintf(stderr,
                 "kalotra: note: the grid refined %d times reached %d lines in a direction, the most "
                 "it may hold (the 66 lines of the default grid, each interval cut %d times); the "
                 "adaption could not add every line it asked for there\n",
                 RUN.refine, grid_line_capacity(), RUN.refine);
}

void point_ends() {
    note_full_grid();
    PointSummary p = point_summary();
    p.point = ++state->points;
    if (state->ac) p.FT = state->ac->write_point(p);
    if (state->table) state->table->write_row(p);
    if (state->settings.field_dir && SIM.IERR == StopCode::None) write_fields(p);
    if (!state->settings.breakdown_path.empty() && BREAKDOWN.states.size() != state->traced) {
        write_breakdown_table(state->settings.breakdown_path, BREAKDOWN.states);
        state->traced = BREAKDOWN.states.size();
    }
    if (state->settings.progress) {
        // The run's clock is the time of day: a point across midnight shows no time.
        const double ms = std::max(0.0, 1000.0 * (run_elapsed_seconds() - state->started));
        std::fprintf(stderr, "%s\n", progress_line(p, bias_point_count(), ms).c_str());
        // A closed console (a pipe whose reader has gone) ends the progress lines, not the run.
        if (std::fflush(stderr) != 0 || std::ferror(stderr)) state->settings.progress = false;
    }
}

}  // namespace

void start_exports(const ExportSettings& settings) {
    state = std::make_unique<ExportState>();
    state->settings = settings;
    if (settings.ac_table)
        state->ac = std::make_unique<AcTable>(*settings.ac_table, settings.ac_table_path, settings.ac_frequencies);
    if (settings.table)
        state->table = std::make_unique<CsvTable>(*settings.table, settings.table_path, table_columns(false));
    // A breakdown table of an earlier run must not pass for this run's traces.
    std::error_code ignored;
    if (!settings.breakdown_path.empty() && fs::is_regular_file(settings.breakdown_path, ignored))
        fs::remove(settings.breakdown_path, ignored);
    set_bias_point_observer({point_begins, point_ends});
}

void stop_exports() {
    set_bias_point_observer({});
    const std::unique_ptr<ExportState> ended = std::move(state);
    if (ended && ended->table) ended->table->finish();
    if (ended && ended->ac) ended->ac->finish();
}
