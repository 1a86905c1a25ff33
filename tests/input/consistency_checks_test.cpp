// The cross-statement checks: each rule's message, its count, and the
// outputs it switches off.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/params.h"
#include "core/run_record.h"
#include "deck_fixture.h"
#include "input/consistency_checks.h"
#include "input/defaults.h"

namespace {

// The parameter state of the accepted 1 um n-channel deck.
void accepted_state() {
    // The defaults have to be loaded first, because the assignments after them overwrite single
    // keywords and a later PDATA could undo them. Calling this at the start of a case also clears
    // whatever the previous case left in PAR.
    PDATA();
    // Each brace pair fills the value v and then the flag occ, which says the keyword was given.
    // The cases below often flip just one of the two: occ = false takes a keyword away but leaves
    // its value in place.
    PAR.DE.C = {1, true};
    PAR.DE.L = {1E-4, true};
    PAR.DE.T = {2E-6, true};
    PAR.DE.W = {1E-3, true};
    PAR.PR.NB = {1E16, true};
    // The ratio to the substrate doping is 1E20 / 1E16 = 10000, far above the factor 100 that rule
    // 12 demands, so cases about other rules do not trip over it.
    PAR.PR.NS = {1E20, true};
    PAR.PR.TE = {1000, true};
    PAR.PR.TI = {3600, true};
    // 0.1 V lies just above the lower limit of about 0.05 V in rule 10. Raising the source to 0.1
    // V is therefore enough to bring the drain-source voltage to zero and trigger the message.
    PAR.BI.UD = {0.1, true};
    PAR.BI.UG = {2, true};
}

// The first profile implant given in full instead of the predeposition.
void profile_implant_instead_of_predeposition() {
    // Empty braces reset the keyword as a whole. The diffusion keywords TE and TI stay as
    // accepted_state set them, so the profile remains complete once the three implant values are
    // in.
    PAR.PR.NS = {};
    PAR.PR.DO(1) = {1E13, true};
    PAR.PR.AK(1) = {50, true};
    PAR.PR.EL(1) = {4, true};
}

// Records are compared character for character, so the leading 0 and the run of blanks after the
// keyword are part of the expected text.
const std::string MISSING_DEVICE = "0*ERROR*    MISSING DATA ON *DEVICE* STATEMENT";
const std::string MISSING_BIAS = "0*ERROR*    MISSING DATA ON *BIAS* STATEMENT";
const std::string MISSING_PROFILE = "0*ERROR*    MISSING DATA ON *PROFILE* STATEMENT";
const std::string MISSING_IMPLANT = "0*ERROR*    MISSING DATA ON *IMPLANT* STATEMENT";
const std::string INCONSISTENT = "0*ERROR*    INCONSISTENT DATA ON PROFILE CARD!";

// One row of a test table: a change to the accepted deck and everything the checks must report for
// it. Rows are independent, since check rebuilds the accepted state before applying each change.
struct Case {
    const char* what;
    // Being a plain function pointer, this accepts lambdas without captures and named functions
    // alike. A change can therefore use PAR and other globals but no local variable of the test.
    void (*change)();                  // applied to the accepted state
    // The whole listing is compared, in order. An empty list demands that the checks stay silent,
    // and an extra message from another rule fails the case.
    std::vector<std::string> messages; // listing records written by the checks
    // Severity in the text does not decide this count: the caution of rule 3 adds one, while the
    // warnings about outputs that cannot be delivered add none.
    short occurrence;                  // occurrence errors counted
    // A finding downgraded to a warning by PH = false still counts here, as the rule 12 and rule
    // 14 cases show.
    short physical;                    // physical errors counted
};

// Runs one row from a fresh accepted state. The channels object has to exist before CLASH, because
// the listing compared afterwards is read from it.
void check(const Case& c) {
    accepted_state();
    c.change();
    deck_fixture::Channels channels;
    CLASH();
    EXPECT_EQ(deck_fixture::records(channels.listing.str()), c.messages) << c.what;
    // The counters are compared as absolute numbers, so they must start from zero in each case. If
    // the setup stopped resetting them, the counts would grow from row to row.
    EXPECT_EQ(RUN.occurrence_errors, c.occurrence) << c.what;
    EXPECT_EQ(RUN.physical_errors, c.physical) << c.what;
    EXPECT_EQ(RUN.syntax_errors, 0) << c.what;
}

TEST(Clash, AcceptedStatePasses) {
    check({"accepted deck", [] {}, {}, 0, 0});
}

// Covers rules 1 to 9 and 11, which ask whether keywords that belong together were given. Most
// changes touch only occ flags, since presence rather than value is what is tested.
TEST(Clash, RequiredAndPairedKeywords) {
    const Case cases[] = {
        {"1: channel length missing", [] { PAR.DE.L.occ = false; }, {MISSING_DEVICE}, 1, 0},
        {"1: channel type missing", [] { PAR.DE.C.occ = false; }, {MISSING_DEVICE}, 1, 0},
        {"2: buried insulator without its permittivity",
         [] { PAR.DE.B.occ = PAR.DE.F.occ = true; }, {MISSING_DEVICE}, 1, 0},
        {"2: film without buried insulator", [] { PAR.DE.F.occ = true; }, {MISSING_DEVICE}, 1, 0},
        {"2: film device complete", [] { PAR.DE.B.occ = PAR.DE.F.occ = PAR.DE.K.occ = true; }, {}, 0, 0},
        {"3: bulk bias on a film device",
         [] {
             // All three film keywords are given so that rule 2 stays quiet and the bulk steps are
             // the sole conflict left.
             PAR.DE.B.occ = PAR.DE.F.occ = PAR.DE.K.occ = true;
             PAR.ST.NB.occ = PAR.ST.DB.occ = true;
             PAR.ST.DB.v = -0.5;
         },
         {"0*CAUTION*  CONFLICTING OPTIONS ON *DEVICE* AND *BIAS* OR *STEP STATEMENT"}, 1, 0},
        {"4: drain voltage missing",
         [] { PAR.BI.UD.occ = false; PAR.BI.US.v = -0.1; }, {MISSING_BIAS}, 1, 0},
        {"4: gate voltage missing", [] { PAR.BI.UG.occ = false; }, {MISSING_BIAS}, 1, 0},
        {"4: threshold model needs no gate voltage",
         [] { PAR.BI.UG.occ = false; PAR.OP.MO.v = 2; }, {}, 0, 0},
        {"5: localised charge without its centre", [] { PAR.IN.CI.occ = true; },
         {"0*ERROR*    MISSING DATA ON *INTERFACE* STATEMENT"}, 1, 0},
        {"6: diffusion time missing", [] { PAR.PR.TI.occ = false; }, {MISSING_PROFILE}, 1, 0},
        {"6: profile implant replaces the predeposition", profile_implant_instead_of_predeposition, {}, 0, 0},
        {"6 and 12: neither predeposition nor profile implant", [] { PAR.PR.NS.occ = false; },
         {MISSING_PROFILE, INCONSISTENT}, 2, 0},
        {"7: lateral offset needs a second profile implant",
         [] {
             // The switch to an implant matters: with the predeposition still in place an offset
             // does not ask for a second implant, as the accepted negative-offset case of rule 12
             // shows.
             profile_implant_instead_of_predeposition();
             PAR.PR.XO.occ = true;
         },
         {MISSING_PROFILE}, 1, 0},
        {"7: drain side of its own needs a second profile implant",
         [] {
             profile_implant_instead_of_predeposition();
             PAR.PR.AS = {true, true};
         },
         {MISSING_PROFILE}, 1, 0},
        {"7: second profile implant given",
         [] {
             // Same deck as the case before, now with dose, energy and element keywords of index 2
             // all present, which satisfies the rule.
             profile_implant_instead_of_predeposition();
             PAR.PR.AS = {true, true};
             PAR.PR.DO(2) = {1E13, true};
             PAR.PR.AK(2) = {50, true};
             PAR.PR.EL(2) = {4, true};
         },
         {}, 0, 0},
        {"8: flatband voltage with the gate material",
         [] { PAR.OP.UF.occ = PAR.DE.G.occ = true; }, {"0*ERROR*    FLATBAND VOLTAGE OVERDETERMINED"}, 1, 0},
        {"8: flatband voltage alone", [] { PAR.OP.UF.occ = true; }, {}, 0, 0},
        {"9: drain step without the number of steps", [] { PAR.ST.DD = {0.1, true}; },
         {"0*ERROR*    MISSING DATA ON *STEP* STATEMENT"}, 1, 0},
        {"11: gate steps with the threshold model",
         [] {
             // The gate voltage itself remains given and raises nothing; the message comes from
             // the gate steps combined with model 2.
             PAR.OP.MO.v = 2;
             PAR.ST.NG = {3, true};
             PAR.ST.DG = {0.1, true};
         },
         {"0*ERROR*    NUG-STEPS MUST NOT BE GIVEN WHEN THRESHOLD MODEL IS SELECTED"}, 1, 0},
    };
    for (const Case& c : cases) check(c);
}

TEST(Clash, DopingAndImplants) {
    const Case cases[] = {
        {"12: doping file with analytic profile data", [] { PAR.PR.FI = {1, true}; }, {INCONSISTENT}, 1, 0},
        {"12: two-dimensional doping file with a lateral offset",
         [] {
             // Clearing the whole profile record removes the analytic data that would by itself
             // conflict with a doping file. The offset is then the one thing left to object to.
             PAR.PR = ProfileParams{};
             PAR.PR.FI = {2, true};
             PAR.PR.XO.occ = true;
         },
         {INCONSISTENT}, 1, 0},
        {"12: one-dimensional doping file with a lateral offset",
         [] {
             PAR.PR = ProfileParams{};
             PAR.PR.FI = {1, true};
             PAR.PR.XO.occ = true;
             PAR.PR.LF.occ = true;
         },
         {}, 0, 0},
        {"12: lateral factor without a doping file", [] { PAR.PR.LF.occ = true; }, {INCONSISTENT}, 1, 0},
        {"12: predeposition below 100 times the substrate doping",
         [] { PAR.PR.NS.v = 99 * PAR.PR.NB.v; }, {"0*ERROR*    NON PHYSICAL PREDEPOSITION GIVEN"}, 0, 1},
        {"12: predeposition exactly 100 times the substrate doping",
         [] { PAR.PR.NS.v = 100 * PAR.PR.NB.v; }, {}, 0, 0},
        {"12: predeposition warning without PHYSCK",
         [] {
             // Equal dopings give a ratio of 1, well below 100. Switching PH off changes ERROR to
             // WARNING in the text, but the physical count stays at 1.
             PAR.PR.NS.v = PAR.PR.NB.v;
             PAR.OP.PH.v = false;
         },
         {"0*WARNING*  NON PHYSICAL PREDEPOSITION GIVEN"}, 0, 1},
        {"12: negative lateral offset without a drain side of its own", [] { PAR.PR.XO = {-1E-5, true}; },
         {INCONSISTENT}, 1, 0},
        {"12: negative lateral offset with a drain side of its own",
         [] {
             PAR.PR.XO = {-1E-5, true};
             PAR.PR.AS = {true, true};
         },
         {}, 0, 0},
        {"13: anneal without implant", [] { PAR.IM.TE.occ = true; }, {MISSING_IMPLANT}, 1, 0},
        {"13: complete first implant",
         [] { PAR.IM.TE.occ = PAR.IM.TI.occ = PAR.IM.AK(1).occ = PAR.IM.DO(1).occ = PAR.IM.EL(1).occ = true; },
         {}, 0, 0},
        {"13: second implant incomplete",
         [] {
             PAR.IM.TE.occ = PAR.IM.TI.occ = PAR.IM.AK(1).occ = PAR.IM.DO(1).occ = PAR.IM.EL(1).occ = true;
             // Giving a single keyword of the second implant makes its other two required,
             // although the first implant is complete.
             PAR.IM.AK(2).occ = true;
         },
         {MISSING_IMPLANT}, 1, 0},
        {"13: second implant alone", [] { PAR.IM.AK(2).occ = PAR.IM.DO(2).occ = PAR.IM.EL(2).occ = true; },
         {MISSING_IMPLANT}, 1, 0},
        {"15: boron profile implant for an n-channel device",
         [] {
             profile_implant_instead_of_predeposition();
             PAR.PR.EL(1).v = 1;
         },
         {"0*ERROR*    INCORRECT IMPLANTATION ELEMENT"}, 0, 1},
        {"15: boron profile implant for a p-channel device",
         [] {
             profile_implant_instead_of_predeposition();
             PAR.PR.EL(1).v = 1;
             PAR.DE.C.v = -1;
             PAR.BI.UD.v = PAR.BI.UG.v = -2;
         },
         {}, 0, 0},
        {"15: phosphorus profile implant for a p-channel device",
         [] {
             profile_implant_instead_of_predeposition();
             PAR.PR.EL(1).v = 2;
             // Drain and gate keep their positive voltages here, and the single expected message
             // shows that their sign alone is no finding for a p-channel device.
             PAR.DE.C.v = -1;
         },
         {"0*ERROR*    INCORRECT IMPLANTATION ELEMENT"}, 0, 1},
    };
    for (const Case& c : cases) check(c);
}

// The limit of rule 10 is 0.05 rounded to single precision, about 0.00000000075 above the decimal
// value. Hence 0.0500000005 V is refused and 0.050000001 V passes. Range checks are relative to
// the source: a gate at 19.5 V over a source at -1 V makes 20.5 V, beyond the 20 V allowed.
TEST(Clash, Voltages) {
    const Case cases[] = {
        {"10: drain voltage too small", [] { PAR.BI.UD.v = 0.02; },
         {"0*ERROR*    SOURCE-DRAIN VOLTAGE TOO SMALL"}, 0, 1},
        {"10: stays an error without PHYSCK",
         [] {
             PAR.BI.UD.v = 0.02;
             // Unlike the range and bulk findings of rule 14, this one keeps its ERROR text when
             // PH is off.
             PAR.OP.PH.v = false;
         },
         {"0*ERROR*    SOURCE-DRAIN VOLTAGE TOO SMALL"}, 0, 1},
        {"10: relative to the source", [] { PAR.BI.US.v = 0.1; },
         {"0*ERROR*    SOURCE-DRAIN VOLTAGE TOO SMALL"}, 0, 1},
        {"10: the limit is the single-precision 0.0500000007", [] { PAR.BI.UD.v = 0.0500000005; },
         {"0*ERROR*    SOURCE-DRAIN VOLTAGE TOO SMALL"}, 0, 1},
        {"10: just above the limit", [] { PAR.BI.UD.v = 0.050000001; }, {}, 0, 0},
        {"14: forward-biased bulk of an n-channel device", [] { PAR.BI.UB = {0.5, true}; },
         {"0*ERROR*    NON PHYSICAL BIASING GIVEN"}, 0, 1},
        {"14: reverse-biased bulk", [] { PAR.BI.UB = {-0.5, true}; }, {}, 0, 0},
        {"14: bulk steps end forward-biased",
         [] {
             PAR.BI.UB = {-0.5, true};
             // Stored counts are steps plus one, so 3 means two steps: -0.5 + 2 * 0.5 = +0.5 V.
             // The start value is harmless and the end value is the one refused.
             PAR.ST.NB = {3, true};
             PAR.ST.DB = {0.5, true};
         },
         {"0*ERROR*    NON PHYSICAL BIASING GIVEN"}, 0, 1},
        {"14: forward-biased bulk of a p-channel device",
         [] {
             PAR.DE.C.v = -1;
             PAR.BI.UD.v = PAR.BI.UG.v = -2;
             // For a p-channel device the forward direction is reversed, so the same -0.5 V that
             // passes for an n-channel device is refused.
             PAR.BI.UB = {-0.5, true};
         },
         {"0*ERROR*    NON PHYSICAL BIASING GIVEN"}, 0, 1},
        {"14: drain steps end beyond 20 V",
         [] {
             PAR.BI.UD.v = 15;
             // A stored count of 11 is ten steps, ending at 15 + 10 * 1 = 25 V.
             PAR.ST.ND = {11, true};
             PAR.ST.DD = {1, true};
         },
         {"0*ERROR*    BIAS OUT OF ALLOWED RANGE"}, 0, 1},
        {"14: 20 V is allowed", [] { PAR.BI.UG.v = 20; }, {}, 0, 0},
        {"14: gate relative to the source", [] { PAR.BI.US.v = -1; PAR.BI.UG.v = 19.5; },
         {"0*ERROR*    BIAS OUT OF ALLOWED RANGE"}, 0, 1},
        {"14: both, as warnings without PHYSCK",
         [] {
             // 25 V on the bulk breaks two rules at once, forward bias and range, and each adds
             // its own record and its own count.
             PAR.BI.UB = {25, true};
             PAR.OP.PH.v = false;
         },
         {"0*WARNING*  NON PHYSICAL BIASING GIVEN", "0*WARNING*  BIAS OUT OF ALLOWED RANGE"}, 0, 2},
        {"14: far beyond 200 V only warned about without PHYSCK",
         [] {
             PAR.BI.UD.v = 300;
             PAR.OP.PH.v = false;
         },
         {"0*WARNING*  BIAS OUT OF ALLOWED RANGE"}, 0, 1},
        {"14: beyond 1E6 V a bias that cannot be simulated",
         [] {
             // The extra record about simulation does not raise the physical count, which stays at
             // 1 for the range finding.
             PAR.BI.UD.v = 1E300;
             PAR.OP.PH.v = false;
         },
         {"0*WARNING*  BIAS OUT OF ALLOWED RANGE", "           VALUE CANNOT BE SIMULATED"}, 0, 1},
        {"14: 200 V only warned about without PHYSCK",
         [] {
             PAR.BI.UG.v = 200;
             PAR.OP.PH.v = false;
         },
         {"0*WARNING*  BIAS OUT OF ALLOWED RANGE"}, 0, 1},
        {"14: steps ending beyond 200 V",
         [] {
             PAR.BI.UD.v = -1;
             // Five steps of -50 V from -1 V end at -251 V.
             PAR.ST.ND = {6, true};
             PAR.ST.DD = {-50, true};
         },
         {"0*ERROR*    BIAS OUT OF ALLOWED RANGE"}, 0, 1},
        {"14: a gate voltage not given is not checked",
         [] {
             // The absurd value would fail the range check if occ were ignored. Model 2 is
             // selected so that the absent gate voltage is not reported by rule 4 instead.
             PAR.BI.UG = {2E10, false};
             PAR.OP.MO.v = 2;
         },
         {}, 0, 0},
    };
    for (const Case& c : cases) check(c);
}

TEST(Clash, SweepsBeyondWhatTheBiasLoopCanCountCannotBeSimulated) {
    struct Sweep {
        short nd, ng, nb;  // stored counts (steps + 1), as PHYSCK=NO lets them through
        // Needs 64 bits: three counts of 32767 multiply to about 3.5E13. Counts below 1 enter the
        // product as 1, so 0, 3, 1 gives 3 points.
        std::int64_t points;
    };
    const Sweep sweeps[] = {
        {21, 21, 21, 9261},                      // the largest sweep PHYSCK accepts
        {-4, 1, 1, 1},                           // ND=-5: one drain value, never a negative count
        {0, 3, 1, 3},                            // ND=-1
        {181, 181, 1, 32761},                    // just within the bound
        {182, 181, 1, 32942},                    // just beyond it
        {32767, 32767, 32767, 35181150961663},   // beyond any 32-bit count
    };
    for (const Sweep& w : sweeps) {
        accepted_state();
        PAR.OP.PH.v = false;
        // Only the values change, not the occ flags, so the rules about given step keywords add no
        // messages of their own.
        PAR.ST.ND.v = w.nd;
        PAR.ST.NG.v = w.ng;
        PAR.ST.NB.v = w.nb;
        EXPECT_EQ(bias_point_count(), w.points) << w.nd << " " << w.ng << " " << w.nb;
        deck_fixture::Channels channels;
        CLASH();
        const std::vector<std::string> refused = {
            "0*ERROR*    SWEEP OF " + std::to_string(w.points) + " BIAS POINTS, AT MOST 32767 CAN BE RUN",
            "           VALUE CANNOT BE SIMULATED"};
        // At 181 * 181 = 32761 points the listing must be empty; one more drain value gives 182 *
        // 181 = 32942 and both records. The refusal is an ERROR even though PH is off.
        EXPECT_EQ(deck_fixture::records(channels.listing.str()),
                  w.points > 32767 ? refused : std::vector<std::string>{})
            << w.points;
        EXPECT_EQ(RUN.unsimulable, w.points > 32767 ? 1 : 0) << w.points;
    }
}

TEST(Clash, OutputsTheModelCannotDeliver) {
    // A local string works here because it appears in the message lists alone; the captureless
    // lambdas could not use it.
    const std::string tail = " WILL NEVER BE CALCULATED AND CANNOT BE PRINTED...IGNORED";
    // Availability is not simply cumulative with the model number: model 5 delivers temperatures
    // and majority quantities but loses the quasi-Fermi levels. The expected order of warnings is
    // fixed, temperatures before majority before avalanche.
    const Case cases[] = {
        {"carrier temperatures below HOT", [] { PAR.OU.TC.v = true; PAR.OP.MO.v = 4; },
         {"0*WARNING*  CARRIER TEMPERATURE(S)" + tail}, 0, 0},
        {"majority and avalanche below AVL",
         [] { PAR.OU.MA.v = PAR.OU.AV.v = PAR.OU.TC.v = true; },
         {"0*WARNING*  CARRIER TEMPERATURE(S)" + tail, "0*WARNING*  MAJORITY QUANTITIES" + tail,
          "0*WARNING*  AVALANCHE GENERATION RATE" + tail},
         0, 0},
        {"quasi-Fermi levels with HOT", [] { PAR.OU.PH.v = PAR.OU.TC.v = PAR.OU.MA.v = true; PAR.OP.MO.v = 5; },
         {"0*WARNING*  QUASI-FERMILEVEL(S)" + tail}, 0, 0},
    };
    for (const Case& c : cases) check(c);
}

// Checks the effect on PAR rather than the text: a refused output must have its request flag
// cleared, while a deliverable one requested alongside it stays set.
TEST(Clash, IgnoredOutputsAreSwitchedOff) {
    accepted_state();
    PAR.OU.TC.v = PAR.OU.MA.v = PAR.OU.AV.v = PAR.OU.PH.v = true;
    CLASH();
    EXPECT_FALSE(PAR.OU.TC.v);
    EXPECT_FALSE(PAR.OU.MA.v);
    EXPECT_FALSE(PAR.OU.AV.v);
    EXPECT_TRUE(PAR.OU.PH.v);  // the 2-D model delivers quasi-Fermi levels
}

}  // namespace
