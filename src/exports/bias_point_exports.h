// The files and console lines that users' tools read, written beside the
// listing as every bias point ends: the table of bias points, the field files
// and the progress line.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

struct ExportSettings {
    std::ostream* table = nullptr;                    // CSV table of the bias points, opened by the run
    std::filesystem::path table_path;                 // its name, for messages
    std::optional<std::filesystem::path> field_dir;   // directory of the field files
    std::string stem;                                 // name stem of the field files
    bool progress = false;                            // a console line per bias point
    bool grid_size = false;                           // the table's columns of the grid size
    std::ostream* ac_table = nullptr;                 // admittance table of --ac, opened by the run
    std::filesystem::path ac_table_path;              // its name, for messages
    std::vector<double> ac_frequencies;               // the frequencies of --ac (Hz)
    std::filesystem::path breakdown_path;             // table of the breakdown traces, empty without --breakdown
};

// Hooks the writers onto the bias loop (the field directory exists). A failed
// write of a bias point throws std::runtime_error naming the file and the reason.
void start_exports(const ExportSettings& settings);
// Unhooks the writers and ends the table (its header line when it has no
// rows); a failed write throws as above.
void stop_exports();
