// The statements of a deck by number and the deck line of the first of each.
#include "input/statement_lines.h"

#include "core/run_record.h"
#include "input/scan_state.h"

namespace {

// Two-letter codes of the statements, in the order of their numbers 1-11.
constexpr std::string_view STATEMENTS = "BI DE EN IM IN MO OP OU PR RE ST";

}  // namespace

int statement_number(std::string_view code) {
    const std::size_t p = STATEMENTS.find(code);
    return p == std::string_view::npos ? 0 : static_cast<int>(p + 1 + 2) / 3;
}

void note_statement_line(int number) {
    if (SCAN.statement_line[number] == 0) SCAN.statement_line[number] = RUN.deck_line;
}

int statement_line(const char* word) {
    const int number = statement_number(std::string_view(word, 2));
    return number != 0 && SCAN.statement_line[number] != 0 ? SCAN.statement_line[number] : RUN.deck_line;
}
