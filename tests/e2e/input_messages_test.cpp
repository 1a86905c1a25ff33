// Console messages that say what to fix in a deck: tabs, lower-case
// statements, text beyond column 72, the missing keywords of a MISSING DATA
// error and the accepted range of a caution. The listing keeps its texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/program_run.h"

namespace {

using e2e::Outcome;
using e2e::Program;
using e2e::read_file;
using e2e::write_file;

const std::string kDevice = "DEVICE C=N L=1E-4 T=2E-6 W=1E-3\n";
const std::string kProfile = "PROFILE NB=1E16 NS=1E20 TE=950 TI=1800\n";
// Has to come last in a deck because it carries EN; cases that add a STEP or OP statement put it
// in front of this block.
const std::string kBias = "BIAS UD=0.1 UG=2\nOP MODEL=1-D\nOU NO=YES\nEN\n";

// A line of the deck padded with blanks to column 72, then `beyond`.
std::string with_columns_73_80(const std::string& line, const std::string& beyond) {
    // `line` may hold at most 72 characters: the subtraction is unsigned, so a longer one would
    // wrap to a huge count and the string constructor would throw. The 38 characters of the
    // PROFILE line get 34 blanks, which puts the first character of `beyond` in column 73.
    return line + std::string(72 - line.size(), ' ') + beyond + "\n";
}

TEST_F(Program, ConsoleSaysWhatToFixInTheDeck) {
    struct Case {
        const char* what;
        std::string deck;
        // 1 for a deck with errors, 0 for one that runs, with or without notes and cautions.
        int status;
        std::vector<std::string> lines;  // on standard error, in this order
        // Texts that may occur nowhere on standard error, such as a second upper-case hint or the
        // refusal of a deck that is accepted.
        std::vector<std::string> absent;
    };
    // Positions read file:line:column, both counted from 1. The tab after the six letters of
    // DEVICE is therefore 2:7, and ' TO=1E-6' starts with a blank in column 73, so its text is
    // reported at 74. An expected text ending in a newline also pins the end of the message; one
    // without it matches only the beginning.
    const Case cases[] = {
        {"a tab is named at its column",
         "T\nDEVICE\tC=N L=1E-4 T=2E-6 W=1E-3\n" + kProfile + kBias, 1,
         {"t.deck:2:7: note: a tab character, which the deck language does not read as a blank: "
          "replace it by blanks\n",
          "t.deck:2:1: error: MISSING DATA ON *DEVICE* STATEMENT: C not given (L, W, T and C are "
          "required)\n"},
         {}},
        {"lower-case statements get one hint",
         "T\ndevice C=N L=1E-4 T=2E-6 W=1E-3\nprofile NB=1E16 NS=1E20 TE=950 TI=1800\n" + kBias, 1,
         {"t.deck:2:1: error: syntax (S) at 'device'\n"
          "t.deck:2:1: note: the deck language is upper case: 'device' is no statement, 'DEVICE' is",
          "t.deck:3:1: error: syntax (S) at 'profile'\n"},
         {"'profile' is no statement"}},
        {"text beyond column 72 of an accepted deck is noted, of a comment not",
         "T\n" + with_columns_73_80("* a comment", "SEQ00001") + kDevice +
             with_columns_73_80("PROFILE NB=1E16 NS=1E20 TE=950 TI=1800", " TO=1E-6") + kBias,
         0,
         {"t.deck:4:74: note: text beyond column 72 is ignored: 'TO=1E-6'\n"},
         {"SEQ00001", "kalotra: deck refused"}},
        {"a film device without K names K",
         "T\nDEVICE C=N L=1E-4 T=2E-6 W=1E-3 F=1E-5 B=1E-4\n" + kProfile + kBias, 1,
         {"t.deck:2:1: error: MISSING DATA ON *DEVICE* STATEMENT: K not given: a film device needs "
          "F (film), B (buried insulator) and K (its permittivity, 3.9 for oxide) together\n"},
         {}},
        {"a step without its number, and a profile without its diffusion",
         "T\n" + kDevice + "PROFILE NB=1E16 NS=1E20\nSTEP DD=0.1\n" + kBias, 1,
         {"MISSING DATA ON *PROFILE* STATEMENT: TI and TE not given (without a doping file NB, TE, "
          "TI and NS or a profile implant are required)\n",
          "MISSING DATA ON *STEP* STATEMENT: ND not given: each step comes with its number"},
         {}},
        {"a caution names the accepted range, also when PHYSCK=NO lets it pass",
         "T\n" + kDevice + "PROFILE NB=1E18 NS=1E20 TE=950 TI=1800\nOP PHYSCK=NO\n" + kBias, 0,
         {"t.deck:3:9: caution: value out of range (P) at 'NB=1E18': accepted 5E13 to 5E17\n"},
         {"deck refused"}},
        {"a step too small and a threshold current too small name their bounds",
         "T\n" + kDevice + kProfile + "STEP DG=0.001 NG=2\nOP PHYSCK=NO CU=1E-12\n" + kBias, 0,
         {"t.deck:4:6: caution: value out of range (P) at 'DG=0.001': accepted a step of at least 0.01 in "
          "magnitude\n",
          "t.deck:5:14: caution: value out of range (P) at 'CU=1E-12': accepted at least 1E-10 in magnitude\n"},
         {"deck refused"}},
    };
    for (const Case& c : cases) {
        write_file(dir / "t.deck", c.deck);
        const Outcome r = run("t.deck");
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
        // Each search starts behind the previous match, so the texts must appear in the listed
        // order, though other output may stand between them.
        std::size_t at = 0;
        for (const std::string& line : c.lines) {
            const std::size_t found = r.err.find(line, at);
            EXPECT_NE(found, std::string::npos) << c.what << ": " << line << "\nin\n" << r.err;
            // After a miss the position stays where it was: adding to npos would wrap around, and
            // the remaining texts can still be checked.
            if (found != std::string::npos) at = found + line.size();
        }
        for (const std::string& text : c.absent)
            EXPECT_EQ(r.err.find(text), std::string::npos) << c.what << ": " << text << "\nin\n" << r.err;
        const std::string listing = read_file(dir / "t.lis");
        // Each word comes from at least one console message expected above, so finding it in the
        // listing means that console wording has leaked there.
        for (const char* console_only : {"note", "not given", "accepted", "upper case"})
            EXPECT_EQ(listing.find(console_only), std::string::npos) << c.what << ": " << console_only;
    }
}

// --quiet keeps the messages of an accepted deck off the console.
TEST_F(Program, QuietRunOfAnAcceptedDeckPrintsNoNotes) {
    write_file(dir / "t.deck",
               "T\n" + kDevice + with_columns_73_80("PROFILE NB=1E16 NS=1E20 TE=950 TI=1800", "X") + kBias);
    // The run without the option shows that this deck does produce a note; otherwise the empty
    // standard error below would prove nothing about --quiet.
    EXPECT_NE(run("t.deck").err.find("note: text beyond column 72"), std::string::npos);
    const Outcome r = run("--quiet t.deck");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

}  // namespace
