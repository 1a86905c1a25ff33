// Keyword dictionaries of the structure statements: DEVICE, PROFILE, IMPLANT
// and INTERFACE.
#include "input/structure_statements.h"

#include "core/params.h"
#include "core/sp.h"
#include "input/keyword_table.h"

namespace {

// Gate work functions of n+ and p+ polysilicon and of aluminium (V).
const double GATE_WORK_FUNCTION[] = {sp(-0.55f), sp(0.55f), sp(-0.59f)};
// Relative permittivities of silicon dioxide and silicon nitride.
const double INSULATOR_PERMITTIVITY[] = {sp(3.9f), sp(7.2f)};

// Channel type from the position in "NP": +1 n-channel, -1 p-channel, 3 invalid.
short channel_type(short position) { return static_cast<short>(3 - 2 * position); }
// Doping-file code from the position in "N0Y12": 0 none, 1 one-, 2 two-dimensional.
short doping_file(short position) { return static_cast<short>((position - 1) / 2); }
// Element code 1-4 (B, P, Sb, As) from its position in "BPSA".
short element(short position) { return position; }

// Advances a slot counter to the next of the two slots: 1, 2, 1, ...
int next_slot(short& counter) {
    counter = static_cast<short>(counter % 2 + 1);
    return counter;
}

}  // namespace

// DEVICE: geometry, insulators, gate and channel type (first letter of each keyword).
short KVDEV() {
    DeviceParams& d = PAR.DE;
    const KeyRow rows[] = {
        // Below 1.8E-7 (and below 0) the film grid breaks down.
        {.key = "B", .fetch = Fetch::Real, .lower = sp(1E-4f), .upper = sp(2E-3f), .least = 1E-6,
         .real = &d.B},
        {.key = "C", .fetch = Fetch::Letter, .code = &d.C, .letters = "NP", .store = channel_type},
        {.key = "D", .fetch = Fetch::Real, .lower = sp(1E-6f), .upper = sp(1E-2f), .real = &d.D},
        // Beyond 280 the film grid breaks down.
        {.key = "F", .fetch = Fetch::Real, .lower = sp(1E-5f), .upper = sp(5E-4f), .most = 10.0,
         .real = &d.F},
        {.key = "G", .fetch = Fetch::LetterOrReal, .lower = sp(-0.6f), .upper = sp(0.6f),
         .real = &d.G, .letters = "NPA", .values = GATE_WORK_FUNCTION},
        // A zero permittivity gives no numbers; a negative one no operator to solve.
        {.key = "I", .fetch = Fetch::LetterOrReal, .lower = 1.0, .upper = 20.0, .least = POSITIVE,
         .real = &d.I,
         .letters = "ON", .values = INSULATOR_PERMITTIVITY},
        // A zero permittivity gives no numbers; a negative one no operator to solve.
        {.key = "K", .fetch = Fetch::Real, .lower = 1.0, .upper = 20.0, .least = POSITIVE,
         .real = &d.K},
        // A length of 0 or below breaks the grid.
        {.key = "L", .fetch = Fetch::Real, .lower = sp(2E-5f), .upper = sp(1E-2f), .least = POSITIVE,
         .real = &d.L},
        {.key = "S", .fetch = Fetch::Real, .lower = sp(1E-6f), .upper = sp(1E-2f), .real = &d.S},
        // No insulator thickness (or a negative one) breaks the grid.
        {.key = "T", .fetch = Fetch::Real, .lower = sp(1E-6f), .upper = sp(1E-3f), .least = POSITIVE,
         .real = &d.T},
        {.key = "W", .fetch = Fetch::Real, .lower = sp(1E-4f), .upper = 1.0, .real = &d.W},
    };
    return read_statement(rows, 1);
}

// PROFILE: substrate and source/drain doping, doping file, profile implant of
// the next slot and the diffusion step.
short KVPRO(short& counter) {
    ProfileParams& p = PAR.PR;
    const int k = next_slot(counter);
    const KeyRow rows[] = {
        {.key = "AK", .fetch = Fetch::Real, .lower = 10.0, .upper = 300.0, .real = &p.AK(k)},
        {.key = "AS", .fetch = Fetch::YesNo, .yes_no = &p.AS, .then = [] { PAR.PR.code += 2; }},
        {.key = "DO", .fetch = Fetch::Real, .lower = 1E10, .upper = sp(1E17f), .real = &p.DO(k)},
        {.key = "EL", .fetch = Fetch::Letter, .code = &p.EL(k), .letters = "BPSA", .store = element},
        {.key = "FI", .fetch = Fetch::Letter, .code = &p.FI, .letters = "N0Y12", .store = doping_file},
        {.key = "LF", .fetch = Fetch::Real, .lower = sp(0.1f), .upper = 2.0, .real = &p.LF},
        // A substrate without doping gives no numbers.
        {.key = "NB", .fetch = Fetch::Real, .lower = sp(5E13f), .upper = sp(5E17f), .least = POSITIVE,
         .real = &p.NB},
        {.key = "NS", .fetch = Fetch::Real, .lower = sp(1E15f), .upper = sp(1E22f), .real = &p.NS},
        {.key = "TE", .fetch = Fetch::Real, .lower = 800.0, .upper = 1300.0, .real = &p.TE},
        {.key = "TI", .fetch = Fetch::Real, .lower = 60.0, .upper = 172800.0, .real = &p.TI},
        {.key = "TO", .fetch = Fetch::Real, .lower = 0.0, .upper = sp(1E-3f), .real = &p.TO},
        {.key = "XO", .fetch = Fetch::Real, .lower = sp(-2E-4f), .upper = sp(2E-4f), .real = &p.XO,
         .then = [] { PAR.PR.code += 4; }},
        {.key = "YO", .fetch = Fetch::Real, .lower = 0.0, .upper = sp(1E-4f), .real = &p.YO},
    };
    return read_statement(rows, 2);
}

// IMPLANT: the implant of the next slot and the shared anneal.
short KVIMP(short& counter) {
    ImplantParams& m = PAR.IM;
    const int k = next_slot(counter);
    const KeyRow rows[] = {
        {.key = "AK", .fetch = Fetch::Real, .lower = 10.0, .upper = 300.0, .real = &m.AK(k)},
        {.key = "DO", .fetch = Fetch::Real, .lower = 1E9, .upper = sp(1E14f), .real = &m.DO(k)},
        {.key = "EL", .fetch = Fetch::Letter, .code = &m.EL(k), .letters = "BPSA", .store = element},
        {.key = "TE", .fetch = Fetch::Real, .lower = 800.0, .upper = 1300.0, .real = &m.TE},
        {.key = "TI", .fetch = Fetch::Real, .lower = 60.0, .upper = 172800.0, .real = &m.TI},
    };
    return read_statement(rows, 2);
}

// INTERFACE: uniform, localised and trap charges at the insulator interfaces.
short KVINT() {
    InterfaceParams& i = PAR.IN;
    const KeyRow rows[] = {
        {.key = "CI", .fetch = Fetch::Real, .lower = sp(-1E13f), .upper = sp(1E13f), .real = &i.CI},
        {.key = "FS", .fetch = Fetch::Real, .lower = sp(-1E15f), .upper = sp(1E15f), .real = &i.FS},
        {.key = "NS", .fetch = Fetch::Real, .lower = sp(-1E13f), .upper = sp(1E13f), .real = &i.NS},
        {.key = "PS", .fetch = Fetch::Real, .lower = sp(-1E13f), .upper = sp(1E13f), .real = &i.PS},
        {.key = "SI", .fetch = Fetch::Real, .lower = sp(1E-6f), .upper = sp(1E-3f), .real = &i.SI},
        {.key = "XI", .fetch = Fetch::Real, .lower = sp(-1E-2f), .upper = sp(1E-2f), .real = &i.XI},
    };
    return read_statement(rows, 2);
}
