// The table of bias points as comma-separated values: a header line, then one
// row per bias point, written and flushed when the point ends.
#pragma once

#include <filesystem>
#include <ostream>
#include <functional>
#include <string>
#include <vector>

#include "results/point_summary.h"

// What the rows of a run share: the steps of the bias sweep in volts and the
// numbers of drain and gate values (the drain is stepped innermost, then the
// gate, then the bulk), and a caution about the device. A point's voltage
// prints as its nominal value start + k * step, in the deck's single
// precision, so that every point of one step has the same text.
struct TableContext {
    double UG_step = 0.0, UD_step = 0.0, UB_step = 0.0;
    int drain_values = 1, gate_values = 1;
    bool threshold = false;  // MODEL=T: the gate voltage is the threshold voltage found
    std::string caution;     // added to the message of every row, empty when none
};

// The context of the run, from its scaled parameter record and run record.
TableContext run_table_context();

// The cautions about the device of the run, in order: source and drain regions
// that touch along the surface, a doping to which the grid adaption did not settle.
std::vector<std::string> device_cautions();

// One column of the table: its header name and the text of its cell, given the
// context of the run.
struct CsvColumn {
    std::string name;
    std::function<std::string(const PointSummary&, const TableContext&)> cell;
};

// The columns of every table, in order; further columns are appended after them.
std::vector<CsvColumn> bias_point_columns();
// The terminal voltages US_V, UG_V, UD_V, UB_V as the table prints them, for the
// other tables of the run.
std::vector<CsvColumn> voltage_columns();
// The lines of the point's grid per direction, grid_NX and grid_NY.
std::vector<CsvColumn> grid_size_columns();
// The 16 columns of the capacitance matrix (F), C_GG_F, C_GS_F, ..., C_BB_F: row
// contact first, in the order G, S, D, B; then the 16 of the low-frequency
// conductances (S), G_GG_S ... G_BB_S, in the same order.
std::vector<CsvColumn> capacitance_columns();
// The column FT_Hz of --ac: the transit frequency (Hz), empty when it is not
// within the frequencies.
CsvColumn transit_frequency_column();

// The table on a stream that the run opened (and closes); the header line is
// written with the first row, or by finish() when there is none.
class CsvTable {
public:
    // `path` names the file in messages.
    CsvTable(std::ostream& out, std::filesystem::path path, std::vector<CsvColumn> columns);
    // The context of the rows (by default no sweep: each voltage rounded to
    // single precision, and no caution).
    void set_context(const TableContext& context);
    // Writes the row of one bias point and flushes it to the file; a failed
    // write throws std::runtime_error naming the file and the reason.
    void write_row(const PointSummary& p);
    // Writes the header line of a table without rows, and flushes; throws as above.
    void finish();

private:
    void put_header();
    void put_line(const std::vector<std::string>& cells);
    std::ostream& out_;
    std::filesystem::path path_;
    std::vector<CsvColumn> columns_;
    TableContext context_;
    bool header_written_ = false;
};
