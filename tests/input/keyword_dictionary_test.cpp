// The statements' keyword dictionaries: what each keyword stores, its
// occurrence flag and the markers it prints.
#include <gtest/gtest.h>

#include <cmath>
#include <variant>

#include "core/params.h"
#include "deck_fixture.h"

using deck_fixture::run_deck;

namespace {

// The reader weighs digits after the point with the single-precision tenth, which lies slightly
// above 0.1. Expected values are compared exactly, so they are built from it: "0.7" is stored as 7
// * TENTH, and the literal 0.7 would not match.
const double TENTH = static_cast<double>(0.1f);

using Field = std::variant<Par<double>*, Par<short>*, Par<bool>*>;

// Numbers, codes and switches all convert to double without loss, so one expect column serves the
// three field types: a switch reads 1 or 0, and a code reads as its number.
double value_of(const Field& f) {
    return std::visit([](auto* p) { return static_cast<double>(p->v); }, f);
}
// Tells whether the keyword was met in the deck, which is separate from whether its value was
// good: a refused value can leave the flag set.
bool given(const Field& f) {
    return std::visit([](auto* p) { return p->occ; }, f);
}

struct Case {
    const char* what;
    const char* line;        // one statement line after the title
    // Points into the global PAR, for slotted keywords at one slot. The address is taken when the
    // table is built and read after the run, so it relies on the fields staying in place while
    // PDATA and SUB01 refill them.
    Field field;
    // What the field holds after the run, also when the value was refused or the keyword unknown;
    // in the latter case it is the default.
    double expect;
    bool expect_given;
    std::vector<std::string> markers;  // kind and deck column
};

// The run must come first, as it resets PAR and then fills it; the field is read through its
// pointer afterwards. A case is a complete deck of title and one statement, so missing-data
// messages do arise, but markers() passes over them.
void check(const Case& c) {
    const auto run = run_deck(std::string("TITLE\n") + c.line + "\n");
    EXPECT_EQ(value_of(c.field), c.expect) << c.what << ": " << c.line;
    EXPECT_EQ(given(c.field), c.expect_given) << c.what << ": " << c.line;
    EXPECT_EQ(run.markers(), c.markers) << c.what << ": " << c.line;
}

// Range and occurrence markers stand under the keyword, markers for a bad value under the value:
// "PR FI=Q" gives S7, "DE G=0.7" gives P4. A value out of range stays stored. DEVICE keywords go
// by their first letter, so LENGTH sets L, while PROFILE keywords need two, so "N" alone is
// unknown.
TEST(StructureStatements, Keywords) {
    const Case cases[] = {
        {"gate letter A", "DE G=A", &PAR.DE.G, static_cast<double>(-0.59f), true, {}},
        {"gate letter P", "DE G=P", &PAR.DE.G, static_cast<double>(0.55f), true, {}},
        {"gate number", "DE G=-0.3", &PAR.DE.G, -(3 * TENTH), true, {}},
        {"gate number out of range", "DE G=0.7", &PAR.DE.G, 7 * TENTH, true, {"P4"}},
        {"gate letter given twice", "DE G=N G=A", &PAR.DE.G, static_cast<double>(-0.59f), true, {"O8"}},
        {"insulator by its first letter", "DE I=NITRIDE", &PAR.DE.I, static_cast<double>(7.2f), true, {}},
        {"insulator oxide", "DE I=O", &PAR.DE.I, static_cast<double>(3.9f), true, {}},
        {"insulator number", "DE I=11.7", &PAR.DE.I, 11 + 7 * TENTH, true, {}},
        {"channel type N", "DE C=N", &PAR.DE.C, 1, true, {}},
        {"channel type P", "DE C=P", &PAR.DE.C, -1, true, {}},
        {"channel type outside the list", "DE C=X", &PAR.DE.C, 3, true, {"S6"}},
        {"first letter of the keyword suffices", "DEVICE LENGTH=1E-4", &PAR.DE.L, 1E-4, true, {}},
        {"unknown keyword", "DE X=1", &PAR.DE.L, 0, false, {"S4"}},
        {"buried insulator", "DE B=1E-3", &PAR.DE.B, 1E-3, true, {}},
        {"film thickness too large", "DE F=1E-3", &PAR.DE.F, 1E-3, true, {"P4"}},
        {"doping file YES", "PR FI=YES", &PAR.PR.FI, 1, true, {}},
        {"doping file 1", "PR FI=1", &PAR.PR.FI, 1, true, {}},
        {"doping file 2", "PR FI=2", &PAR.PR.FI, 2, true, {}},
        {"doping file NO", "PR FI=NO", &PAR.PR.FI, 0, true, {}},
        {"doping file 0", "PR FI=0", &PAR.PR.FI, 0, true, {}},
        {"doping file letter outside the list", "PR FI=Q", &PAR.PR.FI, 0, true, {"S7"}},
        {"profile element", "PR EL=P", &PAR.PR.EL(1), 2, true, {}},
        {"profile element outside the list", "PR EL=X", &PAR.PR.EL(1), 0, true, {"S7"}},
        {"profile dose", "PR DO=1E12", &PAR.PR.DO(1), 1E12, true, {}},
        {"bulk doping below range", "PR NB=1E13", &PAR.PR.NB, 1E13, true, {"P4"}},
        {"one letter of a two-letter keyword", "PR N=1E16", &PAR.PR.NB, 0, false, {"S4"}},
        {"unknown two-letter keyword", "PR NA=1E16", &PAR.PR.NB, 0, false, {"S4"}},
        {"lateral factor", "PR LF=1", &PAR.PR.LF, 1, true, {}},
        {"implant element", "IM EL=A", &PAR.IM.EL(1), 4, true, {}},
        {"implant dose above range", "IM DO=1E15", &PAR.IM.DO(1), 1E15, true, {"P4"}},
        {"anneal time", "IMPLANT TI=600", &PAR.IM.TI, 600, true, {}},
        {"interface centre", "IN XI=-1E-3", &PAR.IN.XI, -1E-3, true, {}},
        {"interface charge", "INTERFACE NS=1E11", &PAR.IN.NS, 1E11, true, {}},
        {"interface trap density", "IN FS=-5E15", &PAR.IN.FS, -5E15, true, {"P4"}},
    };
    // No case sees what an earlier one stored, since run_deck sets the defaults anew; the order of
    // the table is free.
    for (const Case& c : cases) check(c);
}

// The code adds 2 if AS was given and 4 if XO was given, whatever their values: AS=NO still counts
// and XO=0 too, and both make 6. An element adds 1 in two situations: in slot 1 when the code is
// 0, and in slot 2 when it is 2. With XO given, the element in slot 1 leaves the code at 4.
TEST(StructureStatements, ProfileCompositionCode) {
    struct CodeCase { const char* what; const char* deck; short code; };
    const CodeCase cases[] = {
        {"nothing given", "PR NB=1E16", 0},
        {"lateral offset 0 still counts", "PR XO=0", 4},
        {"drain side of its own, either value", "PR AS=NO", 2},
        {"both", "PR AS=YES XO=1E-5", 6},
        {"element of slot 1 completes code 0", "PR EL=B", 1},
        {"element of slot 2 completes code 2", "PR AS=YES\nPR EL=B", 3},
        {"element of slot 1 does not complete code 4", "PR XO=0 EL=B", 4},
    };
    for (const CodeCase& c : cases) {
        // The code is worked out from the whole deck, so a case may hold several PROFILE
        // statements; the second one fills slot 2.
        run_deck(std::string("TITLE\n") + c.deck + "\n");
        EXPECT_EQ(PAR.PR.code, c.code) << c.what;
    }
}

// The slot goes by the number of the statement, not by which keywords it holds: first and third
// use slot 1, the second uses slot 2. IMPLANT and PROFILE count separately, so the first PROFILE
// starts at slot 1 again after three IMPLANTs.
TEST(StructureStatements, SlotsAlternate) {
    const auto run = run_deck(
        "TITLE\n"
        "IM AK=20 DO=1E11 EL=B\n"
        "IM AK=30 DO=2E11 EL=P\n"
        "IM AK=40 DO=3E11 EL=S\n"
        "PR NB=1E16 AK=50\n"
        "PR AK=60\n"
        "PR AK=70 NS=1E20\n");
    // The third IMPLANT overwrites slot 1, so 40 replaces 20 and the element becomes code 3. The
    // repeat is marked as an occurrence error, yet the later value is the one kept.
    EXPECT_EQ(PAR.IM.AK(1).v, 40);
    EXPECT_EQ(PAR.IM.EL(1).v, 3);
    // Slot 2 keeps what the second statement gave it; the third must not touch it.
    EXPECT_EQ(PAR.IM.AK(2).v, 30);
    EXPECT_EQ(PAR.IM.DO(2).v, 2E11);
    // Same pattern for PROFILE: 50 and then 70 go to slot 1, 60 to slot 2.
    EXPECT_EQ(PAR.PR.AK(1).v, 70);
    EXPECT_EQ(PAR.PR.AK(2).v, 60);
    // The third IMPLANT repeats AK, DO, EL of slot 1; the third PROFILE repeats
    // AK of slot 1, while its NS was never given before.
    EXPECT_EQ(run.markers(), (std::vector<std::string>{"O4", "O10", "O18", "O4"}));
}

// Step counts drop the fraction and add one: 2.4 and 2.9 both become 2 and are stored as 3, 25 is
// stored as 26, and a value that is no number counts as 0 and is stored as 1. "ST DD=X" earns two
// markers, because the 0 stored for the bad number is then too small a step. RECOMB keywords are a
// parameter letter and a carrier letter, N for slot 1 and P for slot 2; if either is unknown, the
// default stays and no flag is set.
TEST(OperatingStatements, Keywords) {
    const Case cases[] = {
        {"gate voltage that is no number", "BI UG=X", &PAR.BI.UG, 0, true, {"S7"}},
        {"voltages have no range", "BI UD=100", &PAR.BI.UD, 100, true, {}},
        {"voltage given twice", "BI US=1 US=2", &PAR.BI.US, 2, true, {"O9"}},
        {"capacitance contact D", "BI JC=D", &PAR.BI.JC, 3, true, {}},
        {"capacitance contact A", "BI JC=A", &PAR.BI.JC, 0, true, {}},
        {"capacitance contact outside the list", "BI JC=Q", &PAR.BI.JC, -1, true, {"S7"}},
        {"steps truncate 2.4", "ST NG=2.4", &PAR.ST.NG, 3, true, {}},
        {"steps truncate 2.9", "ST NG=2.9", &PAR.ST.NG, 3, true, {}},
        {"too many steps", "ST NG=25", &PAR.ST.NG, 26, true, {"P4"}},
        {"steps that are no number", "ST ND=X", &PAR.ST.ND, 1, true, {"S7"}},
        {"step too small although within range", "ST DD=0.005", &PAR.ST.DD, 5 * (TENTH * TENTH * TENTH),
         true, {"P4"}},
        {"step that is no number", "ST DD=X", &PAR.ST.DD, 0, true, {"S7", "P4"}},
        {"step beyond range", "ST DG=-6", &PAR.ST.DG, -6, true, {"P4"}},
        {"mobility factor", "MO MV=2", &PAR.MO.MV, 2, true, {}},
        {"mobility factor below range", "MO ML=0.4", &PAR.MO.ML, 4 * TENTH, true, {"P4"}},
        {"electron lifetime", "RE TN=1E-7", &PAR.RE.T(1), 1E-7, true, {}},
        {"hole lifetime", "RE TP=1E-5", &PAR.RE.T(2), 1E-5, true, {}},
        {"unknown carrier letter", "RE TX=1E-5", &PAR.RE.T(1), static_cast<double>(1E-6f), false, {"S4"}},
        {"unknown parameter letter", "RE XN=1", &PAR.RE.T(1), static_cast<double>(1E-6f), false, {"S4"}},
        {"hole Auger coefficient", "RE CP=1E-31", &PAR.RE.C(2), 1E-31, true, {}},
        {"model AVL", "OP MODEL=AVL", &PAR.OP.MO, 4, true, {}},
        {"model HOT", "OP MODEL=HOT", &PAR.OP.MO, 5, true, {}},
        {"model threshold", "OP MODEL=T", &PAR.OP.MO, 2, true, {}},
        {"model 1-D", "OP MODEL=1-D", &PAR.OP.MO, 1, true, {}},
        {"model letter outside the list", "OP MODEL=3", &PAR.OP.MO, 0, true, {"S10"}},
        {"threshold current kept as magnitude", "OP CU=-1E-6", &PAR.OP.CU, 1E-6, true, {}},
        {"threshold current 0", "OP CU=0", &PAR.OP.CU, 0, true, {"P4"}},
        {"PHYSCK off", "OP PHYSCK=NO", &PAR.OP.PH, 0, true, {}},
        {"temperature factor of holes", "OP UP=0.5", &PAR.OP.U(2), 5 * TENTH, true, {}},
        {"lattice temperature above range", "OP TE=500", &PAR.OP.TE, 500, true, {"P4"}},
        {"output switch", "OU DC=YES", &PAR.OU.DC, 1, true, {}},
        {"OX is the insulator-rows switch", "OU OX=YES", &PAR.OU.IN, 1, true, {}},
        {"OX and IN share one flag", "OU OX=YES IN=NO", &PAR.OU.IN, 0, true, {"O11"}},
        {"result file", "EN B=YES", &PAR.EN.B, 1, true, {}},
        {"error bound by its first letter", "EN ERROR=0.001", &PAR.EN.E, TENTH * TENTH * TENTH, true, {}},
        {"error bound above range", "EN E=1", &PAR.EN.E, 1, true, {"P4"}},
    };
    // Products of TENTH in the table are grouped from the left, as rounding depends on the
    // grouping and check() compares exactly.
    for (const Case& c : cases) check(c);
}

// Giving VR is enough to switch the capacitance report on; UD is not.
TEST(OperatingStatements, CapacitanceReportSwitch) {
    run_deck("TITLE\nBI VR=0.1\n");
    EXPECT_TRUE(PAR.BI.capacitance);
    EXPECT_TRUE(PAR.BI.VR.occ);
    // The second run follows one that set the switch, so it also shows that the switch does not
    // carry over from deck to deck.
    run_deck("TITLE\nBI UD=1\n");
    EXPECT_FALSE(PAR.BI.capacitance);
}

}  // namespace
