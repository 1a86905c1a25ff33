// Sequential unformatted record files in the framing Fortran programs use by
// default (gfortran): every record is preceded and followed by its length in
// bytes as a 4-byte little-endian integer. Items are stored little-endian:
// reals as 64-bit IEEE values, integers as 16-bit values, characters as bytes.
// The doping files of process simulators and the result file for
// post-processors are such files.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/arrays.h"

// Assembles a sequence of records in memory, to be written to a file at once.
class RecordWriter {
public:
    // Starts a new record (closing the one that is open).
    RecordWriter& record();
    RecordWriter& text(std::string_view s);
    RecordWriter& int16(short v);
    RecordWriter& real(double v);
    // Every element of a, in order.
    RecordWriter& reals(Arr1<double> a);
    // Closes the open record and returns the framed bytes of all records.
    const std::vector<unsigned char>& finish();

private:
    void put(const unsigned char* bytes, std::size_t n);
    void close_record();
    std::vector<unsigned char> bytes_;
    std::size_t open_ = 0;  // position of the open record's payload
    bool is_open_ = false;
};

// Outcome of advancing to the next record.
enum class RecordStatus {
    OK,         // a whole record is current
    END,        // the file ends before it: the end of the file
    MALFORMED,  // its length markers disagree, or it runs past the end of the file
};

// Reads a framed record sequence held in memory, record by record; the items
// of the current record are taken from its start, and what a read leaves of a
// record is skipped with it.
class RecordReader {
public:
    RecordReader() = default;
    explicit RecordReader(std::vector<unsigned char> bytes);

    // Back to the first record.
    void rewind();
    // Makes the next record current. After MALFORMED the reader stays there.
    RecordStatus next();
    // Next item of the current record; false (nothing taken) when the record
    // holds fewer bytes than the item needs.
    bool text(std::size_t n, std::string& s);
    bool int16(short& v);
    bool real(double& v);

private:
    bool take(unsigned char* out, std::size_t n);
    std::vector<unsigned char> bytes_;
    std::size_t pos_ = 0;        // start of the next record's leading marker
    std::size_t item_ = 0;       // next unread byte of the current record
    std::size_t item_end_ = 0;   // end of the current record's payload
    bool broken_ = false;
};
