// Conjugate-gradient acceleration of the cyclic line Jacobi iteration on the
// odd/even-ordered Poisson Newton system: the grid rows of each parity are
// solved exactly by tridiagonal line solves, so the iteration works on the
// reduced system of the even rows, preconditioned by their own line blocks.
#include "poisson/conjugate_gradients.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "core/sp.h"
#include "core/vector_norms.h"
#include "poisson/tridiagonal_factors.h"

namespace {

// The two halves of the system and the working vectors of the iteration, all
// held in the caller's arrays.
struct LineCG {
    int NX, K_o, K_e;
    Arr1<double> E_o, E_e, CY_o, CY_e, B_o, F_o, F_e;
    Arr1<double> r_o, r_e;    // direction vectors (in D_o, D_e, free once factorised)
    Arr1<double> t_o, t_e;    // temporaries (in W_o, W_e)
    Arr1<double> v;           // temporary of either half (in X_o, free until the end)
    Arr1<double> x_cur, x_old;  // newest and previous even iterate (X_e and B_e, alternating)
    double gamma_e = 0.0, gamma_o = 0.0;
    double omega = 0.0, omega1 = 0.0, omega2 = 0.0;  // current omega and its two predecessors
    bool exact = false;       // the even residual vanished: x_cur solves the reduced system
};

// View of the first `count` elements of `a`.
Arr1<double> head(Arr1<double> a, int count) {
    assert(count >= 0 && count <= a.size());
    return Arr1<double>(a.data(), count);
}

// t = C * y: even vector y to odd vector t, each odd row block taking the
// y-couplings from the even row below and the even row above it.
void couple_to_odd(const LineCG& s, Arr1<double> y, Arr1<double> t) {
    const int NX = s.NX, top = std::min(NX, s.K_e);
    for (int k = 1; k <= top; ++k) t(k) = s.CY_o(k) * y(k);
    for (int k = top + 1; k <= s.K_e; ++k) t(k) = s.CY_o(k) * y(k) + s.CY_e(k - NX) * y(k - NX);
    // The last odd block has no row below: its sum starts from zero.
    for (int k = s.K_e + 1; k <= s.K_o; ++k) t(k) = k > NX ? 0.0 + s.CY_e(k - NX) * y(k - NX) : 0.0;
}

// t = C^T * z: odd vector z to even vector t, each even row block taking the
// y-couplings from the odd row above and the odd row below it.
void couple_to_even(const LineCG& s, Arr1<double> z, Arr1<double> t) {
    const int below = std::min(s.K_e, s.K_o - s.NX);  // even entries with an odd row below
    for (int k = 1; k <= below; ++k) t(k) = s.CY_o(k) * z(k) + s.CY_e(k) * z(k + s.NX);
    for (int k = std::max(below, 0) + 1; k <= s.K_e; ++k) t(k) = s.CY_o(k) * z(k);
}

// v = omega * T^-1 * t for one half (line solves of all its rows at once).
void scaled_line_solve(double omega, Arr1<double> E, Arr1<double> F, Arr1<double> t,
                       Arr1<double> v, int N) {
    for (int k = 1; k <= N; ++k) v(k) = omega * t(k);
    TRISOL(E, v, F, N);
}

// r = (1 - omega) * r + v; returns the inner product of the new r with t,
// summed in the order of DOTPRO.
double blend(double omega, Arr1<double> r, Arr1<double> v, Arr1<double> t, int N) {
    const double keep = 1.0 - omega;
    double sum = 0.0;
    for (int k = 1; k <= N; ++k) {
        r(k) = keep * r(k) + v(k);
        sum += r(k) * t(k);
    }
    return sum;
}

// The last iterate stands: x_new = x_cur.
void repeat_iterate(LineCG& s) {
    for (int k = 1; k <= s.K_e; ++k) s.x_old(k) = s.x_cur(k);
    std::swap(s.x_cur, s.x_old);
}

// Factorises both halves, forms the start vector x0 = T_e^-1 b_e and the first
// iterate x1 = x0 - omega * r_e. Returns false when the residual of x0 on the
// reduced system vanishes (x0 is then the solution and stands as x1).
bool set_up(LineCG& s, Arr1<double> D_o, Arr1<double> D_e, Arr1<double> B_e) {
    TRIFAC(D_e, s.E_e, s.F_e, s.K_e);
    TRIFAC(D_o, s.E_o, s.F_o, s.K_o);
    TRISOL(s.E_e, B_e, s.F_e, s.K_e);
    couple_to_odd(s, B_e, s.t_o);
    for (int k = 1; k <= s.K_o; ++k) s.t_o(k) = s.B_o(k) - s.t_o(k);
    TRISOL(s.E_o, s.t_o, s.F_o, s.K_o);
    couple_to_even(s, s.t_o, s.t_e);
    scaled_line_solve(1.0, s.E_e, s.F_e, s.t_e, s.r_e, s.K_e);
    s.gamma_e = DOTPRO(s.r_e, s.t_e, s.K_e);
    s.x_old = B_e;
    if (s.gamma_e == 0.0) {
        for (int k = 1; k <= s.K_e; ++k) s.x_cur(k) = B_e(k);
        return false;
    }
    couple_to_odd(s, s.r_e, s.t_o);
    scaled_line_solve(1.0, s.E_o, s.F_o, s.t_o, s.r_o, s.K_o);
    s.gamma_o = DOTPRO(s.r_o, s.t_o, s.K_o);
    s.omega = 1.0 / (1.0 - s.gamma_o / s.gamma_e);
    for (int k = 1; k <= s.K_e; ++k) s.x_cur(k) = B_e(k) - s.omega * s.r_e(k);
    return true;
}

// One unit step: an even and an odd half-step of the direction vectors, then
// the three-term update of the even iterate (written over the older buffer).
void unit_step(LineCG& s) {
    if (s.exact) return repeat_iterate(s);
    Arr1<double> v_e = head(s.v, s.K_e);
    couple_to_even(s, s.r_o, s.t_e);
    scaled_line_solve(s.omega, s.E_e, s.F_e, s.t_e, v_e, s.K_e);
    s.gamma_e = s.omega * blend(s.omega, s.r_e, v_e, s.t_e, s.K_e);
    if (s.gamma_e == 0.0) {
        s.exact = true;
        return repeat_iterate(s);
    }
    s.omega1 = s.omega;
    s.omega = 1.0 / (1.0 - s.gamma_e / (s.omega1 * s.gamma_o));

    couple_to_odd(s, s.r_e, s.t_o);
    scaled_line_solve(s.omega, s.E_o, s.F_o, s.t_o, s.v, s.K_o);
    s.gamma_o = s.omega * blend(s.omega, s.r_o, s.v, s.t_o, s.K_o);
    s.omega2 = s.omega1;
    s.omega1 = s.omega;
    s.omega = 1.0 / (1.0 - s.gamma_o / (s.omega1 * s.gamma_e));

    const double a = (1.0 / s.omega1 - 1.0) * (1.0 / s.omega2 - 1.0);
    const double c = s.omega * s.omega1;
    for (int k = 1; k <= s.K_e; ++k)
        s.x_old(k) = s.x_cur(k) - c * (s.r_e(k) + a * (s.x_old(k) - s.x_cur(k)));
    std::swap(s.x_cur, s.x_old);
}

// Shared body of CJCG1 and CJCG2: set-up, passes of two unit steps until
// consecutive iterates agree or the count reaches its limit, then the odd half
// x_o = T_o^-1 (b_o - C x_e).
void line_cg(Arr1<double> E_o, Arr1<double> E_e, Arr1<double> CY_o, Arr1<double> CY_e,
             Arr1<double> D_o, Arr1<double> D_e, Arr1<double> B_o, Arr1<double> B_e,
             Arr1<double> X_o, Arr1<double> X_e, Arr1<double> W_o, Arr1<double> W_e,
             Arr1<double> F_o, Arr1<double> F_e, int NX, int K_o, int K_e, short& KIT) {
    X_o = head(X_o, K_o);
    X_e = head(X_e, K_e);
    B_e = head(B_e, K_e);
    LineCG s{NX, K_o, K_e,
             head(E_o, K_o), head(E_e, K_e), head(CY_o, K_o), head(CY_e, K_e),
             head(B_o, K_o), head(F_o, K_o), head(F_e, K_e),
             head(D_o, K_o), head(D_e, K_e), head(W_o, K_o), head(W_e, K_e),
             X_o, X_e, B_e};
    KIT = 1;
    if (set_up(s, head(D_o, K_o), head(D_e, K_e), B_e)) {
        for (;;) {
            unit_step(s);
            ++KIT;
            unit_step(s);
            if (DIFNRM(s.x_cur, s.x_old, K_e) * K_e <= sp(0.01f)) break;
            ++KIT;
            if (KIT >= 100) break;
        }
    }
    assert(s.x_cur.data() == X_e.data());  // an even number of unit steps: X_e holds the last
    couple_to_odd(s, X_e, X_o);
    for (int k = 1; k <= K_o; ++k) X_o(k) = B_o(k) - X_o(k);
    TRISOL(s.E_o, X_o, s.F_o, K_o);
}

}  // namespace

// Line conjugate-gradient solver for an even number of system rows (halves of
// K entries each; the last even row block has no row below).
void CJCG1(Arr1<double> E_o, Arr1<double> E_e, Arr1<double> CY_o, Arr1<double> CY_e,
           Arr1<double> D_o, Arr1<double> D_e, Arr1<double> B_o, Arr1<double> B_e,
           Arr1<double> X_o, Arr1<double> X_e, Arr1<double> W_o, Arr1<double> W_e,
           Arr1<double> F_o, Arr1<double> F_e, int NX, int K, short& KIT) {
    line_cg(E_o, E_e, CY_o, CY_e, D_o, D_e, B_o, B_e, X_o, X_e, W_o, W_e, F_o, F_e, NX, K, K, KIT);
}

// Line conjugate-gradient solver for an odd number of system rows (the odd
// half one row longer; its last row block has no row below).
void CJCG2(Arr1<double> E_o, Arr1<double> E_e, Arr1<double> CY_o, Arr1<double> CY_e,
           Arr1<double> D_o, Arr1<double> D_e, Arr1<double> B_o, Arr1<double> B_e,
           Arr1<double> X_o, Arr1<double> X_e, Arr1<double> W_o, Arr1<double> W_e,
           Arr1<double> F_o, Arr1<double> F_e, int NX, int K_o, int K_e, short& KIT) {
    assert(K_o == K_e + NX);
    line_cg(E_o, E_e, CY_o, CY_e, D_o, D_e, B_o, B_e, X_o, X_e, W_o, W_e, F_o, F_e, NX, K_o, K_e,
            KIT);
}
