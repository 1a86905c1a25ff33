// Every example deck against its stored listing and reference file in
// examples/expected, and two runs of every deck against each other. The stored
// files are written anew by `cmake --build build --target refresh_expected`.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/deck_run.h"
#include "e2e/masked_text.h"

namespace fs = std::filesystem;

namespace {

// Printed numbers carry at most ten significant digits, so 1E-9 admits only a
// difference in the last digit of the longest fields while any real drift
// (a change of the physics or the numerics) shows.
constexpr double kRelTol = 1e-9;

std::vector<std::string> deck_stems() {
    std::vector<std::string> stems;
    for (const auto& e : fs::directory_iterator(fs::path(KALOTRA_SOURCE_DIR) / "examples"))
        if (e.path().extension() == ".deck") stems.push_back(e.path().stem().string());
    std::sort(stems.begin(), stems.end());
    return stems;
}

std::string expected_file(const std::string& name) {
    return e2e::read_file(fs::path(KALOTRA_SOURCE_DIR) / "examples" / "expected" / name);
}

class ExpectedOutputs : public ::testing::TestWithParam<std::string> {};

INSTANTIATE_TEST_SUITE_P(Examples, ExpectedOutputs, ::testing::ValuesIn(deck_stems()),
                         [](const auto& info) { return info.param; });

}  // namespace

// The masked comparison itself: dates and elapsed seconds never count, a drift
// of a few per cent or a changed word always does.
TEST(MaskedComparison, SeesDriftButNotDatesOrElapsedTimes) {
    const std::string ref =
        "1          *KALOTRA* REFERENCE FILE      91/02/03  09.05.07\n"
        "\n     0.010 ITERATION FOR MODEL = 2-D\n"
        "     0.020    1  1.8E-01  1.5E+04  5.2E+01  3.0E+00  30  4.29E-08\n";
    struct Case {
        const char* what;
        std::string actual;
        bool same;
    };
    const Case cases[] = {
        {"identical", ref, true},
        {"another date and other elapsed seconds",
         "1          *KALOTRA* REFERENCE FILE      26/12/25  11.00.46\n"
         "\n     3.141 ITERATION FOR MODEL = 2-D\n"
         "    12.345    1  1.8E-01  1.5E+04  5.2E+01  3.0E+00  30  4.29E-08\n",
         true},
        {"a current 3 % higher",
         "1          *KALOTRA* REFERENCE FILE      91/02/03  09.05.07\n"
         "\n     0.010 ITERATION FOR MODEL = 2-D\n"
         "     0.020    1  1.8E-01  1.5E+04  5.2E+01  3.0E+00  30  4.42E-08\n",
         false},
        {"another model level",
         "1          *KALOTRA* REFERENCE FILE      91/02/03  09.05.07\n"
         "\n     0.010 ITERATION FOR MODEL = AVL\n"
         "     0.020    1  1.8E-01  1.5E+04  5.2E+01  3.0E+00  30  4.29E-08\n",
         false},
        {"a line missing", ref.substr(0, ref.rfind("     0.020")), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(e2e::masked_difference(ref, c.actual, kRelTol).empty(), c.same) << c.what;
}

// The listing and the reference file agree with the stored ones.
TEST_P(ExpectedOutputs, MatchTheStoredListingAndReferenceFile) {
    const std::string& stem = GetParam();
    const e2e::DeckRun r = e2e::run_deck(stem);
    const std::string lis = expected_file(stem + ".lis"), ref = expected_file(stem + ".ref");
    ASSERT_FALSE(lis.empty() || ref.empty())
        << "no stored outputs of " << stem << ": cmake --build build --target refresh_expected";
    EXPECT_EQ(e2e::masked_difference(lis, r.listing, kRelTol), "") << stem << ".lis";
    EXPECT_EQ(e2e::masked_difference(ref, r.reference, kRelTol), "") << stem << ".ref";
}

// Two runs of a deck write the same bytes but for the dates and elapsed seconds.
TEST_P(ExpectedOutputs, TwoRunsAgreeByteForByte) {
    const std::string& stem = GetParam();
    const e2e::DeckRun first = e2e::run_deck(stem), second = e2e::run_deck(stem);
    EXPECT_EQ(first.status, second.status) << stem;
    EXPECT_EQ(e2e::masked(first.listing), e2e::masked(second.listing)) << stem;
    EXPECT_EQ(e2e::masked(first.reference), e2e::masked(second.reference)) << stem;
    EXPECT_EQ(first.out, second.out) << stem;
}
