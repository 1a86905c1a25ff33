// Byte identity of the outputs of every example deck: the listing, the
// reference file and (for a few decks run with EN B=YES) the result file must
// keep the digests stored in output_digests.txt, apart from the date stamps
// and the elapsed seconds, which are masked. The stored digests come from the
// independent script output_digests.py run on the program before a change
// that must not move any result; rerun it when results change on purpose.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/listing.h"

namespace fs = std::filesystem;

namespace {

const fs::path kSource = KALOTRA_SOURCE_DIR;

using support::read_file;

// The stored digests, by output file name.
std::map<std::string, std::string> stored_digests() {
    std::map<std::string, std::string> d;
    std::istringstream in(read_file(kSource / "tests/e2e/output_digests.txt"));
    for (std::string name, digest; in >> name >> digest;) d[name] = digest;
    return d;
}

// Date stamps of both files, and the elapsed seconds in columns 2-10 of the reference file.
std::string masked(const std::string& name, std::string text) {
    static const std::regex date(R"(\d\d/\d\d/\d\d  \d\d\.\d\d\.\d\d)");
    static const std::regex seconds(R"( *\d+\.\d{3})");
    text = std::regex_replace(text, date, "##/##/##  ##.##.##");
    if (!name.ends_with(".ref")) return text;
    std::string out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.size() >= 10 && std::regex_match(line.substr(1, 9), seconds))
            line.replace(1, 9, 9, '#');
        out += line + '\n';
    }
    if (!text.ends_with('\n') && !out.empty()) out.pop_back();
    return out;
}

// 64-bit FNV-1a digest as 16 hexadecimal digits.
std::string fnv1a(const std::string& bytes) {
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (unsigned char b : bytes) h = (h ^ b) * 0x100000001B3ull;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

// Runs examples/STEM.deck in a fresh directory (with EN B=YES when `result`)
// and returns the digests of its masked output files.
std::map<std::string, std::string> run_digests(const std::string& stem, bool result) {
    const fs::path dir = fs::temp_directory_path() /
                         ("kalotra-digests-" + stem + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const char* ext : {".deck", ".dop"})
        if (fs::exists(kSource / "examples" / (stem + ext)))
            fs::copy_file(kSource / "examples" / (stem + ext), dir / (stem + ext));
    if (result) {
        const std::string deck = read_file(dir / (stem + ".deck"));
        std::ofstream(dir / (stem + ".deck"))
            << std::regex_replace(deck, std::regex("\nEN[^\n]*"), "\nEN B=YES");
    }
    const std::string cmd = "cd '" + dir.string() + "' && '" KALOTRA_BINARY "' " + stem +
                            ".deck >/dev/null 2>&1";
    (void)std::system(cmd.c_str());
    std::map<std::string, std::string> d;
    const std::vector<std::string> exts =
        result ? std::vector<std::string>{".res"} : std::vector<std::string>{".lis", ".ref"};
    for (const std::string& ext : exts) {
        const std::string name = stem + ext;
        d[name] = fnv1a(masked(name, read_file(dir / name)));
    }
    fs::remove_all(dir);
    return d;
}

TEST(OutputDigests, EveryExampleKeepsItsOutputsByteForByte) {
    const std::map<std::string, std::string> stored = stored_digests();
    ASSERT_FALSE(stored.empty());
    for (const auto& [name, digest] : stored) {
        if (!name.ends_with(".lis")) continue;
        const std::string stem = name.substr(0, name.size() - 4);
        const bool with_result = stored.count(stem + ".res") > 0;
        auto actual = run_digests(stem, false);
        if (with_result) actual.merge(run_digests(stem, true));
        for (const auto& [file, got] : actual) {
            ASSERT_TRUE(stored.count(file)) << file;
            EXPECT_EQ(got, stored.at(file)) << file << " differs from its stored digest";
        }
    }
}

TEST(OutputDigests, EveryExampleDeckHasStoredDigests) {
    const std::map<std::string, std::string> stored = stored_digests();
    for (const auto& entry : fs::directory_iterator(kSource / "examples")) {
        if (entry.path().extension() != ".deck") continue;
        const std::string stem = entry.path().stem().string();
        EXPECT_TRUE(stored.count(stem + ".lis") && stored.count(stem + ".ref")) << stem;
    }
}

}  // namespace
