// The files of a run as the command line names them: checks before anything
// is written, opening with an exclusive lock, the checked final close, and
// files replaced whole.
#pragma once

#include <filesystem>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

// A stream buffer writing to a file descriptor; it remembers the system's
// error number of the first failed write, after which the stream is bad.
class DescriptorBuf : public std::streambuf {
public:
    explicit DescriptorBuf(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }
    int error() const { return error_; }

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    bool drain();
    int fd_;
    int error_ = 0;
    char buffer_[4096];
};

// The reason of a failed write on `out`, as the system gives it when known.
std::string write_failure_reason(std::ostream& out);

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
    // Further outputs that others open (role, path): only checked against the rest.
    std::vector<std::pair<std::string, std::filesystem::path>> others;
};

// Refuses (one line on standard error, false) a deck that is not a readable
// regular file, and an output that is the deck, the doping file or another output.
bool check_run_files(const RunFiles& f);

// Opens the outputs, locks every regular one exclusively for the whole run and
// empties the listing, the reference file and the table, which get a stream;
// the result file is emptied only when the run writes it. On failure (one line on standard
// error, false) it removes what it created and leaves every other file as it was.
bool open_outputs(RunFiles& f);

// Closes the outputs open_outputs opened and removes those it created.
void abandon_outputs(RunFiles& f);

// Flushes and closes the listing, the reference file and the table and closes
// the result file (removing it when this run created it and wrote nothing to it); false,
// after one line on standard error per file, when a write or a close failed.
bool close_outputs(RunFiles& f, bool result_written);

// Replaces the regular file `path` (the `role` for messages) by one holding
// `text`, written under a temporary name in the same directory and renamed
// over it, so that a reader sees either the old file or the whole new one.
// Throws std::runtime_error naming the file and the reason when a write, the
// close or the rename fails (nothing is left then), or when `path` exists and
// is not a regular file (it is left as it was).
void replace_file(const std::string& role, const std::filesystem::path& path, const std::string& text);
