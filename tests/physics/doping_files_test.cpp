// Doping files written by gfortran from analytic profiles and read back onto a
// hand-made device grid, and broken files against the fatal stops they must give.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/sp.h"
#include "doping_setup.h"
#include "io/channels.h"
#include "io/fatal_stop.h"
#include "io/fortran_records.h"
#include "physics/doping_files.h"
#include "results/gfortran_program.h"

namespace {

namespace fs = std::filesystem;
using doping_test::C0;
using doping_test::L0;

constexpr double UM = 1e-4;  // cm

// Writes the doping files of the tests from analytic profiles (lengths in cm,
// concentrations in cm^-3):
// - prof1d.dop: one-dimensional table, 100 levels 0.01 um apart, six pairs each;
// - poly_mirror.dop (n_f = 1) and poly_two.dop (n_f = 2, the drain block 1.05
//   times the source block): polynomial blocks with their derivatives;
// - log_mirror.dop (n_f = -1): a diffused source/drain edge without derivatives,
//   on lines that contain every device line;
// - seam1..4.dop (n_f = 0): constant acceptor blocks whose totals differ at the seam.
const char* GENERATOR = R"(
module profiles
  implicit none
  integer, parameter :: dp = kind(1d0)
  real(dp), parameter :: um = 1d-4
  real(dp), parameter :: xa = -0.5d0*um, xb = 0.45d0*um, ym = 0.8d0*um
contains
  subroutine cube(r, r0, f, g)
    real(dp), intent(in) :: r, r0
    real(dp), intent(out) :: f, g
    real(dp) :: s
    s = max(0d0, 1d0 - r/r0)
    f = s*s*s
    g = -3d0*s*s/r0
  end subroutine cube

  subroutine column(m, r, f, g)
    integer, intent(in) :: m
    real(dp), intent(in) :: r
    real(dp), intent(out) :: f, g
    select case (m)
    case (1, 5)
      f = 1d16*(1 + 0.1d0*m*r/(0.99d0*um))
      g = 1d15*m/(0.99d0*um)
    case (2)
      call cube(r, 0.3d0*um, f, g)
      f = 1d20*f
      g = 1d20*g
    case (3)
      call cube(r, 0.15d0*um, f, g)
      f = 1d16 + 5d16*f
      g = 5d16*g
    case (4)
      f = 2d15*r/(0.99d0*um)
      g = 2d15/(0.99d0*um)
    case default
      call cube(r, 0.5d0*um, f, g)
      f = 3d18*f
      g = 3d18*g
    end select
  end subroutine column

  subroutine poly(k, x, y, f, fx, fy)
    integer, intent(in) :: k
    real(dp), intent(in) :: x, y
    real(dp), intent(out) :: f, fx, fy
    real(dp) :: u, w
    u = (x - xa)/(xb - xa)
    w = y/ym
    if (k == 1) then
      f = 1d19*(2 - 3*u**2 + 2*u**3)*(1 - 0.5d0*w) + 1d17*(1 + u)*(1 - w + w**3)
      fx = (1d19*(-6*u + 6*u**2)*(1 - 0.5d0*w) + 1d17*(1 - w + w**3))/(xb - xa)
      fy = (-0.5d19*(2 - 3*u**2 + 2*u**3) + 1d17*(1 + u)*(-1 + 3*w**2))/ym
    else
      f = 1d16*(1 + u)*(1 + w**3) + 2d16*(1 - u**3)
      fx = (1d16*(1 + w**3) - 6d16*u**2)/(xb - xa)
      fy = 3d16*(1 + u)*w**2/ym
    end if
  end subroutine poly

  subroutine write_block(u, nf, x, y, c, cx, cy)
    integer, intent(in) :: u, nf
    real(dp), intent(in) :: x(:), y(:), c(:,:,:), cx(:,:,:), cy(:,:,:)
    integer :: k, j
    write(u) int(size(x), 2), int(size(y), 2)
    write(u) x
    write(u) y
    do k = 1, 2
      do j = 1, size(y)
        write(u) c(:, j, k)
      end do
      if (nf > 0) then
        do j = 1, size(y)
          write(u) cx(:, j, k)
        end do
        do j = 1, size(y)
          write(u) cy(:, j, k)
        end do
      end if
    end do
  end subroutine write_block
end module profiles

program make_files
  use profiles
  implicit none
  call one_d()
  call poly_files()
  call log_file()
  call seam_files()
contains
  subroutine one_d()
    real(dp) :: delta, f(6), g(6)
    integer :: j, m
    delta = 0.01d0*um
    open(20, file='prof1d.dop', form='unformatted', access='sequential', status='replace')
    write(20) 0d0, delta
    do j = 1, 100
      do m = 1, 6
        call column(m, (j - 1)*delta, f(m), g(m))
      end do
      write(20) (f(m), g(m), m = 1, 6)
    end do
    close(20)
  end subroutine one_d

  subroutine poly_files()
    integer, parameter :: mx = 12, my = 11
    real(dp) :: x(mx), y(my), c(mx, my, 2), cx(mx, my, 2), cy(mx, my, 2)
    integer :: i, j, k
    do i = 1, mx
      x(i) = xa + (xb - xa)*(i - 1)/(mx - 1)
    end do
    do j = 1, my
      y(j) = ym*((j - 1)/real(my - 1, dp))**2
    end do
    do k = 1, 2
      do j = 1, my
        do i = 1, mx
          call poly(k, x(i), y(j), c(i, j, k), cx(i, j, k), cy(i, j, k))
        end do
      end do
    end do
    open(20, file='poly_mirror.dop', form='unformatted', access='sequential', status='replace')
    write(20) 1_2
    call write_block(20, 1, x, y, c, cx, cy)
    close(20)
    open(20, file='poly_two.dop', form='unformatted', access='sequential', status='replace')
    write(20) 2_2
    call write_block(20, 2, x, y, c, cx, cy)
    call write_block(20, 2, x, y, 1.05d0*c, 1.05d0*cx, 1.05d0*cy)
    close(20)
  end subroutine poly_files

  subroutine log_file()
    integer, parameter :: mx = 11, my = 12
    real(dp) :: x(mx), y(my), c(mx, my, 2)
    integer :: i, j
    x = [-0.6d0, -0.4d0, -0.25d0, -0.15d0, -0.1d0, 0d0, 0.05d0, 0.1d0, 0.2d0, 0.3d0, 0.4d0]*um
    y = [0d0, 0.01d0, 0.03d0, 0.06d0, 0.1d0, 0.15d0, 0.2d0, 0.3d0, 0.5d0, 0.75d0, 0.995d0, 1.2d0]*um
    do j = 1, my
      do i = 1, mx
        c(i, j, 1) = 0d0
        if (x(i) < 0.1d0*um) c(i, j, 1) = 0.5d20*erfc(x(i)/(0.1d0*um))*exp(-(y(j)/(0.2d0*um))**2)
        c(i, j, 2) = 1d16*(1 + 4*exp(-((y(j) - 0.1d0*um)/(0.1d0*um))**2))
      end do
    end do
    open(20, file='log_mirror.dop', form='unformatted', access='sequential', status='replace')
    write(20) -1_2
    call write_block(20, -1, x, y, c, c, c)
    close(20)
  end subroutine log_file

  subroutine seam_files()
    integer, parameter :: mx = 10, my = 10
    real(dp), parameter :: totals(2, 4) = reshape([1d16, 1.05d16, 1d16, 1.5d16, 4d13, 8d13, 2d14, 4d14], [2, 4])
    real(dp) :: x(mx), y(my), c(mx, my, 2)
    character(16) :: name
    integer :: i, n, b
    do i = 1, mx
      x(i) = xa + (xb - xa)*(i - 1)/(mx - 1)
      y(i) = ym*(i - 1)/(my - 1)
    end do
    do n = 1, 4
      write(name, '(A,I0,A)') 'seam', n, '.dop'
      open(20, file=trim(name), form='unformatted', access='sequential', status='replace')
      write(20) 0_2
      do b = 1, 2
        c(:, :, 1) = 0d0
        c(:, :, 2) = totals(b, n)
        call write_block(20, 0, x, y, c, c, c)
      end do
      close(20)
    end do
  end subroutine seam_files
end program make_files
)";

// The analytic columns of prof1d.dop at the distance r (cm), and their peaks.
double column(int m, double r) {
    auto cube = [](double r, double r0) {
        const double s = std::max(0.0, 1.0 - r / r0);
        return s * s * s;
    };
    switch (m) {
        case 1: case 5: return 1e16 * (1 + 0.1 * m * r / (0.99 * UM));
        case 2: return 1e20 * cube(r, 0.3 * UM);
        case 3: return 1e16 + 5e16 * cube(r, 0.15 * UM);
        case 4: return 2e15 * r / (0.99 * UM);
        default: return 3e18 * cube(r, 0.5 * UM);
    }
}
double column_peak(int m) {
    static const double peak[] = {1.1e16, 1e20, 6e16, 2e15, 1.5e16, 3e18};
    return peak[m - 1];
}

// Block of poly_*.dop: lateral range and depth (cm), polynomial profiles.
constexpr double XA = -0.5 * UM, XB = 0.45 * UM, YM = 0.8 * UM;
double poly(int species, double x, double y) {
    const double u = (x - XA) / (XB - XA), w = y / YM;
    if (species == 1)
        return 1e19 * (2 - 3 * u * u + 2 * u * u * u) * (1 - 0.5 * w) +
               1e17 * (1 + u) * (1 - w + w * w * w);
    return 1e16 * (1 + u) * (1 + w * w * w) + 2e16 * (1 - u * u * u);
}
// The block's value at a device position: constant continuation beyond its edges.
double poly_clamped(int species, double x, double y) {
    return poly(species, std::clamp(x, XA, XB), std::clamp(y, 0.0, YM));
}

// Profiles of log_mirror.dop.
double log_block(int species, double x, double y) {
    if (species == 1)
        return x < 0.1 * UM ? 0.5e20 * std::erfc(x / (0.1 * UM)) * std::exp(-std::pow(y / (0.2 * UM), 2))
                            : 0.0;
    return 1e16 * (1 + 4 * std::exp(-std::pow((y - 0.1 * UM) / (0.1 * UM), 2)));
}

// The shape of a generated two-dimensional file, to be broken by the failure cases.
struct Spec2D {
    short nf = -1;
    short mx = 10, my = 10;
    short mx2 = 10;           // line count of the second block's header
    int records = INT_MAX;    // the file is cut after this many records
    int x_values = -1;        // values in the x-axis record; -1: mx
    double x_step = 0.1e-4;   // spacing of the x lines (cm)
    double value = 1e16;      // every concentration
};

std::vector<unsigned char> two_d_file(const Spec2D& s) {
    RecordWriter w;
    int n = 0;
    auto open = [&] { return n++ < s.records && (w.record(), true); };
    if (open()) w.int16(s.nf);
    const int blocks = std::abs(s.nf) == 1 ? 1 : 2;
    const int sets = s.nf > 0 ? 3 : 1;
    for (int b = 1; b <= blocks; ++b) {
        const short mx = b == 2 ? s.mx2 : s.mx;
        if (open()) w.int16(mx).int16(s.my);
        if (open())
            for (int i = 0; i < (s.x_values < 0 ? mx : s.x_values); ++i) w.real(-0.5e-4 + i * s.x_step);
        if (open())
            for (int j = 0; j < s.my; ++j) w.real(j * 0.1e-4);
        for (int species = 0; species < 2; ++species)
            for (int r = 0; r < sets * s.my; ++r)
                if (open())
                    for (int i = 0; i < mx; ++i) w.real(r < s.my ? s.value : 0.0);
    }
    return w.finish();
}

// The shape of a generated one-dimensional file.
struct Spec1D {
    int levels = 100;
    int pairs = 6;
    double delta = 1e-6;  // cm
    int first = 2;        // reals in the first record
};

std::vector<unsigned char> one_d_file(const Spec1D& s) {
    RecordWriter w;
    w.record();
    for (int k = 0; k < s.first; ++k) w.real(k == 1 ? s.delta : 0.0);
    for (int j = 0; j < s.levels; ++j) {
        w.record();
        for (int m = 0; m < s.pairs; ++m) w.real(1e16).real(0.0);
    }
    return w.finish();
}

// Bytes with the four bytes at `offset` replaced by the little-endian value v.
std::vector<unsigned char> with_marker(std::vector<unsigned char> b, std::size_t offset, unsigned v) {
    for (int k = 0; k < 4; ++k) b[offset + k] = static_cast<unsigned char>(v >> (8 * k));
    return b;
}

// Bytes without their last n.
std::vector<unsigned char> cut(std::vector<unsigned char> b, std::size_t n) {
    b.resize(b.size() - n);
    return b;
}

class DopingFile : public doping_test::DopingFixture {
protected:
    fs::path dir;

    void SetUp() override {
        doping_test::reset_records();
        // Source contact to -0.4 um, gate 0 .. 1 um, drain contact from 1.4 um; the
        // columns 0.4 | 0.6 around mid-channel are mirror images, most others not.
        doping_test::set_grid(
            {-0.6, -0.4, -0.25, -0.1, 0.0, 0.05, 0.2, 0.4, 0.6, 0.7, 0.9, 1.0, 1.15, 1.4, 1.6},
            {-0.04, -0.02, 0.0, 0.01, 0.03, 0.06, 0.1, 0.15, 0.2, 0.3, 0.5, 0.75, 0.995, 1.2}, 2,
            5, 12, 14, 3);
        doping_test::set_channel();
        PAR.DE.C.v = 1;
        PAR.PR.LF.v = sp(0.7f);
        clear_arrays();
        dir = gfortran_test::fresh_directory("doping_files");
    }
    void TearDown() override { set_channel_path(CH_DOPING, ""); }

    // Runs the generator; false (with a test failure) when gfortran fails.
    bool generate() {
#ifdef KALOTRA_GFORTRAN
        const bool ok = gfortran_test::compile_and_run(dir, GENERATOR);
        EXPECT_TRUE(ok) << "compiling or running " << (dir / "prog.f90");
        return ok;
#else
        return false;
#endif
    }

    void use(const std::string& name) { set_channel_path(CH_DOPING, dir / name); }
    void write(const std::vector<unsigned char>& bytes) {
        std::ofstream(dir / "test.dop", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        use("test.dop");
    }

    // Concentrations in cm^-3 at column i, silicon row j.
    double donors(int i, int j) const { return nd[i - 1 + (j - 1) * GRD.NX] * C0; }
    double acceptors(int i, int j) const { return na[i - 1 + (j - 1) * GRD.NX] * C0; }
    static double x_cm(int i) { return GRD.X(i) * L0; }
    static double y_cm(int j) { return GRD.Y(GRD.JSURF - 1 + j) * L0; }
    static constexpr int IMID = 9;  // first column of the drain half (x = 0.6 um)
};

#ifndef KALOTRA_GFORTRAN
#define REQUIRE_GFORTRAN() GTEST_SKIP() << "gfortran was not found by CMake; the doping files are written with it"
#else
#define REQUIRE_GFORTRAN() \
    if (!generate()) return
#endif

TEST_F(DopingFile, OneDimensionalTableBuildsTheProfilesOfEveryComposition) {
    REQUIRE_GFORTRAN();
    PAR.PR.FI.v = 1;
    use("prof1d.dop");
    struct Case {
        const char* what;
        short code, s;
        double LF, yo_um, o_um;
    };
    const Case cases[] = {
        {"code 0 reads the first four of six pairs per level", 0, 1, sp(0.7f), 0.0, 0.0},
        {"LF = 1 with a flat top: profiles radial about the mask edges", 0, 1, 1.0, 0.05, 0.0},
        {"own drain profile: pairs 5 and 6 on the drain side", 2, 1, sp(0.7f), 0.0, 0.0},
        {"shifted second profile on both sides", 4, 1, sp(0.7f), 0.0, 0.1},
        {"shifted second profile on the drain side only", 6, 1, sp(0.7f), 0.0, -0.1},
        {"p-channel: the substrate share comes off the donors", 0, -1, sp(0.7f), 0.0, 0.0},
    };
    const double deepest = 0.99 * UM;  // depth of level 100
    const double NB = 8e15;            // |column 4 - column 3| at level 100
    for (const Case& c : cases) {
        PAR.PR.code = c.code;
        PAR.DE.C.v = c.s;
        PAR.PR.LF.v = c.LF;
        PAR.PR.YO.v = c.yo_um * UM / L0;
        doping_test::set_channel(c.o_um);
        run();
        EXPECT_NEAR(PAR.PR.NB.v * C0, NB, 1e-12 * NB) << c.what;
        const double o = c.o_um * UM, xjs = UM + std::max(0.0, -o), xjd = xjs + o;
        for (int j = 1; j <= GRD.NYSI; ++j) {
            const double y = y_cm(j);
            // Below level 100 the table stays at its deepest values.
            const bool above = y < deepest;
            const double v = above ? std::max(0.0, y - c.yo_um * UM) : deepest;
            for (int i = 1; i <= GRD.NX; ++i) {
                const double x = x_cm(i);
                double A = column(3, std::min(y, deepest)), D = column(4, std::min(y, deepest));
                double sizeA = column_peak(3), sizeD = column_peak(4);
                int terms = 0;
                auto add = [&](int m, double u) {
                    const double a = std::max(0.0, u / c.LF);
                    const double rho = std::min(std::sqrt(a * a + v * v), deepest);
                    A += column(m, rho);
                    D += column(m + 1, rho);
                    sizeA += column_peak(m) + NB;
                    sizeD += column_peak(m + 1) + NB;
                    ++terms;
                };
                if (c.code == 4) add(5, x + std::fabs(o));
                add(1, x);
                add(c.code == 2 ? 5 : 1, xjs - x);
                if (c.code == 4 || c.code == 6) add(5, xjd - x);
                (c.s == 1 ? A : D) -= terms * NB;
                // The columns are cubic between levels, which the Hermite cubic
                // reproduces exactly: only rounding of the summed terms remains.
                EXPECT_NEAR(acceptors(i, j), std::max(A, 0.0), 1e-12 * sizeA)
                    << c.what << ": acceptors at i=" << i << " j=" << j;
                EXPECT_NEAR(donors(i, j), std::max(D, 0.0), 1e-12 * sizeD)
                    << c.what << ": donors at i=" << i << " j=" << j;
            }
        }
    }
}

TEST_F(DopingFile, TableInterpolationIsTheHermiteCubic) {
    // Ends of [0, h] taken from the cubic q: the Hermite cubic is q itself.
    auto q = [](double d) { return 1.0 + 2.0 * d - 3.0 * d * d + 4.0 * d * d * d; };
    auto dq = [](double d) { return 2.0 - 6.0 * d + 12.0 * d * d; };
    const double h = 0.75;
    double y[] = {q(0.0), q(h)}, s[] = {dq(0.0), dq(h)};
    const Arr1<double> Y(y, 2), D(s, 2);
    EXPECT_EQ(CUBF(0.0, h, Y, D), q(0.0));
    EXPECT_NEAR(CUBF(h, h, Y, D), q(h), 1e-15);
    for (double d : {0.1, 0.3, 0.5, 0.7}) EXPECT_NEAR(CUBF(d, h, Y, D), q(d), 1e-14) << "d=" << d;
}

TEST_F(DopingFile, MirroredBlockWithDerivativesReproducesThePolynomialProfile) {
    REQUIRE_GFORTRAN();
    PAR.PR.FI.v = 2;
    use("poly_mirror.dop");
    run();
    EXPECT_EQ(SIM.IERR, StopCode::None);
    // The twelve-term patch reproduces these polynomials exactly; what remains
    // is rounding, a few ulps of the largest values (2.2e19 and 4.2e16).
    const double tolD = 1e-12 * 2.2e19, tolA = 1e-12 * 4.2e16;
    for (int j = 1; j <= GRD.NYSI; ++j)
        for (int i = 1; i <= GRD.NX; ++i) {
            const double xf = i < IMID ? x_cm(i) : UM - x_cm(i);  // position in the block
            EXPECT_NEAR(donors(i, j), poly_clamped(1, xf, y_cm(j)), tolD) << "i=" << i << " j=" << j;
            EXPECT_NEAR(acceptors(i, j), poly_clamped(2, xf, y_cm(j)), tolA) << "i=" << i << " j=" << j;
        }
    // Columns at mirror positions about x = L/2 carry the same doping.
    const std::pair<int, int> mirrors[] = {{1, 15}, {2, 14}, {5, 12}, {8, 9}};
    for (auto [l, r] : mirrors)
        for (int j = 1; j <= GRD.NYSI; ++j) {
            EXPECT_NEAR(donors(l, j), donors(r, j), tolD) << "columns " << l << ", " << r;
            EXPECT_NEAR(acceptors(l, j), acceptors(r, j), tolA) << "columns " << l << ", " << r;
        }
    const double nb = std::fabs(poly_clamped(1, 0.4 * UM, YM) - poly_clamped(2, 0.4 * UM, YM));
    EXPECT_NEAR(PAR.PR.NB.v * C0, nb, tolD);
}

TEST_F(DopingFile, SecondBlockServesTheDrainSide) {
    REQUIRE_GFORTRAN();
    PAR.PR.FI.v = 2;
    use("poly_two.dop");
    run();
    EXPECT_EQ(SIM.IERR, StopCode::None);  // totals 5 % apart at the seam
    const double tolD = 1e-12 * 2.2e19, tolA = 1e-12 * 4.2e16;
    for (int j = 1; j <= GRD.NYSI; ++j)
        for (int i = 1; i <= GRD.NX; ++i) {
            const double xf = i < IMID ? x_cm(i) : UM - x_cm(i);
            const double f = i < IMID ? 1.0 : 1.05;
            EXPECT_NEAR(donors(i, j), f * poly_clamped(1, xf, y_cm(j)), tolD) << "i=" << i << " j=" << j;
            EXPECT_NEAR(acceptors(i, j), f * poly_clamped(2, xf, y_cm(j)), tolA) << "i=" << i << " j=" << j;
        }
}

TEST_F(DopingFile, LogarithmicInterpolationKeepsTheTabulatedValues) {
    REQUIRE_GFORTRAN();
    PAR.PR.FI.v = 2;
    use("log_mirror.dop");
    run();
    EXPECT_EQ(SIM.IERR, StopCode::None);
    // Every device point lies on block lines (the drain side to rounding of the
    // mirror image), where ln(N + 1) is reproduced; exp and log add a few ulps
    // times ln N ~ 46, well inside 1e-12; 1 cm^-3 absorbs what the rounding of a
    // mirrored line leaves next to the edge of the zero region.
    const double lines_um[] = {-0.6, -0.4, -0.25, -0.15, -0.1, 0.0, 0.05, 0.1, 0.2, 0.3, 0.4};
    for (int j = 1; j <= GRD.NYSI; ++j)
        for (int i = 1; i <= GRD.NX; ++i) {
            const double xf = i < IMID ? x_cm(i) : UM - x_cm(i);
            const double* line = std::min_element(std::begin(lines_um), std::end(lines_um),
                [&](double a, double b) { return std::fabs(a * UM - xf) < std::fabs(b * UM - xf); });
            ASSERT_NEAR(*line * UM, xf, 1e-15) << "column " << i << " is not on a block line";
            const double d = log_block(1, *line * UM, y_cm(j)), a = log_block(2, *line * UM, y_cm(j));
            EXPECT_NEAR(donors(i, j), d, 1e-12 * d + 1.0) << "i=" << i << " j=" << j;
            EXPECT_NEAR(acceptors(i, j), a, 1e-12 * a) << "i=" << i << " j=" << j;
        }
    // Zero donors in the file stay exactly zero where the block holds only zeros.
    for (int i : {7, 8, 9, 10})
        for (int j = 1; j <= GRD.NYSI; ++j) EXPECT_EQ(donors(i, j), 0.0) << "i=" << i << " j=" << j;
}

TEST_F(DopingFile, SeamCheckComparesTheBlocksWhereTheDopingMatters) {
    REQUIRE_GFORTRAN();
    PAR.PR.FI.v = 2;
    struct Case {
        const char* what;
        const char* file;
        double source, drain;
        StopCode ierr;
    };
    const Case cases[] = {
        {"totals 5 % apart", "seam1.dop", 1e16, 1.05e16, StopCode::None},
        {"totals 50 % apart above 1e14", "seam2.dop", 1e16, 1.5e16, StopCode::DopingInconsistent},
        {"totals a factor 2 apart, the smaller at 4e13", "seam3.dop", 4e13, 8e13, StopCode::None},
        {"totals a factor 2 apart, the smaller at 2e14", "seam4.dop", 2e14, 4e14, StopCode::DopingInconsistent},
    };
    for (const Case& c : cases) {
        SIM.IERR = StopCode::None;
        use(c.file);
        run();
        EXPECT_EQ(SIM.IERR, c.ierr) << c.what;
        // Inconsistent or not, the interpolated doping and NB are in place.
        EXPECT_NEAR(PAR.PR.NB.v * C0, c.drain, 1e-12 * c.drain) << c.what;
        for (int j = 1; j <= GRD.NYSI; ++j)
            for (int i = 1; i <= GRD.NX; ++i) {
                const double a = i < IMID ? c.source : c.drain;
                EXPECT_NEAR(acceptors(i, j), a, 1e-12 * a) << c.what << " i=" << i << " j=" << j;
                EXPECT_EQ(donors(i, j), 0.0) << c.what;
            }
    }
}

TEST_F(DopingFile, BrokenFilesEndTheRunWithTheirStop) {
    struct Case {
        const char* what;
        short fi;
        std::vector<unsigned char> bytes;
        short code;
    };
    const std::vector<unsigned char> one_d = one_d_file({});
    const std::vector<unsigned char> two_d = two_d_file({});
    const Case cases[] = {
        {"1-D: an empty file", 1, {}, 4},
        {"1-D: the depth step and no table", 1, one_d_file({.levels = 0}), 5},
        {"1-D: the table breaks off after 50 levels", 1, one_d_file({.levels = 50}), 5},
        {"1-D: a first record with one real", 1, one_d_file({.first = 1}), 6},
        {"1-D: levels of three pairs for a deck that reads four", 1, one_d_file({.pairs = 3}), 6},
        {"1-D: a zero depth step", 1, one_d_file({.delta = 0.0}), 6},
        {"1-D: a trailing length marker that disagrees", 1, with_marker(one_d, 20, 17), 6},
        {"1-D: a record length beyond the end of the file", 1, cut(one_d, 5), 6},
        {"1-D: a negative length marker", 1, with_marker(one_d, 0, 0xffffffffu), 6},
        {"1-D: three stray bytes after 50 levels", 1,
         [] {
             auto b = one_d_file({.levels = 50});
             b.insert(b.end(), {1, 2, 3});
             return b;
         }(),
         6},
        {"2-D: an empty file", 2, {}, 4},
        {"2-D: only the file code", 2, two_d_file({.records = 1}), 5},
        {"2-D: M_x = 9", 2, two_d_file({.mx = 9}), 6},
        {"2-D: M_y = 67", 2, two_d_file({.my = 67}), 6},
        {"2-D: line counts written as 4-byte integers", 2,
         [] {
             RecordWriter w;
             w.record().int16(-1);
             w.record().int16(10).int16(0).int16(10).int16(0);
             return w.finish();
         }(),
         6},
        {"2-D: the donor values break off", 2, two_d_file({.records = 9}), 5},
        {"2-D: the acceptor values break off", 2, two_d_file({.records = 20}), 5},
        {"2-D: the second block is missing", 2, two_d_file({.nf = 2, .records = 1 + 3 + 60}), 5},
        {"2-D: the second block's header has M_x = 67", 2, two_d_file({.nf = 2, .mx2 = 67}), 6},
        {"2-D: an x-axis record with 9 of 10 lines", 2, two_d_file({.x_values = 9}), 6},
        {"2-D: x lines that do not increase", 2, two_d_file({.x_step = 0.0}), 6},
        {"2-D: a negative concentration without derivatives", 2, two_d_file({.value = -2.0}), 6},
        {"2-D: a trailing length marker that disagrees", 2, with_marker(two_d, 6, 3), 6},
        {"2-D: a record length beyond the end of the file", 2, cut(two_d, 1), 6},
    };
    for (const Case& c : cases) {
        PAR.PR.FI.v = c.fi;
        write(c.bytes);
        try {
            run();
            ADD_FAILURE() << c.what << ": no stop";
        } catch (const FatalStop& stop) {
            EXPECT_EQ(stop.code, c.code) << c.what;
        }
    }
}

TEST_F(DopingFile, LineCountsAtTheLimitsAndLongerRecordsAreAccepted) {
    struct Case {
        const char* what;
        short fi;
        std::vector<unsigned char> bytes;
        double acceptors;  // everywhere (cm^-3)
    };
    // The 1-D files hold 1e16 in every column: the vertical profile and the two
    // source/drain terms add up, and the substrate share |col 4 - col 3| is 0.
    const Case cases[] = {
        {"2-D: M_x = 10", 2, two_d_file({.mx = 10, .my = 10}), 1e16},
        {"2-D: M_x = 66, M_y = 66", 2, two_d_file({.mx = 66, .my = 66, .x_step = 0.01e-4}), 1e16},
        {"2-D: two blocks with derivatives", 2, two_d_file({.nf = 3}), 1e16},
        {"1-D: exactly four pairs per level for a deck that reads four", 1, one_d_file({.pairs = 4}), 3e16},
        {"1-D: a first record with more than two reals", 1, one_d_file({.first = 5}), 3e16},
    };
    for (const Case& c : cases) {
        PAR.PR.FI.v = c.fi;
        write(c.bytes);
        EXPECT_NO_THROW(run()) << c.what;
        EXPECT_EQ(SIM.IERR, StopCode::None) << c.what;
        for (int k = 1; k <= GRD.NPSI; ++k)
            EXPECT_NEAR(na[k - 1] * C0, c.acceptors, 1e-12 * c.acceptors) << c.what << " k=" << k;
    }
}

TEST_F(DopingFile, MissingFileIsNamedInTheError) {
    PAR.PR.FI.v = 1;
    use("absent.dop");
    try {
        run();
        ADD_FAILURE() << "no error for a missing doping file";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "cannot open doping file " + (dir / "absent.dop").string() + ": No such file or directory");
    }
}

TEST_F(DopingFile, ExampleFilesGiveTheExampleTransistor) {
    // The committed files of the example decks: 1E20 cm^-3 at the surface deep in
    // source and drain, the 1E16 cm^-3 substrate, no donors to speak of at
    // mid-channel; the tolerances are far above the profile tails at these points.
    struct Case {
        const char* what;
        short fi;
        const char* file;
    };
    const Case cases[] = {
        {"one-dimensional example", 1, "nmos_dop1d.dop"},
        {"two-dimensional example", 2, "nmos_dop2d.dop"},
    };
    for (const Case& c : cases) {
        PAR.PR.FI.v = c.fi;
        set_channel_path(CH_DOPING, fs::path(KALOTRA_SOURCE_DIR) / "examples" / c.file);
        run();
        EXPECT_EQ(SIM.IERR, StopCode::None) << c.what;
        EXPECT_NEAR(PAR.PR.NB.v * C0, 1e16, 1e13) << c.what;
        EXPECT_NEAR(donors(1, 1), 1e20, 1e17) << c.what;
        EXPECT_NEAR(donors(GRD.NX, 1), 1e20, 1e17) << c.what;
        EXPECT_NEAR(acceptors(IMID, GRD.NYSI), 1e16, 1e13) << c.what;
        EXPECT_LT(donors(IMID, 1), 1e10) << c.what << ": mid-channel stays p-type";
    }
}

}  // namespace
