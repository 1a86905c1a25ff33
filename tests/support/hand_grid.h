// A grid set up by hand from given lines and structural indices, with the
// counts and box sums derived as the structural-line lookup derives them.
#pragma once

#include <vector>

#include "core/grid_record.h"
#include "core/scales.h"

namespace support {

// Structural lines of a hand-made grid (1-based). JBOT = 0: bulk silicon down
// to the last row (the substrate contact); otherwise the last row of a silicon
// film on a buried insulator.
struct StructuralLines {
    short IXSC, IXG1, IXG2, IXDC, JGATE, JSURF;
    short JBOT = 0;
};

// Replaces GRD by the tensor grid of the lines x and y (scaled) with the
// structural lines s, and sets the film flag SCL.LSOI to match: spacings, point
// counts, and box sums with the silicon halves at the interface and the film
// bottom.
inline void hand_grid(const std::vector<double>& x, const std::vector<double>& y, const StructuralLines& s) {
    Grid& g = GRD;
    g = Grid{};
    const bool film = s.JBOT != 0;
    g.NX = static_cast<short>(x.size());
    g.NY = static_cast<short>(y.size());
    g.NXNY = g.NX * g.NY;
    for (int i = 1; i <= g.NX; ++i) g.X(i) = x[i - 1];
    for (int j = 1; j <= g.NY; ++j) g.Y(j) = y[j - 1];
    for (int i = 1; i <= g.NX - 1; ++i) g.HX(i) = g.X(i + 1) - g.X(i);
    for (int j = 1; j <= g.NY - 1; ++j) g.HY(j) = g.Y(j + 1) - g.Y(j);
    g.IXSC = s.IXSC;
    g.IXG1 = s.IXG1;
    g.IXG2 = s.IXG2;
    g.IXDC = s.IXDC;
    g.JGATE = s.JGATE;
    g.JSURF = s.JSURF;
    g.JBOT = film ? s.JBOT : g.NY;
    g.NYSI = static_cast<short>(g.JBOT - g.JSURF + 1);
    g.NPSI = g.NYSI * g.NX;
    g.NPOX = g.NX * (g.JSURF - 1);
    g.NPSIX = g.NPSI - g.NX;
    g.NPSIF = film ? g.NPSI : g.NPSI - g.NX;
    g.NPJBOT = g.NX * g.JBOT;
    for (int i = 1; i <= g.NX; ++i) g.X2(i) = (i > 1 ? g.HX(i - 1) : 0.0) + (i < g.NX ? g.HX(i) : 0.0);
    for (int j = 1; j <= g.NY; ++j) g.Y2(j) = (j > 1 ? g.HY(j - 1) : 0.0) + (j < g.NY ? g.HY(j) : 0.0);
    g.Y2(g.JSURF) = g.HY(g.JSURF);             // silicon half of the interface box
    if (film) g.Y2(g.JBOT) = g.HY(g.JBOT - 1);  // silicon half at the film bottom
    SCL.LSOI = film;
}

}  // namespace support
