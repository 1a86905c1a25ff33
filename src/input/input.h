// The input phase: deck reader, parameter scanner, keyword handlers and the
// cross-statement checks.
#pragma once

#include <limits>
#include <string>
#include <string_view>

// The current deck line and the scan position within it (columns 1-based),
// and the slot counters of the slotted statements.
struct ScanState {
    std::string line = std::string(80, ' ');  // current deck line, 80 columns
    short pos = 1;       // next column to look at
    short key_col = 1;   // first column of the current keyword or statement word
    short val_col = 1;   // first column of the current value
    short val_len = 0;   // length of the current value, 1..20
    short implant_slot = 0;  // slot of the last IMPLANT statement (0 before the first)
    short profile_slot = 0;  // slot of the last PROFILE statement (0 before the first)
    short statement_line[12] = {};  // deck line of the first statement of each number, 0 none
};
extern ScanState SCAN;

// Last column of a deck line that statements are read from.
constexpr short LAST_SCANNED_COLUMN = 72;

// Character in column `c` of the current line as an unsigned byte; a blank
// outside columns 1-72.
unsigned char column(short c);
// Reads the next deck line into the current line and echoes it to the listing
// and the reference file; false at the end of the deck.
bool read_deck_line();

// Reads, echoes and checks the whole deck; returns only when it is accepted.
void SUB01();

// Finds the next keyword-value pair: 0 found, 1 a new statement line has been
// read, 2 the deck has ended.
short IPARSE();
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
// Writes the line that the value just cautioned cannot be simulated and counts
// it: the run stops after the deck whatever PHYSCK says.
void unsimulable();

// Keyword handlers: each returns the IPARSE result (1 or 2) that ended its statement.
short KVBIA();
short KVDEV();
short KVEND();
short KVIMP(short& counter);
short KVINT();
short KVMOB();
short KVOPT();
short KVOUT();
short KVPRO(short& counter);
short KVREC();
short KVSTE();

// Deck line of the first statement whose word begins like `word` ("DEVICE"),
// or the current line when there was none.
int statement_line(const char* word);

// Checks the statements against each other after the whole deck has been read.
void CLASH();
