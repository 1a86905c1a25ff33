// The numbered channels of the program's files and their record transfers.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "io/layout.h"

// Channel numbers of the program's files.
enum Channel : int {
    CH_RESULT = 2,
    CH_DECK = 15,
    CH_LISTING = 16,
    CH_REFERENCE = 17,
    CH_DOPING = 20,
};

// Binds a text channel (15, 16 or 17) to a stream; nullptr unbinds it.
// Records written to an unbound output channel are dropped.
void bind_channel(int channel, std::ostream* out);
void bind_input_channel(int channel, std::istream* in);

// File name bound to a binary channel (2 result file, 20 doping file); the
// routines that use these channels open the file themselves.
void set_channel_path(int channel, const std::filesystem::path& path);
const std::filesystem::path& channel_path(int channel);
// Descriptor of a binary output channel kept open (and locked) by the program
// for the whole run, -1 when the channel's routines open the file by its name.
void set_channel_descriptor(int channel, int fd);
int channel_descriptor(int channel);

// Writes the records of `layout` with `items` to text channel 16 or 17; a
// failed write throws std::runtime_error naming the file and the reason.
void write_records(int channel, std::string_view layout, std::span<const Item> items);
inline void write_records(int channel, std::string_view layout, Items items = {}) {
    write_records(channel, layout, std::span<const Item>(items.begin(), items.size()));
}

// Reads the next record of text channel 15 as "(A)" does into an 80-character
// text: a CR before the line end is dropped, the record cut or blank-padded to
// 80 characters. Returns false at the end of the channel.
bool read_record(int channel, std::string& line);

// Hands every record written so far to the files of the output channels; called
// at the end of the input phase, of the initial processing and of every bias
// point, and before every stop, so that an interrupted run keeps every finished
// point.
void flush_channels();
