// The checks of the outputs of one fuzz run: each returns what is wrong,
// empty when nothing.
#pragma once

#include <filesystem>
#include <string>

// A field of TABLE that reads as a number but is not finite, with its row and
// column (a run that ended with status 0).
std::string table_fault(const std::filesystem::path& table);

// A number that is not finite (NaN, Inf, Infinity) printed in LISTING or
// REFERENCE, when DECK itself has none of these words to echo (a run that
// ended with status 0).
std::string report_fault(const std::string& deck, const std::filesystem::path& listing,
                         const std::filesystem::path& reference);

// Standard output OUT of a run that ended with STATUS: a finished run (status
// 0 or 3) says *KALOTRA* DONE unless QUIET, and nothing else.
std::string output_fault(bool quiet, int status, const std::string& out);

// The progress LINES of a run that ended with STATUS (console messages,
// "kalotra: ...", may stand between them): a line without its
// count, a point that does not follow the one before, a point beyond the
// total of the sweep, no line at all from a finished run, or a number that is
// not finite after status 0.
std::string progress_fault(const std::string& lines, int status);

// The field files in DIR of a run with stem STEM that ended with STATUS: a
// hidden (temporary) file left, a data set that the collection names but is
// missing, a field file that the collection does not name, and after status 0
// no collection or a number that is not finite.
std::string field_files_fault(const std::filesystem::path& dir, const std::string& stem, int status);
