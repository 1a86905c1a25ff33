// Keyword dictionaries of the operating statements: BIAS, STEP, MO, RE, OP,
// OU and the EN statement that ends the deck.
#include "input/operating_statements.h"

#include <cmath>

#include "core/params.h"
#include "core/sp.h"
#include "input/keyword_table.h"
#include "input/scan_state.h"
#include "input/scanner.h"

namespace {

// Contact of the capacitance report from the position in "AGSDB": 0 all, 1 gate,
// 2 source, 3 drain, 4 bulk; -1 for an unknown letter.
short contact(short position) { return static_cast<short>(position - 1); }
// Model number from the position in "1T2AH": 1 1-D, 2 threshold, 3 2-D, 4 AVL, 5 HOT.
short model(short position) { return position; }

// A voltage step too small to move the bias point is a caution.
void check_step(double step) {
    if (std::fabs(step) < sp(0.00999f)) caution(SCAN.key_col, ": accepted a step of at least 0.01 in magnitude");
}

// The threshold current is kept as a magnitude; one too small to detect is a caution.
void threshold_current() {
    PAR.OP.CU.v = std::fabs(PAR.OP.CU.v);
    if (PAR.OP.CU.v < sp(9.99E-11f)) caution(SCAN.key_col, ": accepted at least 1E-10 in magnitude");
}

}  // namespace

// BIAS: terminal voltages and the contact of the capacitance report.
short KVBIA() {
    BiasParams& b = PAR.BI;
    const KeyRow rows[] = {
        {.key = "JC", .fetch = Fetch::Letter, .code = &b.JC, .letters = "AGSDB", .store = contact},
        {.key = "UB", .fetch = Fetch::Voltage, .real = &b.UB},
        {.key = "UD", .fetch = Fetch::Voltage, .real = &b.UD},
        {.key = "UG", .fetch = Fetch::Voltage, .real = &b.UG},
        {.key = "US", .fetch = Fetch::Voltage, .real = &b.US},
        {.key = "VI", .fetch = Fetch::Real, .lower = 0.0, .upper = sp(0.2f), .real = &b.VI,
         .then = [] { PAR.BI.capacitance = true; }},
        {.key = "VR", .fetch = Fetch::Real, .lower = 0.0, .upper = sp(0.2f), .real = &b.VR,
         .then = [] { PAR.BI.capacitance = true; }},
    };
    return read_statement(rows, 2);
}

// STEP: voltage steps of bulk, drain and gate and their numbers.
short KVSTE() {
    StepParams& s = PAR.ST;
    const KeyRow rows[] = {
        {.key = "DB", .fetch = Fetch::Real, .lower = -5.0, .upper = 5.0, .real = &s.DB,
         .then = [] { check_step(PAR.ST.DB.v); }},
        {.key = "DD", .fetch = Fetch::Real, .lower = -5.0, .upper = 5.0, .real = &s.DD,
         .then = [] { check_step(PAR.ST.DD.v); }},
        {.key = "DG", .fetch = Fetch::Real, .lower = -5.0, .upper = 5.0, .real = &s.DG,
         .then = [] { check_step(PAR.ST.DG.v); }},
        {.key = "NB", .fetch = Fetch::Count, .lower = 1.0, .upper = 20.0, .code = &s.NB},
        {.key = "ND", .fetch = Fetch::Count, .lower = 1.0, .upper = 20.0, .code = &s.ND},
        {.key = "NG", .fetch = Fetch::Count, .lower = 1.0, .upper = 20.0, .code = &s.NG},
    };
    return read_statement(rows, 2);
}

// MO: factors of the mobility model.
short KVMOB() {
    MobilityParams& m = PAR.MO;
    const KeyRow rows[] = {
        // Below 0.018 the carrier temperatures give no numbers.
        {.key = "MB", .fetch = Fetch::Real, .lower = sp(0.1f), .upper = 10.0, .least = 0.05, .real = &m.MB},
        // A negative mobility gives no numbers.
        {.key = "MI", .fetch = Fetch::Real, .lower = sp(1E-4f), .upper = 1E6, .least = 0.0,
         .real = &m.MI},
        // A zero exponent gives no numbers.
        {.key = "ML", .fetch = Fetch::Real, .lower = 0.5, .upper = 2.0, .least = POSITIVE,
         .real = &m.ML},
        // A zero exponent gives no numbers.
        {.key = "MR", .fetch = Fetch::Real, .lower = 0.5, .upper = 2.0, .least = POSITIVE,
         .real = &m.MR},
        {.key = "MS", .fetch = Fetch::Real, .lower = sp(0.01f), .upper = 100.0, .real = &m.MS},
        {.key = "MT", .fetch = Fetch::Real, .lower = sp(0.01f), .upper = 100.0, .real = &m.MT},
        {.key = "MV", .fetch = Fetch::Real, .lower = sp(0.01f), .upper = 1E6, .real = &m.MV},
    };
    return read_statement(rows, 2);
}

// RE: generation and recombination coefficients, a parameter letter and a
// carrier letter (N electrons, P holes) per keyword.
short KVREC() {
    RecombParams& r = PAR.RE;
    const KeyRow rows[] = {
        {.key = "AN", .fetch = Fetch::Real, .lower = 0.0, .upper = 1E9, .real = &r.A(1)},
        {.key = "AP", .fetch = Fetch::Real, .lower = 0.0, .upper = 1E9, .real = &r.A(2)},
        {.key = "BN", .fetch = Fetch::Real, .lower = 5E5, .upper = 1E7, .real = &r.B(1)},
        {.key = "BP", .fetch = Fetch::Real, .lower = 5E5, .upper = 1E7, .real = &r.B(2)},
        {.key = "CN", .fetch = Fetch::Real, .lower = 0.0, .upper = sp(1E-28f), .real = &r.C(1)},
        {.key = "CP", .fetch = Fetch::Real, .lower = 0.0, .upper = sp(1E-28f), .real = &r.C(2)},
        {.key = "SN", .fetch = Fetch::Real, .lower = 1.0, .upper = 1E7, .real = &r.S(1)},
        {.key = "SP", .fetch = Fetch::Real, .lower = 1.0, .upper = 1E7, .real = &r.S(2)},
        {.key = "TN", .fetch = Fetch::Real, .lower = sp(1E-9f), .upper = 1E6, .real = &r.T(1)},
        {.key = "TP", .fetch = Fetch::Real, .lower = sp(1E-9f), .upper = 1E6, .real = &r.T(2)},
        {.key = "VN", .fetch = Fetch::Real, .lower = 1.0, .upper = 1E7, .real = &r.V(1)},
        {.key = "VP", .fetch = Fetch::Real, .lower = 1.0, .upper = 1E7, .real = &r.V(2)},
    };
    return read_statement(rows, 2);
}

// OP: model level, temperature, physical constants, series resistances, checks.
short KVOPT() {
    OptionParams& o = PAR.OP;
    const KeyRow rows[] = {
        {.key = "CU", .fetch = Fetch::Real, .lower = sp(-2E-3f), .upper = sp(2E-3f), .real = &o.CU,
         .then = threshold_current},
        // Beyond 18 eV the ionisation overflows.
        {.key = "EA", .fetch = Fetch::Real, .lower = sp(1E-3f), .upper = sp(0.1f), .most = 10.0,
         .real = &o.EA},
        // Beyond 18 eV the ionisation overflows.
        {.key = "ED", .fetch = Fetch::Real, .lower = sp(1E-3f), .upper = sp(0.1f), .most = 10.0,
         .real = &o.ED},
        {.key = "GR", .fetch = Fetch::YesNo, .yes_no = &o.GR},
        {.key = "IN", .fetch = Fetch::Real, .lower = sp(1E-20f), .upper = sp(1E15f), .real = &o.IN},
        {.key = "MO", .fetch = Fetch::Letter, .code = &o.MO, .letters = "1T2AH", .store = model},
        {.key = "OM", .fetch = Fetch::Real, .lower = 1.0, .upper = 1E10, .real = &o.OM},
        {.key = "PH", .fetch = Fetch::YesNo, .yes_no = &o.PH},
        {.key = "RB", .fetch = Fetch::Real, .lower = 0.0, .upper = 1E5, .real = &o.RB},
        {.key = "RD", .fetch = Fetch::Real, .lower = 0.0, .upper = 100.0, .real = &o.RD},
        {.key = "RS", .fetch = Fetch::Real, .lower = 0.0, .upper = 100.0, .real = &o.RS},
        // Below 9 K the intrinsic density is no longer a number, above 1230 K the band gap closes.
        {.key = "TE", .fetch = Fetch::Real, .lower = 77.0, .upper = 450.0, .least = 10.0, .most = 1000.0,
         .real = &o.TE},
        {.key = "UF", .fetch = Fetch::Real, .lower = -3.0, .upper = 3.0, .real = &o.UF},
        // A negative coefficient gives no numbers.
        {.key = "UN", .fetch = Fetch::Real, .lower = 0.0, .upper = 1.0, .least = 0.0,
         .real = &o.U(1)},
        // A negative coefficient gives no numbers.
        {.key = "UP", .fetch = Fetch::Real, .lower = 0.0, .upper = 1.0, .least = 0.0,
         .real = &o.U(2)},
    };
    return read_statement(rows, 2);
}

// OU: output switches of the result listing (OX is another name of IN).
short KVOUT() {
    OutputParams& u = PAR.OU;
    const KeyRow rows[] = {
        {.key = "AL", .fetch = Fetch::YesNo, .yes_no = &u.AL},
        {.key = "AV", .fetch = Fetch::YesNo, .yes_no = &u.AV},
        {.key = "CC", .fetch = Fetch::YesNo, .yes_no = &u.CC},
        {.key = "DC", .fetch = Fetch::YesNo, .yes_no = &u.DC},
        {.key = "EL", .fetch = Fetch::YesNo, .yes_no = &u.EL},
        {.key = "ET", .fetch = Fetch::YesNo, .yes_no = &u.ET},
        {.key = "IN", .fetch = Fetch::YesNo, .yes_no = &u.IN},
        {.key = "OX", .fetch = Fetch::YesNo, .yes_no = &u.IN},
        {.key = "JL", .fetch = Fetch::YesNo, .yes_no = &u.JL},
        {.key = "JT", .fetch = Fetch::YesNo, .yes_no = &u.JT},
        {.key = "MA", .fetch = Fetch::YesNo, .yes_no = &u.MA},
        {.key = "MI", .fetch = Fetch::YesNo, .yes_no = &u.MI},
        {.key = "MO", .fetch = Fetch::YesNo, .yes_no = &u.MO},
        {.key = "NO", .fetch = Fetch::YesNo, .yes_no = &u.NO},
        {.key = "PH", .fetch = Fetch::YesNo, .yes_no = &u.PH},
        {.key = "PS", .fetch = Fetch::YesNo, .yes_no = &u.PS},
        {.key = "RH", .fetch = Fetch::YesNo, .yes_no = &u.RH},
        {.key = "TC", .fetch = Fetch::YesNo, .yes_no = &u.TC},
    };
    return read_statement(rows, 2);
}

// EN: tolerances and the result file; the statement ends the deck, so the
// line after it is echoed and nothing more is read.
short KVEND() {
    EndParams& e = PAR.EN;
    const KeyRow rows[] = {
        {.key = "B", .fetch = Fetch::YesNo, .yes_no = &e.B},
        {.key = "C", .fetch = Fetch::Real, .lower = sp(1E-5f), .upper = 0.5, .real = &e.C},
        {.key = "E", .fetch = Fetch::Real, .lower = sp(1E-5f), .upper = 0.5, .real = &e.E},
        {.key = "T", .fetch = Fetch::Real, .lower = sp(1E-5f), .upper = 0.5, .real = &e.T},
    };
    read_statement(rows, 1);
    return 2;
}
