// The console line of a finished bias point.
#pragma once

#include <cstdint>
#include <string>

#include "results/point_summary.h"

// "[3/21] UG=0.20 UD=0.10 V  ID=1.234E-05 A  2-D  14 it  4 ms": point of the
// total, gate and drain voltage, drain current of the highest level, level,
// coupled iterations and wall time; a stopped point ends with its stop text.
std::string progress_line(const PointSummary& p, std::int64_t total, double milliseconds);
