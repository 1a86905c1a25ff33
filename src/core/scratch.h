// Private scratch directory of the run for the direct-access scratch files.
#pragma once

#include <filesystem>
#include <string_view>

// Path of the scratch file `name` inside the run's private temporary
// directory, which is created on first use (mode 0700, unique per process)
// and removed with everything in it when the process ends, also after a
// fatal stop or an interrupt (SIGINT, SIGTERM, SIGHUP, SIGQUIT). Throws
// std::runtime_error with the reason if it cannot be created.
std::filesystem::path scratch_path(std::string_view name);

// Removes the scratch directory now (called on every exit path of main).
void remove_scratch_directory();
