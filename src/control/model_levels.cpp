// Drivers of the model levels of one bias point: the one-dimensional level with
// its grid adaption and threshold search, the two-dimensional level, and the
// avalanche level with the carrier-temperature passes.
#include "control/model_levels.h"

#include <algorithm>

#include "control/continuation.h"
#include "control/coupled_iteration.h"
#include "control/grid_weights.h"
#include "control/initial_solution.h"
#include "core/grid_record.h"
#include "core/interpolation.h"
#include "core/params.h"
#include "core/run_record.h"
#include "core/sim_state.h"
#include "core/work_area.h"
#include "grid/grid_adaption.h"
#include "grid/grid_generation.h"
#include "grid/mesh_lines.h"
#include "io/channels.h"
#include "io/clock.h"
#include "io/slot_file.h"
#include "physics/analytic_doping.h"
#include "physics/junctions.h"
#include "poisson/boundary_values.h"
#include "results/threshold.h"

namespace {

constexpr short MAXADAPT = 20;  // grid adaptions of one bias point

// The grid before an adaption: its line counts and structural rows. Its lines
// are kept in the adaption's array of old lines, the x lines followed by the y lines.
struct OldGrid {
    short NX, NY, NYSI, JSURF;
    int NXNY, NPSI;
};

// Saves the lines of the present grid and returns its counts.
OldGrid save_grid() {
    Arr1<double> lines = adaption_sections().lines;
    for (int i = 1; i <= GRD.NX; ++i) lines(i) = GRD.X(i);
    for (int j = 1; j <= GRD.NY; ++j) lines(GRD.NX + j) = GRD.Y(j);
    return {GRD.NX, GRD.NY, GRD.NYSI, GRD.JSURF, GRD.NXNY, GRD.NPSI};
}

// Grid weights of the present grid and solution for the x and y intervals.
// After a solution they start from the refinement indicator the mobility
// model left behind.
void grid_weights(bool solved) {
    AdaptionSections a = adaption_sections();
    Arr1<double> wfx = a.wfx, wfy = a.wfy;
    if (solved) {
        const Arr1<double> indicator = a.lines;
        const short NX = GRD.NX, NY = GRD.NY, JSURF = GRD.JSURF, NYC = SIM.NYC;
        for (int i = 1; i <= NX - 1; ++i) wfx(i) = indicator(i);
        for (int j = 1; j <= NY - 1; ++j) wfy(j) = 0.0;
        for (int j = JSURF; j <= JSURF + NYC - 2; ++j) wfy(j) = indicator(NX + j - JSURF);
    }
    slot_load(SPSI, on_nodes(a.psi));
    BWF1D(a.psi, a.cn, wfx, wfy, a.weights, solved);
}

// Interpolates the potential and the channel-carrier density of the old grid
// onto the present one and starts a new slot file with them (SPSI, SCN); the
// work area is then partitioned for the present grid. The derivatives go to
// the adaption's derivative arrays of the old partition, the results where
// interpolation_start puts them.
void interpolate_solution(const OldGrid& old) {
    AdaptionSections a = adaption_sections();
    const int start = interpolation_start(GRD.NXNY + GRD.NPSI, old.NXNY);
    Arr1<double> psi_new = work_span(start, GRD.NXNY);
    Arr1<double> cn_new = work_span(start + GRD.NXNY, GRD.NPSI);
    Arr1<double> xo = a.lines.from(1), yo = a.lines.from(old.NX + 1);
    double* f = a.psi.data();
    double* dx = a.dfdx.data();
    double* dy = a.dfdy.data();
    BICUB(xo, yo, Arr2<double>(f, old.NX, old.NY), Arr2<double>(dx, old.NX, old.NY),
          Arr2<double>(dy, old.NX, old.NY), GRD.X.view(GRD.NX), GRD.Y.view(GRD.NY),
          Arr2<double>(psi_new.data(), GRD.NX, GRD.NY), old.NX, old.NY, GRD.NX, GRD.NX, GRD.NY,
          0.0, 0);
    slot_load(SCN, a.psi.head(old.NPSI));
    // The density is interpolated in its logarithm over the silicon rows only.
    BICUB(xo, yo.from(old.JSURF), Arr2<double>(f, old.NX, old.NYSI),
          Arr2<double>(dx, old.NX, old.NYSI), Arr2<double>(dy, old.NX, old.NYSI),
          GRD.X.view(GRD.NX), GRD.Y.view(GRD.NY).from(GRD.JSURF),
          Arr2<double>(cn_new.data(), GRD.NX, GRD.NYSI), old.NX, old.NYSI, GRD.NX, GRD.NX,
          GRD.NYSI, 0.0, 1);
    SLTDEL();
    mark_slots_absent();
    SLTOPN(GRD.NXNY);
    slot_store(SPSI, on_nodes(psi_new));
    slot_store(SCN, on_silicon(cn_new));
    MEMRY();
}

// Doping, net doping and junctions of the adapted grid, then the boundary values
// and carrier densities of the interpolated solution. False when the doping
// failed (SIM.IERR set).
bool prepare_adapted_grid() {
    compute_grid_doping();
    DopingSections d = doping_sections();
    slot_store(SDON, on_silicon(d.donors));
    slot_store(SACC, on_silicon(d.acceptors));
    if (SIM.IERR != StopCode::None) return false;
    AdaptionSections a = adaption_sections();
    CCNET(a.net_doping, d.donors, d.acceptors);
    FIXJ(a.net_doping);
    if (SIM.IERR != StopCode::None) return false;
    slot_load(SPSI, on_nodes(a.psi));
    slot_load(SCN, on_silicon(a.cn));
    // The bulk-resistance correction of the boundary values weighs the
    // other-carrier density of the interior rows: set it before the contacts.
    INITC(a.psi.from(GRD.NPOX + 1), a.cn, a.cp, a.net_doping, 2);
    BNDVAL(a.psi, a.cn, a.cp, a.net_doping, true);
    INITC(a.psi.from(GRD.NPOX + 1), a.cn, a.cp, a.net_doping, 2);
    return true;
}

}  // namespace

void write_progress_line(std::string_view TEXT) {
    write_records(CH_REFERENCE, "(/1X,F9.3,1X,A)", {run_elapsed_seconds(), TEXT});
}

void write_grid_summary() {
    const Grid& g = GRD;
    write_records(CH_REFERENCE, "(11X,A6,4(I3,A2),I3,A6,2(I3,A2),I3,A5,I3,A3,I3)",
                  {"GRID (", g.IXSC, " +", g.IXG1 - g.IXSC - 1, " +", g.IXG2 - g.IXG1 + 1, " +",
                   g.IXDC - g.IXG2 - 1, " +", g.NX - g.IXDC + 1, " ) * (", g.JSURF - 1, " +",
                   g.NYSI, " +", g.NY - g.JBOT, " ) = ", g.NX, " *", g.NY});
}

void compute_grid_doping() {
    const int second_vector = std::max<int>(UNREFINED_LINES, GRD.NX);
    const int two_d = UNREFINED_LINES * UNREFINED_LINES;  // a block of the doping file
    DopingSections d = doping_sections();
    CONCNT(d.donors, d.acceptors, d.low_scratch.head(second_vector),
           d.low_scratch.from(second_vector + 1).head(GRD.NXNY), d.high_scratch.head(two_d),
           d.high_scratch.from(two_d + 1).head(two_d), d.high_scratch.from(2 * two_d + 1).head(two_d));
}

void SUB02B() {
    const bool GR = PAR.OP.GR.v;
    write_progress_line("ITERATION FOR MODEL = 1-D");
    SIM.LEVEL = ModelLevel::OneD;
    short adaptions = 0, checks = 0;
    double IPREV = 0.0;
    bool THDONE = true;  // no threshold step pending
    SIM.TCONV = 2.0 * PAR.EN.T.v;
    bool solved = false;
    bool DONE = false;   // the grid has been accepted
    StateSections start = state_sections();
    INIT(start.state.psi, start.state.cn, start.state.cp, start.net_doping);
    if (SIM.IERR != StopCode::None) return;
    for (;;) {
        // Grid check against the present solution, and adaption.
        if (adaptions > MAXADAPT || (GR && SIM.NBIAS != 0)) {
            DONE = true;
        } else {
            grid_weights(solved);
            const OldGrid old = save_grid();
            CHECK(adaption_sections().wfx, adaption_sections().wfy, DONE);
            ++checks;
            if (!DONE) {
                ++adaptions;
                FIMILE();
                write_grid_summary();
                interpolate_solution(old);
                if (!prepare_adapted_grid()) return;
            }
        }
        // Solve, unless the grid was accepted at a later check on a known solution.
        const bool known = !GR && THDONE && DONE && checks != 1;
        if (!known) {
            SIM.ITER = 0;
            SUB02I(false, true, 1);
            solved = true;
            if (SIM.IERR == StopCode::CycleLimit) break;
        }
        const bool adapted = (DONE && checks >= 2) || (GR && SIM.NBIAS != 0) ||
                             adaptions >= MAXADAPT;
        if (!adapted) continue;
        if (!is_threshold_search(requested_level())) break;
        // Threshold search: one step of the gate voltage per converged solution.
        SIM.LEVEL = ModelLevel::Threshold;
        adaptions = MAXADAPT + 1;
        THRES(IPREV, THDONE);
        if (THDONE) break;
        set_boundary_values();
    }
    ++SIM.NBIAS;
    SIM.CURD1D = SIM.CURD(1);
}

void SUB02C() {
    write_progress_line("ITERATION FOR MODEL = 2-D");
    SIM.NYC = GRD.NYSI;
    SIM.NPC = SIM.NYC * GRD.NX;
    SIM.NPCNX = SIM.NPC - GRD.NX;
    SIM.LEVEL = ModelLevel::TwoD;
    SIM.ITER = 0;
    SUB02I(true, false, 1);
    SIM.CURD2D = SIM.CURD(1);
}

void SUB02D() {
    constexpr short MAXPASS = 20;  // carrier-temperature passes
    write_progress_line("ITERATION FOR MODEL = AVL");
    SIM.LEVEL = ModelLevel::Avalanche;
    SIM.NTPASS = 0;
    SIM.ITER = 0;
    if (RUN.ramp) save_avalanche_start();
    for (;;) {
        SUB02I(false, false, 2);
        if (RUN.ramp && SIM.NTPASS == 0 && continuable_stop(SIM.IERR)) continue_avalanche_level();
        if (SIM.NTPASS == 0) {
            SIM.IDAVL = SIM.CURD(1) - SIM.CURD(2);
            SIM.IBAVL = SIM.CURB(1) - SIM.CURB(2);
        }
        if (SIM.IERR != StopCode::None || requested_level() == ModelLevel::Avalanche) return;
        if (SIM.NTPASS >= MAXPASS) {
            SIM.IERR = StopCode::TemperaturePasses;
            return;
        }
        if (SIM.NTPASS != 0 && SIM.TCONV <= PAR.EN.T.v) return;
        SIM.LEVEL = ModelLevel::Hot;
        SIM.NHIST = 0;
        SIM.KHIST = 0;
        ++SIM.NTPASS;
    }
}
