// The capacitance matrix of a long-channel n-channel transistor (L = 5 um,
// 20 nm oxide, 1E16 substrate) against physics that owes nothing to the
// program: conservation of charge and invariance to a common shift of all
// four voltages, the one-dimensional low-frequency MOS C-V of the same oxide
// and substrate, and the long-channel saturation values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>
#include <string>

#include "core/params.h"
#include "core/scales.h"
#include "core/sim_state.h"
#include "exports/bias_point_exports.h"
#include "io/channels.h"
#include "io/scratch.h"
#include "run/program.h"
#include "smallsignal/sparse_lu.h"
#include "support/globals_guard.h"

namespace {

constexpr double kW = 1e-3, kL = 5e-4, kTox = 2e-6, kNA = 1e16;  // cm, cm^-3
constexpr double kEps0 = 8.854187817e-14, kQ = 1.602176634e-19;  // F/cm, As
constexpr double kEpsSi = 11.7 * kEps0, kCox = 3.9 * kEps0 / kTox;  // F/cm, F/cm^2

// The matrix of one run in farads, C(i, j) with i, j = 1..4 for G, S, D, B,
// and what the run leaves for the reference: thermal voltage, intrinsic
// density, flatband voltage and the gate overlap of the source and drain.
struct CapRun {
    double C[5][5] = {};
    double UT = 0, ni = 0, VFB = 0, overlap = 0;
};

// Runs a one-point deck at UG, UD (volts) with every column of the matrix
// (VI only switches the report on), converged to the error bound E.
CapRun run_deck(double UG, double UD, double VI, const char* E) {
    support::GlobalsGuard guard;
    std::ostringstream deck;
    deck << "LONG CHANNEL\nDEVICE C=N L=5E-4 T=2E-6 W=1E-3\n"
         << "PROFILE NB=1E16 NS=1E20 TE=950 TI=1800\n"
         << "BIAS UD=" << UD << " UG=" << UG << " JC=A VI=" << VI << "\nOU NO=YES\nEN E=" << E << "\n";
    std::istringstream in(deck.str());
    std::ostringstream listing, reference;
    bind_input_channel(CH_DECK, &in);
    bind_channel(CH_LISTING, &listing);
    bind_channel(CH_REFERENCE, &reference);
    KALOTR();
    bind_channel(CH_LISTING, nullptr);
    bind_channel(CH_REFERENCE, nullptr);
    bind_input_channel(CH_DECK, nullptr);
    CapRun r;
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j) r.C[i][j] = SCL.I0 * SIM.CAPMAT(i + 4 * (j - 1));
    r.UT = SCL.UT;
    r.ni = SCL.C0 * PAR.OP.IN.v;
    r.VFB = SCL.UT * PAR.OP.UF.v;
    r.overlap = SIM.XS * SCL.L0;
    return r;
}

// Charge per area of a p-type surface at surface potential psi (volts), from
// the exact first integral of the one-dimensional Poisson-Boltzmann equation.
double surface_charge(double psi, double UT, double ni) {
    const double b = psi / UT, r = ni * ni / (kNA * kNA);
    const double F = std::sqrt(std::exp(-b) + b - 1.0 + r * (std::exp(b) - b - 1.0));
    return -std::copysign(std::sqrt(2.0 * kEpsSi * kQ * kNA * UT) * F, psi);
}

// Gate voltage of a surface potential: flatband + psi - Q_s / C_ox.
double gate_voltage(double psi, const CapRun& r) {
    return r.VFB + psi - surface_charge(psi, r.UT, r.ni) / kCox;
}

// Low-frequency capacitance per area of the one-dimensional MOS structure at
// UG: the surface potential by bisection, then C_ox in series with -dQ_s/dpsi.
double mos_capacitance(double UG, const CapRun& r) {
    double lo = -2.0, hi = 2.0;
    for (int k = 0; k < 200; ++k) {
        const double mid = (lo + hi) / 2.0;
        (gate_voltage(mid, r) < UG ? lo : hi) = mid;
    }
    const double psi = (lo + hi) / 2.0, h = 1e-5;
    const double cs = -(surface_charge(psi + h, r.UT, r.ni) - surface_charge(psi - h, r.UT, r.ni)) / (2 * h);
    return kCox * cs / (kCox + cs);
}

double largest(const CapRun& r) {
    double m = 0.0;
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j) m = std::max(m, std::fabs(r.C[i][j]));
    return m;
}

// Column sums (charge conservation) and row sums (shift invariance): each
// diagonal element equals the sum of the other elements of its column and of
// its row, within 0.1 % of the largest element, at the default error bound.
void expect_conserved(const CapRun& r, const std::string& what) {
    const double tol = 0.001 * largest(r);
    for (int j = 1; j <= 4; ++j) {
        double column = 0.0, row = 0.0;
        for (int i = 1; i <= 4; ++i)
            if (i != j) {
                column += r.C[i][j];
                row += r.C[j][i];
            }
        EXPECT_NEAR(column, r.C[j][j], tol) << what << ": column " << j;
        EXPECT_NEAR(row, r.C[j][j], tol) << what << ": row " << j;
    }
}

}  // namespace

// C_GG at UD = 0.05 V against the one-dimensional C-V over the gate area (the
// part over the source and drain overlap at C_ox), within 3 % (the fringe
// field at the gate edges is what the one-dimensional value lacks); which contacts
// carry the gate's partner charge tells accumulation from inversion.
TEST(Capacitance, LongChannelFollowsOneDimensionalCV) {
    struct Case {
        const char* what;
        double UG;
        bool inversion;
    };
    const Case cases[] = {
        {"accumulation: C_ox, carried by the substrate", -2.0, false},
        {"depletion: C_ox in series with the depletion layer", -0.5, false},
        {"strong inversion: C_ox, carried by source and drain", 3.0, true},
    };
    for (const Case& c : cases) {
        const CapRun r = run_deck(c.UG, 0.05, 0.002, "0.01");
        expect_conserved(r, c.what);
        const double reference =
            kW * ((kL - 2.0 * r.overlap) * mos_capacitance(c.UG, r) + 2.0 * r.overlap * kCox);
        const double CGG = r.C[1][1], CGS = r.C[1][2], CGD = r.C[1][3], CGB = r.C[1][4];
        EXPECT_NEAR(CGG, reference, 0.03 * reference) << c.what;
        if (c.inversion) {
            EXPECT_NEAR(CGS + CGD, CGG, 0.02 * CGG) << c.what;
            EXPECT_LT(CGB, 0.02 * CGG) << c.what;
        } else {
            EXPECT_GT(CGB, 0.6 * CGG) << c.what;
        }
    }
}

// In saturation the channel pinches off at the drain: the gate no longer sees
// the drain, and sees the source with two thirds of the oxide capacitance.
TEST(Capacitance, SaturationDecouplesTheDrain) {
    const CapRun r = run_deck(2.0, 3.0, 0.01, "0.01");
    expect_conserved(r, "saturation");
    const double CGS = r.C[1][2], CGD = r.C[1][3], third = 2.0 / 3.0 * kCox * kW * kL;
    EXPECT_LT(CGD, 0.15 * CGS);
    EXPECT_NEAR(CGS, third, 0.02 * third);
}

// A singular linear solve ends the point's analysis: one line on the listing,
// the reference file and standard error, the capacitance and conductance
// cells zero, no NaN or infinity in the tables and no admittance rows.
TEST(Capacitance, SingularSolveIsReportedAndLeavesNoNaN) {
    support::GlobalsGuard guard;
    std::istringstream in("SINGULAR\nDEVICE C=N L=5E-4 T=2E-6 W=1E-3\nPROFILE NB=1E16 NS=1E20 TE=950 TI=1800\n"
                          "BIAS UD=0.1 UG=1 JC=A VI=0.01\nOU NO=YES\nEN\n");
    std::ostringstream listing, reference, table, ac_table;
    ExportSettings settings;
    settings.table = &table;
    settings.table_path = "singular.csv";
    settings.ac_table = &ac_table;
    settings.ac_table_path = "singular_ac.csv";
    settings.ac_frequencies = {1e6};
    bind_input_channel(CH_DECK, &in);
    bind_channel(CH_LISTING, &listing);
    bind_channel(CH_REFERENCE, &reference);
    make_factorisations_singular(true);
    testing::internal::CaptureStderr();
    start_exports(settings);
    KALOTR();
    stop_exports();
    const std::string console = testing::internal::GetCapturedStderr();
    make_factorisations_singular(false);
    bind_channel(CH_LISTING, nullptr);
    bind_channel(CH_REFERENCE, nullptr);
    bind_input_channel(CH_DECK, nullptr);
    const std::string message = "SMALL-SIGNAL ANALYSIS FAILED: the linearised system is singular";
    EXPECT_NE(listing.str().find("*** " + message), std::string::npos);
    EXPECT_NE(reference.str().find("*** " + message), std::string::npos);
    EXPECT_NE(console.find("kalotra: " + message), std::string::npos) << console;
    EXPECT_NE(console.find("kalotra: point 1: SMALL-SIGNAL ANALYSIS FAILED AT 1e+06 HZ: the linearised system is singular"),
              std::string::npos) << console;
    for (int k = 1; k <= 16; ++k) {
        EXPECT_EQ(SIM.CAPMAT(k), 0.0) << k;
        EXPECT_EQ(SIM.CONDMAT(k), 0.0) << k;
    }
    for (const std::string& text : {listing.str(), reference.str(), table.str(), ac_table.str()}) {
        std::string lower = text;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        EXPECT_EQ(lower.find("nan"), std::string::npos) << text;
        EXPECT_EQ(lower.find("inf"), std::string::npos) << text;
    }
    EXPECT_NE(table.str().find("C_GG_F"), std::string::npos) << table.str();
    const std::string ac = ac_table.str();
    EXPECT_EQ(std::count(ac.begin(), ac.end(), '\n'), 1) << ac;  // the header only
}
