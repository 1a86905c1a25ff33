// Carrier mobility: lattice scattering falling with temperature, impurity
// scattering, surface scattering near the insulator interfaces, velocity
// saturation in the driving force, and, in the carrier-temperature level, the
// carrier temperatures derived from the local mobility reduction.
#include "physics/mobility.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "core/differentiation.h"
#include "core/grid_record.h"
#include "core/params.h"
#include "core/scales.h"
#include "core/sim_state.h"
#include "core/vector_norms.h"
#include "io/channels.h"
#include "io/slot_file.h"

namespace {

constexpr double kDopingLimit = 1e19;  // cm^-3: above it no field dependence, lattice temperature
constexpr double kFieldCap = 1e6;      // V/cm: largest driving force
constexpr double kDensityT = 1e14;     // cm^-3: density scale of the temperature model

// Threshold B of the saturation formula and the thresholds (B - 1)/2 and B^2 - 1
// of the exponents 1 and 2.
constexpr double kSatB = 1.0618556092884925;
constexpr double kSatOne = 0.03092780464424627;
constexpr double kSatTwo = 0.1275373349774358;

// Constants of a physical carrier type (index 1 electrons, 2 holes), in cm, V, s, K.
struct Physical {
    double muL0, aL;   // lattice mobility at 300 K and its temperature exponent
    double mum0;       // minimum mobility at 300 K
    double cr0;        // reference concentration of impurity scattering at 300 K
    double muS0, aS;   // surface reference mobility at 300 K and its exponent
    double ES0;        // surface critical field
    double gamma;      // surface field exponent
    double vs0, Tv;    // saturation velocity scale and its temperature
    double beta;       // saturation exponent
};
constexpr Physical kPhysical[2] = {
    {1430.0, -2.0, 80.0, 1.12e17, 638.0, sp(-1.19f), 7e5, sp(1.3f), 1.45e7, 155.0, 2.0},
    {460.0, sp(-2.18f), 45.0, 2.23e17, 160.0, sp(-1.09f), 2.7e5, 1.0, 9.05e6, 312.0, 1.0},
};

// Constants of one carrier of the frame at the lattice temperature, with the
// factors of the MO statement, scaled (mobilities mu*UT/L0^2, velocities v/L0,
// fields E*L0/UT, lengths and concentrations as everywhere).
struct Carrier {
    int physical;      // 1 electrons, 2 holes
    double muL;        // lattice mobility
    double mumin;      // minimum mobility of impurity scattering
    double cref;       // reference concentration of impurity scattering
    double alpha;      // impurity exponent
    double muS;        // surface reference mobility
    double yref;       // surface reference depth
    double ES;         // surface critical field
    double gamma;      // surface field exponent
    double vsat;       // saturation velocity
    double beta;       // saturation exponent
    double gammaE;     // temperature factor of the carrier-temperature model
    double muL_cgs;    // lattice mobility in cm^2/Vs
    double vsat_cgs;   // saturation velocity in cm/s
};

// Minimum mobility of impurity scattering at the lattice temperature T (K).
double minimum_mobility(double mum0, double T) {
    if (T >= 200.0) return mum0 * std::pow(T / 300.0, sp(-0.45f));
    return mum0 * std::pow(sp(2.0f / 3.0f), sp(-0.45f)) * std::pow(T / 200.0, sp(-0.15f));
}

// Constants of carrier c of the frame (1 channel carriers, 2 other carriers).
Carrier carrier_constants(int c) {
    const auto& MO = PAR.MO;
    const double T = PAR.OP.TE.v;
    const double theta = T / 300.0;
    Carrier k{};
    k.physical = c == SCL.K1 ? 1 : 2;
    const Physical& p = kPhysical[k.physical - 1];

    k.muL_cgs = p.muL0 * std::pow(theta, p.aL) * MO.ML.v;
    const double e = std::exp(-2.0 * p.Tv / T);  // sqrt(tanh(Tv/T)) without overflow
    k.vsat_cgs = p.vs0 * std::sqrt((1.0 - e) / (1.0 + e)) * MO.MV.v;

    const double mobility = SCL.UT / (SCL.L0 * SCL.L0);
    k.muL = k.muL_cgs * mobility;
    k.mumin = minimum_mobility(p.mum0, T) * mobility;
    k.cref = p.cr0 * std::pow(theta, sp(3.2f)) * MO.MI.v / SCL.C0;
    k.alpha = sp(0.72f) * std::pow(theta, sp(0.065f));
    k.muS = p.muS0 * std::pow(theta, p.aS) * MO.MR.v * mobility;
    k.yref = sp(1e-6f) / MO.MS.v / SCL.L0;
    k.ES = p.ES0 * MO.MT.v * SCL.L0 / SCL.UT;
    k.gamma = p.gamma;
    k.vsat = k.vsat_cgs / SCL.L0;
    k.beta = p.beta * MO.MB.v;
    k.gammaE = PAR.OP.U(c).v;
    return k;
}

// Records the physical values of the carrier for the result listing.
void record_maxima(const Carrier& k) {
    SIM.MOBMAX(k.physical) = k.muL_cgs;
    SIM.VELMAX(k.physical) = k.vsat_cgs;
    if (has_temperatures(SIM.LEVEL))
        SIM.TAUMAX(k.physical) = 1.5 * k.gammaE * SCL.UT * k.muL_cgs / (k.vsat_cgs * k.vsat_cgs);
}

// An array of the solved rows as a grid array (NX x NYC).
Arr2<double> rows(Arr1<double> a) { return Arr2<double>(a.data(), GRD.NX, SIM.NYC); }

// Spacings of the silicon rows, HY from the interface row on.
Arr1<double> silicon_hy() { return GRD.HY.view().from(GRD.JSURF); }

// Total impurity concentration N_D + N_A at the points of the solved rows.
void total_impurity(Arr1<double> CI, Arr1<double> WK) {
    slot_load(SDON, CI.head(SIM.NPC));
    slot_load(SACC, WK.head(SIM.NPC));
    for (int k = 1; k <= SIM.NPC; ++k) CI(k) += WK(k);
}

// Squared driving force F2 at the points: the gradient of the quasi-Fermi
// potential ln c + s*psi or, with carrier temperatures T, of T + s*psi plus the
// mean link temperature times the gradient of ln c. Capped, and zero at heavily
// doped points. FY, LNC, WK, B are work arrays.
void driving_force(Arr1<double> PSI, Arr1<double> CI, Arr1<double> C, Arr1<double> T, bool hot,
                   double s, Arr1<double> F2, Arr1<double> FY, Arr1<double> LNC, Arr1<double> WK,
                   Arr1<double> B) {
    const short NX = GRD.NX, NYC = SIM.NYC;
    for (int k = 1; k <= SIM.NPC; ++k) {
        LNC(k) = std::log(C(k));
        B(k) = (hot ? T(k) : LNC(k)) + s * PSI(k);
    }
    Arr2<double> fx = rows(F2), fy = rows(FY), wk = rows(WK), t = rows(T);
    DIFFX(fx, rows(B), GRD.HX.view(), NX, NYC);
    DIFFY(fy, rows(B), silicon_hy(), NX, NYC);
    if (hot) {
        DIFFX(wk, rows(LNC), GRD.HX.view(), NX, NYC);
        for (int j = 1; j <= NYC; ++j)
            for (int i = 1; i <= NX - 1; ++i) fx(i, j) += (t(i, j) + t(i + 1, j)) / 2.0 * wk(i, j);
        DIFFY(wk, rows(LNC), silicon_hy(), NX, NYC);
        for (int j = 1; j <= NYC - 1; ++j)
            for (int i = 1; i <= NX; ++i) fy(i, j) += (t(i, j) + t(i, j + 1)) / 2.0 * wk(i, j);
    }
    INTERX(fx, fx, NX, NYC, 0);
    INTERY(fy, fy, NX, NYC, 0);

    const double cap = kFieldCap * SCL.L0 / SCL.UT;
    const double limit = kDopingLimit / SCL.C0;
    for (int k = 1; k <= SIM.NPC; ++k)
        F2(k) = CI(k) < limit ? std::min(F2(k) * F2(k) + FY(k) * FY(k), cap * cap) : 0.0;
}

// Transverse field: the y difference quotient of the potential at the points.
void transverse_field(Arr1<double> PSI, Arr1<double> EP) {
    DIFFY(rows(EP), rows(PSI), silicon_hy(), GRD.NX, SIM.NYC);
    INTERY(rows(EP), rows(EP), GRD.NX, SIM.NYC, 3);
}

// The impurity-scattered mobility of one carrier as last computed, with the
// doping and the constants it was computed from. It depends on nothing the
// iteration changes, so it is computed again only when those differ.
struct ImpurityTerm {
    std::vector<double> CI, MU;
    double mumin = 0.0, muL = 0.0, cref = 0.0, alpha = 0.0;

    bool holds(Arr1<double> ci, const Carrier& k) const {
        const std::size_t n = static_cast<std::size_t>(SIM.NPC);
        return CI.size() == n && mumin == k.mumin && muL == k.muL && cref == k.cref &&
               alpha == k.alpha && std::equal(CI.begin(), CI.end(), ci.data());
    }
};

// Lattice mobility reduced by impurity scattering at the total impurity
// concentration CI, for carrier c.
void impurity_scattering(Arr1<double> CI, const Carrier& k, int c, Arr1<double> MU) {
    static ImpurityTerm cache[2];
    ImpurityTerm& t = cache[c - 1];
    const int n = SIM.NPC;
    if (!t.holds(CI, k)) {
        t.CI.assign(CI.data(), CI.data() + n);
        t.MU.resize(static_cast<std::size_t>(n));
        t.mumin = k.mumin, t.muL = k.muL, t.cref = k.cref, t.alpha = k.alpha;
        for (int m = 1; m <= n; ++m)
            t.MU[m - 1] = k.mumin + (k.muL - k.mumin) / (1.0 + std::pow(CI(m) / k.cref, k.alpha));
    }
    std::copy(t.MU.begin(), t.MU.end(), MU.data());
}

// F^gamma of the surface field, without a power for the exponents 1 and 2.
double field_power(double F, double gamma) {
    if (gamma == 1.0) return F;
    if (gamma == 2.0) return F * F;
    return std::pow(F, gamma);
}

// Surface scattering in row j at the given depth below an interface, for the
// transverse field pressing the carriers against it when sigma*E is positive.
// Returns false (row untouched) once the weight of the depth underflows.
bool surface_row(Arr1<double> MU, Arr1<double> EP, int j, double depth, double sigma,
                 const Carrier& k) {
    const double u = (depth / k.yref) * (depth / k.yref);
    if (u >= LIM.XEXP) return false;
    const double e = std::exp(-u);
    const double w = 2.0 * e / (1.0 + e * e);  // 1 at the interface, falling to 0
    Arr2<double> mu = rows(MU), ep = rows(EP);
    for (int i = 1; i <= GRD.NX; ++i) {
        const double F = std::max(0.0, sigma * ep(i, j) / k.ES);
        const double muIS = (w * k.muS + (1.0 - w) * mu(i, j)) / (1.0 + w * field_power(F, k.gamma));
        mu(i, j) = std::min(mu(i, j), muIS);
    }
    return true;
}

// Surface scattering below the gate interface (depth y) and, with a silicon
// film, above its bottom (depth F - y, field sign reversed).
void surface_scattering(Arr1<double> MU, Arr1<double> EP, double sigma, const Carrier& k) {
    auto y = [](int j) { return GRD.Y(GRD.JSURF + j - 1); };
    for (int j = 1; j <= SIM.NYC; ++j)
        if (!surface_row(MU, EP, j, y(j) - y(1), sigma, k)) break;
    if (!SCL.LSOI) return;
    for (int j = SIM.NYC; j >= 1; --j)
        if (!surface_row(MU, EP, j, PAR.DE.F.v - y(j), -sigma, k)) break;
}

// Mobility after velocity saturation in the driving force.
void velocity_saturation(Arr1<double> MU0, Arr1<double> F2, const Carrier& k, Arr1<double> MU) {
    for (int m = 1; m <= SIM.NPC; ++m)
        MU(m) = saturated_mobility(MU0(m), std::sqrt(F2(m)), k.vsat, k.beta);
}

// Normalised carrier temperatures from the mobility reduction by the field;
// the lattice temperature at heavily doped points and at the contacts.
void carrier_temperatures(Arr1<double> T, Arr1<double> CI, Arr1<double> C, Arr1<double> MU0,
                          Arr1<double> MU, const Carrier& k) {
    const double limit = kDopingLimit / SCL.C0;
    const double CT = kDensityT / SCL.C0;
    for (int m = 1; m <= SIM.NPC; ++m)
        T(m) = CI(m) < limit
                   ? 1.0 + (k.gammaE * MU0(m) / k.muL) * (MU0(m) / MU(m) - 1.0) / (1.0 + C(m) / CT)
                   : 1.0;
    for (int i = 1; i <= GRD.IXSC; ++i) T(i) = 1.0;
    for (int i = GRD.IXDC; i <= GRD.NX; ++i) T(i) = 1.0;
}

// Change of the density of carrier c since the previous temperature update (1
// when there is none); the density becomes the new previous one.
double update_measure(Arr1<double> C, Arr1<double> WK, int c) {
    int& K = KSLOT(carrier_slot(SCNO, c));
    double measure = 1.0;
    if (K != -1) {
        SLTGET(WK, K, SIM.NPC);
        measure = DIFNRM(C, WK, SIM.NPC);
    }
    SLTPUT(C, K, SIM.NPC);
    return measure;
}

// Grid-refinement indicator IND for the one-dimensional level: zero, or, with
// the carrier-temperature model requested, the largest jumps of the temperature
// estimate t between neighbouring points, per column gap and per row gap.
void refinement_indicator(Arr1<double> CI, Arr1<double> MU0, Arr1<double> MU, double muL1,
                          Arr1<double> T, Arr1<double> IND) {
    const int NX = GRD.NX, NYC = SIM.NYC;
    const int n = NX - 1 + NYC - 1;
    for (int m = 1; m <= n; ++m) IND(m) = 0.0;
    if (!has_temperatures(requested_level())) return;

    const double limit = kDopingLimit / SCL.C0;
    for (int m = 1; m <= SIM.NPC; ++m)
        T(m) = CI(m) < limit ? (MU0(m) - MU(m)) * MU0(m) / (muL1 * MU(m)) : 0.0;
    Arr2<double> t = rows(T);
    for (int j = 1; j <= NYC; ++j)
        for (int i = 1; i <= NX - 1; ++i) IND(i) = std::max(IND(i), std::fabs(t(i + 1, j) - t(i, j)));
    for (int j = 1; j <= NYC - 1; ++j)
        for (int i = 1; i <= NX; ++i)
            IND(NX - 1 + j) = std::max(IND(NX - 1 + j), std::fabs(t(i, j + 1) - t(i, j)));
    const double factor = 5.0 * PAR.OP.U(1).v;
    for (int m = 1; m <= n; ++m) IND(m) *= factor;
}

// Logs a carrier-temperature update: the pass and the measures of both carriers.
void report_temperature_update(short pass, double measure2, double measure1) {
    write_records(CH_REFERENCE, "(11X,'CARRIER TEMPERATURE UPDATE')");
    write_records(CH_REFERENCE, "(11X,I4,1P2E9.1)", {pass, measure2, measure1});
}

}  // namespace

double saturated_mobility(double MU0, double F, double VSAT, double BETA) {
    if (BETA == 1.0) {
        const double x = MU0 * F / VSAT;
        return x > kSatOne ? MU0 / (1.0 + x) : MU0;
    }
    if (BETA == 2.0) {
        const double x = 2.0 * MU0 * F / VSAT;
        return x * x > kSatTwo ? 2.0 * MU0 / (1.0 + std::sqrt(1.0 + x * x)) : MU0;
    }
    const double x = std::pow(2.0 * MU0 * F / VSAT, BETA);
    return x > std::pow(kSatB, BETA) - 1.0 ? 2.0 * MU0 / (1.0 + std::pow(1.0 + x, 1.0 / BETA)) : MU0;
}

void MOBIL(Arr1<double> PSI, Arr1<double> W2, Arr1<double> W3, Arr1<double> W4, Arr1<double> W5,
           Arr1<double> W6, Arr1<double> W7, Arr1<double> W8, Arr1<double> W9, Arr1<double> W10,
           short NCAR) {
    // Roles: W2 impurities, W3 density, W4 temperatures, W5 driving force and the
    // stored mobility, W7 transverse field, W8 mobility before saturation, W9 after it.
    total_impurity(W2, W7);
    Vec1<double, 2> measure{};
    double muL1 = 0.0;
    for (int c = 1; c <= NCAR; ++c) {
        const Carrier k = carrier_constants(c);
        if (c == 1) muL1 = k.muL;
        record_maxima(k);
        const double s = c == 1 ? -1.0 : 1.0;  // sign of psi in the quasi-Fermi potential

        slot_load(carrier_slot(SCN, c), W3.head(SIM.NPC));
        int& KT = KSLOT(carrier_slot(STN, c));
        const bool hot = KT != -1;
        if (hot) SLTGET(W4, KT, SIM.NPC);

        driving_force(PSI, W2, W3, W4, hot, s, W5, W6, W7, W8, W10);
        transverse_field(PSI, W7);
        impurity_scattering(W2, k, c, W8);
        surface_scattering(W8, W7, s, k);
        velocity_saturation(W8, W5, k, W9);

        if (has_temperatures(SIM.LEVEL)) {
            carrier_temperatures(W4, W2, W3, W8, W9, k);
            SLTPUT(W4, KT, SIM.NPC);
            measure(c) = update_measure(W3, W6, c);
        }
        if (KT != -1) {
            for (int m = 1; m <= SIM.NPC; ++m) W5(m) = W9(m) * W4(m);
            slot_store(carrier_slot(SMLN, c), W5.head(SIM.NPC));
        } else {
            slot_store(carrier_slot(SMLN, c), W9.head(SIM.NPC));
        }
    }

    if (is_one_dimensional(SIM.LEVEL)) refinement_indicator(W2, W8, W9, muL1, W6, W10);
    if (has_temperatures(SIM.LEVEL)) {
        SIM.TCONV = std::max(measure(1), measure(2));
        report_temperature_update(SIM.NTPASS, measure(2), measure(1));
    }
}
