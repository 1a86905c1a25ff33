// The texts of the stop codes of a bias point, for the listing, the reference
// file, the point's summary and the console.
#pragma once

#include <string>
#include <string_view>

#include "core/stop_code.h"

// The quantity whose iteration diverged at a stop of the iteration, else empty.
std::string_view diverging_quantity(StopCode code);
// The message line of a stop for a quantity that is no number, else empty.
std::string_view not_finite_message(StopCode code);
// The stop message of a bias point that ended with stop code `code`, as one
// line; empty for StopCode::None.
std::string stop_text(StopCode code);
