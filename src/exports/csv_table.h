// The table of bias points as comma-separated values: a header line, then one
// row per bias point, written and flushed when the point ends.
#pragma once

#include <filesystem>
#include <ostream>
#include <functional>
#include <string>
#include <vector>

#include "exports/point_summary.h"

// One column of the table: its header name and the text of its cell.
struct CsvColumn {
    std::string name;
    std::function<std::string(const PointSummary&)> cell;
};

// The columns of every table, in order; further columns are appended after them.
std::vector<CsvColumn> bias_point_columns();
// The 16 columns of the capacitance matrix (F), C_GG_F, C_GS_F, ..., C_BB_F: row
// contact first, in the order G, S, D, B; then the 16 of the low-frequency
// conductances (S), G_GG_S ... G_BB_S, in the same order.
std::vector<CsvColumn> capacitance_columns();

// The table on a stream that the run opened (and closes); the header line is
// written with the first row, or by finish() when there is none.
class CsvTable {
public:
    // `path` names the file in messages.
    CsvTable(std::ostream& out, std::filesystem::path path, std::vector<CsvColumn> columns);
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
    bool header_written_ = false;
};
