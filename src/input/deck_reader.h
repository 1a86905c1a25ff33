// The input phase: deck reader and statement dispatcher.
#pragma once

// Reads, echoes and checks the whole deck; returns only when it is accepted.
void SUB01();

// Deck line of the first statement whose word begins like `word` ("DEVICE"),
// or the current line when there was none.
int statement_line(const char* word);
