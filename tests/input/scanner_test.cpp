// The parameter scanner: number conversion, keyword-value pairs across
// continuation lines, yes/no values, the occurrence check and the markers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "core/params.h"
#include "core/run_record.h"
#include "deck_fixture.h"
#include "input/scanner.h"

using deck_fixture::run_deck;

namespace {

// Widening the float keeps its rounding error, so this lies about 1.5E-9 above 0.1. That is why
// 0.5 must convert to 5 * TENTH = 0.5000000074505806 and not to one half.
const double TENTH = static_cast<double>(0.1f);  // 0.100000001490116...

// Comparison is exact, so each expected value is built from the same products and sums as the
// digit rule: 1.25 is 1 + 2 * TENTH + 5 * TENTH². An exponent of 65537 is 65536 + 1, which leaves
// 1 in 16 bits, hence 1E1 = 10.
TEST(Realva, ConvertsEveryAcceptedForm) {
    struct Case { const char* what; const char* text; double expect; };
    // Expected values follow the digit-by-digit rule by hand: digits after the
    // point carry the single-precision tenth; equality is exact.
    const Case cases[] = {
        {"integer", "5", 5.0},
        {"trailing point", "5.", 5.0},
        {"leading point", ".5", 5 * TENTH},
        {"half is a little above 0.5", "0.5", 0.50000000745058060},
        {"exponent", "1E3", 1000.0},
        {"signed exponent", "1E+3", 1000.0},
        {"fraction and negative exponent", "2.5E-07", (2 + 5 * TENTH) * std::pow(10.0, -7)},
        {"two fraction digits", "1.25", 1 + 2 * TENTH + 5 * (TENTH * TENTH)},
        {"negative", "-3", -3.0},
        {"explicit plus", "+7", 7.0},
        {"lone minus sign is zero", "-", 0.0},
        {"lone point is zero", ".", 0.0},
        {"lone exponent letter is zero", "E", 0.0},
        {"ends at a comma", "4,5", 4.0},
        {"ends at an asterisk", "4*5", 4.0},
        {"ends at a blank", "4 5", 4.0},
        {"twenty characters", "00000000000000000042", 42.0},
        {"exponent wraps in 16 bits (65537 = 1)", "1E65537", 10.0},
    };
    for (const Case& c : cases) {
        // The start value 7 is neither result code, so reading 0 afterwards proves that a
        // successful conversion sets the flag itself.
        short ierr = 7;
        // The length covers the whole text, "4,5" being passed as three characters, so the stop at
        // a comma, asterisk or blank has to come from REALVA and not from the length.
        const double v = REALVA(c.text, static_cast<short>(std::string_view(c.text).size()), ierr);
        EXPECT_EQ(ierr, 0) << c.what;
        EXPECT_EQ(v, c.expect) << c.what;
    }
}

// A refused number returns 0.0, the same value as the accepted "-", "." and "E", so only ierr = 1
// tells a refusal from a real zero.
TEST(Realva, RefusesMalformedNumbers) {
    const char* texts[] = {
        "1.5e-6",   // lower-case exponent letter
        "1..2",     // second point
        "1-2",      // sign in the middle
        "+-1",      // two signs
        "1E3.5",    // point in the exponent
        "X",        // letter
        "=1E-4",    // leading equals sign
        "1E400",    // too large for a double
        "0E400",    // zero times an infinite power is no number either
    };
    for (const char* t : texts) {
        short ierr = 0;
        EXPECT_EQ(REALVA(t, static_cast<short>(std::string_view(t).size()), ierr), 0.0) << t;
        EXPECT_EQ(ierr, 1) << t;
    }
}

// The X sits just behind the two characters passed; reading it would spoil the number. ierr starts
// at 1 here to show that success clears an old error.
TEST(Realva, ReadsOnlyItsLength) {
    short ierr = 1;
    EXPECT_EQ(REALVA("12X", 2, ierr), 12.0);
    EXPECT_EQ(ierr, 0);
}

// DEVICE L (first letter) and W, read through the whole deck reader.
struct PairCase {
    const char* what;
    // May hold several lines separated by newlines, for continuation and comment lines.
    std::string lines;      // deck after the title
    double L;               // stored channel length
    // Kept apart from the value because a refused number can still count as given: "L=1.5e-6"
    // stores 0 with the flag set, while "L=" or a value of 21 characters leaves it clear.
    bool L_given;
    double W;               // stored width
    // Kind letter and column, counted from 1 in the line the marker belongs to: in "DE L 1E-4" the
    // L is S4 and the number S6, while an error at the start of "1E-4" in "+1E-4" is S2.
    std::vector<std::string> markers;
};

// A stray equals sign costs the column after it. In "DE =W=1E-3" the sign at 4 swallows the W, the
// sign at 6 swallows the 1, and the remaining "E-3" is a keyword without a value at 8. For the
// right edge, 64 blanks after DE put L at column 67 and the last digit of 1E-4 at 72; the 5 of
// "1E-45" falls on 73 and is dropped.
TEST(Iparse, KeywordValuePairs) {
    const double e4 = std::pow(10.0, -4);
    const PairCase cases[] = {
        {"no blanks", "DE L=1E-4", 1E-4, true, 0, {}},
        {"blanks around the equals sign", "DE L = 1E-4", 1E-4, true, 0, {}},
        {"blank after the equals sign", "DE L= 1E-4", 1E-4, true, 0, {}},
        {"no equals sign: the number is the next keyword", "DE L 1E-4", 0, false, 0, {"S4", "S6"}},
        {"asterisk starts a comment after the value", "DE W=2.0E-4*width L=1", 0, false, 2 * e4, {}},
        {"value of 21 characters, scan goes on", "DE L=123456789012345678901 W=1E-3", 0, false, 1E-3,
         {"S6"}},
        {"lower-case exponent letter", "DE L=1.5e-6", 0, true, 0, {"S6"}},
        {"keyword given twice stores the second", "DE L=1E-4 L=2E-4", 2 * e4, true, 0, {"O11"}},
        {"two equals signs", "DE L==1E-4", 0, true, 0, {"S6"}},
        {"stray equals sign skips the column after it", "DE =5 L=1E-4", 1E-4, true, 0, {"S4"}},
        {"stray equals sign before a keyword", "DE =W=1E-3", 0, false, 0, {"S4", "S6", "S8"}},
        {"keyword alone at the end of the line", "DE L", 0, false, 0, {"S4"}},
        {"nothing after the equals sign", "DE L=", 0, false, 0, {"S4"}},
        {"empty value before a comma", "DE L=,W=1E-3", 0, false, 1E-3, {"S6"}},
        {"commas separate pairs", "DE,L=1E-4,,W=1E-3", 1E-4, true, 1E-3, {}},
        {"continuation line", "DE L=1E-4\n+ W=1E-3", 1E-4, true, 1E-3, {}},
        {"comment between continuation lines", "DE L=1E-4\n* width next\n+W=1E-3", 1E-4, true, 1E-3, {}},
        {"blank line ends the statement", "DE L=1E-4\n\n+W=1E-3", 1E-4, true, 0, {"S1"}},
        {"keyword and value split over two lines", "DE L=\n+1E-4", 0, false, 0, {"S4", "S2"}},
        {"value may reach column 72", "DE" + std::string(64, ' ') + "L=1E-4", 1E-4, true, 0, {}},
        {"column 73 is not part of the value", "DE" + std::string(64, ' ') + "L=1E-45", 1E-4, true, 0, {}},
        {"keyword at column 72 has no room for its value", "DE" + std::string(69, ' ') + "L=1E-4", 0, false,
         0, {"S72"}},
    };
    for (const PairCase& c : cases) {
        // PAR is global and refilled by each run, the defaults first, so the checks must follow
        // directly. Cases without L coming after cases with it also show that nothing is carried
        // over.
        const auto run = run_deck("TITLE\n" + c.lines + "\n");
        EXPECT_EQ(PAR.DE.L.v, c.L) << c.what;
        EXPECT_EQ(PAR.DE.L.occ, c.L_given) << c.what;
        EXPECT_EQ(PAR.DE.W.v, c.W) << c.what;
        EXPECT_EQ(run.markers(), c.markers) << c.what;
    }
}

TEST(Iparse, CommaInsideAKeywordMakesOneKeyword) {
    // "L,W" is one keyword beginning with L: it sets L to the value.
    run_deck("TITLE\nDE L,W=1E-3\n");
    EXPECT_EQ(PAR.DE.L.v, 1E-3);
    // The comma separates pairs only outside a keyword; in "DE,L=1E-4,,W=1E-3" above both L and W
    // are set, here W is never seen.
    EXPECT_FALSE(PAR.DE.W.occ);
}

// A thousandth of the bound is tolerated: the upper limit 1E-3 becomes about 1.001E-3, so
// 1.0005E-3 passes and 1.002E-3 is marked. At the lower end 1E-6 becomes about 0.999E-6, between
// 0.9995E-6 and 0.998E-6.
TEST(Getrea, RangeIsWidenedByATenthOfAPercent) {
    struct Case { const char* what; const char* value; std::vector<std::string> markers; };
    // DEVICE T accepts 1E-6 (s) ... 1E-3 (s).
    const Case cases[] = {
        {"just inside the widened upper bound", "1.0005E-3", {}},
        {"beyond the widened upper bound", "1.002E-3", {"P4"}},
        {"just inside the widened lower bound", "0.9995E-6", {}},
        {"beyond the widened lower bound", "0.998E-6", {"P4"}},
    };
    for (const Case& c : cases) {
        const auto run = run_deck(std::string("TITLE\nDE T=") + c.value + "\n");
        EXPECT_EQ(run.markers(), c.markers) << c.what;
        EXPECT_TRUE(PAR.DE.T.occ) << c.what;
        EXPECT_NE(PAR.DE.T.v, 0.0) << c.what << ": an out-of-range value stays stored";
    }
}

TEST(Getrea, ValuesBeyondTheRangeAreCautionsAndOnlyUnsimulableOnesStop) {
    struct Case { const char* what; const char* line; bool simulable; };
    // Markers are at the keyword column, 4 in these one-keyword statements.
    // DEVICE S and D accept 1E-6 ... 1E-2 (0: ten insulator thicknesses), I 1 ... 20;
    // OP IN 1E-20 ... 1E15 (0 or below: computed), TE 77 ... 450 (simulated
    // from 10 to 1000 K); INTERFACE XI -1E-2 ... 1E-2 (-2: no localised charge),
    // FS -1E15 ... 1E15; RECOMB AN 0 ... 1E9 (-1: computed); MO MB 0.1 ... 10
    // (simulated down to 0.05); PROFILE TO 0 ... 1E-3.
    const Case cases[] = {
        {"source region of ten insulator thicknesses", "DE S=0", true},
        {"drain region of ten insulator thicknesses", "DE D=0", true},
        {"computed intrinsic density", "OP IN=0", true},
        {"computed intrinsic density, negative", "OP IN=-1", true},
        {"no localised interface charge", "IN XI=-2 CI=5E11 SI=1E-5", true},
        {"computed recombination coefficient", "RE AN=-1", true},
        {"far below a negative bound", "IN FS=-2E16", true},
        {"below a bound of zero", "PR TO=-1E-9", true},
        {"the lowest temperature simulated", "OP TE=10", true},
        {"below it", "OP TE=9.9", false},
        {"zero temperature", "OP TE=0", false},
        {"the highest temperature simulated", "OP TE=1000", true},
        {"above it", "OP TE=1001", false},
        {"far beyond", "OP TE=1E300", false},
        {"the smallest saturation exponent", "MO MB=0.05", true},
        {"a smaller one", "MO MB=0.049", false},
        {"zero permittivity", "DE I=0", false},
    };
    // This deck must raise no physical error of its own, since the checks below expect exactly
    // one, from the line added after it. PHYSCK=NO is set so that a stop can only be due to a
    // value that cannot be simulated.
    const std::string before = "TITLE\nDEVICE C=N L=1E-4 T=2E-6 W=1E-3\nPROFILE NB=1E16 NS=1E20 TE=950 TI=1800\n"
                               "BIAS UD=1 UG=2\nOP PHYSCK=NO\n";
    for (const Case& c : cases) {
        const auto run = run_deck(before + c.line + "\nEN\n");
        EXPECT_EQ(run.markers(), std::vector<std::string>{"P4"}) << c.what;
        EXPECT_EQ(RUN.physical_errors, 1) << c.what;
        const auto body = run.body();
        // Whole records are compared, so the eleven leading blanks are part of the expected text.
        const auto said = std::count(body.begin(), body.end(), "           VALUE CANNOT BE SIMULATED");
        EXPECT_EQ(said, c.simulable ? 0 : 1) << c.what;
        EXPECT_EQ(run.stop.has_value(), !c.simulable) << c.what << ": stops whatever PHYSCK says";
    }
}

// In "OU DC=" the value starts at column 7. A refused value still marks the keyword as given and
// stores false, so X and NO differ only by the marker.
TEST(Getlog, FirstLetterDecides) {
    struct Case { const char* value; bool expect; std::vector<std::string> markers; };
    const Case cases[] = {
        {"YES", true, {}}, {"Y", true, {}}, {"NO", false, {}}, {"NONSENSE", false, {}},
        {"X", false, {"S7"}}, {"yes", false, {"S7"}},
    };
    for (const Case& c : cases) {
        const auto run = run_deck(std::string("TITLE\nOU DC=") + c.value + "\n");
        EXPECT_EQ(PAR.OU.DC.v, c.expect) << c.value;
        EXPECT_TRUE(PAR.OU.DC.occ) << c.value;
        EXPECT_EQ(run.markers(), c.markers) << c.value;
    }
}

// The kind letter stands at position 10 + column, under the echoed character: L is at column 4, so
// its S is the 14th character of the record, and T at column 11 puts the P at 21. The longer
// *CAUTION* heading takes fewer blanks to get there.
TEST(Errmsg, MarkerLinesSitUnderTheDeckColumn) {
    const auto run = run_deck("TITLE\nDE L 1E-4 T=5E-3\n");
    const std::vector<std::string> expect = {
        "          DE L 1E-4 T=5E-3",
        " *ERROR*     S",
        " *ERROR*       S",
        " *CAUTION*          P",
    };
    const auto body = run.body();
    // Must be an ASSERT: the next check builds a range of four records, which would run past the
    // end of a shorter body.
    ASSERT_GE(body.size(), expect.size());
    EXPECT_EQ(std::vector<std::string>(body.begin(), body.begin() + 4), expect);
    EXPECT_EQ(RUN.syntax_errors, 2);
    EXPECT_EQ(RUN.physical_errors, 1 + 1);  // the T caution and the drain-voltage check
}

TEST(Errmsg, MarkersGoToTheListingOnly) {
    const auto run = run_deck("TITLE\nDE L 1E-4\n");
    for (const std::string& r : run.reference) EXPECT_EQ(r.find("*ERROR*"), std::string::npos) << r;
}

TEST(Errmsg, CountsAreHeldAtTheLargest16BitValue) {
    // 35 stray equals signs per line, 1000 lines: more errors than a 16-bit count holds.
    std::string deck = "TITLE\nDE";
    for (int line = 0; line < 1000; ++line) {
        // A blank precedes each sign because a stray sign skips the column after it; with "=="
        // every second one would go uncounted. DE and 35 pairs fill exactly 2 + 70 = 72 columns,
        // so no sign falls outside the part that is read.
        for (int k = 0; k < 35; ++k) deck += " =";
        deck += "\n+";
    }
    const auto run = run_deck(deck + "\n");
    // Only the count is capped, not the listing: all 35 * 1000 markers are printed. A wrapped
    // 16-bit count would read 35000 - 65536 = -30536 instead of 32767.
    EXPECT_EQ(run.markers().size(), 35000u);
    EXPECT_EQ(RUN.syntax_errors, 32767);
    ASSERT_TRUE(run.stop.has_value());
}

// The console notes of a deck, as "line:column: text".
std::vector<std::string> notes_of(const std::string& deck) {
    // Starts from an empty record, so that notes left by earlier decks are not returned with those
    // of this one.
    RUN = RunRecord{};
    run_deck(deck);
    std::vector<std::string> notes;
    for (const InputDiagnostic& d : RUN.diagnostics)
        if (d.severity == Severity::Note)
            notes.push_back(std::to_string(d.line) + ":" + std::to_string(d.column) + ": " + d.text);
    return notes;
}

TEST(UpperCaseHint, OnePerRunAtTheFirstLowerCaseWordThatWouldBeRead) {
    const std::string tail = " is (statements, keywords, letter values and the exponent E all are)";
    struct Case {
        const char* what;
        std::string deck;
        std::vector<std::string> notes;
        std::vector<std::string> markers;  // the listing's markers: unchanged by the hint
    };
    // The hint comes on top of the errors and never replaces them: "DEVICE c=N l=1E-4" is marked
    // at both 8 and 12 but noted only at 8. It needs an upper-case form that would be accepted,
    // which X, Q and 1F-4 are not.
    const Case cases[] = {
        {"a lower-case statement word", "T\ndevice C=N\n",
         {"2:1: the deck language is upper case: 'device' is no statement, 'DEVICE'" + tail}, {"S1"}},
        {"lower-case keywords inside an upper-case statement: the first one", "T\nDEVICE c=N l=1E-4\n",
         {"2:8: the deck language is upper case: 'c' is no keyword, 'C'" + tail}, {"S8", "S12"}},
        {"a lower-case keyword of two significant letters", "T\nOPTIONS model=1-D\n",
         {"2:9: the deck language is upper case: 'model' is no keyword, 'MODEL'" + tail}, {"S9"}},
        {"a lower-case letter value", "T\nDEVICE C=n\n",
         {"2:10: the deck language is upper case: 'n' is no value of C, 'N'" + tail}, {"S10"}},
        {"a lower-case letter value of a keyword that also takes numbers", "T\nDEVICE I=oxide\n",
         {"2:10: the deck language is upper case: 'oxide' is no value of I, 'OXIDE'" + tail}, {"S10"}},
        {"a lower-case yes/no value", "T\nOUTPUT NO=yes\n",
         {"2:11: the deck language is upper case: 'yes' is no yes/no value, 'YES'" + tail}, {"S11"}},
        {"a lower-case exponent", "T\nDEVICE L=1e-4\n",
         {"2:10: the deck language is upper case: '1e-4' is no number, '1E-4'" + tail}, {"S10"}},
        {"a lower-case exponent of a voltage", "T\nBIAS UD=3e-1\n",
         {"2:9: the deck language is upper case: '3e-1' is no number, '3E-1'" + tail}, {"S9"}},
        {"one hint per run, whatever follows", "T\ndevice C=N\nPROFILE nb=1E16\nDEVICE L=1e-4\n",
         {"2:1: the deck language is upper case: 'device' is no statement, 'DEVICE'" + tail},
         {"S1", "S9", "S10"}},
        {"no hint where the upper case would be wrong too", "T\nDEVICE x=1 C=q L=1f-4\nxx\n", {},
         {"S8", "S14", "S18", "S1"}},
        {"no hint for an upper-case deck", "T\nDEVICE C=N L=1E-4\n", {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(notes_of(c.deck), c.notes) << c.what;
        // The deck is run a second time because notes_of hands back the notes alone.
        EXPECT_EQ(run_deck(c.deck).markers(), c.markers) << c.what;
    }
}

// The fixed seed makes every run produce the same 200 decks, so a failure can be repeated.
// run_deck catches only FatalStop; any other exception fails the test.
TEST(Scanner, AnyBytesNeitherCrashNorHang) {
    // Deck lines of arbitrary bytes (no line ends), each behind every statement word.
    std::mt19937 random(12345);
    const char* words[] = {"BI ", "DE ", "EN ", "IM ", "IN ", "MO ", "OP ", "OU ", "PR ", "RE ", "ST ", "+", ""};
    for (int deck = 0; deck < 200; ++deck) {
        std::string text = "TITLE\n";
        for (int line = 0; line < 6; ++line) {
            text += words[random() % std::size(words)];
            // Up to 99 bytes after the word, so that many lines run past column 72.
            const int length = static_cast<int>(random() % 100);
            for (int k = 0; k < length; ++k) {
                char c = static_cast<char>(random() % 256);
                // A newline would split the line and bring the random bytes to column 1 without
                // their statement word.
                if (c == '\n') c = '=';
                text += c;
            }
            text += '\n';
        }
        const auto run = run_deck(text);
        // Whatever the deck holds, and even if it is refused, the four records of the page header
        // must have been written.
        EXPECT_GE(run.listing.size(), 4u);
    }
}

}  // namespace
