// The numbered channels of the run: text channels bound to streams and the
// file names of the binary channels.
#include "io/channels.h"

#include <algorithm>
#include <istream>
#include <map>
#include <ostream>
#include <stdexcept>

#include "core/reset_hooks.h"
#include "core/run_record.h"
#include "io/descriptor_buf.h"

namespace {

// Streams bound to the text channels, descriptors and file names bound to the
// binary ones; the reset unbinds them all.
struct ChannelTable {
    std::map<int, std::ostream*> outputs;
    std::map<int, std::istream*> inputs;
    std::map<int, int> descriptors;  // binary channels kept open by the program
    std::map<int, std::filesystem::path> paths;
};
// Built on first use, whatever the order of the constants of other files.
ChannelTable& channels() {
    static ChannelTable table;
    return table;
}
const bool reset_registered = register_reset_hook([] { channels() = ChannelTable{}; });

std::map<int, std::ostream*>& outputs() { return channels().outputs; }

std::map<int, std::istream*>& inputs() { return channels().inputs; }

std::map<int, int>& descriptors() { return channels().descriptors; }

std::map<int, std::filesystem::path>& paths() { return channels().paths; }

constexpr std::size_t kDeckColumns = 80;

}  // namespace

void bind_channel(int channel, std::ostream* out) {
    if (out) outputs()[channel] = out;
    else outputs().erase(channel);
}

void bind_input_channel(int channel, std::istream* in) {
    if (in) inputs()[channel] = in;
    else inputs().erase(channel);
}

void set_channel_path(int channel, const std::filesystem::path& path) { paths()[channel] = path; }

void set_channel_descriptor(int channel, int fd) {
    if (fd >= 0) descriptors()[channel] = fd;
    else descriptors().erase(channel);
}

int channel_descriptor(int channel) {
    auto it = descriptors().find(channel);
    return it == descriptors().end() ? -1 : it->second;
}

const std::filesystem::path& channel_path(int channel) {
    static const std::filesystem::path none;
    auto it = paths().find(channel);
    return it == paths().end() ? none : it->second;
}

namespace {

// A channel whose stream has failed is unbound (the rest of the run writes
// only the other report) and the failure ends the run naming the file and the
// reason.
void check_written(std::map<int, std::ostream*>::iterator it) {
    const int channel = it->first;
    std::ostream& out = *it->second;
    if (out) return;
    outputs().erase(it);
    const char* role = channel == CH_LISTING ? "listing " : "reference file ";
    throw std::runtime_error("cannot write " + std::string(role) + channel_path(channel).string() +
                             ": " + write_failure_reason(out));
}

}  // namespace

// Each record becomes one text line; trailing blanks are not written. The
// records stay in the stream's buffer until the next flush_channels(); a
// write that fails when the buffer goes to the file ends the run.
void write_records(int channel, std::string_view layout, std::span<const Item> items) {
    auto it = outputs().find(channel);
    std::vector<std::string> records = format_records(layout, items);
    if (it == outputs().end()) return;
    std::ostream& out = *it->second;
    for (const std::string& record : records) {
        std::size_t end = record.find_last_not_of(' ');
        out.write(record.data(), end == std::string::npos ? 0 : std::streamsize(end + 1));
        out.put('\n');
    }
    check_written(it);
}

void flush_channels() {
    for (auto it = outputs().begin(); it != outputs().end();) {
        auto next = std::next(it);
        it->second->flush();
        check_written(it);
        it = next;
    }
}

// At most 81 characters of a line are kept while it is read (80 columns and a
// CR before the line end); the rest is skipped, so that memory stays bounded
// whatever the input holds.
bool read_record(int channel, std::string& line) {
    auto it = inputs().find(channel);
    if (it == inputs().end()) return false;
    using traits = std::streambuf::traits_type;
    std::streambuf* in = it->second->rdbuf();
    char kept[kDeckColumns + 1];
    std::size_t n = 0, length = 0;
    int c = in->sbumpc();
    if (c == traits::eof()) return false;
    for (; c != traits::eof() && c != '\n'; c = in->sbumpc(), ++length)
        if (n < sizeof kept) kept[n++] = traits::to_char_type(c);
    if (length == n && n > 0 && kept[n - 1] == '\r') --n;  // CR LF line ends
    if (channel == CH_DECK) ++RUN.deck_line;
    line.assign(kept, std::min(n, kDeckColumns));
    line.resize(kDeckColumns, ' ');
    return true;
}
