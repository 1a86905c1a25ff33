// The table of bias points as comma-separated values: a header line, then one
// row per bias point, written and flushed when the point ends.
#pragma once

#include <filesystem>
#include <fstream>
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
// contact first, in the order G, S, D, B.
std::vector<CsvColumn> capacitance_columns();

class CsvTable {
public:
    // Creates the file and writes the header line; throws std::runtime_error
    // naming the file when it cannot be written.
    CsvTable(const std::filesystem::path& path, std::vector<CsvColumn> columns);
    // Writes the row of one bias point and flushes it to the file.
    void write_row(const PointSummary& p);

private:
    void put_line(const std::vector<std::string>& cells);
    std::filesystem::path path_;
    std::vector<CsvColumn> columns_;
    std::ofstream out_;
};
