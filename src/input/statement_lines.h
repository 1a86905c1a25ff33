// The statements of a deck by number and the deck line of the first of each,
// for the messages that name a statement rather than a column.
#pragma once

#include <string_view>

// Statement number (1-11, in the order BI DE EN IM IN MO OP OU PR RE ST) of
// a two-letter code, 0 if it is none.
int statement_number(std::string_view code);

// Notes the current deck line as that of statement `number` (1-11) when it is
// the first statement of that number.
void note_statement_line(int number);

// Deck line of the first statement whose word begins like `word` ("DEVICE"),
// or the current line when there was none.
int statement_line(const char* word);
