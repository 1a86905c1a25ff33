// The fatal stop of the run.
#include "io/fatal_stop.h"

#include "core/run_record.h"
#include "io/channels.h"

namespace {

// Writes one count line to the listing and the reference file, if the count is not zero.
void count_line(short count, const char* text) {
    if (count == 0) return;
    for (int channel : {CH_LISTING, CH_REFERENCE})
        write_records(channel, "(T2,I8,T11,A)", {count, text});
}

// Writes one message line to the listing and the reference file.
void message_line(const char* text) {
    for (int channel : {CH_LISTING, CH_REFERENCE}) write_records(channel, "(T12,A)", {text});
}

}  // namespace

// Writes the reason of the stop to both report files and ends the run with its stop message.
void ABTKAL(short code) {
    write_records(CH_LISTING, "('0')");
    const char* message;
    switch (code) {
    case FATAL_INPUT_ERRORS:
        count_line(RUN.syntax_errors, "SYNTAX ERROR(S)");
        count_line(RUN.occurrence_errors, "OCCURENCE ERROR(S)");
        count_line(RUN.physical_errors, "PHYSICAL ERROR(S)");
        message = "ERROR(S) ON INPUT FILE";
        break;
    case FATAL_PHYSICAL_ERRORS:
        count_line(RUN.physical_errors, "PHYSICAL ERROR(S)");
        message = "ERROR(S) ON INPUT FILE";
        break;
    case FATAL_INPUT_EMPTY: message = "INPUT FILE EMPTY"; break;
    case FATAL_DOPING_EMPTY: message = "DOPING FILE EMPTY"; break;
    case FATAL_DOPING_SHORT: message = "INSUFFICIENT DATA ON DOPING FILE"; break;
    case FATAL_DOPING_FORMAT: message = "DOPING FILE FORMAT ERROR"; break;
    default: message = "FATAL INTERNAL ERROR"; break;
    }
    if (code >= 3 || code <= 0) message_line(message);
    flush_channels();
    throw FatalStop{code, message};
}
