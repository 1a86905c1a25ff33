// Linearisation of the discretised device equations at a converged bias point.
//
// Poisson's equation: the residual is the program's own set-up (poisson_charge_terms,
// poisson_flux_terms); its derivatives are those of the box-method fluxes and of the
// space charge. The continuity equations: every link flux and source term is
// evaluated by one routine that returns its value with its partial
// derivatives, so the residual and the Jacobian come from the same code. The
// mobility enters the fluxes with its derivatives, taken by central
// differences of the program's mobility model: the mobility of a point
// depends on the point and its four neighbours only, so five interleaved sets
// of points, none of which shares a neighbourhood, are perturbed at once.
#include "smallsignal/device_linearisation.h"

#include <algorithm>
#include <cmath>

#include "continuity/bernoulli.h"
#include "continuity/continuity_coefficients.h"
#include "core/current_weights.h"
#include "core/grid_record.h"
#include "core/params.h"
#include "core/scales.h"
#include "core/sim_state.h"
#include "io/slot_file.h"
#include "io/solution_slots.h"
#include "physics/mobility.h"
#include "physics/recombination.h"
#include "poisson/boundary_values.h"
#include "poisson/poisson_coefficients.h"
#include "poisson/space_charge.h"

namespace {

using Vec = std::vector<double>;

Arr1<double> view(Vec& v) { return Arr1<double>(v.data(), static_cast<int>(v.size())); }

// Loads N values of slot S into a new vector of length at least N.
Vec load(int s, int N, int length = 0) {
    Vec v(static_cast<std::size_t>(std::max(N, length)), 0.0);
    SLTGET(view(v), KSLOT(s), N);
    return v;
}

void store(int s, Vec& v, int N) { SLTPUT(view(v), KSLOT(s), N); }

int col_psi(int k) { return k - 1; }
int col_n(int m) { return GRD.NXNY + m - 1; }
int col_p(int m) { return GRD.NXNY + GRD.NPSI + m - 1; }

// Column of silicon node m and its silicon row.
int column_of(int m) { return (m - 1) % GRD.NX + 1; }
int row_of(int m) { return (m - 1) / GRD.NX + 1; }

// A node of fixed potential: the contacts, the gate electrode, the top row and
// the substrate contact row.
bool fixed_potential(int i, int j) {
    const Grid& g = GRD;
    if (j == 1) return true;
    if (j <= g.JSURF && (i <= g.IXSC || i >= g.IXDC)) return true;
    if (j <= g.JGATE && i >= g.IXG1 && i <= g.IXG2) return true;
    return !SCL.LSOI && j == g.NY;
}

// Calls COUPLE(l, C) for every neighbour l of grid node (i, j), C the Poisson
// coupling of the two: right, left, below, above.
template <class F>
void for_each_coupling(const DevicePoint& d, int i, int j, F&& couple) {
    const int NX = GRD.NX, k = i + (j - 1) * NX;
    auto at = [](const Vec& v, int l) { return v[static_cast<std::size_t>(l - 1)]; };
    if (i < NX) couple(k + 1, at(d.cx, k));
    if (i > 1) couple(k - 1, at(d.cx, k - 1));
    if (j < GRD.NY) couple(k + NX, at(d.cy, k));
    if (j > 1) couple(k - NX, at(d.cy, k - NX));
}

// A silicon node whose densities are contact values.
bool fixed_density(int m) {
    const int i = column_of(m), r = row_of(m);
    if (r == 1 && (i <= GRD.IXSC || i >= GRD.IXDC)) return true;
    return !SCL.LSOI && r == GRD.NYSI;
}

// B(x), B(-x) through the program's Bernoulli function, and B'(x).
struct Bernoulli {
    double plus, minus;
};
Bernoulli bernoulli(double x) {
    double u = x, v = 0.0;
    BERFUN(Arr1<double>(&u, 1), Arr1<double>(&v, 1), 1);
    return {u, v};
}
double bernoulli_slope(double x, const Bernoulli& b) {
    if (std::fabs(x) < 1e-2) {
        const double x2 = x * x;
        return -0.5 + x / 6.0 - x * x2 / 180.0 + x * x2 * x2 / 5040.0;
    }
    return b.plus * (1.0 - b.minus) / x;
}

// Scharfetter-Gummel flux of a carrier into node a from node b along one link
// (geometric factor G) and its partial derivatives.
struct LinkFlux {
    double value = 0.0;
    double d_psia = 0.0, d_psib = 0.0, d_ca = 0.0, d_cb = 0.0, d_mua = 0.0, d_mub = 0.0;
};

// sigma = +1 for the channel carriers, -1 for the others; Ta, Tb the frozen
// carrier temperatures (1 without them).
LinkFlux link_flux(double G, double psia, double psib, double ca, double cb, double mua,
                   double mub, double sigma, bool hot, double Ta, double Tb) {
    double L = 1.0, dT = 0.0, f = 1.0;
    if (hot) {
        dT = Tb - Ta;
        L = std::fabs(dT) > LIM.EPSM ? std::log1p(dT / Ta) / dT : (3.0 - Tb / Ta) / (2.0 * Ta);
        f = 2.0 / ((Ta + Tb) * L);
    }
    const double x = (sigma * (psib - psia) - dT) * L;
    const Bernoulli B = bernoulli(x);
    const double mu = (mua + mub) / 2.0;
    const double bracket = B.plus * cb - B.minus * ca;
    LinkFlux r;
    r.value = G * mu * f * bracket;
    const double d_x = G * mu * f * (bernoulli_slope(x, B) * cb + bernoulli_slope(-x, {B.minus, B.plus}) * ca);
    r.d_psib = d_x * sigma * L;
    r.d_psia = -r.d_psib;
    r.d_cb = G * mu * f * B.plus;
    r.d_ca = -G * mu * f * B.minus;
    r.d_mua = r.d_mub = G * f * bracket / 2.0;
    return r;
}

// Derivatives of the mobility of every domain point with respect to the
// unknowns of its five-point neighbourhood: d(k, o) for the neighbour of
// offset o (0 the point, 1 right, 2 below, 3 above, 4 left), by variable.
struct MobilitySlopes {
    std::vector<std::array<double, 5>> psi, c;  // potential, own density
};

// The neighbour of domain point m at offset o, 0 when outside the domain.
int neighbour(int m, int o) {
    const int i = column_of(m), r = row_of(m), NX = GRD.NX;
    switch (o) {
        case 0: return m;
        case 1: return i < NX ? m + 1 : 0;
        case 2: return r < SIM.NYC ? m + NX : 0;
        case 3: return r > 1 ? m - NX : 0;
        default: return i > 1 ? m - 1 : 0;
    }
}
// Colour (i + 2 r) mod 5 of a point: the five points of a neighbourhood have
// five different colours, so a colour's points affect disjoint sets of mobilities.
int colour(int m) { return (column_of(m) + 2 * row_of(m)) % 5; }
// Offset under which a point of colour k sees the neighbour of colour c: the
// colour differences of right (+1), below (+2), above (-2) and left (-1) are
// the offsets 1, 2, 3, 4 of neighbour().
int offset_of_colour(int k, int c) { return ((c - k) % 5 + 5) % 5; }

// The program's mobility model at the given potential and densities, with
// the carrier temperatures held (level 5 does not update them here).
void mobility_of(const DevicePoint& d, const Vec& psi, const Vec& n, const Vec& p, Vec& mun, Vec& mup) {
    const int NXNY = GRD.NXNY, NPSI = GRD.NPSI, NPC = SIM.NPC;
    Vec cn(n), cp(p);
    store(SCN, cn, NPSI);
    store(SCP, cp, NPSI);
    std::array<Vec, 9> w;
    for (Vec& a : w) a.assign(static_cast<std::size_t>(NXNY), 0.0);
    Vec ps(psi.begin() + GRD.NPOX, psi.end());
    ps.resize(static_cast<std::size_t>(NXNY), 0.0);
    const ModelLevel level = SIM.LEVEL;
    if (has_temperatures(SIM.LEVEL)) SIM.LEVEL = ModelLevel::Avalanche;
    MOBIL(view(ps), view(w[0]), view(w[1]), view(w[2]), view(w[3]), view(w[4]), view(w[5]),
          view(w[6]), view(w[7]), view(w[8]), d.holes_move ? 2 : 1);
    SIM.LEVEL = level;
    mun = load(SMLN, NPC);
    if (d.holes_move) mup = load(SMLP, NPC);
}

// One-sided differences that disagree much mark a jump of the mobility (the
// onset of velocity saturation) between them: the smaller slope is the one of
// the smooth side; otherwise the central difference.
double slope(double minus, double base, double plus, double h) {
    const double a = (base - minus) / h, b = (plus - base) / h;
    if (std::fabs(a - b) > 0.1 * std::max(std::fabs(a), std::fabs(b)))
        return std::fabs(a) < std::fabs(b) ? a : b;
    return (plus - minus) / (2.0 * h);
}

// Mobility slopes of carrier c (1, 2) by variable: psi (var 0) or its density
// (var 1). A mobility depends on its own carrier's density only, so one pass
// of evaluations steps both densities and gives the density slopes of both.
void mobility_slopes(const DevicePoint& d, MobilitySlopes (&s)[2]) {
    const int NPC = SIM.NPC;
    for (auto& x : s) {
        x.psi.assign(static_cast<std::size_t>(NPC), {});
        x.c.assign(static_cast<std::size_t>(NPC), {});
    }
    const int ncar = d.holes_move ? 2 : 1;
    std::vector<int> colours(static_cast<std::size_t>(NPC));
    for (int m = 1; m <= NPC; ++m) colours[static_cast<std::size_t>(m - 1)] = colour(m);
    for (int var = 0; var <= 1; ++var) {  // 0 potential, 1 the densities
        for (int c = 0; c < 5; ++c) {
            Vec psi[2] = {d.psi, d.psi}, n[2] = {d.n, d.n}, p[2] = {d.p, d.p};
            Vec step[2] = {Vec(static_cast<std::size_t>(NPC), 0.0), Vec(static_cast<std::size_t>(NPC), 0.0)};  // by carrier
            for (int m = 1; m <= NPC; ++m) {
                if (colours[static_cast<std::size_t>(m - 1)] != c) continue;
                const std::size_t q = static_cast<std::size_t>(m - 1);
                for (int side = 0; side < 2; ++side) {
                    const double sgn = side == 0 ? -1.0 : 1.0;
                    if (var == 0) {
                        step[0][q] = step[1][q] = 1e-5;
                        psi[side][q + GRD.NPOX] += sgn * step[0][q];
                        continue;
                    }
                    step[0][q] = 1e-5 * d.n[q];
                    n[side][q] += sgn * step[0][q];
                    if (ncar == 2) {
                        step[1][q] = 1e-5 * d.p[q];
                        p[side][q] += sgn * step[1][q];
                    }
                }
            }
            Vec mu[2][2];
            for (int side = 0; side < 2; ++side) mobility_of(d, psi[side], n[side], p[side], mu[side][0], mu[side][1]);
            for (int car = 1; car <= ncar; ++car) {
                const Vec& base = car == 1 ? d.mun : d.mup;
                const Vec& h = step[car - 1];
                for (int m = 1; m <= NPC; ++m) {
                    const int o = offset_of_colour(colours[static_cast<std::size_t>(m - 1)], c);
                    const int q = neighbour(m, o);
                    if (q == 0) continue;
                    const std::size_t k = static_cast<std::size_t>(m - 1);
                    const double v = slope(mu[0][car - 1][k], base[k], mu[1][car - 1][k], h[static_cast<std::size_t>(q - 1)]);
                    (var == 0 ? s[car - 1].psi : s[car - 1].c)[k][static_cast<std::size_t>(o)] = v;
                }
            }
        }
    }
}

// Collects residual values and, when asked, the Jacobian entries.
struct Assembly {
    Vec F;
    std::vector<MatrixEntry>* J = nullptr;
    void add(int row, int col, double v) {
        if (J && v != 0.0) J->push_back({row, col, v});
    }
};

// The weight of contact c (0 G, 1 S, 2 D, 3 B) in the terminal currents at
// silicon column i, row r: the weight functions of the DC terminal currents;
// with a film, whose silicon has no substrate contact, source -g_x and drain
// 1 + g_x. The gate has no weight in the silicon.
double silicon_weight(int c, int i, int r) {
    if (c == 0) return 0.0;
    if (SCL.LSOI) {
        if (c == 1) return -WGT.GX(i);
        if (c == 2) return 1.0 + WGT.GX(i);
        return 0.0;
    }
    if (c == 1) return source_weight(i, r);
    if (c == 2) return drain_weight(i, r);
    return bulk_weight(i, r);
}

// Weight of contact c in the charge of grid node (i, j): 1 on its own
// fixed-potential nodes, the interpolation weights on the top row between a
// contact and the gate, the silicon weights on the free silicon nodes. The
// free insulator nodes hold no charge; they go with the gate, so that the
// weights of every node add up to 1 and the charges of the four contacts sum
// to zero whatever the rounding of the solve.
double node_weight(int c, int i, int j) {
    const Grid& g = GRD;
    auto share = [&](int a, int b) { return (g.X(i) - g.X(a)) / (g.X(b) - g.X(a)); };
    if (j <= g.JGATE && i >= g.IXG1 && i <= g.IXG2) return c == 0 ? 1.0 : 0.0;
    if (j <= g.JSURF && i <= g.IXSC) return c == 1 ? 1.0 : 0.0;
    if (j <= g.JSURF && i >= g.IXDC) return c == 2 ? 1.0 : 0.0;
    if (j == 1 && i < g.IXG1) {
        const double w = share(g.IXSC, g.IXG1);
        return c == 0 ? w : c == 1 ? 1.0 - w : 0.0;
    }
    if (j == 1) {
        const double w = share(g.IXDC, g.IXG2);
        return c == 0 ? w : c == 2 ? 1.0 - w : 0.0;
    }
    if (j < g.JSURF || j > g.JBOT) return c == 0 ? 1.0 : 0.0;
    return silicon_weight(c, i, j - g.JSURF + 1);
}

// Poisson rows: the residual of the program's set-up at the state, and the
// derivatives of the fluxes, the carrier charges and the interface traps.
void poisson_rows(const DevicePoint& d, Assembly& a) {
    const Grid& g = GRD;
    const int NX = g.NX, NXNY = g.NXNY, NPSI = g.NPSI, NPOX = g.NPOX;
    Vec cn(d.n), cp(d.p);
    store(SCN, cn, NPSI);
    store(SCP, cp, NPSI);
    Vec w[8];
    for (Vec& v : w) v.assign(static_cast<std::size_t>(NXNY), 0.0);
    Vec psi(d.psi);
    poisson_charge_terms(view(w[0]), view(w[1]), view(w[2]), view(w[3]), view(w[4]), view(w[5]), view(w[6]), view(w[7]));
    short nlast = 0;
    poisson_flux_terms(view(psi), view(w[0]), view(w[1]), view(w[3]), view(w[6]), view(w[4]), nlast);
    const Vec& R = w[4];
    const Vec area = load(SAREA, NPOX + NPSI);
    const bool ionised = PAR.OP.ED.v >= 0.0 || PAR.OP.EA.v >= 0.0;
    Vec drho_dn, drho_dp;
    if (ionised) {  // the ionised dopants follow the carriers: differences of the space charge
        Vec rho[2][2];
        const Vec donors = load(SDON, NPSI), acceptors = load(SACC, NPSI);
        for (int var = 0; var < 2; ++var)
            for (int side = 0; side < 2; ++side) {
                // CHARGE replaces the dopants by their ionised parts: a fresh copy each time.
                Vec n(d.n), p(d.p), don(donors), acc(acceptors), w1(n.size()), w2(n.size());
                Vec& c = var == 0 ? n : p;
                for (double& x : c) x *= side == 0 ? 1.0 - 1e-6 : 1.0 + 1e-6;
                rho[var][side].assign(n.size(), 0.0);
                CHARGE(view(rho[var][side]), view(n), view(p), view(don), view(acc), view(w1), view(w2), false);
            }
        drho_dn.resize(d.n.size());
        drho_dp.resize(d.n.size());
        for (std::size_t m = 0; m < d.n.size(); ++m) {
            drho_dn[m] = (rho[0][1][m] - rho[0][0][m]) / (2e-6 * d.n[m]);
            drho_dp[m] = (rho[1][1][m] - rho[1][0][m]) / (2e-6 * d.p[m]);
        }
    }
    const double s = PAR.DE.C.v;
    for (int j = 1; j <= g.NY; ++j)
        for (int i = 1; i <= NX; ++i) {
            const int k = i + (j - 1) * NX, row = col_psi(k);
            if (fixed_potential(i, j)) {
                a.F[static_cast<std::size_t>(row)] = d.psi[static_cast<std::size_t>(k - 1)] - d.psi0[static_cast<std::size_t>(k - 1)];
                a.add(row, row, 1.0);
                continue;
            }
            a.F[static_cast<std::size_t>(row)] = -R[static_cast<std::size_t>(k - 1)];
            for_each_coupling(d, i, j, [&](int l, double C) {
                a.add(row, col_psi(l), C);
                a.add(row, row, -C);
            });
            if (j < g.JSURF || j > g.JBOT) continue;
            const int m = k - NPOX;
            const double A = area[static_cast<std::size_t>(k - 1)];
            const std::size_t q = static_cast<std::size_t>(m - 1);
            a.add(row, col_n(m), A * (ionised ? drho_dn[q] : -1.0));
            a.add(row, col_p(m), A * (ionised ? drho_dp[q] : 1.0));
            if (j == g.JSURF && PAR.IN.FS.v != 0.0)  // trapped charge follows ln n
                a.add(row, col_n(m), -s * PAR.IN.FS.v * g.X2(i) * SCL.UT / d.n[q]);
        }
}

// Recombination rate of the state and its derivatives with respect to both
// densities, from the program's recombination model.
struct Recombination {
    Vec R, dn, dp;
};
Recombination recombination(const DevicePoint& d) {
    Recombination r;
    const std::size_t N = d.n.size();
    Vec n(d.n), p(d.p), q(d.p), R2(N);
    r.R.assign(N, 0.0);
    RECOMB(view(r.R), view(q), view(n), 1);
    r.dn = q;
    q = d.n;
    RECOMB(view(R2), view(q), view(p), 2);
    r.dp = q;
    return r;
}

// The densities of carrier c (1, 2) and their unknown numbers.
const Vec& density(const DevicePoint& d, int c) { return c == 1 ? d.n : d.p; }
int col_c(int c, int m) { return c == 1 ? col_n(m) : col_p(m); }

// Continuity rows of carrier c: fixed contact densities, the equilibrium of
// the other carriers below level 4, the extrapolated rows below the solved
// ones, and on the solved rows the link fluxes and the source term.
void continuity_rows(const DevicePoint& d, int c, const MobilitySlopes* slopes, const Recombination& rec,
                     Assembly& a, LinearisedDevice* lin) {
    const Grid& g = GRD;
    const int NX = g.NX, NPSI = g.NPSI, NYC = SIM.NYC, NPOX = g.NPOX;
    const Vec& C = density(d, c);
    const double ub = PAR.BI.UB.v, lnni = std::log(PAR.OP.IN.v);
    Vec& F = a.F;
    const bool moves = c == 1 || d.holes_move;
    for (int m = 1; m <= NPSI; ++m) {
        const int row = col_c(c, m), k = m + NPOX, r = row_of(m);
        const std::size_t q = static_cast<std::size_t>(m - 1);
        F[static_cast<std::size_t>(row)] = 0.0;
        if (fixed_density(m)) {
            F[static_cast<std::size_t>(row)] = C[q] - (c == 1 ? d.n0 : d.p0)[q];
            a.add(row, row, 1.0);
            continue;
        }
        if (!moves) {  // p = n_i exp(u_B - psi), clamped
            const double v = lnni + ub - d.psi[static_cast<std::size_t>(k - 1)];
            const double e = std::exp(std::min(std::max(v, SCL.LNCMIN), SCL.LNCMAX));
            F[static_cast<std::size_t>(row)] = C[q] - e;
            a.add(row, row, 1.0);
            if (v > SCL.LNCMIN && v < SCL.LNCMAX) {
                a.add(row, col_psi(k), e);
                if (lin) lin->b[3][static_cast<std::size_t>(row)] -= e;
            }
            continue;
        }
        if (r > NYC) {  // the quasi-Fermi level of the last solved row of the column
            const int m0 = (NYC - 1) * NX + column_of(m), k0 = m0 + NPOX;
            const std::size_t q0 = static_cast<std::size_t>(m0 - 1);
            const double v = d.psi[static_cast<std::size_t>(k - 1)] - d.psi[static_cast<std::size_t>(k0 - 1)] + std::log(C[q0]);
            const double e = std::exp(std::min(std::max(v, SCL.LNCMIN), SCL.LNCMAX));
            F[static_cast<std::size_t>(row)] = C[q] - e;
            a.add(row, row, 1.0);
            if (v > SCL.LNCMIN && v < SCL.LNCMAX) {
                a.add(row, col_psi(k), -e);
                a.add(row, col_psi(k0), e);
                a.add(row, col_c(c, m0), -e / C[q0]);
            }
            continue;
        }
        if (lin) lin->M[static_cast<std::size_t>(row)] = -d.area[q];
        if (!rec.R.empty()) {
            const double G = d.gen.empty() ? 0.0 : d.gen[q];
            F[static_cast<std::size_t>(row)] -= d.area[q] * (rec.R[q] - G);
            a.add(row, col_n(m), -d.area[q] * rec.dn[q]);
            a.add(row, col_p(m), -d.area[q] * rec.dp[q]);
        }
    }
    if (!moves) return;

    // Link fluxes of the solved rows.
    const Vec& mu = c == 1 ? d.mun : d.mup;
    const Vec& T = c == 1 ? d.tn : d.tp;
    const bool hot = !T.empty();
    const double sigma = c == 1 ? 1.0 : -1.0;
    auto link = [&](int ma, int mb, double G) {
        if (G == 0.0) return;
        const std::size_t qa = static_cast<std::size_t>(ma - 1), qb = static_cast<std::size_t>(mb - 1);
        const int ka = ma + NPOX, kb = mb + NPOX;
        const LinkFlux f = link_flux(G, d.psi[static_cast<std::size_t>(ka - 1)], d.psi[static_cast<std::size_t>(kb - 1)],
                                     C[qa], C[qb], mu[qa], mu[qb], sigma, hot, hot ? T[qa] : 1.0, hot ? T[qb] : 1.0);
        // The neighbourhoods of both ends, whose unknowns their mobilities follow.
        int around[2][5] = {};
        if (slopes)
            for (int o = 0; o < 5; ++o) {
                around[0][o] = neighbour(ma, o);
                around[1][o] = neighbour(mb, o);
            }
        // The flux with its gradient, scattered with factor s into the row (or functional) `row`.
        auto scatter = [&](auto&& put, double s) {
            put(col_psi(ka), s * f.d_psia);
            put(col_psi(kb), s * f.d_psib);
            put(col_c(c, ma), s * f.d_ca);
            put(col_c(c, mb), s * f.d_cb);
            if (!slopes) return;
            for (int end = 0; end < 2; ++end) {
                const int me = end == 0 ? ma : mb;
                const double dmu = s * (end == 0 ? f.d_mua : f.d_mub);
                const std::size_t qe = static_cast<std::size_t>(me - 1);
                for (int o = 0; o < 5; ++o) {
                    const int nb = around[end][o];
                    const double by_psi = slopes[c - 1].psi[qe][static_cast<std::size_t>(o)];
                    const double by_c = slopes[c - 1].c[qe][static_cast<std::size_t>(o)];
                    if (nb == 0) continue;
                    if (by_psi != 0.0) put(col_psi(nb + NPOX), dmu * by_psi);  // most slopes vanish
                    if (by_c != 0.0) put(col_c(c, nb), dmu * by_c);
                }
            }
        };
        for (int end = 0; end < 2; ++end) {
            const int me = end == 0 ? ma : mb;
            if (fixed_density(me)) continue;
            const double s = end == 0 ? 1.0 : -1.0;  // into a, out of b
            const int row = col_c(c, me);
            F[static_cast<std::size_t>(row)] += s * f.value;
            if (a.J) scatter([&](int col, double v) { a.add(row, col, v); }, s);
        }
        if (!lin) return;
        // Conduction current into the device at each contact: the drop of the
        // contact's weight along the link times the electric current (half
        // the flux: the factors are twice the box values).
        const double carrier_sign = c == 1 ? 1.0 : -1.0;
        for (int ct : {2, 3}) {
            const double drop = (silicon_weight(ct, column_of(ma), row_of(ma)) -
                                 silicon_weight(ct, column_of(mb), row_of(mb))) / 2.0 * carrier_sign;
            if (drop == 0.0) continue;
            lin->conduction[static_cast<std::size_t>(ct)] += drop * f.value;
            Vec& grad = lin->current[static_cast<std::size_t>(ct)];
            scatter([&](int col, double v) { grad[static_cast<std::size_t>(col)] += v; }, drop);
        }
    };
    for (int r = 1; r <= NYC; ++r)
        for (int i = 1; i <= NX - 1; ++i) {
            const int m = i + (r - 1) * NX;
            link(m, m + 1, d.gx[static_cast<std::size_t>(m - 1)]);
        }
    for (int r = 1; r <= NYC - 1; ++r)
        for (int i = 1; i <= NX; ++i) {
            const int m = i + (r - 1) * NX;
            link(m, m + NX, d.gy[static_cast<std::size_t>(m - 1)]);
        }
}

// Gradients of the contact charges: each node's charge is the flux leaving
// its box (Gauss's law), shared by the node weights; below level 4 the other
// carriers are in equilibrium with the substrate, which supplies their charge.
void charge_functionals(const DevicePoint& d, LinearisedDevice& lin) {
    const Grid& g = GRD;
    const int NX = g.NX, NPOX = g.NPOX;
    const Vec area = load(SAREA, NPOX + g.NPSI);
    for (int ct : {0, 2, 3}) {
        Vec& q = lin.charge[static_cast<std::size_t>(ct)];
        for (int j = 1; j <= g.NY; ++j)
            for (int i = 1; i <= NX; ++i) {
                const double w = node_weight(ct, i, j) / 2.0;
                if (w == 0.0) continue;
                const int k = i + (j - 1) * NX;
                for_each_coupling(d, i, j, [&](int l, double C) {
                    q[static_cast<std::size_t>(col_psi(k))] += w * C;
                    q[static_cast<std::size_t>(col_psi(l))] -= w * C;
                });
            }
        if (d.holes_move || SCL.LSOI) continue;
        for (int m = 1; m <= g.NPSI; ++m) {
            if (fixed_density(m)) continue;
            const int i = column_of(m), j = row_of(m) + g.JSURF - 1;
            const double moved = (ct == 3 ? 1.0 : 0.0) - node_weight(ct, i, j);
            q[static_cast<std::size_t>(col_p(m))] += moved * area[static_cast<std::size_t>(m + NPOX - 1)] / 2.0;
        }
    }
}

// d psi / d V of the fixed-potential nodes, from the program's boundary
// values with the gate, drain and bulk voltage raised in turn (the boundary
// values are linear in them).
void boundary_sensitivities(DevicePoint& d) {
    const int NXNY = GRD.NXNY, NPSI = GRD.NPSI;
    Vec cn = load(SCN, NPSI, NXNY), cp = load(SCP, NPSI, NXNY), cnet(static_cast<std::size_t>(NXNY), 0.0);
    constexpr double h = 1e-3;
    for (int j = 0; j < 3; ++j) {
        Vec psi(d.psi);
        double& v = j == 0 ? SIM.UGEFF : j == 1 ? PAR.BI.UD.v : PAR.BI.UB.v;
        const double kept = v;
        v += h;
        BNDVAL(view(psi), view(cn), view(cp), view(cnet), false);
        v = kept;
        Vec& s = d.boundary[static_cast<std::size_t>(j)];
        s.assign(static_cast<std::size_t>(NXNY), 0.0);
        for (int k = 1; k <= NXNY; ++k) {
            const std::size_t q = static_cast<std::size_t>(k - 1);
            s[q] = (psi[q] - d.psi[q]) / h;
        }
    }
}

}  // namespace

int DevicePoint::unknowns() const { return static_cast<int>(psi.size() + n.size() + p.size()); }

KeptSlots::KeptSlots() {
    const int N[5] = {GRD.NXNY, GRD.NPSI, GRD.NPSI, SIM.NPC, SIM.NPC};
    const int S[5] = {SPSI, SCN, SCP, SMLN, SMLP};
    for (int k = 0; k < 5; ++k)
        if (KSLOT(S[k]) != -1) kept_[static_cast<std::size_t>(k)] = load(S[k], N[k]);
}

KeptSlots::~KeptSlots() {
    const int S[5] = {SPSI, SCN, SCP, SMLN, SMLP};
    for (int k = 0; k < 5; ++k) {
        Vec& v = kept_[static_cast<std::size_t>(k)];
        if (!v.empty()) store(S[k], v, static_cast<int>(v.size()));
    }
}

DevicePoint load_device_point() {
    const Grid& g = GRD;
    const int NXNY = g.NXNY, NPC = SIM.NPC, NPOX = g.NPOX;
    DevicePoint d;
    d.level = SIM.LEVEL;
    d.holes_move = has_avalanche(SIM.LEVEL);
    SolutionState state = read_solution_state();
    d.psi = std::move(state.psi);
    d.n = std::move(state.cn);
    d.p = std::move(state.cp);
    d.psi0 = d.psi;
    d.n0 = d.n;
    d.p0 = d.p;
    d.tn = std::move(state.temperature[0]);
    if (d.holes_move) {
        d.tp = std::move(state.temperature[1]);
        d.gen = std::move(state.generation);
    }
    d.cx = load(SCX, NXNY);
    d.cy = load(SCY, NXNY);
    Vec a(static_cast<std::size_t>(NPC + NPOX));
    COECON(view(a), 1);
    d.gx.assign(a.begin(), a.begin() + NPC);
    COECON(view(a), 2);
    d.gy.assign(a.begin(), a.begin() + NPC);
    COECON(view(a), 3);
    d.area.assign(a.begin(), a.begin() + NPC);
    boundary_sensitivities(d);
    update_mobility(d);
    return d;
}

void update_mobility(DevicePoint& d) { mobility_of(d, d.psi, d.n, d.p, d.mun, d.mup); }

std::vector<double> device_residual(const DevicePoint& d) {
    Assembly a;
    a.F.assign(static_cast<std::size_t>(d.unknowns()), 0.0);
    poisson_rows(d, a);
    const Recombination rec = d.holes_move ? recombination(d) : Recombination{};
    continuity_rows(d, 1, nullptr, rec, a, nullptr);
    continuity_rows(d, 2, nullptr, rec, a, nullptr);
    return a.F;
}

LinearisedDevice linearise(DevicePoint& d) {
    LinearisedDevice lin;
    lin.N = d.unknowns();
    const std::size_t N = static_cast<std::size_t>(lin.N);
    lin.M.assign(N, 0.0);
    lin.J.reserve(16 * N);  // about 11 entries an unknown on the grids of the program
    for (int c = 0; c < NCONTACTS; ++c) {
        lin.b[static_cast<std::size_t>(c)].assign(N, 0.0);
        lin.current[static_cast<std::size_t>(c)].assign(N, 0.0);
        lin.charge[static_cast<std::size_t>(c)].assign(N, 0.0);
    }
    MobilitySlopes slopes[2];
    mobility_slopes(d, slopes);
    Assembly a;
    a.F.assign(N, 0.0);
    a.J = &lin.J;
    poisson_rows(d, a);
    const Recombination rec = d.holes_move ? recombination(d) : Recombination{};
    continuity_rows(d, 1, slopes, rec, a, &lin);
    continuity_rows(d, 2, slopes, rec, a, &lin);
    lin.F = std::move(a.F);
    // Fixed potentials follow the contact voltages: F = psi - psi_contact(V).
    for (int k = 1; k <= GRD.NXNY; ++k)
        for (int j = 0; j < 3; ++j) {
            const double s = d.boundary[static_cast<std::size_t>(j)][static_cast<std::size_t>(k - 1)];
            if (s != 0.0) lin.b[static_cast<std::size_t>(j == 0 ? 0 : j + 1)][static_cast<std::size_t>(k - 1)] -= s;
        }
    charge_functionals(d, lin);
    return lin;
}
