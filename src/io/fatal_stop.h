// The fatal stop of the run.
#pragma once

#include <string>

// Codes of the fatal stop; any other value is an internal error too.
enum FatalCode : short {
    FATAL_INTERNAL = 0,          // a state that must not occur
    FATAL_INPUT_ERRORS = 1,      // the deck had syntax, occurrence or physical errors
    FATAL_PHYSICAL_ERRORS = 2,   // physical errors only
    FATAL_INPUT_EMPTY = 3,       // the deck has no first line
    FATAL_DOPING_EMPTY = 4,      // the doping file has no records
    FATAL_DOPING_SHORT = 5,      // insufficient data on the doping file
    FATAL_DOPING_FORMAT = 6,     // a record of the doping file is malformed
};

// Fatal stop with a code (a FatalCode): writes its lines to channels 16 and 17
// and ends the run.
[[noreturn]] void ABTKAL(short code);

// Thrown by ABTKAL and caught only by main (and by tests), which ends the
// process with `message` on standard error and exit status 1.
struct FatalStop {
    short code;
    std::string message;
};
