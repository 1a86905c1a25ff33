// The files of a run as the command line names them: checks before anything
// is written, opening with an exclusive lock, and the checked final close.
#pragma once

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "exports/field_files_set.h"
#include "io/descriptor_buf.h"

// One output file of the run.
struct OutputFile {
    std::string role;            // "listing", "reference file", "result file", "table"
    std::filesystem::path path;  // empty for an output the run does not write
    bool placed_by_default = false;  // beside the deck, not named by -o or an option
    int fd = -1;
    bool created = false;        // this run created it
    std::unique_ptr<DescriptorBuf> buf;
    std::unique_ptr<std::ostream> stream;
};

// The deck, the doping file and the outputs of a run.
struct RunFiles {
    std::filesystem::path deck, doping;
    OutputFile listing, reference, result;
    OutputFile table;  // the table of bias points, when the run writes one
    OutputFile ac_table;  // the admittance table of --ac, when the run writes one
    FieldFileSet fields;  // the field files, when the run writes them
    // Further outputs that others open (role, path): only checked against the rest.
    std::vector<std::pair<std::string, std::filesystem::path>> others;
};

// Refuses (one line on standard error, false) a deck that is not a readable
// regular file, and an output that is the deck, the doping file, another output
// or a field file of the run.
bool check_run_files(const RunFiles& f);

// Takes the outputs for the run, with signals held back throughout: opens each
// without emptying it (creating it when it does not exist), locks every regular
// one exclusively for the whole run, and takes the field directory. A file that
// another run removed or replaced between the opening and the locking is opened
// anew; a file this run created is removed again only while this run holds its
// lock. Once all are held, the closing line of an interrupted run is armed for
// the listing and the reference file, the regular outputs are emptied and the
// field files of an earlier run of the stem removed; an interruption while this
// goes on ends the run after it, with this run's files and their closing line.
// On failure (one line on standard error, false) it removes what it created and
// leaves every other file as it was.
bool open_outputs(RunFiles& f);

// Closes the outputs open_outputs opened and removes those it created.
void abandon_outputs(RunFiles& f);

// Flushes and closes the listing, the reference file and the table, and closes
// the result file, removing it when it is a regular file this run wrote nothing
// to; releases the field directory. False, after one line on standard error per
// file, when a write or a close failed.
bool close_outputs(RunFiles& f, bool result_written);
