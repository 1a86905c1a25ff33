// The dictionary driver shared by all statement handlers.
#include "input/keyword_table.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "input/scan_state.h"
#include "input/scanner.h"

namespace {

// The row whose keyword letters match those at the keyword column, read as
// they stand or in upper case.
const KeyRow* find_row(std::span<const KeyRow> rows, int significant, bool in_upper_case = false) {
    for (const KeyRow& row : rows) {
        bool match = true;
        for (int k = 0; k < significant; ++k) {
            const unsigned char c = column(static_cast<short>(SCAN.key_col + k));
            match = match && (in_upper_case ? std::toupper(c) : c) == static_cast<unsigned char>(row.key[k]);
        }
        if (match) return &row;
    }
    return nullptr;
}

// The current keyword as written: from its column to the next blank or "=".
std::string_view keyword_text() {
    const std::string_view line(SCAN.line);
    const std::size_t from = SCAN.key_col - 1, to = line.find_first_of(" =", from);
    return line.substr(from, std::min(to, std::size_t{LAST_SCANNED_COLUMN}) - from);
}

// The upper-case hint for a value letter outside the row's list whose upper case is in it.
void hint_letter_case(const KeyRow& row) {
    const unsigned char letter = column(SCAN.val_col);
    if (letter_position(row.letters, static_cast<unsigned char>(std::toupper(letter))) != 0)
        hint_upper_case(SCAN.val_col, value_text(), "value of " + upper_case(keyword_text()));
}

// A number of steps: truncated toward zero, plus one (the number of bias
// values), held within the 16-bit range.
short stored_count(double steps) {
    const double whole = std::clamp(std::trunc(steps), -32768.0, 32766.0);
    return static_cast<short>(static_cast<short>(whole) + 1);
}

// A number stored as given: no range check.
void fetch_voltage(Par<double>& p) {
    short ierr = 0;
    p.v = REALVA(value_text(), SCAN.val_len, ierr);
    if (ierr != 0) {
        ERRMSG(SCAN.val_col, 'S');
        hint_number_case();
    }
    CHKOCC(p.occ);
}

// A letter code: a letter outside the list is a syntax error at the value.
void fetch_letter(const KeyRow& row) {
    const short position = letter_position(row.letters, column(SCAN.val_col));
    if (position == 0) {
        ERRMSG(SCAN.val_col, 'S');
        hint_letter_case(row);
    }
    CHKOCC(row.code->occ);
    row.code->v = row.store(position);
}

// A letter standing for a value, or else a number.
void fetch_letter_or_real(const KeyRow& row) {
    const short position = letter_position(row.letters, column(SCAN.val_col));
    if (position == 0) {
        GETREA(row.real->occ, row.real->v, row.lower, row.upper, row.least, row.most);
        hint_letter_case(row);
        return;
    }
    row.real->v = row.values[position - 1];
    CHKOCC(row.real->occ);
}

// Fetches the current value through its row.
void fetch(const KeyRow& row) {
    switch (row.fetch) {
    case Fetch::Real: GETREA(row.real->occ, row.real->v, row.lower, row.upper, row.least, row.most); break;
    case Fetch::YesNo: GETLOG(row.yes_no->occ, row.yes_no->v); break;
    case Fetch::Letter: fetch_letter(row); break;
    case Fetch::LetterOrReal: fetch_letter_or_real(row); break;
    case Fetch::Voltage: fetch_voltage(*row.real); break;
    case Fetch::Count: {
        double steps = 0.0;
        GETREA(row.code->occ, steps, row.lower, row.upper);
        row.code->v = stored_count(steps);
        break;
    }
    }
    if (row.then) row.then();
}

}  // namespace

// Position of the letter in the list, 0 if absent.
short letter_position(const char* letters, unsigned char letter) {
    for (short k = 0; letters[k] != '\0'; ++k)
        if (static_cast<unsigned char>(letters[k]) == letter) return static_cast<short>(k + 1);
    return 0;
}

// Fetches every keyword-value pair of the statement through its dictionary.
short read_statement(std::span<const KeyRow> rows, int significant) {
    for (;;) {
        const short r = IPARSE();
        if (r != 0) return r;
        if (const KeyRow* row = find_row(rows, significant)) {
            fetch(*row);
        } else {
            ERRMSG(SCAN.key_col, 'S');
            if (find_row(rows, significant, true)) hint_upper_case(SCAN.key_col, keyword_text(), "keyword");
        }
    }
}
