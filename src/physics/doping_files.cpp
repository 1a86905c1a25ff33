// Doping taken from doping files of process simulations: the one-dimensional
// table of vertical and source/drain profiles, and the two-dimensional blocks
// interpolated onto the device grid.
#include "physics/doping_files.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "core/grid_record.h"
#include "core/interpolation.h"
#include "core/params.h"
#include "core/reset_hooks.h"
#include "core/scales.h"
#include "core/sim_state.h"
#include "core/sp.h"
#include "io/channels.h"
#include "io/fatal_stop.h"
#include "io/fortran_records.h"

namespace {

constexpr int LEVELS = 100;  // depth levels of the one-dimensional table
constexpr int COLUMNS = 6;   // value/slope pairs per level at most

RecordReader doping_records;
const bool reset_registered = register_reset_hook([] { doping_records = RecordReader{}; });

// Positions the doping channel at the start of the doping file, reading the
// file anew.
void rewind_doping_file() {
    const std::filesystem::path& path = channel_path(CH_DOPING);
    auto fail = [&](const char* what, const std::string& reason) {
        throw std::runtime_error(std::string("cannot ") + what + " doping file " + path.string() +
                                 ": " + reason);
    };
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) fail("open", std::strerror(EISDIR));
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("open", std::strerror(errno));
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    if (in.bad()) fail("read", std::strerror(errno));
    doping_channel() = RecordReader(std::move(bytes));
}

// Makes the next record of the doping file current; the end of the file stops
// the run with `end_code`, a broken record sequence with the format error.
void next_record(short end_code) {
    switch (doping_channel().next()) {
        case RecordStatus::OK: return;
        case RecordStatus::END: ABTKAL(end_code);
        case RecordStatus::MALFORMED: ABTKAL(FATAL_DOPING_FORMAT);
    }
}

// Next real of the current record. A record too short for it, or a value that
// is not a finite number, is a format error.
double take_real() {
    double v = 0.0;
    if (!doping_channel().real(v) || !std::isfinite(v)) ABTKAL(FATAL_DOPING_FORMAT);
    return v;
}

// Passes over the next real of the current record, which must hold it.
void skip_real() {
    double v = 0.0;
    if (!doping_channel().real(v)) ABTKAL(FATAL_DOPING_FORMAT);
}

// Next 16-bit integer of the current record; a record too short is a format error.
short take_int() {
    short v = 0;
    if (!doping_channel().int16(v)) ABTKAL(FATAL_DOPING_FORMAT);
    return v;
}

// Depth of silicon row j below the interface.
double depth(int j) { return GRD.Y(GRD.JSURF - 1 + j); }

// The one-dimensional table: value and slope (per scaled length) of column m
// at level j, the levels Δ apart from the surface down.
struct Table {
    Arr2<double> value, slope;
    double delta;

    // Whether the distance r lies above the deepest level, where the table is
    // interpolated; from 99 steps on it is continued by the deepest level.
    bool inside(double r) const { return std::trunc(r / delta) + 1 < LEVELS; }

    // Column m at the distance r >= 0.
    double at(int m, double r) const {
        if (!inside(r)) return value(m, LEVELS);
        const int k = static_cast<int>(std::trunc(r / delta)) + 1;
        Vec1<double, 2> y{{value(m, k), value(m, k + 1)}};
        Vec1<double, 2> d{{slope(m, k), slope(m, k + 1)}};
        return CUBF(r - (k - 1) * delta, delta, y.view(), d.view());
    }
};

// Reads the one-dimensional table: the depth step, then one record of M
// value/slope pairs per level.
Table read_table(Arr1<double> W1, Arr1<double> W2, int M) {
    assert(W1.size() >= COLUMNS * LEVELS && W2.size() >= COLUMNS * LEVELS);
    Table t{Arr2<double>(W1.data(), COLUMNS, LEVELS), Arr2<double>(W2.data(), COLUMNS, LEVELS), 0.0};
    rewind_doping_file();
    next_record(FATAL_DOPING_EMPTY);
    skip_real();  // a value the profiles do not use
    t.delta = take_real() / SCL.L0;
    if (!(t.delta > 0.0)) ABTKAL(FATAL_DOPING_FORMAT);  // levels must go down into the silicon
    for (int j = 1; j <= LEVELS; ++j) {
        next_record(FATAL_DOPING_SHORT);
        for (int m = 1; m <= M; ++m) {
            t.value(m, j) = take_real();
            t.slope(m, j) = take_real() * SCL.L0;
        }
    }
    return t;
}

// Reads one record of MX values of a block into row j of A (MX x MY), in the
// order they stand (D = 1) or reversed (D = -1). Without derivatives the values
// are interpolated as ln(N + 1), which needs N > -1.
void read_block_row(Arr2<double> A, int j, short MX, short D, bool log_values) {
    next_record(FATAL_DOPING_SHORT);
    for (int n = 1; n <= MX; ++n) {
        const double v = take_real();
        if (log_values && !(v > -1.0)) ABTKAL(FATAL_DOPING_FORMAT);
        A(D == 1 ? n : MX + 1 - n, j) = v;
    }
}

// Reads the n lines of a block axis, stored in the order given by D; the file
// must give them strictly increasing.
void read_axis(Arr1<double> F, short n, short D) {
    next_record(FATAL_DOPING_SHORT);
    double previous = -INFINITY;
    for (int k = 1; k <= n; ++k) {
        const double v = take_real();
        if (!(v > previous)) ABTKAL(FATAL_DOPING_FORMAT);
        previous = v;
        F(D == 1 ? k : n + 1 - k) = v;
    }
}

// Interpolates the set just read (values W1, derivatives W2, W3 on the block
// lines FX x FY, in cm^-3) onto the device columns first..last of every silicon
// row of C: with the file's derivatives, or else ln(N + 1) with estimated ones.
void block_onto_columns(Arr1<double> C, int first, int last, Arr1<double> W1, Arr1<double> W2,
                        Arr1<double> W3, Arr1<double> FX, Arr1<double> FY, short MX, short MY,
                        short NF) {
    const Arr2<double> FO(W1.data(), MX, MY), DX(W2.data(), MX, MY), DY(W3.data(), MX, MY);
    const short nxn = static_cast<short>(last - first + 1);
    const Arr1<double> XN(&GRD.X(first), nxn), YN(&GRD.Y(GRD.JSURF), GRD.NYSI);
    const Arr2<double> FN(C.data() + (first - 1), GRD.NX, GRD.NYSI);
    if (NF > 0)
        BICUBI(FX, FY, FO, DX, DY, XN, YN, FN, MX, MY, GRD.NX, nxn, GRD.NYSI);
    else
        BICUB(FX, FY, FO, DX, DY, XN, YN, FN, MX, MY, GRD.NX, nxn, GRD.NYSI, 1.0, 2);
}

}  // namespace

RecordReader& doping_channel() { return doping_records; }

double CUBF(double d, double h, Arr1<double> Y, Arr1<double> D) {
    const double t = d / h;
    const double dy = Y(1) - Y(2);
    return Y(1) + h * D(1) * t - (3.0 * dy + 2.0 * h * D(1) + h * D(2)) * t * t +
           (2.0 * dy + h * D(1) + h * D(2)) * t * t * t;
}

void DOP1D(Arr1<double> ND, Arr1<double> NA, Arr1<double> W1, Arr1<double> W2) {
    const short c = PAR.PR.code;
    const Table t = read_table(W1, W2, c == 0 ? 4 : 6);
    PAR.PR.NB.v = std::fabs(t.value(4, LEVELS) - t.value(3, LEVELS)) / SCL.C0;

    const double LF = PAR.PR.LF.v;
    const double yo = PAR.PR.YO.v;
    const double o = PAR.PR.XO.v;  // |o| after scaling
    const double deepest = (LEVELS - 1) * t.delta;
    Arr2<double> na(NA.data(), GRD.NX, GRD.NYSI), nd(ND.data(), GRD.NX, GRD.NYSI);
    for (int j = 1; j <= GRD.NYSI; ++j) {
        const double y = depth(j);
        // Vertical profile under the gate and the squared vertical part v^2 of
        // the distance from a mask edge.
        double VA, VD, v2;
        if (t.inside(y)) {
            VA = t.at(3, y);
            VD = t.at(4, y);
            const double v = std::max(0.0, y - yo);
            v2 = v * v;
        } else {
            VA = t.value(3, LEVELS);
            VD = t.value(4, LEVELS);
            v2 = deepest * deepest;
        }
        for (int i = 1; i <= GRD.NX; ++i) {
            const double x = GRD.X(i);
            double SA = 0.0, SD = 0.0;
            // Source/drain profile of the column pair (m, m + 1) at the lateral
            // distance u into the channel from its mask edge.
            auto add = [&](int m, double u) {
                const double a = std::max(0.0, u / LF);
                const double rho = std::sqrt(a * a + v2);
                SA += t.at(m, rho);
                SD += t.at(m + 1, rho);
            };
            if (c == 4) add(5, x + o);
            add(1, x);
            add(c == 2 ? 5 : 1, SCL.XJS - x);
            if (c == 4 || c == 6) add(5, SCL.XJD - x);
            na(i, j) = (VA + SA) / SCL.C0;
            nd(i, j) = (VD + SD) / SCL.C0;
        }
    }

    // Each source/drain term carries the deep substrate doping too: keep it once.
    const int f = c == 4 ? 4 : c == 6 ? 3 : 2;
    Arr1<double> substrate_type = PAR.DE.C.v == 1 ? NA : ND;
    for (int k = 1; k <= GRD.NPSI; ++k) substrate_type(k) -= f * PAR.PR.NB.v;
}

void DOP2DR(Arr1<double> V, Arr1<double> GX, Arr1<double> GY, Arr1<double> FX, Arr1<double> FY,
            short H, short D, short& MX, short& MY, short NF) {
    if (H == 1) {
        next_record(FATAL_DOPING_SHORT);
        MX = take_int();
        MY = take_int();
        if (MX < 10 || MX > UNREFINED_LINES || MY < 10 || MY > UNREFINED_LINES) ABTKAL(FATAL_DOPING_FORMAT);
        read_axis(FX, MX, D);
        for (int i = 1; i <= MX; ++i) FX(i) = D * FX(i) / SCL.L0;
        read_axis(FY, MY, 1);
        for (int j = 1; j <= MY; ++j) FY(j) /= SCL.L0;
    }
    const Arr2<double> v(V.data(), MX, MY), gx(GX.data(), MX, MY), gy(GY.data(), MX, MY);
    for (int j = 1; j <= MY; ++j) read_block_row(v, j, MX, D, NF <= 0);
    if (NF <= 0) return;
    for (int j = 1; j <= MY; ++j) read_block_row(gx, j, MX, D, false);
    for (int j = 1; j <= MY; ++j) read_block_row(gy, j, MX, D, false);
    for (int k = 1; k <= MX * MY; ++k) {
        GX(k) = D * SCL.L0 * GX(k);
        GY(k) = SCL.L0 * GY(k);
    }
}

void DOP2D(Arr1<double> CDON, Arr1<double> CACC, Arr1<double> W1, Arr1<double> W2,
           Arr1<double> W3, Arr1<double> FX, Arr1<double> FY) {
    const short NX = GRD.NX;
    // Device columns 1 .. imid - 1 take the source block, imid .. NX the drain block.
    const double xmid = (GRD.X(GRD.IXG1) + GRD.X(GRD.IXG2)) / 2.0;
    short imid = static_cast<short>(GRD.IXG1 + 1);
    while (GRD.X(imid) < xmid) ++imid;

    rewind_doping_file();
    next_record(FATAL_DOPING_EMPTY);
    const short NF = take_int();
    short MX = 0, MY = 0;

    DOP2DR(W1, W2, W3, FX, FY, 1, 1, MX, MY, NF);
    for (int i = 1; i <= MX; ++i) FX(i) += GRD.X(GRD.IXG1);
    block_onto_columns(CDON, 1, imid - 1, W1, W2, W3, FX, FY, MX, MY, NF);
    DOP2DR(W1, W2, W3, FX, FY, 2, 1, MX, MY, NF);
    block_onto_columns(CACC, 1, imid - 1, W1, W2, W3, FX, FY, MX, MY, NF);

    if (std::abs(NF) == 1) {  // the drain side mirrors the same block
        rewind_doping_file();
        next_record(FATAL_DOPING_EMPTY);
        take_int();
    }
    DOP2DR(W1, W2, W3, FX, FY, 1, -1, MX, MY, NF);
    for (int i = 1; i <= MX; ++i) FX(i) += GRD.X(GRD.IXG2);
    block_onto_columns(CDON, imid, NX, W1, W2, W3, FX, FY, MX, MY, NF);
    DOP2DR(W1, W2, W3, FX, FY, 2, -1, MX, MY, NF);
    block_onto_columns(CACC, imid, NX, W1, W2, W3, FX, FY, MX, MY, NF);

    for (int k = 1; k <= GRD.NPSI; ++k) {
        CDON(k) /= SCL.C0;
        CACC(k) /= SCL.C0;
    }
    Arr2<double> nd(CDON.data(), NX, GRD.NYSI), na(CACC.data(), NX, GRD.NYSI);
    PAR.PR.NB.v = std::fabs(nd(imid, GRD.NYSI) - na(imid, GRD.NYSI));

    // The two blocks must agree at the seam wherever the doping matters.
    const double floor = sp(1e14f) / SCL.C0;
    for (int j = 1; j <= GRD.NYSI; ++j) {
        const double a = nd(imid - 1, j) + na(imid - 1, j);
        const double b = nd(imid, j) + na(imid, j);
        if (std::fabs(a - b) > 0.1 * (a + b) && std::min(a, b) > floor) {
            SIM.IERR = StopCode::DopingInconsistent;
            return;
        }
    }
}
