// Output processing of one bias point: the result listing.
#pragma once

#include <string>

#include "core/stop_code.h"

// Output processing of one bias point: the header page with the terminal
// voltages, device quantities and currents of the levels computed, the
// capacitance report, the stop messages on the listing and the reference file,
// the progress line, and the tables selected by the OU statement. Reads the
// solution from the slot file into work-area sections 1-5 (potential, carrier
// densities, donors, acceptors); sections 6-10 are used as print buffer and work.
void SUB02F();

// The stop message of a bias point that ended with stop code `code` (1 to 5,
// a quantity that is no finite number), as one line; empty for StopCode::None.
std::string stop_text(StopCode code);
