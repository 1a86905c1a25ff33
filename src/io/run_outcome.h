// The console report of a run: input messages of a refused deck in the form
// editors and CI parse, the stopped bias points and their count.
#pragma once

#include <string>

#include "core/run_record.h"

// Notes one input message at deck `line` and `column`; the console shows the
// first 200, with characters that are not printable ASCII as '?', and counts all.
void note_input_diagnostic(int line, int column, Severity severity, std::string text);

// Notes a computed bias point; `reason` is empty when it did not stop.
void note_bias_point(std::string voltages, std::string reason);

// Writes to standard error a line "DECK:LINE:COLUMN: error|caution|warning|note: text"
// per input message kept, and how many more the listing has.
void report_deck_messages(const std::string& deck, const std::string& listing);
// Writes the input messages as report_deck_messages does and, after the stop
// message `stop`, the closing line naming the listing and the counts.
void report_refused_deck(const std::string& deck, const std::string& stop, const std::string& listing);

// Writes to standard error one line per stopped bias point and the count line;
// nothing when no point stopped. True when a point stopped.
bool report_stopped_points(const std::string& listing);

// The closing count line, e.g. "2 of 6 bias points stopped; see x.lis", with a
// hint at --ramp when a run without it stopped where a continuation may help,
// and at --breakdown when a point stopped at the avalanche level.
std::string stopped_count_line(const std::string& listing);
