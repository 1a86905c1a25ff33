// Cost of the parts of the small-signal analysis of one bias point on the
// peer-sized and on the largest grid, at the converged two-dimensional
// solution: the linearisation, the sparse matrix, its factorisation with the
// kept pivots and with a new analysis, the solves, and the whole capacitance
// report and one frequency of the admittance.
#include <benchmark/benchmark.h>

#include <complex>
#include <vector>

#include "bench_devices.h"
#include "smallsignal/device_linearisation.h"
#include "smallsignal/small_signal.h"
#include "smallsignal/sparse_lu.h"

namespace {

using bench_devices::Device;

void set_up(const benchmark::State& state) { bench_devices::set_up(state.range(0) == 0 ? Device::Peer : Device::Full); }

void report(benchmark::State& state, const LinearisedDevice& lin) {
    state.counters["N"] = lin.N;
    state.counters["entries"] = static_cast<double>(lin.J.size());
    state.SetLabel(bench_devices::device_name(state.range(0) == 0 ? Device::Peer : Device::Full));
}

// The linearisation of the converged point (read from the slot file).
const LinearisedDevice& linearised() {
    static LinearisedDevice lin;
    static long grid = -1;
    if (grid != GRD.NXNY) {
        KeptSlots kept;
        DevicePoint d = load_device_point();
        lin = linearise(d);
        grid = GRD.NXNY;
    }
    return lin;
}

std::vector<double> unit_columns(int N) { return std::vector<double>(static_cast<std::size_t>(N), 1.0); }

// Reading the point and linearising it: the mobility slopes, the residual,
// the Jacobian entries and the current and charge functionals.
void BM_Linearise(benchmark::State& state) {
    set_up(state);
    for (auto _ : state) {
        KeptSlots kept;
        DevicePoint d = load_device_point();
        LinearisedDevice lin = linearise(d);
        benchmark::DoNotOptimize(lin.J.data());
    }
    report(state, linearised());
}
BENCHMARK(BM_Linearise)->ArgName("grid")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The compressed matrix from the entries.
void BM_SparseMatrix(benchmark::State& state) {
    set_up(state);
    const LinearisedDevice& lin = linearised();
    for (auto _ : state) {
        SparseLU lu(lin.N, lin.J, lin.M, unit_columns(lin.N));
        benchmark::DoNotOptimize(&lu);
    }
    report(state, lin);
}
BENCHMARK(BM_SparseMatrix)->ArgName("grid")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The real factorisation of a bias point of a known pattern: scaling and
// refactorisation with the kept ordering and pivots.
void BM_Refactor(benchmark::State& state) {
    set_up(state);
    const LinearisedDevice& lin = linearised();
    SparseLU lu(lin.N, lin.J, lin.M, unit_columns(lin.N));
    lu.factor(0.0);
    for (auto _ : state) benchmark::DoNotOptimize(lu.factor(0.0));
    report(state, lin);
}
BENCHMARK(BM_Refactor)->ArgName("grid")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The real factorisation of a new pattern: analysis, ordering and pivots
// chosen afresh (two patterns, one entry apart, taken in turn).
void BM_FactorNewPattern(benchmark::State& state) {
    set_up(state);
    const LinearisedDevice& lin = linearised();
    std::vector<MatrixEntry> other = lin.J;
    other.push_back({0, lin.N - 1, 0.0});
    SparseLU a(lin.N, lin.J, lin.M, unit_columns(lin.N)), b(lin.N, other, lin.M, unit_columns(lin.N));
    bool turn = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize((turn ? a : b).factor(0.0));
        turn = !turn;
    }
    report(state, lin);
}
BENCHMARK(BM_FactorNewPattern)->ArgName("grid")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The three real right-hand sides of the gate, drain and bulk solved at once.
void BM_SolveThree(benchmark::State& state) {
    set_up(state);
    const LinearisedDevice& lin = linearised();
    SparseLU lu(lin.N, lin.J, lin.M, unit_columns(lin.N));
    lu.factor(0.0);
    for (auto _ : state) {
        std::vector<std::vector<double>> x = {lin.b[0], lin.b[2], lin.b[3]};
        benchmark::DoNotOptimize(lu.solve(x));
    }
    report(state, lin);
}
BENCHMARK(BM_SolveThree)->ArgName("grid")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The whole capacitance report of a bias point: linearisation, matrix, one
// real factorisation with the kept pivots, two solves of three columns.
void BM_LowFrequency(benchmark::State& state) {
    set_up(state);
    ContactMatrix G, DQ;
    for (auto _ : state) {
        SmallSignal ss;
        benchmark::DoNotOptimize(ss.low_frequency(G, DQ));
    }
    report(state, linearised());
}
BENCHMARK(BM_LowFrequency)->ArgName("grid")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One frequency of the admittance of a linearised point: one complex
// factorisation with the kept pivots and three complex solves.
void BM_AdmittanceFrequency(benchmark::State& state) {
    set_up(state);
    SmallSignal ss;
    ComplexContactMatrix Y;
    ss.admittance(1e9, Y);
    for (auto _ : state) benchmark::DoNotOptimize(ss.admittance(1e9, Y));
    report(state, linearised());
}
BENCHMARK(BM_AdmittanceFrequency)->ArgName("grid")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
