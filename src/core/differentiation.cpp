// Difference quotients along the grid lines, and interval values turned into
// values on the grid lines.
#include "core/differentiation.h"

#include <cassert>

void DIFFX(Arr2<double> E, Arr2<double> F, Arr1<double> H, short NX, short NY) {
    assert(E.ni == NX && F.ni == NX);
    for (int j = 1; j <= NY; ++j) {
        for (int i = 1; i <= NX - 1; ++i) E(i, j) = (F(i + 1, j) - F(i, j)) / H(i);
        E(NX, j) = 0.0;
    }
}

void DIFFY(Arr2<double> E, Arr2<double> F, Arr1<double> H, short NX, short NY) {
    assert(E.ni == NX && F.ni == NX);
    for (int j = 1; j <= NY - 1; ++j)
        for (int i = 1; i <= NX; ++i) E(i, j) = (F(i, j + 1) - F(i, j)) / H(j);
    for (int i = 1; i <= NX; ++i) E(i, NY) = 0.0;
}

// The lines are filled from the last to the first, so that each interval value
// is read before the line that shares its storage is written.
void INTERX(Arr2<double> A, Arr2<double> B, short N1, short N2, short MODE) {
    assert(A.ni == N1 && B.ni == N1 && N1 >= 2);
    const bool first = MODE % 2 == 1, last = (MODE / 2) % 2 == 1;
    for (int j = 1; j <= N2; ++j) {
        A(N1, j) = last ? B(N1 - 1, j) : 0.0;
        for (int i = N1 - 1; i >= 2; --i) A(i, j) = (B(i - 1, j) + B(i, j)) / 2.0;
        A(1, j) = first ? B(1, j) : 0.0;
    }
}

void INTERY(Arr2<double> A, Arr2<double> B, short N1, short N2, short MODE) {
    assert(A.ni == N1 && B.ni == N1 && N2 >= 2);
    const bool first = MODE % 2 == 1, last = (MODE / 2) % 2 == 1;
    for (int i = 1; i <= N1; ++i) A(i, N2) = last ? B(i, N2 - 1) : 0.0;
    for (int j = N2 - 1; j >= 2; --j)
        for (int i = 1; i <= N1; ++i) A(i, j) = (B(i, j - 1) + B(i, j)) / 2.0;
    for (int i = 1; i <= N1; ++i) A(i, 1) = first ? B(i, 1) : 0.0;
}
