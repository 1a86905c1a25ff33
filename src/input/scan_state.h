// State of the deck scanner: the current line and the scan position.
#pragma once

#include <string>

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
    bool case_hint_given = false;   // the console has said that statements are upper case
};
// The scan state of the deck (input/scanner.cpp).
extern ScanState& SCAN;
