// The parameter scanner: deck lines, keyword-value pairs, values and input error messages.
#pragma once

#include <string>
#include <limits>
#include <string_view>

// Last column of a deck line that statements are read from.
constexpr short LAST_SCANNED_COLUMN = 72;

// Character in column `c` of the current line as an unsigned byte; a blank
// outside columns 1-72.
unsigned char column(short c);
// Reads the next deck line into the current line and echoes it to the listing
// and the reference file; false at the end of the deck.
bool read_deck_line();

// Finds the next keyword-value pair: 0 found, 1 a new statement line has been
// read, 2 the deck has ended.
short IPARSE();
// The current value as written.
std::string_view value_text();
// Converts a number of at most 20 characters; IERR 0 on success, 1 on failure (result 0).
double REALVA(std::string_view text, short length, short& IERR);
// Fetches the current value as a real with its occurrence check and range check:
// a caution (P) outside the range; outside the simulable domain [least, most],
// where one is given, also the message that the value cannot be simulated.
inline constexpr double NO_BOUND = std::numeric_limits<double>::quiet_NaN();
// The least positive number: a domain that refuses zero and below.
inline constexpr double POSITIVE = std::numeric_limits<double>::min();
void GETREA(bool& occ, double& value, double lower, double upper, double least = NO_BOUND,
            double most = NO_BOUND);
// Fetches the current value as yes/no with its occurrence check.
void GETLOG(bool& occ, bool& value);
// Refuses a keyword given twice.
void CHKOCC(bool& occ);
// Adds one to an input error count (held at 32767).
void count_error(short& errors);
// Prints the marker line for a deck column and error kind ('S', 'O', 'P') and counts it.
void ERRMSG(short deck_column, char kind);
// A caution marker for a deck column, its console message ending in `fix`
// (e.g. ": accepted 5E13 to 5E17").
void caution(short deck_column, const std::string& fix);
// The console hint, once per run, that the deck language is upper case: `word`
// at `deck_column` is no `what` (a statement, a keyword, ...), its upper-case
// form is.
void hint_upper_case(short deck_column, std::string_view word, const std::string& what);
// The text in upper case.
std::string upper_case(std::string_view text);
// The hint for the current value when only a lower-case exponent letter keeps
// it from being a number.
void hint_number_case();
// Writes the line that the value just cautioned cannot be simulated and counts
// it: the run stops after the deck whatever PHYSCK says.
void unsimulable();
