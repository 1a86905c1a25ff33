// Cost of the solvers on the largest grid and of one coupled iteration on the
// peer-sized and on the largest grid, each at its converged two-dimensional
// solution.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_devices.h"
#include "continuity/band_solver.h"
#include "continuity/bernoulli_weights.h"
#include "continuity/continuity_step.h"
#include "control/coupled_iteration.h"
#include "physics/mobility.h"
#include "poisson/linear_solvers.h"
#include "poisson/newton_step.h"
#include "poisson/poisson_coefficients.h"

namespace {

using bench_devices::Device;
using bench_devices::set_up;

// The device of a benchmark argument: 0 the peer-sized grid, 1 the full grid.
Device device_of(const benchmark::State& state) {
    return state.range(0) == 0 ? Device::Peer : Device::Full;
}

// Section k of the work area.
Arr1<double> sec(int k) { return work_section(k); }

// Grid size of the benchmark device, shown with every result.
void report_grid(benchmark::State& state) {
    state.counters["NX"] = GRD.NX;
    state.counters["NY"] = GRD.NY;
    state.counters["NYSI"] = GRD.NYSI;
}

// The Newton system of the Poisson step at the converged solution.
struct PoissonSystem {
    std::vector<double> diag, cx, cy, rhs;
    short nlast = 0;
};
const PoissonSystem& poisson_system() {
    static PoissonSystem s;
    if (!s.diag.empty()) return s;
    slot_load(SPSI, on_nodes(sec(1)));
    poisson_charge_terms(sec(2), sec(3), sec(4), sec(5), sec(7), sec(8), sec(6), sec(9));
    poisson_flux_terms(sec(1), sec(2), sec(3), sec(4), sec(6), sec(7), s.nlast);
    auto copy = [](Arr1<double> a) { return std::vector<double>(a.data(), a.data() + GRD.NXNY); };
    s.diag = copy(sec(6));
    s.cx = copy(sec(3));
    s.cy = copy(sec(4));
    s.rhs = copy(sec(7));
    return s;
}

// Line conjugate-gradient solve of the Poisson Newton system (the copy of the
// four system arrays, which the solver destroys, is included).
void BM_PoissonSolve(benchmark::State& state) {
    set_up(Device::Full);
    const PoissonSystem& s = poisson_system();
    const int NX = GRD.NX, NXNY = GRD.NXNY;
    std::vector<double> d, cx, cy, r, w1(NXNY), w2(NXNY), w3(NXNY), w4(NXNY);
    short KIT = 0;
    for (auto _ : state) {
        d = s.diag;
        cx = s.cx;
        cy = s.cy;
        r = s.rhs;
        SOLVSY(Arr1<double>(d.data(), NXNY).from(NX + 1), Arr1<double>(cx.data(), NXNY).from(NX + 1),
               Arr1<double>(cy.data(), NXNY).from(NX + 1), Arr1<double>(r.data(), NXNY).from(NX + 1),
               Arr1<double>(w1.data(), NXNY), Arr1<double>(w2.data(), NXNY),
               Arr1<double>(w3.data(), NXNY), Arr1<double>(w4.data(), NXNY), NX, s.nlast - 1, KIT);
        benchmark::DoNotOptimize(r.data());
    }
    report_grid(state);
    state.counters["NIT"] = KIT;
}
BENCHMARK(BM_PoissonSolve)->Unit(benchmark::kMillisecond);

// A whole Poisson step: set-up, norms, forced solve, limited update, store.
void BM_PoissonStep(benchmark::State& state) {
    set_up(Device::Full);
    short KIT = 0;
    for (auto _ : state) {
        bool force = true;
        SIM.NHIST = SIM.KHIST = 0;
        EQPOI(sec(1), sec(2), sec(3), sec(4), sec(5), sec(6), sec(7), sec(8), sec(9), KIT, force);
    }
    report_grid(state);
    state.counters["NIT"] = KIT;
}
BENCHMARK(BM_PoissonStep)->Unit(benchmark::kMillisecond);

// Direct red-black band solve of a five-point system of the continuity size
// (all silicon rows but the substrate contact row, 66 columns), with couplings
// of the size of a Scharfetter-Gummel system so that no multiplier is skipped.
void BM_ContinuitySolve(benchmark::State& state) {
    set_up(Device::Full);
    const int NX = GRD.NX, NROW = GRD.NYSI - 1, M = NX * NROW;
    std::vector<double> n0(M), w0(M), d0(M), e0(M), s0(M), r0(M);
    for (int k = 0; k < M; ++k) {
        const int i = k % NX, j = k / NX;
        e0[k] = i + 1 < NX ? 1.0 + 0.3 * ((k * 7) % 5) : 0.0;
        w0[k] = i > 0 ? 1.0 + 0.2 * ((k * 3) % 4) : 0.0;
        s0[k] = j + 1 < NROW ? 1.5 : 0.0;
        n0[k] = j > 0 ? 0.5 : 0.0;
        d0[k] = -(e0[k] + w0[k] + s0[k] + n0[k]) - 0.01;
        r0[k] = 1.0 + 0.001 * k;
    }
    std::vector<double> n, w, d, e, s, r, wk(2 * NX);
    for (auto _ : state) {
        n = n0, w = w0, d = d0, e = e0, s = s0, r = r0;
        SOLVNS(Arr1<double>(n.data(), M), Arr1<double>(w.data(), M), Arr1<double>(d.data(), M),
               Arr1<double>(e.data(), M), Arr1<double>(s.data(), M), Arr1<double>(r.data(), M),
               Arr1<double>(wk.data(), 2 * NX), static_cast<short>(NX), static_cast<short>(NROW));
        benchmark::DoNotOptimize(r.data());
    }
    report_grid(state);
}
BENCHMARK(BM_ContinuitySolve)->Unit(benchmark::kMillisecond);

// A whole Newton step of the channel carriers' continuity equation: set-up,
// contact conditions, direct solve, update, current densities and slot traffic.
void BM_ContinuityStep(benchmark::State& state) {
    set_up(Device::Full);
    Arr1<double> psi = sec(1).from(GRD.NPOX + 1);
    for (auto _ : state)
        EQCON(psi, sec(2), sec(3), sec(4), sec(5), sec(6), sec(7), sec(8), sec(9), 1);
    report_grid(state);
}
BENCHMARK(BM_ContinuityStep)->Unit(benchmark::kMillisecond);

// Bernoulli weights and mobilities, the other two parts of an iteration.
void BM_WeightsAndMobilities(benchmark::State& state) {
    set_up(Device::Full);
    Arr1<double> psi = sec(1).from(GRD.NPOX + 1);
    for (auto _ : state) {
        BERCO(psi, sec(2), sec(3), sec(4), sec(5), sec(6), sec(7), 1);
        MOBIL(psi, sec(2), sec(3), sec(4), sec(5), sec(6), sec(7), sec(8), sec(9), sec(10), 1);
    }
    report_grid(state);
}
BENCHMARK(BM_WeightsAndMobilities)->Unit(benchmark::kMillisecond);

// Exactly one iteration of the coupled iteration at the two-dimensional level:
// entered one short of the iteration limit, it stops after its first iteration.
void BM_CoupledIteration(benchmark::State& state) {
    set_up(device_of(state));
    for (auto _ : state) {
        SIM.ITER = 499;
        SUB02I(false, false, 1);
        SIM.IERR = StopCode::None;
    }
    report_grid(state);
    state.SetLabel(bench_devices::device_name(device_of(state)));
}
BENCHMARK(BM_CoupledIteration)->ArgName("grid")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One iteration at the avalanche level, where both continuity equations are
// solved with recombination (registered last: it leaves both carriers' slots).
void BM_CoupledIterationAvalanche(benchmark::State& state) {
    set_up(device_of(state));
    SIM.LEVEL = ModelLevel::Avalanche;
    for (auto _ : state) {
        SIM.ITER = 499;
        SUB02I(false, false, 2);
        SIM.IERR = StopCode::None;
    }
    SIM.LEVEL = ModelLevel::TwoD;
    report_grid(state);
    state.SetLabel(bench_devices::device_name(device_of(state)));
}
BENCHMARK(BM_CoupledIterationAvalanche)
    ->ArgName("grid")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
