// Page header, date stamp, clock and fatal stop.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/run_record.h"
#include "core/sim_state.h"
#include "io/clock.h"
#include "io/fatal_stop.h"
#include "io/page_header.h"
#include "support/channels.h"
#include "support/globals_guard.h"

namespace {

// Captures channels 16 and 17 for one test and resets the run state (restored
// afterwards).
class RunControl : public support::GuardedTest {
protected:
    // Must be declared before the two references, because members are initialised in declaration
    // order and these bind to streams inside it.
    support::BoundChannels channels;
    std::ostringstream& listing = channels.listing;
    std::ostringstream& reference = channels.reference;
    // A fresh record for each test, so that page number and error counts start from their
    // defaults.
    void SetUp() override { RUN = RunRecord{}; }
    // Runs ABTKAL and returns the stop message it ends with.
    static std::string stop_message(short code) {
        try {
            // Has to leave by throwing FatalStop. A normal return falls through to the failure
            // below, and an exception of another type is not caught here.
            ABTKAL(code);
        } catch (const FatalStop& stop) {
            EXPECT_EQ(stop.code, code);
            return stop.message;
        }
        // ASSERT macros cannot be used in a function that returns a value, so the failure is
        // recorded and an empty message is returned.
        ADD_FAILURE() << "ABTKAL returned";
        return {};
    }
};

}  // namespace

TEST_F(RunControl, PageHeaderPlacesDateTitleAndPageNumber) {
    RUN.date = " 91/02/03  09.05.07 ";
    RUN.title = "TEST DEVICE";
    // Padded to the full 80 characters, while the expected text has the line end directly after
    // "TEST DEVICE": trailing blanks must not reach the listing.
    RUN.title.resize(80, ' ');
    WRTHED();
    // Program name from position 11, ORVANTHUS from 32, the stamp from 52, PAGE from 74.
    const std::string expected = "1\n" + std::string(10, ' ') + "KALOTRA 4.0 PC   " +
                                 std::string(4, ' ') + "ORVANTHUS" + std::string(11, ' ') +
                                 RUN.date + "  PAGE   1\n" + std::string(10, ' ') +
                                 "TEST DEVICE\n0\n";
    EXPECT_EQ(listing.str(), expected);
    // WRTHED advances the page count itself; the caller does not set it.
    EXPECT_EQ(RUN.page, 1);
}

TEST_F(RunControl, PageNumberAboveFourDigitsPrintsAsterisks) {
    // The count is raised before it is printed, so the header shows page 10000. Its five digits do
    // not fit the four columns and become asterisks, but the stored count stays exact.
    RUN.page = 9999;
    WRTHED();
    EXPECT_NE(listing.str().find("PAGE****"), std::string::npos) << listing.str();
    EXPECT_EQ(RUN.page, 10000);
}

TEST_F(RunControl, DateStampHasTheFixedShape) {
    std::string stamp;
    ZZZDAT(stamp);
    // regex_match must cover the whole string, so this also fixes the length at 20 with one blank
    // at each end. Only the shape is checked, not whether the digits form a valid date.
    EXPECT_TRUE(std::regex_match(stamp, std::regex(R"( \d\d/\d\d/\d\d  \d\d\.\d\d\.\d\d )")))
        << "'" << stamp << "'";
}

TEST_F(RunControl, ClockGivesSecondsSinceMidnight) {
    // Starts outside the valid range, so a call that left the variable untouched would fail.
    double seconds = -1.0;
    ZZZSEC(seconds);
    EXPECT_GE(seconds, 0.0);
    EXPECT_LT(seconds, 86400.0);
}

TEST_F(RunControl, InputErrorStopListsOnlyNonZeroCounts) {
    RUN.syntax_errors = 2;
    // The zero count must leave no line at all, not one that reads 0.
    RUN.occurrence_errors = 0;
    RUN.physical_errors = 1;
    EXPECT_EQ(stop_message(1), "ERROR(S) ON INPUT FILE");
    // The number ends in position 9 and the text starts in 11. The listing opens with a record "0"
    // that the reference output does not have.
    EXPECT_EQ(listing.str(), "0\n        2 SYNTAX ERROR(S)\n        1 PHYSICAL ERROR(S)\n");
    EXPECT_EQ(reference.str(), "        2 SYNTAX ERROR(S)\n        1 PHYSICAL ERROR(S)\n");
}

TEST_F(RunControl, EveryStopCodeHasItsMessage) {
    struct Case {
        short code;
        const char* message;
    };
    // Both 0 and 7 must give the internal error, so a number beyond the known codes still ends
    // with a message.
    const Case cases[] = {
        {2, "ERROR(S) ON INPUT FILE"},
        {3, "INPUT FILE EMPTY"},
        {4, "DOPING FILE EMPTY"},
        {5, "INSUFFICIENT DATA ON DOPING FILE"},
        {6, "DOPING FILE FORMAT ERROR"},
        {0, "FATAL INTERNAL ERROR"},
        {7, "FATAL INTERNAL ERROR"},
    };
    for (const Case& c : cases) {
        // The streams collect output over all passes, so they are emptied before each code.
        listing.str("");
        reference.str("");
        EXPECT_EQ(stop_message(c.code), c.message) << "code " << c.code;
        // Code 2 is checked for its message only; the codes tested here write one line with that
        // same message, starting in position 12.
        if (c.code >= 3 || c.code == 0) {
            const std::string line = std::string("           ") + c.message + "\n";
            EXPECT_EQ(listing.str(), "0\n" + line) << "code " << c.code;
            EXPECT_EQ(reference.str(), line) << "code " << c.code;
        }
    }
}

// The named stop codes of a bias point and of the fatal stop are the numbers
// the reports and the users' scripts know.
TEST(NamedCodes, KeepTheirNumbers) {
    // `code` is what the program defines and `number` the literal it must equal, so reordering or
    // renumbering the codes fails here.
    struct Case {
        const char* what;
        short code;
        short number;
    };
    const Case cases[] = {
        {"bias point running", stop_number(StopCode::None), 0},
        {"doping inconsistent", stop_number(StopCode::DopingInconsistent), 1},
        {"cycle limit", stop_number(StopCode::CycleLimit), 2},
        {"threshold search", stop_number(StopCode::ThresholdFailed), 3},
        {"avalanche current", stop_number(StopCode::AvalancheRunaway), 4},
        {"carrier temperatures", stop_number(StopCode::TemperaturePasses), 5},
        {"no finite number", stop_number(StopCode::NotFinite), 6},
        {"no finite number from the input", stop_number(StopCode::NotFiniteInput), 7},
        {"internal error", FATAL_INTERNAL, 0},
        {"input errors", FATAL_INPUT_ERRORS, 1},
        {"physical errors", FATAL_PHYSICAL_ERRORS, 2},
        {"empty deck", FATAL_INPUT_EMPTY, 3},
        {"empty doping file", FATAL_DOPING_EMPTY, 4},
        {"short doping file", FATAL_DOPING_SHORT, 5},
        {"malformed doping file", FATAL_DOPING_FORMAT, 6},
    };
    for (const Case& c : cases) EXPECT_EQ(c.code, c.number) << c.what;
}

TEST_F(RunControl, DeckRecordsAreCutAt80ColumnsWhileRead) {
    const std::string x80(80, 'x');
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> records;  // before blank padding to 80 columns
    };
    // Blank lines count as records, a last line without a line end is still read, and a final line
    // end adds no empty record. The NUL case passes its length explicitly, because construction
    // from a plain literal would stop at the first NUL.
    const Case cases[] = {
        {"short lines are padded", "AB\n\nC", {"AB", "", "C"}},
        {"a CR before the line end is dropped", "AB\r\n" + x80 + "\r\n", {"AB", x80}},
        {"a CR beyond column 81 is cut with the rest", x80 + "yyyy\r\nN\n", {x80, "N"}},
        {"a megabyte line is cut and the next line read whole",
         std::string(1 << 20, 'x') + "\nNEXT\n", {x80, "NEXT"}},
        {"NUL bytes are kept as characters", std::string("A\0B\n", 4), {std::string("A\0B", 3)}},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        bind_input_channel(CH_DECK, &in);
        // The line count runs on across reads, so each case starts it from zero.
        RUN.deck_line = 0;
        std::vector<std::string> got;
        for (std::string line; read_record(CH_DECK, line);) got.push_back(line);
        std::vector<std::string> want = c.records;
        // Applies the padding the table leaves out: "AB" becomes 80 characters with 78 blanks.
        for (std::string& w : want) w.resize(80, ' ');
        EXPECT_EQ(got, want) << c.what;
        EXPECT_EQ(RUN.deck_line, static_cast<int>(want.size())) << c.what;
    }
    // The channel still points to the last `in`, which was destroyed with its loop pass, so it is
    // bound back to the fixture's own stream.
    bind_input_channel(CH_DECK, &channels.deck);
}
