// Every input of the regression corpus of the fuzz targets, and every seed,
// runs through the entry of its target deck after deck in this process: none
// gives a finding, and the process holds no more descriptors after them all
// than after the first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_input.h"

namespace fs = std::filesystem;

namespace {

std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int open_descriptors() {
    const fs::directory_iterator fds("/proc/self/fd");
    return static_cast<int>(std::distance(begin(fds), end(fds)));
}

struct Input {
    FuzzEntry entry;
    fs::path file;
    std::string bytes;
};

// The option line of the seeds run a second time, with every option that
// writes more than the reports.
constexpr const char* kOptionLine = "--progress --vtk --ramp\n";

// The inputs of an entry: its regression corpus, then the seeds matching
// SEED, each as it is and behind the option line; a seed deck with a doping
// file beside it gets that file in its second run.
void add_inputs(std::vector<Input>& inputs, FuzzEntry entry, const char* corpus, const char* seed) {
    const fs::path source(KALOTRA_SOURCE_DIR);
    std::vector<fs::path> files, seeds;
    for (const auto& e : fs::directory_iterator(source / "fuzz" / "regression" / corpus))
        if (e.is_regular_file() && !e.path().filename().string().starts_with("."))
            files.push_back(e.path());
    for (const auto& e : fs::directory_iterator(source / "examples"))
        if (e.path().filename().string().ends_with(seed)) seeds.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::sort(seeds.begin(), seeds.end());
    for (const fs::path& f : files) inputs.push_back({entry, f, read_bytes(f)});
    for (const fs::path& f : seeds) {
        inputs.push_back({entry, f, read_bytes(f)});
        std::string optioned = kOptionLine + read_bytes(f);
        const fs::path doping = fs::path(f).replace_extension(".dop");
        if (entry == FuzzEntry::Deck && fs::exists(doping)) optioned += "--doping\n" + read_bytes(doping);
        inputs.push_back({entry, f, optioned});
    }
}

}  // namespace

TEST(FuzzRegression, EveryInputRunsCleanDeckAfterDeck) {
    std::vector<Input> inputs;
    add_inputs(inputs, FuzzEntry::Doping1D, "doping_1d", "dop1d.dop");
    add_inputs(inputs, FuzzEntry::Doping2D, "doping_2d", "dop2d.dop");
    add_inputs(inputs, FuzzEntry::Deck, "deck", ".deck");
    ASSERT_GE(inputs.size(), 6u);
    int settled = -1;  // descriptors after the first input, which opens the slot file
    for (const Input& in : inputs) {
        const auto* data = reinterpret_cast<const std::uint8_t*>(in.bytes.data());
        const std::string head = in.bytes.substr(0, in.bytes.find('\n'));
        EXPECT_EQ(run_fuzz_input(in.entry, {data, in.bytes.size()}), "") << in.file << ": " << head;
        if (settled < 0) settled = open_descriptors();
        EXPECT_EQ(open_descriptors(), settled) << "after " << in.file;
    }
}
