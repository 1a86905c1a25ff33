// The table of the traced breakdown states (STEM_breakdown.csv), one row per
// traced state of every traced drain sweep of the run.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "control/breakdown_record.h"

// The table as text: the header line
// curve,step,US_V,UG_V,UB_V,UD_V,ID_A,IS_A,IB_A,iterations,status and a row per state.
std::string breakdown_table_text(const std::vector<TracedState>& states);

// Replaces the file `path` by the table of `states`, whole; throws
// std::runtime_error naming the file and the reason when that fails.
void write_breakdown_table(const std::filesystem::path& path, const std::vector<TracedState>& states);
