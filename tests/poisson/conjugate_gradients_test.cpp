// The line conjugate-gradient solvers against the textbook preconditioned
// conjugate-gradient method on the reduced system of the even rows, run
// densely with the same start vector, stopping test and iteration count.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <vector>

#include "core/vector_norms.h"
#include "poisson/conjugate_gradients.h"
#include "poisson/linear_solvers.h"
#include "poisson/newton_system.h"

namespace {

Arr1<double> view(std::vector<double>& v) { return Arr1<double>(v.data(), static_cast<int>(v.size())); }

// The even-row solution and iteration count the reference method gives.
struct Reference {
    Eigen::VectorXd x_e;
    short KIT = 0;
};

// Preconditioned conjugate gradients on S x = g, S = T_e - C^T T_o^-1 C,
// g = b_e - C^T T_o^-1 b_o, preconditioner T_e, start x0 = T_e^-1 b_e. Iterate
// x1 comes with KIT = 1; then passes of two iterates, stopping when
// DIFNRM(x_{2p+1}, x_{2p}) * K_e <= 0.01 (KIT = 2p) or when 2p + 1 >= 100.
Reference reference_pcg(const NewtonSystem& s) {
    const int NX = s.NX, K_o = (s.NROW + 1) / 2 * NX, K_e = s.size() - K_o;
    std::vector<int> order;  // natural index of each odd/even position
    for (int p = 1; p <= 2; ++p)
        for (int r = p; r <= s.NROW; r += 2)
            for (int i = 1; i <= NX; ++i) order.push_back(s.node(i, r) - 1);
    const Eigen::MatrixXd A = s.dense();
    const Eigen::VectorXd b = s.dense_rhs();
    Eigen::MatrixXd P(s.size(), s.size());
    Eigen::VectorXd pb(s.size());
    for (int a = 0; a < s.size(); ++a) {
        pb(a) = b(order[a]);
        for (int c = 0; c < s.size(); ++c) P(a, c) = A(order[a], order[c]);
    }
    const Eigen::MatrixXd To = P.topLeftCorner(K_o, K_o), C = P.topRightCorner(K_o, K_e),
                          Te = P.bottomRightCorner(K_e, K_e);
    const auto To_inv = To.partialPivLu();
    const auto Te_inv = Te.partialPivLu();
    const Eigen::MatrixXd S = Te - C.transpose() * To_inv.solve(C);
    const Eigen::VectorXd g = pb.tail(K_e) - C.transpose() * To_inv.solve(pb.head(K_o));

    std::vector<Eigen::VectorXd> x{Te_inv.solve(pb.tail(K_e))};
    Eigen::VectorXd r = g - S * x[0], z = Te_inv.solve(r), p = z;
    auto step = [&] {
        const Eigen::VectorXd Sp = S * p;
        const double rz = r.dot(z), alpha = rz / p.dot(Sp);
        x.push_back(x.back() + alpha * p);
        r -= alpha * Sp;
        z = Te_inv.solve(r);
        p = z + (r.dot(z) / rz) * p;
    };
    step();
    Reference ref;
    for (int pass = 1;; ++pass) {
        step();
        step();
        std::vector<double> cur(x[2 * pass + 1].data(), x[2 * pass + 1].data() + K_e),
            old(x[2 * pass].data(), x[2 * pass].data() + K_e);
        if (DIFNRM(view(cur), view(old), K_e) * K_e <= 0.01f) {  // the single-precision 0.01
            ref.KIT = static_cast<short>(2 * pass);
            break;
        }
        if (2 * pass + 1 >= 100) {
            ref.KIT = static_cast<short>(2 * pass + 1);
            break;
        }
    }
    ref.x_e = x.back();
    return ref;
}

// Runs CJCG1 or CJCG2 on the system laid out in odd/even order.
struct LineResult {
    std::vector<double> x;  // odd/even order
    std::vector<double> b_o_after;
    short KIT = -1;
};
LineResult run_line_cg(const NewtonSystem& s) {
    const int NX = s.NX, NROW = s.NROW, n = s.size(), K_o = (NROW + 1) / 2 * NX, K_e = n - K_o;
    std::vector<double> a = s.CX, c = s.CY, d = s.DIAG, b = s.RHS;
    std::vector<double> E(n), CY(n), D(n), B(n), X(n), W(n), F(n);
    SWAPB(view(a), view(E), NX, NROW);
    SWAPB(view(c), view(CY), NX, NROW);
    SWAPB(view(d), view(D), NX, NROW);
    SWAPB(view(b), view(B), NX, NROW);
    auto lo = [&](std::vector<double>& v) { return Arr1<double>(v.data(), K_o); };
    auto hi = [&](std::vector<double>& v) { return Arr1<double>(v.data() + K_o, K_e); };
    LineResult out;
    if (K_o == K_e)
        CJCG1(lo(E), hi(E), lo(CY), hi(CY), lo(D), hi(D), lo(B), hi(B), lo(X), hi(X), lo(W), hi(W),
              lo(F), hi(F), NX, K_o, out.KIT);
    else
        CJCG2(lo(E), hi(E), lo(CY), hi(CY), lo(D), hi(D), lo(B), hi(B), lo(X), hi(X), lo(W), hi(W),
              lo(F), hi(F), NX, K_o, K_e, out.KIT);
    out.x = X;
    out.b_o_after.assign(B.begin(), B.begin() + K_o);
    return out;
}

}  // namespace

// The three-term recurrence reproduces the conjugate-gradient iterates, so the
// count must agree exactly and the even half up to rounding, which the two
// forms accumulate differently: about 1e-15 of the solution after a few
// iterations, 1e-13 after the hundred of the limit case; held to 1e-11.
TEST(LineConjugateGradients, FollowsPreconditionedConjugateGradients) {
    struct Case {
        const char* what;
        int NX, NROW;
        double aniso;
        double charge = 0.1;
    };
    const Case cases[] = {
        {"equal halves (CJCG1)", 7, 6, 1.0},
        {"odd half longer (CJCG2)", 7, 5, 1.0},
        {"two rows", 5, 2, 1.0},
        {"three rows", 4, 3, 1.0},
        {"single column, many rows", 1, 40, 1.0},
        {"strong vertical coupling, even", 10, 12, 30.0},
        {"strong vertical coupling, odd", 10, 13, 30.0},
        {"wide grid", 66, 8, 1.0},
        {"iteration limit reached", 1, 600, 1.0, 0.0},
    };
    unsigned seed = 200;
    for (const auto& c : cases) {
        const NewtonSystem s = make_system(c.NX, c.NROW, ++seed, c.aniso, c.charge);
        const int K_o = (c.NROW + 1) / 2 * c.NX;
        const Reference ref = reference_pcg(s);
        const LineResult got = run_line_cg(s);
        EXPECT_EQ(got.KIT, ref.KIT) << c.what;
        double err = 0.0;
        for (int k = 0; k < ref.x_e.size(); ++k) err = std::max(err, std::abs(got.x[K_o + k] - ref.x_e(k)));
        EXPECT_LT(err, 1e-11 * ref.x_e.cwiseAbs().maxCoeff()) << c.what;
        std::vector<double> b = s.RHS, b_oe(s.size());
        SWAPB(view(b), view(b_oe), c.NX, c.NROW);
        b_oe.resize(K_o);
        EXPECT_EQ(got.b_o_after, b_oe) << c.what << ": the odd right-hand side is kept";
    }
}
