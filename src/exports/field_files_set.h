// The directory of a run's field files: taken for the run before any work,
// and cleared of the field files an earlier run of the same stem left there.
#pragma once

#include <filesystem>
#include <string>

struct FieldFileSet {
    std::filesystem::path dir;  // empty: the run writes no field files
    std::string stem;           // the files are STEM_NNNN.vtr and STEM.pvd
    int fd = -1;                // the directory, locked while the run holds it
    bool created = false;       // this run created the directory
};

// True for the names of the stem's field files: STEM.pvd, STEM_NNNN.vtr (four
// or more digits), and either of them as a hidden temporary file (".NAME.XXXXXX").
bool is_field_file_name(std::string name, const std::string& stem);

// Creates the directory (and its parents) unless it exists, locks it against
// other runs (an exclusive flock on the directory) and checks that a file can
// be created in it. False after one line on standard error naming the
// directory and the reason; a directory this call created is removed again.
bool take_field_directory(FieldFileSet& set);

// Removes the regular files an earlier run of the stem wrote in the directory
// (STEM_NNNN.vtr, STEM.pvd and their hidden temporary files); anything else
// under those names is left as it is.
void remove_earlier_field_files(const FieldFileSet& set);

// Unlocks the directory; removes it when this run created it and `remove_created`.
void release_field_directory(FieldFileSet& set, bool remove_created);
