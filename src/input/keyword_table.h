// Keyword dictionaries of the statement handlers: one row per keyword says
// how its value is fetched and where it is stored.
#pragma once

#include <span>

#include "core/params.h"
#include "input/scanner.h"

// How a keyword's value is read.
enum class Fetch {
    Real,          // a number with its range check (GETREA)
    YesNo,         // Y or N (GETLOG)
    Letter,        // the first letter of the value, looked up in `letters`
    LetterOrReal,  // a letter of `letters` stands for its entry of `values`; else Real
    Voltage,       // a number stored without range check
    Count,         // a number of steps, stored truncated plus one as a 16-bit count
};

struct KeyRow {
    const char* key;               // the keyword's significant letters (one or two)
    Fetch fetch;
    double lower = 0.0;            // accepted range of a number
    double upper = 0.0;
    double least = NO_BOUND;       // the simulable domain, where the computation
    double most = NO_BOUND;        // breaks down beyond it (GETREA)
    Par<double>* real = nullptr;   // Real, LetterOrReal, Voltage
    Par<bool>* yes_no = nullptr;   // YesNo
    Par<short>* code = nullptr;    // Letter, Count
    const char* letters = nullptr; // Letter, LetterOrReal
    short (*store)(short position) = nullptr;  // Letter: stored code from the 1-based position, 0 if absent
    const double* values = nullptr;            // LetterOrReal: value of each letter
    void (*then)() = nullptr;      // applied after the value has been fetched
};

// Position of the letter in the list (1, 2, ...), 0 if absent.
short letter_position(const char* letters, unsigned char letter);

// Runs one statement: fetches every keyword-value pair through its row
// (a keyword matched by its first `significant` letters, 1 or 2; other keywords
// are syntax errors) until the statement ends. Returns IPARSE's 1 or 2.
short read_statement(std::span<const KeyRow> rows, int significant);
