// The files and console lines that users' tools read, written beside the
// listing as every bias point ends: the table of bias points, the field files
// and the progress line.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

struct ExportSettings {
    std::optional<std::filesystem::path> table;       // CSV table of the bias points
    std::optional<std::filesystem::path> field_dir;   // directory of the field files
    std::string stem;                                 // name stem of the field files
    bool progress = false;                            // a console line per bias point
};

// Creates the table (with its header line) and the field directory, and hooks
// the writers onto the bias loop. Throws std::runtime_error naming a file or
// directory that cannot be created.
void start_exports(const ExportSettings& settings);
// Unhooks the writers and closes the table.
void stop_exports();
