// Admittance matrix of the contacts from the linearised device.
#include "smallsignal/small_signal.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <numbers>

#include "core/grid_record.h"
#include "core/params.h"
#include "core/scales.h"

SmallSignal::SmallSignal() : scale_(std::fabs(SCL.I0) / SCL.UT) {
    KeptSlots kept;
    point_ = load_device_point();
    lin_ = linearise(point_);
    // Columns in the natural size of each unknown: U_T for the potential, the
    // density itself for the carriers.
    std::vector<double> size(static_cast<std::size_t>(lin_.N), 1.0);
    const std::size_t nxny = point_.psi.size(), npsi = point_.n.size();
    for (std::size_t m = 0; m < npsi; ++m) {
        size[nxny + m] = point_.n[m];
        size[nxny + npsi + m] = point_.p[m];
    }
    lu_ = std::make_unique<SparseLU>(lin_.N, lin_.J, lin_.M, std::move(size), node_groups());
}

std::vector<int> SmallSignal::node_groups() const {
    // Where both carriers move, each silicon node carries three unknowns that
    // couple to the same neighbours; ordered as one they give factors of 1.4 to
    // 2 times fewer operations. Below, the other carriers' unknowns couple to
    // little, and one by one is better.
    if (!point_.holes_move) return {};
    std::vector<int> group(static_cast<std::size_t>(lin_.N));
    const std::size_t nxny = point_.psi.size(), npsi = point_.n.size();
    for (std::size_t k = 0; k < nxny; ++k) group[k] = static_cast<int>(k);
    for (std::size_t m = 0; m < npsi; ++m)  // silicon node m + 1 is grid node NPOX + m + 1
        group[nxny + m] = group[nxny + npsi + m] = GRD.NPOX + static_cast<int>(m);
    return group;
}

template <class T>
T SmallSignal::apply(const std::vector<double>& F, const std::vector<T>& x) {
    T s = 0.0;
    for (std::size_t k = 0; k < F.size(); ++k)
        if (F[k] != 0.0) s += F[k] * x[k];
    return s;
}

bool SmallSignal::respond(double omega, Columns& x) {
    if (!lu_->factor(omega)) {
        failure_ = lu_->failure();
        return false;
    }
    for (int j : {0, 2, 3}) {
        const std::vector<double>& b = lin_.b[static_cast<std::size_t>(j)];
        std::vector<std::complex<double>>& v = x[static_cast<std::size_t>(j)];
        v.assign(b.size(), 0.0);
        for (std::size_t k = 0; k < b.size(); ++k) v[k] = -b[k];
        if (!lu_->solve(v)) {
            failure_ = lu_->failure();
            return false;
        }
    }
    return true;
}

namespace {

// The source's row and column of a matrix whose other elements are set: the
// source weight is 1 minus the others (so the currents into the four contacts
// sum to zero), and the voltages are those against the source (raising it is
// lowering all the others).
template <class T>
void complete_source(T (&Y)[NCONTACTS][NCONTACTS]) {
    for (int j : {0, 2, 3}) Y[1][j] = -(Y[0][j] + Y[2][j] + Y[3][j]);
    for (int i = 0; i < NCONTACTS; ++i) Y[i][1] = -(Y[i][0] + Y[i][2] + Y[i][3]);
}

// Series resistances of the contacts (ohms): source and drain, and the bulk
// resistance where the program applies it (avalanche levels, bulk device).
std::array<double, NCONTACTS> series_resistances() {
    const double ohm = SCL.UT / std::fabs(SCL.I0);  // ohms per scaled unit
    const bool bulk = PAR.OP.MO.v >= 4 && !SCL.LSOI;
    return {0.0, PAR.OP.RS.v * ohm, PAR.OP.RD.v * ohm, bulk ? PAR.OP.RB.v * ohm : 0.0};
}

// X = A^-1 B for 4 x 4 matrices, by elimination with partial pivoting.
template <class T>
void left_divide(T (&A)[NCONTACTS][NCONTACTS], T (&B)[NCONTACTS][NCONTACTS]) {
    for (int c = 0; c < NCONTACTS; ++c) {
        int p = c;
        for (int r = c + 1; r < NCONTACTS; ++r)
            if (std::abs(A[r][c]) > std::abs(A[p][c])) p = r;
        std::swap(A[c], A[p]);
        std::swap(B[c], B[p]);
        for (int r = 0; r < NCONTACTS; ++r) {
            if (r == c) continue;
            const T f = A[r][c] / A[c][c];
            for (int k = 0; k < NCONTACTS; ++k) {
                A[r][k] -= f * A[c][k];
                B[r][k] -= f * B[c][k];
            }
        }
    }
    for (int r = 0; r < NCONTACTS; ++r)
        for (int k = 0; k < NCONTACTS; ++k) B[r][k] /= A[r][r];
}

// A = 1 + Y R for the series resistances R.
template <class T>
void one_plus_y_r(const T (&Y)[NCONTACTS][NCONTACTS], const std::array<double, NCONTACTS>& R,
                  T (&A)[NCONTACTS][NCONTACTS]) {
    for (int i = 0; i < NCONTACTS; ++i)
        for (int j = 0; j < NCONTACTS; ++j) A[i][j] = (i == j ? T(1.0) : T(0.0)) + Y[i][j] * R[static_cast<std::size_t>(j)];
}

// The response at the outer contacts of the series resistances R: the inner
// voltages are V - R I, so I = (1 + Y R)^-1 Y V.
template <class T>
void through_resistances(T (&Y)[NCONTACTS][NCONTACTS], const std::array<double, NCONTACTS>& R) {
    T A[NCONTACTS][NCONTACTS];
    one_plus_y_r(Y, R, A);
    left_divide(A, Y);
}

}  // namespace

bool SmallSignal::low_frequency(ContactMatrix& G, ContactMatrix& DQ) {
    // x(w) = x0 + jw x1 + O(w^2) with J x0 = -b and J x1 = -M x0; the current
    // is I(x) + jw Q(x), so Re Y = I(x0) and Im Y / w -> I(x1) + Q(x0). One
    // real factorisation, the three columns solved together twice.
    if (!lu_->factor(0.0)) {
        failure_ = lu_->failure();
        return false;
    }
    constexpr int driven[3] = {0, 2, 3};
    std::vector<std::vector<double>> x0(3), x1(3);
    for (std::size_t c = 0; c < 3; ++c) {
        x0[c] = lin_.b[static_cast<std::size_t>(driven[c])];
        for (double& v : x0[c]) v = -v;
    }
    bool ok = lu_->solve(x0);
    if (ok) {
        for (std::size_t c = 0; c < 3; ++c) {
            x1[c].resize(x0[c].size());
            for (std::size_t k = 0; k < x0[c].size(); ++k) x1[c][k] = -lin_.M[k] * x0[c][k];
        }
        ok = lu_->solve(x1);
    }
    if (!ok) {
        failure_ = lu_->failure();
        return false;
    }
    for (std::size_t c = 0; c < 3; ++c) {
        const int j = driven[c];
        for (int i : driven) {
            const std::size_t r = static_cast<std::size_t>(i);
            G[i][j] = scale_ * apply(lin_.current[r], x0[c]);
            DQ[i][j] = scale_ * (apply(lin_.current[r], x1[c]) + apply(lin_.charge[r], x0[c]));
        }
    }
    complete_source(G);
    complete_source(DQ);
    // Y = G + jw DQ + O(w^2) through the resistances: with A = 1 + G R the outer
    // G is A^-1 G and the outer DQ is A^-1 DQ (1 - R G_outer).
    const std::array<double, NCONTACTS> R = series_resistances();
    if (R[1] == 0.0 && R[2] == 0.0 && R[3] == 0.0) return true;
    ContactMatrix A;  // 1 + G R of the inner G
    one_plus_y_r(G, R, A);
    through_resistances(G, R);
    ContactMatrix E;  // 1 - R G_outer
    for (int i = 0; i < NCONTACTS; ++i)
        for (int j = 0; j < NCONTACTS; ++j) E[i][j] = (i == j ? 1.0 : 0.0) - R[static_cast<std::size_t>(i)] * G[i][j];
    ContactMatrix P{};  // DQ (1 - R G_outer)
    for (int i = 0; i < NCONTACTS; ++i)
        for (int j = 0; j < NCONTACTS; ++j)
            for (int k = 0; k < NCONTACTS; ++k) P[i][j] += DQ[i][k] * E[k][j];
    left_divide(A, P);
    std::copy(&P[0][0], &P[0][0] + NCONTACTS * NCONTACTS, &DQ[0][0]);
    return true;
}

bool SmallSignal::admittance(double f, ComplexContactMatrix& Y) {
    const double omega = 2.0 * std::numbers::pi * f;
    Columns x;
    if (!respond(omega, x)) return false;
    const std::complex<double> jw(0.0, omega);
    for (int j : {0, 2, 3})
        for (int i : {0, 2, 3}) {
            const std::size_t c = static_cast<std::size_t>(i);
            const std::vector<std::complex<double>>& v = x[static_cast<std::size_t>(j)];
            Y[i][j] = scale_ * (apply(lin_.current[c], v) + jw * apply(lin_.charge[c], v));
        }
    complete_source(Y);
    through_resistances(Y, series_resistances());
    return true;
}
