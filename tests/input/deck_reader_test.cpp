// The deck reader: title, echo, statement dispatch, the end of the deck, the
// completion of the selections and the stop decision.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "core/params.h"
#include "core/run_record.h"
#include "deck_fixture.h"

using deck_fixture::echo;
using deck_fixture::run_deck;

namespace {

// The accepted 1 um n-channel deck of the examples.
std::string example(const char* name) {
    // A file that cannot be opened gives an empty string and no error here, so
    // MinimalNmosDeckIsAccepted checks for that before it runs the deck.
    std::ifstream in(std::string(KALOTRA_SOURCE_DIR) + "/examples/" + name);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Has no title line and ends in a newline: StopDecision puts a title before it and appends further
// statements directly behind it. A statement added without its own newline would still parse, but
// one glued to a missing final newline would become part of the BI line.
const char* ACCEPTED_BODY =
    "DE C=N L=1E-4 T=2E-6 W=1E-3\n"
    "PR NB=1E16 NS=1E20 TE=1000 TI=3600\n"
    "BI UD=0.1 UG=2\n";

// All five messages come from the checks made after reading, as no statement was there to be
// faulty. The drain-voltage message counts as a physical error, the other four as occurrence
// errors, which gives the counts 4 and 1 below.
TEST(DeckReader, TitleOnlyReportsMissingData) {
    const auto run = run_deck("A TITLE AND NOTHING ELSE\n");
    ASSERT_TRUE(run.stop.has_value());
    EXPECT_EQ(run.stop->code, 1);
    const std::vector<std::string> expect = {
        "0*ERROR*    MISSING DATA ON *DEVICE* STATEMENT",
        "0*ERROR*    MISSING DATA ON *BIAS* STATEMENT",
        "0*ERROR*    MISSING DATA ON *PROFILE* STATEMENT",
        "0*ERROR*    SOURCE-DRAIN VOLTAGE TOO SMALL",
        "0*ERROR*    INCONSISTENT DATA ON PROFILE CARD!",
    };
    // Later records are left open: only the first five are compared, and the size assertion ends
    // the test before begin() + 5 could pass the end.
    const auto body = run.body();
    ASSERT_GE(body.size(), expect.size());
    EXPECT_EQ(std::vector<std::string>(body.begin(), body.begin() + 5), expect);
    EXPECT_EQ(RUN.occurrence_errors, 4);
    EXPECT_EQ(RUN.physical_errors, 1);
    EXPECT_EQ(RUN.syntax_errors, 0);
}

// Without even a title line the stop code is 3, where a deck refused for its contents gives 1. The
// stop comes before the reference file gets its heading.
TEST(DeckReader, EmptyDeckStopsBeforeAnyHeader) {
    const auto run = run_deck("");
    ASSERT_TRUE(run.stop.has_value());
    EXPECT_EQ(run.stop->code, 3);
    for (const std::string& r : run.reference) EXPECT_EQ(r.find("REFERENCE FILE"), std::string::npos);
}

TEST(DeckReader, TitleAndEchoOnBothChannels) {
    const auto run = run_deck("MY TITLE\nDE C=N\n* a comment\n\nBI UD=1\n");
    // The title is held at a fixed 80 characters: 8 of text and 72 blanks.
    EXPECT_EQ(RUN.title, "MY TITLE" + std::string(72, ' '));
    // The reference file indents by 11 blanks, one more than the listing, and also shows the title
    // as a line of its own. The date is trimmed because records() trims the whole record it ends.
    const std::vector<std::string> reference_head = {
        "1          *KALOTRA* REFERENCE FILE     " + deck_fixture::trimmed(RUN.date),
        "",
        "           MY TITLE",
        "           DE C=N",
        "           * a comment",
        "",
        "           BI UD=1",
    };
    ASSERT_GE(run.reference.size(), reference_head.size());
    EXPECT_EQ(std::vector<std::string>(run.reference.begin(), run.reference.begin() + 7), reference_head);
    // The blank deck line is echoed too; after trimming it reads as an empty record, so it still
    // takes a place in the order.
    const std::vector<std::string> listing_head = {echo("DE C=N"), echo("* a comment"), "", echo("BI UD=1")};
    const auto body = run.body();
    ASSERT_GE(body.size(), listing_head.size());
    EXPECT_EQ(std::vector<std::string>(body.begin(), body.begin() + 4), listing_head);
    EXPECT_EQ(RUN.page, 1);
}

TEST(DeckReader, EchoIsNotPaged) {
    std::string deck = "TITLE\n";
    for (int k = 0; k < 200; ++k) deck += "* comment line\n";
    const auto run = run_deck(deck);
    // A "1" in the first position is the line-printer sign for a new page. Echoed lines begin with
    // ten blanks, so a header is what this counts, and 200 comment lines must not bring a second
    // one.
    EXPECT_EQ(std::count_if(run.listing.begin(), run.listing.end(),
                            [](const std::string& r) { return r.starts_with("1"); }),
              1);
    EXPECT_EQ(RUN.page, 1);
}

// The column in an expected marker is where the statement word begins: "  D" gives S3. With 71
// blanks before "DE" the D stands in column 72 and the E in the ignored column 73, which leaves a
// one-letter word and S72; with 70 blanks both letters fit.
TEST(DeckReader, StatementWords) {
    struct Case {
        const char* what;
        std::string lines;
        std::vector<std::string> markers;
        bool length_given;  // DEVICE L was read
    };
    // "DE W=1E-3" has 9 characters, so 63 blanks fill the line to column 72 and the L that follows
    // falls in column 73.
    const std::string pad72 = std::string(72 - 9, ' ');
    const Case cases[] = {
        {"full statement word", "DEVICE L=1E-4", {}, true},
        {"two letters suffice", "DE L=1E-4", {}, true},
        {"lower case is unknown", "device L=1E-4", {"S1"}, false},
        {"DE alone is a DEVICE statement", "DE\n+L=1E-4", {}, true},
        {"one-letter word", "D L=1E-4", {"S1"}, false},
        {"one-letter word after blanks", "  D", {"S3"}, false},
        {"leading comma", ", DE L=1E-4", {"S1"}, false},
        {"comment line", "*DE L=1E-4", {}, false},
        {"asterisk as first non-blank", "   * DE L=1E-4", {}, false},
        {"unknown code", "ZZ L=1E-4", {"S1"}, false},
        {"comma after one letter", "D,L=1E-4", {"S1"}, false},
        {"continuation of a faulty line is a statement line", "XX\n+L=1E-4", {"S1", "S1"}, false},
        {"statement word in columns 71-72, parameters on the continuation",
         std::string(70, ' ') + "DE\n+L=1E-4", {}, true},
        {"statement word starting at column 72 is one letter", std::string(71, ' ') + "DE", {"S72"}, false},
        {"text in columns 73-80 is ignored", std::string(72, ' ') + "DE L=1", {}, false},
        {"keyword in columns 73-80 is ignored", "DE W=1E-3" + pad72 + "L=1E-4", {}, false},
    };
    for (const Case& c : cases) {
        const auto run = run_deck("TITLE\n" + c.lines + "\n");
        EXPECT_EQ(run.markers(), c.markers) << c.what;
        // A false expected after a true one holds because run_deck calls PDATA before every deck,
        // which puts the flags in PAR back.
        EXPECT_EQ(PAR.DE.L.occ, c.length_given) << c.what;
    }
}

// The continuation line still belongs to EN, so B is set. The line after it is fetched and echoed
// but not interpreted, and the one after that never leaves the channel. The two searches of the
// reference file below tell these cases apart.
TEST(DeckReader, EnStatementEndsTheDeck) {
    const auto run = run_deck("TITLE\nEN E=0.001\n+B=YES\nDE L=1E-4\nDE W=1E-3\n");
    EXPECT_TRUE(PAR.EN.B.v);
    EXPECT_TRUE(PAR.EN.E.occ);
    EXPECT_FALSE(PAR.DE.L.occ);
    EXPECT_FALSE(PAR.DE.W.occ);
    const auto& ref = run.reference;
    EXPECT_NE(std::find(ref.begin(), ref.end(), "           DE L=1E-4"), ref.end()) << "echoed, not read";
    EXPECT_EQ(std::find(ref.begin(), ref.end(), "           DE W=1E-3"), ref.end()) << "never read";
}

// AL=YES turns on what the chosen model can deliver: AV and MA need AVL or HOT, TC needs HOT, and
// PH is off with HOT. NO=YES clears the rest but leaves IN, MA and MI as they stand, so MI, on by
// default, survives in the last case while AV=YES is dropped.
TEST(DeckReader, OutputSelectionCompletion) {
    struct Case {
        const char* what;
        const char* lines;
        // AV CC DC EL ET IN JL JT MA MI MO PH PS RH TC
        const char* expect;
    };
    const Case cases[] = {
        {"defaults", "", "010110000100100"},
        {"all with 2-D", "OU AL=YES", "011111110111110"},
        {"all with AVL", "OU AL=YES\nOP MODEL=AVL", "111111111111110"},
        {"all with HOT", "OU AL=YES\nOP MODEL=HOT", "111111111110111"},
        {"none keeps IN, MA and MI", "OU NO=YES IN=YES MI=YES AV=YES MA=YES\nOP MODEL=AVL",
         "000001001100000"},
        {"none wins over all", "OU NO=YES AL=YES", "000000000100000"},
    };
    // The returned records are not needed; the completed switches are read from the global PAR,
    // which holds the state of the latest run.
    for (const Case& c : cases) {
        run_deck(std::string("TITLE\n") + c.lines + "\n");
        const OutputParams& u = PAR.OU;
        // The order must match the letters listed above the expect field, as a digit is tied to
        // its switch by position alone.
        const bool got[] = {u.AV.v, u.CC.v, u.DC.v, u.EL.v, u.ET.v, u.IN.v, u.JL.v, u.JT.v,
                            u.MA.v, u.MI.v, u.MO.v, u.PH.v, u.PS.v, u.RH.v, u.TC.v};
        std::string text;
        for (bool b : got) text += b ? '1' : '0';
        EXPECT_EQ(text, c.expect) << c.what;
    }
}

// PHYSCK is on unless a deck turns it off, as the second case shows. Turning it off lets cautions
// and physical checks pass, but syntax and occurrence errors stop the run regardless. TE=500 is
// beyond the accepted range yet can be simulated, so it counts as a mere caution.
TEST(DeckReader, StopDecision) {
    struct Case { const char* what; const char* extra; bool stops; };
    const Case cases[] = {
        {"accepted", "", false},
        {"a caution stops with PHYSCK", "OP TE=500\n", true},
        {"a caution passes without PHYSCK", "OP TE=500 PHYSCK=NO\n", false},
        {"a physical check passes without PHYSCK", "BI UB=0.5\nOP PHYSCK=NO\n", false},
        {"a syntax error always stops", "OP PHYSCK=NO XX=1\n", true},
        {"an occurrence error always stops", "OP PHYSCK=NO TE=300 TE=300\n", true},
    };
    for (const Case& c : cases) {
        const auto run = run_deck(std::string("TITLE\n") + ACCEPTED_BODY + c.extra);
        EXPECT_EQ(run.stop.has_value(), c.stops) << c.what;
        // An accepted deck leaves the optional empty, so the code may be read only after this
        // test.
        if (run.stop) {
            EXPECT_EQ(run.stop->code, 1) << c.what;
        }
    }
}

TEST(Examples, MinimalNmosDeckIsAccepted) {
    const std::string deck = example("nmos_1um.deck");
    ASSERT_FALSE(deck.empty());
    const auto run = run_deck(deck);
    EXPECT_FALSE(run.stop.has_value());
    EXPECT_TRUE(run.markers().empty());
    // Messages of the closing checks begin with "0*" and have no marker under an echoed line, so
    // the check of markers() above would not notice them.
    for (const std::string& r : run.body()) EXPECT_FALSE(r.starts_with("0*")) << r;
    EXPECT_EQ(PAR.OP.MO.v, 3);
    EXPECT_EQ(PAR.OP.TE.v, 300.0);
    // A stored count is one more than the steps asked for, so a product of 1 means no stepping: a
    // single bias point.
    EXPECT_EQ(PAR.ST.NB.v * PAR.ST.ND.v * PAR.ST.NG.v, 1);
    EXPECT_EQ(PAR.DE.C.v, 1);
    EXPECT_EQ(PAR.PR.code, 0);
    // The single-precision 0.01, as printed to 15 digits.
    EXPECT_NEAR(PAR.EN.E.v, 9.99999977648258E-03, 1E-17);
}

TEST(Examples, ErrorDeckShowsEveryKind) {
    const auto run = run_deck(example("errors.deck"));
    ASSERT_TRUE(run.stop.has_value());
    EXPECT_EQ(run.stop->code, 1);
    const std::vector<std::string> markers = run.markers();
    // The first character of a marker is its kind, so this asks for at least one S, O and P, in
    // whatever order and number.
    for (char kind : {'S', 'O', 'P'})
        EXPECT_TRUE(std::any_of(markers.begin(), markers.end(),
                                [kind](const std::string& m) { return m[0] == kind; }))
            << kind;
    // A "?" stands for a P under the error heading, or another kind under the caution heading.
    EXPECT_EQ(std::count(markers.begin(), markers.end(), "?"), 0);
    // Markers begin with a blank and then an asterisk, so the "0*" filter leaves them out and
    // keeps the messages of the closing checks in their printed order.
    std::vector<std::string> messages;
    for (const std::string& r : run.body())
        if (r.starts_with("0*")) messages.push_back(r);
    const std::string tail = " WILL NEVER BE CALCULATED AND CANNOT BE PRINTED...IGNORED";
    const std::vector<std::string> expect = {
        "0*ERROR*    MISSING DATA ON *DEVICE* STATEMENT",
        "0*ERROR*    MISSING DATA ON *DEVICE* STATEMENT",
        "0*CAUTION*  CONFLICTING OPTIONS ON *DEVICE* AND *BIAS* OR *STEP STATEMENT",
        "0*ERROR*    FLATBAND VOLTAGE OVERDETERMINED",
        "0*ERROR*    SOURCE-DRAIN VOLTAGE TOO SMALL",
        "0*ERROR*    NON PHYSICAL PREDEPOSITION GIVEN",
        "0*ERROR*    NON PHYSICAL BIASING GIVEN",
        "0*ERROR*    BIAS OUT OF ALLOWED RANGE",
        "0*WARNING*  CARRIER TEMPERATURE(S)" + tail,
    };
    // The whole list is compared, so order and repeats count: the missing DEVICE data are reported
    // twice, and a new, lost or swapped message fails the test.
    EXPECT_EQ(messages, expect);
}

}  // namespace
