// The input phase: reads and echoes the deck, hands each statement to its
// keyword handler, completes the selections and judges the deck.
#include "input/deck_reader.h"

#include <string>
#include <string_view>

#include "core/params.h"
#include "core/run_record.h"
#include "input/consistency_checks.h"
#include "input/operating_statements.h"
#include "input/scan_state.h"
#include "input/scanner.h"
#include "input/statement_lines.h"
#include "input/structure_statements.h"
#include "io/channels.h"
#include "io/clock.h"
#include "io/fatal_stop.h"
#include "io/page_header.h"
#include "io/run_outcome.h"

namespace {

// Calls the handler of statement `number`: 1 a new statement line is current, 2 the deck has ended.
short run_handler(int number) {
    switch (number) {
    case 1: return KVBIA();
    case 2: return KVDEV();
    case 3: return KVEND();
    case 4: return KVIMP(SCAN.implant_slot);
    case 5: return KVINT();
    case 6: return KVMOB();
    case 7: return KVOPT();
    case 8: return KVOUT();
    case 9: return KVPRO(SCAN.profile_slot);
    case 10: return KVREC();
    default: return KVSTE();
    }
}

// The upper-case hint for the unknown statement word in columns i..j-1 when
// its upper case is a statement.
void hint_statement_case(short i, short j) {
    const std::string_view word = std::string_view(SCAN.line).substr(i - 1, j - i);
    const std::string upper = upper_case(word);
    if (upper != word && statement_number(std::string_view(upper).substr(0, 2)) != 0)
        hint_upper_case(i, word, "statement");
}

// Handles the current line: a statement (its handler result 1 or 2), or a
// blank, comment or faulty line (then the next line is read: 1, or 2 at the end).
short handle_line() {
    short i = 1;
    while (i <= LAST_SCANNED_COLUMN && column(i) == ' ') ++i;
    if (i <= LAST_SCANNED_COLUMN) {
        short j = i;
        while (j <= LAST_SCANNED_COLUMN && column(j) != ' ' && column(j) != ',' && column(j) != '*') ++j;
        SCAN.key_col = SCAN.val_col = i;
        if (j == i) {
            if (column(i) == ',') ERRMSG(i, 'S');  // an asterisk makes the line a comment
        } else if (column(i + 1) == ' ') {
            ERRMSG(i, 'S');                         // a one-letter statement word
        } else {
            const char code[2] = {static_cast<char>(column(i)), static_cast<char>(column(i + 1))};
            SCAN.pos = j;
            const int number = statement_number(std::string_view(code, 2));
            if (number != 0) {
                note_statement_line(number);
                return run_handler(number);
            }
            ERRMSG(i, 'S');
            hint_statement_case(i, j);
        }
    }
    return read_deck_line() ? 1 : 2;
}

// Completes the output selection: NO clears, AL sets what the model level delivers.
void complete_output_selection() {
    OutputParams& u = PAR.OU;
    const ModelLevel model = requested_level();
    if (u.NO.v) {
        for (Par<bool>* s : {&u.AV, &u.CC, &u.DC, &u.EL, &u.ET, &u.JL, &u.JT, &u.MO, &u.PH, &u.PS,
                             &u.RH, &u.TC})
            s->v = false;
        return;
    }
    if (!u.AL.v) return;
    for (Par<bool>* s : {&u.CC, &u.DC, &u.EL, &u.ET, &u.IN, &u.JL, &u.JT, &u.MI, &u.MO, &u.PH,
                         &u.PS, &u.RH})
        s->v = true;
    if (has_avalanche(model)) {
        u.AV.v = u.MA.v = true;
        if (has_temperatures(model)) {
            u.PH.v = false;
            u.TC.v = true;
        } else {
            u.TC.v = false;
        }
    } else {
        u.AV.v = u.MA.v = false;
    }
}

// Completes the profile composition code: one more when the profile implant
// that the code's drain-side choice points at has an element.
void complete_profile_code() {
    const int k = PAR.PR.code + 1 < 2 ? PAR.PR.code + 1 : 2;
    if (PAR.PR.EL(k).v != 0) ++PAR.PR.code;
}

}  // namespace

// Reads, echoes and checks the whole deck; returns only when it is accepted,
// otherwise ends the run with the input-error summary.
void SUB01() {
    SCAN = ScanState{};
    RUN.deck_line = 0;
    if (!read_record(CH_DECK, RUN.title)) ABTKAL(FATAL_INPUT_EMPTY);
    RUN.title.resize(80, ' ');
    ZZZDAT(RUN.date);
    WRTHED();
    write_records(CH_REFERENCE, "('1',T12,'*KALOTRA* REFERENCE FILE',T41,A//T12,A)",
                  {RUN.date, RUN.title});
    short r = read_deck_line() ? 1 : 2;
    while (r == 1) r = handle_line();
    complete_output_selection();
    CLASH();
    complete_profile_code();
    const bool physical_stop = (PAR.OP.PH.v && RUN.physical_errors != 0) || RUN.unsimulable != 0;
    if (physical_stop || RUN.occurrence_errors + RUN.syntax_errors != 0) ABTKAL(FATAL_INPUT_ERRORS);
    if (!RUN.quiet) report_deck_messages(channel_path(CH_DECK).string(), channel_path(CH_LISTING).string());
}
