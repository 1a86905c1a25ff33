// Byte identity of the outputs of every example deck: the listing, the
// reference file and (for a few decks run with EN B=YES) the result file must
// keep the digests stored in output_digests.txt, apart from the date stamps
// and the elapsed seconds, which are masked by the one rule of the tests. The
// stored digests come from the tool kalotra_output_digests (output_digests.cpp,
// the same runs and mask) run on the program before a change that must not
// move any result; rerun it when results change on purpose.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "e2e/output_digests.h"
#include "support/listing.h"

namespace fs = std::filesystem;

namespace {

const fs::path kSource = KALOTRA_SOURCE_DIR;
const fs::path kExamples = kSource / "examples";

using support::read_file;

// The stored digests, by output file name.
std::map<std::string, std::string> stored_digests() {
    std::map<std::string, std::string> d;
    std::istringstream in(read_file(kSource / "tests/e2e/output_digests.txt"));
    for (std::string name, digest; in >> name >> digest;) d[name] = digest;
    return d;
}

TEST(OutputDigests, EveryExampleKeepsItsOutputsByteForByte) {
    const std::map<std::string, std::string> stored = stored_digests();
    ASSERT_FALSE(stored.empty());
    for (const auto& [name, digest] : stored) {
        if (!name.ends_with(".lis")) continue;
        const std::string stem = name.substr(0, name.size() - 4);
        const bool with_result = stored.count(stem + ".res") > 0;
        auto actual = e2e::run_digests(KALOTRA_BINARY, kExamples, stem, false);
        if (with_result) actual.merge(e2e::run_digests(KALOTRA_BINARY, kExamples, stem, true));
        for (const auto& [file, got] : actual) {
            ASSERT_TRUE(stored.count(file)) << file;
            EXPECT_EQ(got, stored.at(file)) << file << " differs from its stored digest";
        }
    }
}

TEST(OutputDigests, EveryExampleDeckHasStoredDigests) {
    const std::map<std::string, std::string> stored = stored_digests();
    for (const auto& entry : fs::directory_iterator(kExamples)) {
        if (entry.path().extension() != ".deck") continue;
        const std::string stem = entry.path().stem().string();
        EXPECT_TRUE(stored.count(stem + ".lis") && stored.count(stem + ".ref")) << stem;
    }
    for (const std::string& stem : e2e::kResultDecks) EXPECT_TRUE(stored.count(stem + ".res")) << stem;
}

// The one masking rule: what changes from run to run goes, every other byte stays.
TEST(OutputDigests, MaskHidesOnlyTheDateAndTheElapsedSeconds) {
    const struct {
        const char* text;
        const char* masked;
    } cases[] = {
        {" KALOTRA 27/01/03  12.52.22 PAGE 1\n", " KALOTRA **/**/**  **.**.** PAGE 1\n"},
        {"\n     0.125 INITIAL PROCESSING\n", "\n ********* INITIAL PROCESSING\n"},
        {"    12.500", " *********"},
        {" 12345.678  3  1.0E-03\n", " *********  3  1.0E-03\n"},
        {"    0.1250 a wider field\n", "    0.1250 a wider field\n"},
        {"x   0.125 no blank in column 1\n", "x   0.125 no blank in column 1\n"},
        {"      0.125 the field in columns 3-11\n", "      0.125 the field in columns 3-11\n"},
        {"  1.0E+00   0.125\n", "  1.0E+00   0.125\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(e2e::masked(c.text), c.masked) << c.text;
}

}  // namespace
