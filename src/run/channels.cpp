// The numbered channels of the run: text channels bound to streams and the
// file names of the binary channels.
#include <istream>
#include <map>
#include <ostream>

#include "run/run.h"

RunState RUN;

namespace {

std::map<int, std::ostream*>& outputs() {
    static std::map<int, std::ostream*> table;
    return table;
}

std::map<int, std::istream*>& inputs() {
    static std::map<int, std::istream*> table;
    return table;
}

std::map<int, std::filesystem::path>& paths() {
    static std::map<int, std::filesystem::path> table;
    return table;
}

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

const std::filesystem::path& channel_path(int channel) {
    static const std::filesystem::path none;
    auto it = paths().find(channel);
    return it == paths().end() ? none : it->second;
}

// Each record becomes one text line; trailing blanks are not written. The
// records stay in the stream's buffer until the next flush_channels().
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
}

void flush_channels() {
    for (auto& [channel, out] : outputs()) out->flush();
}

bool read_record(int channel, std::string& line) {
    auto it = inputs().find(channel);
    if (it == inputs().end()) return false;
    std::string raw;
    if (!std::getline(*it->second, raw)) return false;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();  // CR LF line ends
    raw.resize(kDeckColumns, ' ');
    line = raw;
    return true;
}
