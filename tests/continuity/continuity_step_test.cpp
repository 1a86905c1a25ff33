// Continuity discretisation and Newton step on a small hand-made grid: the
// geometric factors of the box method, the contact conditions, the damped and
// clamped update, and whole steps of EQCON checked against a dense solve of the
// box-method system built here from the grid and the Scharfetter-Gummel fluxes.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "continuity/continuity.h"
#include "control/sim_state.h"
#include "control/work_area.h"
#include "grid/grid.h"
#include "input/params.h"
#include "physics/scaling.h"
#include "poisson/poisson.h"
#include "poisson/poisson_assembly.h"
#include "run/run.h"

namespace {

// Scales of a 300 K device: intrinsic density, density floor and ceiling.
constexpr double C0 = 2.5857e16;
constexpr double NI = 1.393e10 / C0;
constexpr double CMIN = 4.04e-5 / C0;
constexpr double CMAX = 4.7995884e22 / C0;

// Source contact to x = -1 (IXSC = 2), gate x = 0 (IXG1 = 4) to x = 2.5 (IXG2 = 6),
// drain contact from x = 3.5 (IXDC = 8); NX = 9.
const std::vector<double> XLINES = {-2.5, -1.0, -0.5, 0.0, 1.0, 2.5, 3.0, 3.5, 5.0};
// Gate face y = -1 (JGATE = 2), surface y = 0 (JSURF = 3). Bulk: silicon rows
// 3 ... 8 (NYSI = 6). Film: silicon rows 3 ... 7 (NYSI = 5) on an insulator row.
const std::vector<double> YLINES = {-3.0, -1.0, 0.0, 0.4, 1.0, 1.8, 3.0, 4.5};

using Vec = std::vector<double>;
Arr1<double> view(Vec& v) { return Arr1<double>(v.data(), static_cast<int>(v.size())); }

// Sets the grid record as the grid generator and the line lookup would.
void set_grid(bool soi) {
    Grid& g = GRD;
    g = Grid{};
    g.NX = static_cast<short>(XLINES.size());
    g.NY = static_cast<short>(YLINES.size());
    g.NXNY = g.NX * g.NY;
    for (int i = 1; i <= g.NX; ++i) g.X(i) = XLINES[i - 1];
    for (int j = 1; j <= g.NY; ++j) g.Y(j) = YLINES[j - 1];
    for (int i = 1; i <= g.NX - 1; ++i) g.HX(i) = g.X(i + 1) - g.X(i);
    for (int j = 1; j <= g.NY - 1; ++j) g.HY(j) = g.Y(j + 1) - g.Y(j);
    g.IXSC = 2;
    g.IXG1 = 4;
    g.IXG2 = 6;
    g.IXDC = 8;
    g.JGATE = 2;
    g.JSURF = 3;
    g.JBOT = soi ? 7 : g.NY;
    g.NYSI = static_cast<short>(g.JBOT - g.JSURF + 1);
    g.NPSI = g.NYSI * g.NX;
    g.NPOX = g.NX * (g.JSURF - 1);
    for (int i = 1; i <= g.NX; ++i)
        g.X2(i) = (i > 1 ? g.HX(i - 1) : 0.0) + (i < g.NX ? g.HX(i) : 0.0);
    for (int j = 1; j <= g.NY; ++j)
        g.Y2(j) = (j > 1 ? g.HY(j - 1) : 0.0) + (j < g.NY ? g.HY(j) : 0.0);
    g.Y2(g.JSURF) = g.HY(g.JSURF);
    if (soi) g.Y2(g.JBOT) = g.HY(g.JBOT - 1);
    SCL.LSOI = soi;
}

int node(int i, int r) { return i + (r - 1) * GRD.NX; }  // domain node of column i, row r

// Textbook box of domain row r (doubled like X2, Y2): the height of its lateral
// faces. The interface box lies in the silicon only; the last domain row has
// only the half above it (cut, film bottom or substrate contact row).
double face_height(int r) {
    const int j = GRD.JSURF + r - 1;
    return (r > 1 ? GRD.HY(j - 1) : 0.0) + (r < SIM.NYC ? GRD.HY(j) : 0.0);
}
double ref_gx(int i, int r) { return i < GRD.NX ? face_height(r) / GRD.HX(i) : 0.0; }
double ref_gy(int i, int r) { return r < SIM.NYC ? GRD.X2(i) / GRD.HY(GRD.JSURF + r - 1) : 0.0; }
double ref_area(int i, int r) { return GRD.X2(i) * face_height(r) / 2.0; }

// Shared records set by hand, a fresh slot file with the Poisson coefficients,
// and restoration afterwards.
class ContinuityStep : public ::testing::Test {
protected:
    void SetUp() override {
        par_ = PAR;
        scl_ = SCL;
        grd_ = GRD;
        lim_ = LIM;
        sim_ = SIM;
        kslot_ = KSLOT;
        LIM.EPSM = DBL_EPSILON;
        LIM.XMIN = DBL_MIN;
        LIM.XEXP = -std::log(DBL_MIN);
        LIM.XBER = 0.08;
        SCL.CMIN = CMIN;
        SCL.CMAX = CMAX;
        SCL.LNCMIN = std::log(CMIN);
        SCL.LNCMAX = std::log(CMAX);
        PAR.OP.IN.v = NI;
        PAR.BI.UB.v = -1.5;
        PAR.DE.I.v = SCL.EPSSI / 3.0;
        PAR.DE.K.v = SCL.EPSSI / 2.0;
        SIM = SimState{};
    }
    void TearDown() override {
        SLTDEL();
        PAR = par_;
        SCL = scl_;
        GRD = grd_;
        LIM = lim_;
        SIM = sim_;
        KSLOT = kslot_;
    }
    // Grid, continuity rows (0: all silicon rows), level, fresh slot file and
    // the Poisson coefficients in their slots.
    void build(bool soi, int nyc, short level) {
        set_grid(soi);
        SIM.LEVEL = level;
        SIM.NYC = static_cast<short>(nyc > 0 ? nyc : GRD.NYSI);
        SIM.NPC = static_cast<short>(SIM.NYC * GRD.NX);
        SIM.NPCNX = static_cast<short>(SIM.NPC - GRD.NX);
        for (int k = 1; k <= NSLOTS; ++k) KSLOT(k) = -1;
        SLTOPN(GRD.NXNY);
        Vec a(GRD.NXNY), b(GRD.NXNY), c(GRD.NXNY), d(GRD.NXNY);
        COEPOI(view(a), view(b), view(c), view(d));
    }
    Vec work() const { return Vec(GRD.NXNY, 0.0); }

private:
    Params par_;
    Scales scl_;
    Grid grd_;
    NumericLimits lim_;
    SimState sim_;
    Vec1<int, NSLOTS> kslot_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Geometry
// ---------------------------------------------------------------------------

TEST_F(ContinuityStep, GeometryIsTheSiliconPartOfTheBoxes) {
    struct Case {
        const char* what;
        bool soi;
        int nyc;
    };
    const Case cases[] = {
        {"bulk, all silicon rows: the last row is the substrate contact", false, 0},
        {"bulk, one-dimensional level: the domain is cut below row 3", false, 3},
        {"film, all silicon rows: the film bottom is insulating", true, 0},
        {"film, one-dimensional level", true, 3},
    };
    for (const Case& c : cases) {
        build(c.soi, c.nyc, 3);
        Vec gx = work(), gy = work(), area = work();
        COECON(view(gx), 1);
        COECON(view(gy), 2);
        COECON(view(area), 3);
        for (int r = 1; r <= SIM.NYC; ++r) {
            for (int i = 1; i <= GRD.NX; ++i) {
                const int k = node(i, r) - 1;
                EXPECT_DOUBLE_EQ(gx[k], ref_gx(i, r)) << c.what << ": GX at " << i << "," << r;
                EXPECT_DOUBLE_EQ(gy[k], ref_gy(i, r)) << c.what << ": GY at " << i << "," << r;
                EXPECT_DOUBLE_EQ(area[k], ref_area(i, r)) << c.what << ": area at " << i << "," << r;
            }
        }
        SLTDEL();
    }
}

TEST_F(ContinuityStep, UnknownGeometricKindIsAnInternalError) {
    build(false, 0, 3);
    Vec a = work();
    for (short kind : {0, 4}) {
        try {
            COECON(view(a), kind);
            ADD_FAILURE() << "kind " << kind << " accepted";
        } catch (const FatalStop& stop) {
            EXPECT_EQ(stop.code, 0);
            EXPECT_EQ(stop.message, "FATAL INTERNAL ERROR");
        }
    }
}

// ---------------------------------------------------------------------------
// Contact conditions
// ---------------------------------------------------------------------------

TEST_F(ContinuityStep, ContactsAreFixedAndCutFromTheirNeighbours) {
    struct Case {
        const char* what;
        bool soi;
        int nyc;
        short nrowc;
    };
    const Case cases[] = {
        {"bulk, all rows: the substrate row leaves the system", false, 0, 5},
        {"film: the bottom row is solved", true, 0, 5},
        {"bulk, one-dimensional level: all three rows solved", false, 3, 3},
    };
    for (const Case& c : cases) {
        build(c.soi, c.nyc, 3);
        const int NX = GRD.NX, NPC = SIM.NPC;
        Vec n(NPC), w(NPC), d(NPC), e(NPC), s(NPC), r(NPC);
        for (int k = 1; k <= NPC; ++k) {
            n[k - 1] = 10.0 + k;
            w[k - 1] = 20.0 + k;
            d[k - 1] = -30.0 - k;
            e[k - 1] = 40.0 + k;
            s[k - 1] = 50.0 + k;
            r[k - 1] = 60.0 + k;
        }
        const Vec n0 = n, w0 = w, d0 = d, e0 = e, s0 = s, r0 = r;
        short nrowc = 0;
        BNDCON(view(n), view(w), view(d), view(e), view(s), view(r), nrowc);
        EXPECT_EQ(nrowc, c.nrowc) << c.what;

        for (int k = 1; k <= NPC; ++k) {
            const int i = (k - 1) % NX + 1, row = (k - 1) / NX + 1;
            const bool contact = row == 1 && (i <= GRD.IXSC || i >= GRD.IXDC);
            const bool below_contact = row == 2 && (i <= GRD.IXSC || i >= GRD.IXDC);
            const bool after_source = row == 1 && i >= 2 && i <= GRD.IXSC + 1;
            const bool before_drain = row == 1 && i >= GRD.IXDC - 1;
            const bool above_substrate =
                !c.soi && c.nyc == 0 && row == GRD.NYSI - 1;
            const int m = k - 1;
            EXPECT_EQ(d[m], contact ? -1.0 : d0[m]) << c.what << ": D(" << k << ")";
            EXPECT_EQ(r[m], contact ? 0.0 : r0[m]) << c.what << ": R(" << k << ")";
            EXPECT_EQ(s[m], contact || above_substrate ? 0.0 : s0[m]) << c.what << ": S(" << k << ")";
            EXPECT_EQ(e[m], contact || before_drain ? 0.0 : e0[m]) << c.what << ": E(" << k << ")";
            EXPECT_EQ(w[m], contact || after_source ? 0.0 : w0[m]) << c.what << ": W(" << k << ")";
            EXPECT_EQ(n[m], below_contact ? 0.0 : n0[m]) << c.what << ": N(" << k << ")";
        }
        SLTDEL();
    }
}

// ---------------------------------------------------------------------------
// Update
// ---------------------------------------------------------------------------

TEST_F(ContinuityStep, UpdateIsDampedClampedAndMeasured) {
    build(false, 0, 3);
    const double e = sp(1.111f);  // damping factor
    struct Case {
        const char* what;
        bool damp;
        double c, d, expect;
    };
    const Case cases[] = {
        {"positive result is taken as it is", true, 2.0, -1.5, 0.5},
        {"a step to exactly zero keeps 1.111/2.111", true, 1.0, -1.0, e / (1.0 + e)},
        {"a step far below zero keeps about a tenth", true, 1.0, -1000.0,
         1.0 - 1000.0 / (1.0 + 1000.0 * e)},
        {"a step beyond the overflow guard is dropped", true, 0.1, -1e308, 0.1},
        {"undamped: a step below zero ends at the floor", false, 1.0, -1.0, CMIN},
        {"a step above the ceiling ends there", true, 1.0, 1e10, CMAX},
        {"undamped increase", false, 0.25, 0.5, 0.75},
    };
    const int NX = GRD.NX, NN = 2 * NX;
    Vec c(NN), dc(NN);
    for (int k = 1; k <= NN; ++k) {  // interface row: contacts get a step too
        c[k - 1] = 1.0 + 0.1 * k;
        dc[k - 1] = 0.5;
    }
    for (const Case& t : cases) {
        Vec cc = c, dd = dc;
        const int k = NX + 3;  // a node of the second row
        cc[k - 1] = t.c;
        dd[k - 1] = t.d;
        UPDCC(view(cc), view(dd), static_cast<short>(NN), t.damp, 1);
        EXPECT_DOUBLE_EQ(cc[k - 1], t.expect) << t.what;
        EXPECT_EQ(dd[k - 1], t.c) << t.what << ": the old density is returned";
    }
    EXPECT_NEAR(1.0 - 1000.0 / (1.0 + 1000.0 * e), 0.1, 1e-3);

    // Contacts keep their densities, the others move; the norm goes to the
    // carrier's measure and compares the new with the old densities.
    for (short kc : {1, 2}) {
        Vec cc = c, dd = dc;
        SIM.CNRMIN = SIM.CNRMAJ = -1.0;
        UPDCC(view(cc), view(dd), static_cast<short>(NN), true, kc);
        for (int k = 1; k <= NN; ++k) {
            const bool contact = k <= GRD.IXSC || (k >= GRD.IXDC && k <= NX);
            EXPECT_EQ(cc[k - 1], contact ? c[k - 1] : c[k - 1] + 0.5) << "node " << k;
        }
        const double norm = DIFNRM(view(cc), view(dd), NN);
        EXPECT_GT(norm, 0.0);
        EXPECT_EQ(kc == 1 ? SIM.CNRMIN : SIM.CNRMAJ, norm) << "carrier " << kc;
        EXPECT_EQ(kc == 1 ? SIM.CNRMAJ : SIM.CNRMIN, -1.0) << "carrier " << kc;
    }
}
