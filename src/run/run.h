// Run control: the run state, the numbered channels, the page header, the
// clock and the fatal stop.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "run/layout.h"

// How serious an input message is: an error refuses the deck, a caution
// refuses it while PHYSCK is on, a warning never does.
enum class Severity { Error, Caution, Warning };

// One marker or check message of the input phase, for the console.
struct InputDiagnostic {
    int line;        // deck line (the title is line 1)
    int column;      // deck column, 1-based
    Severity severity;
    std::string text;
};

// A bias point that stopped: its terminal voltages and the stop message.
struct StoppedPoint {
    std::string voltages;
    std::string reason;
};

// State shared by the phases of one run.
struct RunState {
    double start_time = 0.0;   // clock reading at the start of the run (s since midnight)
    short occurrence_errors = 0;
    short physical_errors = 0;
    short syntax_errors = 0;
    short unsimulable = 0;     // values that cannot be simulated (counted among the physical errors too)
    short page = 0;            // last page number printed
    std::string title = std::string(80, ' ');  // first deck line
    std::string date = std::string(20, ' ');   // date stamp of the run
    short result_groups = 0;   // bias-point groups written to the result file in this run
    int deck_line = 0;         // deck lines read so far (the current line's number)
    std::vector<InputDiagnostic> diagnostics;  // the first markers and check messages, in order
    int diagnostic_counts[3] = {0, 0, 0};      // all of them, by severity
    int bias_points = 0;       // bias points computed
    std::vector<StoppedPoint> stopped;         // those that stopped, in order
    bool ramp = false;         // stopped bias points are solved again by continuation
    bool continuable = false;  // a point stopped where a continuation may solve it
};
extern RunState RUN;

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

// Hands every record written so far to the files of the output channels; called
// at the end of the input phase, of the initial processing and of every bias
// point, and before every stop, so that an interrupted run keeps every finished
// point.
void flush_channels();

// Reads the next record of text channel 15 as "(A)" does into an 80-character
// text: a CR before the line end is dropped, the record cut or blank-padded to
// 80 characters. Returns false at the end of the channel.
bool read_record(int channel, std::string& line);

// Starts a new listing page with the page header.
void WRTHED();
// Fills `stamp` with the 20-character date-and-time stamp of the current moment.
void ZZZDAT(std::string& stamp);
// Stores the time of day in seconds since midnight, to hundredths.
void ZZZSEC(double& seconds);
// Fatal stop with a code: writes its lines to channels 16 and 17 and ends the run.
[[noreturn]] void ABTKAL(short code);

// Thrown by ABTKAL and caught only by main (and by tests), which ends the
// process with `message` on standard error and exit status 1.
struct FatalStop {
    short code;
    std::string message;
};
