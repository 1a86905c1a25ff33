// Parameter scanning: keyword-value pairs, numbers, yes/no values, the
// occurrence check and the error markers under the echoed deck line.
#include "input/scanner.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/reset_hooks.h"
#include "core/run_record.h"
#include "core/sp.h"
#include "input/scan_state.h"
#include "io/channels.h"
#include "io/fatal_stop.h"
#include "io/run_outcome.h"

// The scan state of the deck, owned here and returned to its initial value by
// the one reset.
namespace {
ScanState scan_state;
const bool reset_registered = register_reset_hook([] { scan_state = ScanState{}; });
}  // namespace
ScanState& SCAN = scan_state;

namespace {

constexpr short MAX_VALUE_LENGTH = 20;

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// A character that ends a value or a number: blank, comma or asterisk.
bool ends_value(unsigned char c) { return c == ' ' || c == ',' || c == '*'; }

// Skips blanks and commas from the scan position. Returns the first other
// column, or 0 when the rest of the line is empty or a comment.
short next_token() {
    for (short c = SCAN.pos; c <= LAST_SCANNED_COLUMN; ++c) {
        const unsigned char ch = column(c);
        if (ch == '*') return 0;
        if (ch != ' ' && ch != ',') return c;
    }
    return 0;
}

// Reads lines until one continues the statement (scan position 2) or one
// does not: 1 a new statement line, 2 the end of the deck, 0 continued.
short next_statement_line() {
    for (;;) {
        if (!read_deck_line()) return 2;
        const unsigned char first = column(1);
        if (first == '*') continue;
        if (first != '+') return 1;
        SCAN.pos = 2;
        return 0;
    }
}

enum class Scan { Found, NextToken, EndOfLine };

// One attempt at a keyword-value pair from column i, the first column of a token.
Scan parse_pair(short i) {
    short j = i;
    while (j <= LAST_SCANNED_COLUMN && column(j) != ' ' && column(j) != '=') ++j;
    if (j > LAST_SCANNED_COLUMN) {
        ERRMSG(i, 'S');
        return Scan::EndOfLine;
    }
    if (j == i) {                       // a stray "=": skip it and the column after
        ERRMSG(j, 'S');
        SCAN.pos = static_cast<short>(j + 2);
        return Scan::NextToken;
    }
    SCAN.key_col = i;
    while (j <= LAST_SCANNED_COLUMN && column(j) == ' ') ++j;
    if (j > LAST_SCANNED_COLUMN) {
        ERRMSG(SCAN.key_col, 'S');
        return Scan::EndOfLine;
    }
    if (column(j) != '=') {             // that character starts the next keyword
        ERRMSG(SCAN.key_col, 'S');
        SCAN.pos = j;
        return Scan::NextToken;
    }
    short v = static_cast<short>(j + 1);
    while (v <= LAST_SCANNED_COLUMN && column(v) == ' ') ++v;
    if (v > LAST_SCANNED_COLUMN) {
        ERRMSG(SCAN.key_col, 'S');
        return Scan::EndOfLine;
    }
    short end = v;
    while (end <= LAST_SCANNED_COLUMN && !ends_value(column(end))) ++end;
    SCAN.pos = end;
    const short length = static_cast<short>(end - v);
    if (length == 0 || length > MAX_VALUE_LENGTH) {
        ERRMSG(v, 'S');
        return Scan::NextToken;
    }
    SCAN.val_col = v;
    SCAN.val_len = length;
    return Scan::Found;
}

}  // namespace

std::string_view value_text() { return std::string_view(SCAN.line).substr(SCAN.val_col - 1, SCAN.val_len); }

// Adds one to an error count, held at the largest 16-bit value so that a
// flood of errors can never wrap around to "no errors".
void count_error(short& errors) {
    if (errors < 32767) ++errors;
}

// Character in column c of the current line; a blank outside columns 1-72.
unsigned char column(short c) {
    if (c < 1 || c > LAST_SCANNED_COLUMN || c > static_cast<short>(SCAN.line.size())) return ' ';
    return static_cast<unsigned char>(SCAN.line[c - 1]);
}

namespace {

// Notes a marker for the console: its kind, the text from its column to the
// next blank or comma, and what the marker's caller knows to fix.
void note_marker(short deck_column, char kind, const std::string& fix = "") {
    const char* what = kind == 'S'   ? "syntax (S)"
                       : kind == 'O' ? "occurrence (O)"
                                     : "value out of range (P)";
    std::string text = what;
    short end = deck_column;
    while (end <= LAST_SCANNED_COLUMN && column(end) != ' ' && column(end) != ',') ++end;
    if (end > deck_column) text += " at '" + SCAN.line.substr(deck_column - 1, end - deck_column) + "'";
    text += fix;
    note_input_diagnostic(RUN.deck_line, deck_column, kind == 'P' ? Severity::Caution : Severity::Error,
                          text);
}

// Prints the marker line for a deck column and error kind and counts it; the
// console message ends with `fix`.
void marker(short deck_column, char kind, const std::string& fix) {
    const std::string layout = format_internal(
        20, kind == 'P' ? "('('' *CAUTION*'',T',I2.2,',A)')" : "('('' *ERROR*'',T',I2.2,',A)  ')",
        {deck_column + 10});
    if (kind == 'P')
        count_error(RUN.physical_errors);
    else if (kind == 'S')
        count_error(RUN.syntax_errors);
    else
        count_error(RUN.occurrence_errors);
    const char letter[1] = {kind};
    write_records(CH_LISTING, layout, {std::string_view(letter, 1)});
    note_marker(deck_column, kind, fix);
}

// A number as the console names a bound, as a deck writes it: 2E-5, 0.01, 5E13.
std::string bound_text(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%G", v);
    std::string text = buf;
    const std::size_t e = text.find('E');
    if (e == std::string::npos) return text;
    const std::size_t digits = text.find_first_not_of("+-0", e + 1);
    const std::string sign = text[e + 1] == '-' ? "-" : "";
    return text.substr(0, e + 1) + sign + (digits == std::string::npos ? "0" : text.substr(digits));
}

// Console notes on how the current line is read: a tab is no blank, and
// columns 73-80 of a statement line are ignored.
void note_line_reading() {
    const std::size_t tab = SCAN.line.find('\t');
    if (tab < static_cast<std::size_t>(LAST_SCANNED_COLUMN))
        note_input_diagnostic(RUN.deck_line, static_cast<int>(tab + 1), Severity::Note,
                              "a tab character, which the deck language does not read as a blank: "
                              "replace it by blanks");
    const std::size_t first = SCAN.line.find_first_not_of(' ');
    if (first == std::string::npos || SCAN.line[first] == '*') return;  // blank or comment
    const std::string beyond = SCAN.line.substr(LAST_SCANNED_COLUMN);
    const std::size_t from = beyond.find_first_not_of(' ');
    if (from == std::string::npos) return;
    note_input_diagnostic(RUN.deck_line, LAST_SCANNED_COLUMN + 1 + static_cast<int>(from), Severity::Note,
                          "text beyond column 72 is ignored: '" +
                              beyond.substr(from, beyond.find_last_not_of(' ') + 1 - from) + "'");
}

}  // namespace

// Reads and echoes the next deck line; false at the end of the deck.
bool read_deck_line() {
    if (!read_record(CH_DECK, SCAN.line)) return false;
    SCAN.line.resize(80, ' ');
    write_records(CH_LISTING, "(T11,A)", {SCAN.line});
    write_records(CH_REFERENCE, "(T12,A)", {SCAN.line});
    note_line_reading();
    return true;
}

// Finds the next keyword-value pair of the statement, reading its
// continuation lines: 0 found, 1 a new statement line, 2 end of the deck.
short IPARSE() {
    for (;;) {
        const short i = SCAN.pos > LAST_SCANNED_COLUMN ? 0 : next_token();
        Scan found = Scan::EndOfLine;
        if (i != 0) found = parse_pair(i);
        if (found == Scan::Found) return 0;
        if (found == Scan::EndOfLine) {
            const short r = next_statement_line();
            if (r != 0) return r;
        }
    }
}

// Converts a number: sign, digits, decimal point and digits, exponent letter E
// with sign and digits, every part optional. IERR 1 (result 0) on any other text.
double REALVA(std::string_view text, short length, short& IERR) {
    const std::size_t n = std::min<std::size_t>(text.size(), length < 0 ? 0 : length);
    std::size_t k = 0;
    auto at = [&](std::size_t i) -> unsigned char {
        return i < n ? static_cast<unsigned char>(text[i]) : ' ';
    };
    double sign = 1.0;
    if (at(k) == '+' || at(k) == '-') sign = at(k++) == '-' ? -1.0 : 1.0;
    double mantissa = 0.0;
    for (; is_digit(at(k)); ++k) mantissa = mantissa * 10.0 + (at(k) - '0');
    if (at(k) == '.') {
        double weight = 1.0;
        for (++k; is_digit(at(k)); ++k) {
            weight = weight * sp(0.1f);
            mantissa = mantissa + (at(k) - '0') * weight;
        }
    }
    short exponent = 0;
    if (at(k) == 'E') {
        ++k;
        const bool negative = at(k) == '-';
        if (at(k) == '+' || at(k) == '-') ++k;
        for (; is_digit(at(k)); ++k) exponent = static_cast<short>(exponent * 10 + (at(k) - '0'));
        if (negative) exponent = static_cast<short>(-exponent);
    }
    const double result = sign * mantissa * std::pow(10.0, exponent);
    // The text must end here; a number too large for a double is no number either.
    if (!ends_value(at(k)) || !std::isfinite(result)) {
        IERR = 1;
        return 0.0;
    }
    IERR = 0;
    return result;
}

void caution(short deck_column, const std::string& fix) { marker(deck_column, 'P', fix); }

std::string upper_case(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// Notes, once per run, that statements, keywords and values are upper case.
void hint_upper_case(short deck_column, std::string_view word, const std::string& what) {
    if (SCAN.case_hint_given) return;
    SCAN.case_hint_given = true;
    note_input_diagnostic(RUN.deck_line, deck_column, Severity::Note,
                          "the deck language is upper case: '" + std::string(word) + "' is no " + what +
                              ", '" + upper_case(word) +
                              "' is (statements, keywords, letter values and the exponent E all are)");
}

// The hint for the current value when only a lower-case exponent letter keeps it from being a number.
void hint_number_case() {
    short ierr = 0;
    const std::string upper = upper_case(value_text());
    REALVA(upper, SCAN.val_len, ierr);
    if (ierr == 0) hint_upper_case(SCAN.val_col, value_text(), "number");
}

// Fetches the current value as a real: stored also when it is no number (then
// 0), occurrence-checked, and cautioned outside its range widened by 0.1 %.
void GETREA(bool& occ, double& value, double lower, double upper, double least, double most) {
    short ierr = 0;
    value = REALVA(value_text(), SCAN.val_len, ierr);
    CHKOCC(occ);
    if (ierr != 0) {
        ERRMSG(SCAN.val_col, 'S');
        hint_number_case();
        return;
    }
    const double widen = sp(0.001f);
    if (lower - widen * std::fabs(lower) <= value && value <= upper + widen * std::fabs(upper)) return;
    marker(SCAN.key_col, 'P', ": accepted " + bound_text(lower) + " to " + bound_text(upper));
    if (value < least || value > most) unsimulable();
}

// A value beyond what the computation can carry: it stops the run whatever
// PHYSCK says, with a message line under its caution marker.
void unsimulable() {
    write_records(CH_LISTING, "(11X,A)", {"VALUE CANNOT BE SIMULATED"});
    note_input_diagnostic(RUN.deck_line, 1, Severity::Error, "VALUE CANNOT BE SIMULATED");
    count_error(RUN.unsimulable);
}

// Fetches the current value as yes/no by its first letter, Y or N.
void GETLOG(bool& occ, bool& value) {
    const unsigned char first = column(SCAN.val_col);
    value = first == 'Y';
    if (!value && first != 'N') {
        ERRMSG(SCAN.val_col, 'S');
        if (first == 'y' || first == 'n') hint_upper_case(SCAN.val_col, value_text(), "yes/no value");
    }
    CHKOCC(occ);
}

// Refuses a keyword given twice; otherwise records that it was given.
void CHKOCC(bool& occ) {
    if (occ)
        ERRMSG(SCAN.key_col, 'O');
    else
        occ = true;
}

// Prints " *ERROR*" (or " *CAUTION*" for kind P) with the kind letter under
// `deck_column` of the echoed line, and counts the message.
void ERRMSG(short deck_column, char kind) { marker(deck_column, kind, ""); }
