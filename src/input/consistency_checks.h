// Occurrence and consistency checks across the statements.
#pragma once

#include <cstdint>

// Checks the statements against each other after the whole deck has been read.
void CLASH();

// The largest sweep that can be simulated: the simulation phase counts its bias
// points in a 16-bit integer, like every count of the program.
inline constexpr std::int64_t MAX_BIAS_POINTS = 32767;

// The number of bias points of the sweep the STEP counts ask for (a stored count
// below 1, possible without PHYSCK, gives one value of its voltage).
std::int64_t bias_point_count();

// Lowers the largest sweep the runs of this process accept below
// MAX_BIAS_POINTS: the fuzz harness keeps each of its inputs short with it.
void set_bias_point_limit(std::int64_t limit);
