// The fatal stop of the run.
#pragma once

#include <string>

// Fatal stop with a code: writes its lines to channels 16 and 17 and ends the run.
[[noreturn]] void ABTKAL(short code);

// Thrown by ABTKAL and caught only by main (and by tests), which ends the
// process with `message` on standard error and exit status 1.
struct FatalStop {
    short code;
    std::string message;
};
