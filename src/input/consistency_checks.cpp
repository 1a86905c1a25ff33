// Cross-statement checks of the whole deck: required and paired keywords,
// exclusive options, acceptable voltages and doping, deliverable outputs.
#include "input/consistency_checks.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/params.h"
#include "core/run_record.h"
#include "core/sp.h"
#include "input/scanner.h"
#include "input/statement_lines.h"
#include "io/channels.h"
#include "io/run_outcome.h"

namespace {

const ProfileParams& PR = PAR.PR;

bool all(std::initializer_list<bool> flags) {
    for (bool f : flags)
        if (!f) return false;
    return true;
}
bool any(std::initializer_list<bool> flags) {
    for (bool f : flags)
        if (f) return true;
    return false;
}

// A keyword of a rule and whether the deck gives it.
struct Given {
    const char* keyword;
    bool occ;
};

// The keywords of the rule that the deck does not give, as the console names
// them: "K", "W and C", "TI, TE and NB".
std::string not_given(std::initializer_list<Given> keys) {
    std::vector<std::string> names;
    for (const Given& k : keys)
        if (!k.occ) names.push_back(k.keyword);
    std::string text;
    for (std::size_t n = 0; n < names.size(); ++n)
        text += (n == 0 ? "" : n + 1 == names.size() ? " and " : ", ") + names[n];
    return text;
}

// A statement lacks required or companion keywords: an occurrence error. The
// console message adds `what` the check knows is missing.
void missing(const char* statement, const std::string& what) {
    write_records(CH_LISTING, "('0*ERROR*    MISSING DATA ON *',A,'* STATEMENT')", {statement});
    note_input_diagnostic(statement_line(statement), 1, Severity::Error,
                          "MISSING DATA ON *" + std::string(statement) + "* STATEMENT: " + what);
    count_error(RUN.occurrence_errors);
}

// An inconsistency counted as an occurrence error.
void error(const char* text) {
    write_records(CH_LISTING, "('0*ERROR*    ',A)", {text});
    note_input_diagnostic(RUN.deck_line, 1, Severity::Error, text);
    count_error(RUN.occurrence_errors);
}

// A physically unacceptable value: an error while PHYSCK is set, else a warning.
void physical(const char* text) {
    write_records(CH_LISTING, PAR.OP.PH.v ? "('0*ERROR*    ',A)" : "('0*WARNING*  ',A)", {text});
    note_input_diagnostic(RUN.deck_line, 1, PAR.OP.PH.v ? Severity::Error : Severity::Warning, text);
    count_error(RUN.physical_errors);
}

// An output the chosen model level never computes: warned about and switched off.
void ignored(Par<bool>& output, const char* what) {
    if (!output.v) return;
    write_records(CH_LISTING,
                  "('0*WARNING*  ',A,' WILL NEVER BE CALCULATED AND CANNOT',' BE PRINTED...IGNORED')",
                  {what});
    note_input_diagnostic(RUN.deck_line, 1, Severity::Warning,
                          std::string(what) + " WILL NEVER BE CALCULATED AND CANNOT BE PRINTED...IGNORED");
    output.v = false;
}

// The profile implant of slot k is fully given (dose, energy and element).
bool profile_implant(int k) { return all({PR.DO(k).occ, PR.AK(k).occ, PR.EL(k).occ}); }

// Rules on DEVICE, BIAS and INTERFACE keywords that must be given together.
void required_keywords() {
    const DeviceParams& d = PAR.DE;
    if (!all({d.L.occ, d.W.occ, d.T.occ, d.C.occ}))
        missing("DEVICE", not_given({{"L", d.L.occ}, {"W", d.W.occ}, {"T", d.T.occ}, {"C", d.C.occ}}) +
                              " not given (L, W, T and C are required)");
    if (d.B.occ != d.K.occ || d.F.occ != d.B.occ)
        missing("DEVICE", not_given({{"F", d.F.occ}, {"B", d.B.occ}, {"K", d.K.occ}}) +
                              " not given: a film device needs F (film), B (buried insulator) and K "
                              "(its permittivity, 3.9 for oxide) together");
    if (any({PAR.ST.NB.occ, PAR.ST.DB.occ, PAR.BI.UB.occ}) && any({d.K.occ, d.B.occ, d.F.occ})) {
        write_records(CH_LISTING,
                      "('0*CAUTION*  CONFLICTING OPTIONS ON *',A,'* AND *',A,' STATEMENT')",
                      {"DEVICE", "BIAS* OR *STEP"});
        note_input_diagnostic(statement_line("DEVICE"), 1, Severity::Caution,
                              "CONFLICTING OPTIONS ON *DEVICE* AND *BIAS* OR *STEP STATEMENT");
        count_error(RUN.occurrence_errors);
    }
    if (!PAR.BI.UD.occ || (!PAR.BI.UG.occ && !is_threshold_search(requested_level())))
        missing("BIAS", not_given({{"UD", PAR.BI.UD.occ},
                                   {"UG", PAR.BI.UG.occ || is_threshold_search(requested_level())}}) +
                            " not given (UG may be left out only with MODEL=T)");
    if (PAR.IN.CI.occ != PAR.IN.XI.occ)
        missing("INTERFACE", not_given({{"CI", PAR.IN.CI.occ}, {"XI", PAR.IN.XI.occ}}) +
                                 " not given: CI and XI go together");
}

// Rules on the doping description when no doping file is read.
void profile_keywords() {
    if (PR.FI.v != 0) return;
    if (!(PR.NS.occ || profile_implant(1)) || !all({PR.TI.occ, PR.TE.occ, PR.NB.occ})) {
        std::string what = not_given({{"TI", PR.TI.occ}, {"TE", PR.TE.occ}, {"NB", PR.NB.occ}});
        if (!what.empty()) what += " not given";
        if (!(PR.NS.occ || profile_implant(1)))
            what += (what.empty() ? "" : "; ") + std::string("neither NS nor a profile implant (DO, AK and EL)");
        missing("PROFILE", what + " (without a doping file NB, TE, TI and NS or a profile implant are required)");
    }
    if ((PR.XO.occ || PR.AS.v) && !PR.NS.occ && !profile_implant(2))
        missing("PROFILE", "XO or AS=YES needs NS or a complete second profile implant (DO, AK and EL)");
}

// Rules on the flatband voltage, the step pairs, the drain voltage and the threshold model.
void operating_keywords() {
    if (PAR.OP.UF.occ && (PAR.IN.NS.occ || PAR.DE.G.occ)) error("FLATBAND VOLTAGE OVERDETERMINED");
    const StepParams& s = PAR.ST;
    if (s.DD.occ != s.ND.occ || s.DG.occ != s.NG.occ || s.DB.occ != s.NB.occ)
        missing("STEP", not_given({{"DD", s.DD.occ || !s.ND.occ}, {"ND", s.ND.occ || !s.DD.occ},
                                   {"DG", s.DG.occ || !s.NG.occ}, {"NG", s.NG.occ || !s.DG.occ},
                                   {"DB", s.DB.occ || !s.NB.occ}, {"NB", s.NB.occ || !s.DB.occ}}) +
                            " not given: each step comes with its number (DD with ND, DG with NG, "
                            "DB with NB)");
    if (std::fabs(PAR.BI.UD.v - PAR.BI.US.v) < sp(0.05f)) {
        write_records(CH_LISTING, "('0*ERROR*    ',A)", {"SOURCE-DRAIN VOLTAGE TOO SMALL"});
        note_input_diagnostic(statement_line("BIAS"), 1, Severity::Error, "SOURCE-DRAIN VOLTAGE TOO SMALL");
        count_error(RUN.physical_errors);
    }
    if (s.NG.occ && is_threshold_search(requested_level()))
        error("NUG-STEPS MUST NOT BE GIVEN WHEN THRESHOLD MODEL IS SELECTED");
}

// Consistency of the PROFILE keywords with the doping file, the predeposition
// and the lateral offset.
void doping_consistency() {
    const char* inconsistent = "INCONSISTENT DATA ON PROFILE CARD!";
    if (PR.FI.v != 0) {
        const bool analytic = any({PR.DO(1).occ, PR.DO(2).occ, PR.AK(1).occ, PR.AK(2).occ, PR.EL(1).occ,
                                   PR.EL(2).occ, PR.TO.occ, PR.TI.occ, PR.TE.occ, PR.NS.occ, PR.NB.occ});
        const bool lateral = any({PR.YO.occ, PR.XO.occ, PR.LF.occ, PR.AS.occ});
        if (analytic || (lateral && PR.FI.v == 2)) error(inconsistent);
        return;
    }
    if (PR.LF.occ) {
        error(inconsistent);
        return;
    }
    if (PR.NS.occ) {
        if (100.0 * PR.NB.v > PR.NS.v) physical("NON PHYSICAL PREDEPOSITION GIVEN");
    } else if (!profile_implant(1)) {
        error(inconsistent);
        return;
    }
    if (!PR.AS.v && PR.XO.v < 0.0) error(inconsistent);
}

// An implant needs its anneal and a complete first implant; a second one is all or nothing.
void implant_consistency() {
    const ImplantParams& m = PAR.IM;
    const bool first = all({m.TI.occ, m.TE.occ, m.AK(1).occ, m.DO(1).occ, m.EL(1).occ});
    const bool second_any = any({m.AK(2).occ, m.DO(2).occ, m.EL(2).occ});
    const bool second_all = all({m.AK(2).occ, m.DO(2).occ, m.EL(2).occ});
    const bool given = second_any || any({m.TI.occ, m.TE.occ, m.AK(1).occ, m.DO(1).occ, m.EL(1).occ});
    if (given && (!first || (second_any && !second_all))) {
        std::string what;
        if (!first)
            what = not_given({{"TI", m.TI.occ}, {"TE", m.TE.occ}, {"AK", m.AK(1).occ}, {"DO", m.DO(1).occ},
                              {"EL", m.EL(1).occ}}) + " not given";
        if (second_any && !second_all)
            what += (what.empty() ? "" : "; ") + std::string("second implant: ") +
                    not_given({{"AK", m.AK(2).occ}, {"DO", m.DO(2).occ}, {"EL", m.EL(2).occ}}) + " not given";
        missing("IMPLANT", what + " (an implant needs AK, DO and EL, and TE and TI for its anneal)");
    }
}

// The first and last value of every given bias relative to the source: no
// forward-biased bulk junction, nothing beyond 20 V, and nothing beyond
// BIAS_DOMAIN, which cannot be simulated: beyond 1E7 V the listing cannot print
// the voltage, and beyond 4E152 V the solution is no number.
void bias_range() {
    const BiasParams& b = PAR.BI;
    const StepParams& s = PAR.ST;
    constexpr double BIAS_DOMAIN = 1E6;
    bool out_of_range = false;
    bool beyond_domain = false;
    bool forward = false;
    auto span = [&](const Par<double>& u, short stored, double step, bool bulk) {
        if (!u.occ) return;
        const double first = u.v - b.US.v;
        const double last = first + (stored - 1) * step;
        if (bulk && (PAR.DE.C.v * last > 0.0 || PAR.DE.C.v * first > 0.0)) forward = true;
        if (std::fabs(first) > 20.0 || std::fabs(last) > 20.0) out_of_range = true;
        if (!(std::fabs(first) <= BIAS_DOMAIN && std::fabs(last) <= BIAS_DOMAIN)) beyond_domain = true;
    };
    span(b.UD, s.ND.v, s.DD.v, false);
    span(b.UG, s.NG.v, s.DG.v, false);
    span(b.UB, s.NB.v, s.DB.v, true);
    if (forward) physical("NON PHYSICAL BIASING GIVEN");
    if (out_of_range) physical("BIAS OUT OF ALLOWED RANGE");
    if (beyond_domain) unsimulable();
}

std::int64_t bias_point_limit = MAX_BIAS_POINTS;  // the largest sweep accepted

// A sweep of more bias points than the simulation phase can count cannot be simulated.
void sweep_size() {
    const std::int64_t points = bias_point_count();
    if (points <= bias_point_limit) return;
    const std::string text = "SWEEP OF " + std::to_string(points) + " BIAS POINTS, AT MOST " +
                             std::to_string(bias_point_limit) + " CAN BE RUN";
    write_records(CH_LISTING, "('0*ERROR*    ',A)", {text});
    note_input_diagnostic(statement_line("STEP"), 1, Severity::Error, text);
    unsimulable();
}

// The element of the first profile implant must counter-dope the substrate:
// boron only for a p-channel device.
void implant_element() {
    if (PR.EL(1).occ && ((PAR.DE.C.v == 1) == (PR.EL(1).v == 1)))
        physical("INCORRECT IMPLANTATION ELEMENT");
}

// Outputs the chosen model level cannot deliver are switched off.
void deliverable_outputs() {
    OutputParams& u = PAR.OU;
    const ModelLevel model = requested_level();
    if (!has_temperatures(model)) ignored(u.TC, "CARRIER TEMPERATURE(S)");
    if (!has_avalanche(model)) {
        ignored(u.MA, "MAJORITY QUANTITIES");
        ignored(u.AV, "AVALANCHE GENERATION RATE");
    }
    if (has_temperatures(model)) ignored(u.PH, "QUASI-FERMILEVEL(S)");
}

}  // namespace

std::int64_t bias_point_count() {
    const StepParams& s = PAR.ST;
    std::int64_t points = 1;
    for (short stored : {s.ND.v, s.NG.v, s.NB.v}) points *= std::max<std::int64_t>(stored, 1);
    return points;
}

void set_bias_point_limit(std::int64_t limit) { bias_point_limit = std::min(limit, MAX_BIAS_POINTS); }

// Checks the statements against each other after the whole deck has been
// read; counts every failure for the stop decision.
void CLASH() {
    required_keywords();
    profile_keywords();
    operating_keywords();
    doping_consistency();
    implant_consistency();
    bias_range();
    sweep_size();
    implant_element();
    deliverable_outputs();
}
