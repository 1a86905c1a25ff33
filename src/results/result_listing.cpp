// The output processing of a bias point: the header page of the listing with
// the terminal voltages, device quantities and currents, the capacitance
// report, the stop messages, the progress line and the distribution tables.
#include "results/result_listing.h"

#include <cmath>
#include <optional>
#include <string>

#include "core/grid_record.h"
#include "core/params.h"
#include "core/run_record.h"
#include "core/scales.h"
#include "core/sim_state.h"
#include "core/work_area.h"
#include "io/channels.h"
#include "io/clock.h"
#include "io/page_header.h"
#include "io/slot_file.h"
#include "io/solution_slots.h"
#include "results/array_tables.h"
#include "results/point_summary.h"
#include "results/result_file.h"
#include "results/stop_texts.h"

namespace {

// Header-page lines: label from position 21, "= " at 41, the value, the unit.
constexpr std::string_view kFixedLine = "(20X,A,T41,'= ',F10.2,1X,A)";
constexpr std::string_view kExponentLine = "(20X,A,T41,'= ',1PE10.2,1X,A)";
constexpr std::string_view kMicronLine = "(20X,A,T41,'= ',F10.4,1X,A)";

void line(std::string_view layout, std::string_view label, double value, std::string_view unit) {
    write_records(CH_LISTING, layout, {label, value, unit});
}

void blank_lines() { write_records(CH_LISTING, "(/)"); }


double sigma() { return PAR.DE.C.v; }

// Oxide capacitance per area (F/cm^2).
double oxide_capacitance() { return PAR.DE.I.v * EPS0 / (SCL.L0 * PAR.DE.T.v); }


// Terminal voltages in volts; the gate is missing in a threshold run, the bulk with a film.
void voltage_lines(const PointSummary& p) {
    line(kFixedLine, "SOURCE VOLTAGE", p.US, "(V)");
    if (!is_threshold_search(requested_level())) line(kFixedLine, "GATE VOLTAGE", p.UG, "(V)");
    line(kFixedLine, "DRAIN VOLTAGE", p.UD, "(V)");
    if (!SCL.LSOI) line(kFixedLine, "BULK VOLTAGE", p.UB, "(V)");
    blank_lines();
}

// Fermi, flatband, work-function and thermal voltage in millivolts.
void device_voltage_lines() {
    const double u = sigma() * SCL.UT;
    line(kFixedLine, "FERMI VOLTAGE", 1000.0 * u * SIM.PSIB, "(MV)");
    if (!SCL.LSOI) {
        const double charge = QELEM * PAR.IN.NS.v * SCL.C0 * SCL.L0 / oxide_capacitance();
        line(kFixedLine, "FLATBAND VOLTAGE", -1000.0 * (charge - u * PAR.OP.UF.v), "(MV)");
    }
    line(kFixedLine, "WORK FUNCTION", 1000.0 * PAR.DE.G.v, "(MV)");
    line(kFixedLine, "THERMAL VOLTAGE", 1000.0 * SCL.UT, "(MV)");
    blank_lines();
}

// Oxide capacitance, junction geometry, Debye length and intrinsic density.
void device_quantity_lines() {
    const double um = SCL.L0 * 1e4;
    const double ni = PAR.OP.IN.v;  // intrinsic density over C0
    line(kExponentLine, "OXIDE CAPACITANCE", oxide_capacitance(), "(F/CM**2)");
    line(kMicronLine, "JUNCTION DEPTH", SCL.D2 * um, "(MICRON)");
    line(kMicronLine, "SUBDIFFUSION", SIM.XS * um, "(MICRON)");
    line(kExponentLine, "DEBEYE LENGTH", um / std::sqrt(ni), "(MICRON)");
    line(kExponentLine, "INTRINSIC NUMBER", SCL.C0 * ni, "(CM**-3)");
    if (RUN.refine > 1)
        write_records(CH_LISTING, "(20X,'GRID LINES',T41,'= ',I4,' *',I4,3X,'(REFINED',I2,' TIMES)')",
                      {GRD.NX, GRD.NY, RUN.refine});
}

// One block of per-carrier maxima (1 electrons, 2 holes), present when the
// mobility model recorded one.
void maximum_block(std::string_view heading, const Vec1<double, 2>& value, std::string_view unit) {
    const double e = value(1);
    const double h = value(2);
    if (!(e > 0.0 || h > 0.0)) return;
    write_records(CH_LISTING, heading);
    if (e > 0.0) line(kExponentLine, "FOR ELECTRONS", e, unit);
    if (h > 0.0) line(kExponentLine, "FOR HOLES", h, unit);
}

void maximum_lines() {
    maximum_block("(/20X,'MAXIMUM MOBILITY')", SIM.MOBMAX, "(CM**2/V/S)");
    maximum_block("(/20X,'MAXIMUM DRIFT VELOCITY')", SIM.VELMAX, "(CM/S)");
    maximum_block("(/20X,'MAXIMUM ENERGY RELAXATION TIME')", SIM.TAUMAX, "(S)");
}

// Source and bulk current lines of a level with bulk current (none with a film).
void source_bulk_lines(const std::optional<double>& source, const std::optional<double>& bulk) {
    if (source) line(kExponentLine, "SOURCE CURRENT", *source, "(A)");
    if (bulk) line(kExponentLine, "BULK CURRENT", *bulk, "(A)");
}

// The threshold voltage of a threshold run, else the currents of each level computed.
void result_lines(const PointSummary& p) {
    blank_lines();
    if (p.VT) {
        line(kFixedLine, "THRESHOLD VOLTAGE", *p.VT, "(V)");
        return;
    }
    line(kExponentLine, "DRAIN CURRENT", *p.ID_1D, "(A) MODEL=1-D");
    if (p.ID_2D) {
        blank_lines();
        line(kExponentLine, "DRAIN CURRENT", *p.ID_2D, "(A) MODEL=2-D");
    }
    if (p.ID_AVL) {
        blank_lines();
        line(kExponentLine, "DRAIN CURRENT", *p.ID_AVL, "(A) MODEL=AVL");
        source_bulk_lines(p.IS_AVL, p.IB_AVL);
    }
    if (p.ID_HOT) {
        blank_lines();
        line(kExponentLine, "DRAIN CURRENT", *p.ID_HOT, "(A) MODEL=HOT");
        source_bulk_lines(p.IS_HOT, p.IB_HOT);
    }
}

// Capacitances between the selected contact and the three others (G, S, D, B).
void capacitance_report() {
    static constexpr std::string_view contact[] = {"G", "S", "D", "B"};
    const Arr2<double> cap(SIM.CAPMAT.a, 4, 4);
    for (int x = 1; x <= 4; ++x) {
        if (PAR.BI.JC.v != 0 && PAR.BI.JC.v != x) continue;
        blank_lines();
        for (int other = 1; other <= 4; ++other) {
            if (other == x) continue;
            const std::string text =
                std::string(contact[other - 1]) + "/" + std::string(contact[x - 1]);
            write_records(CH_LISTING, "(20X,'CAPACITY  ',A,T41,'= ',1PE10.2,' (F)')",
                          {text, SCL.I0 * cap(other, x)});
        }
    }
}

// Messages of a bias point that ended with a stop code, on both report files.
void stop_messages() {
    const StopCode code = SIM.IERR;
    if (code == StopCode::DopingInconsistent) {
        write_records(CH_REFERENCE, "(10X,A)", {"*** DOPING PROFILE INCONSISTENT"});
        write_records(CH_LISTING, "(//10X,A)", {"*** DOPING PROFILE INCONSISTENT"});
        PAR.OU.MA.v = false;
        return;
    }
    if (code < StopCode::CycleLimit) return;
    write_records(CH_LISTING, "(//10X,'*** CALCULATION STOPPED')");
    if (const std::string_view text = not_finite_message(code); !text.empty()) {
        write_records(CH_REFERENCE, "(10X,A)", {text});
        write_records(CH_LISTING, "(10X,A)", {text});
        return;
    }
    const std::string_view what = diverging_quantity(code);
    if (what.empty()) return;
    constexpr std::string_view diverge = "(10X,'*** ITERATION FOR THE ',A,' SEEMS TO DIVERGE')";
    write_records(CH_REFERENCE, diverge, {what});
    write_records(CH_LISTING, diverge, {what});
    if (code == StopCode::CycleLimit) write_records(CH_LISTING, "(10X,'*** CYCLE LIMIT REACHED')");
    // Without PHYSCK the stop came from a limit of the iteration itself: a restart would not help.
    else if (PAR.OP.PH.v) write_records(CH_LISTING, "(10X,'*** JOB COULD BE RESTARTED WITH *PHYSCK=NO* OPTION')");
}

// A value the listing would print that is no finite number stops the point instead.
void refuse_non_finite_results() {
    if (SIM.IERR != StopCode::None) return;
    bool finite = std::isfinite(PAR.BI.UG.v);
    for (int c = 1; c <= 2; ++c) finite = finite && std::isfinite(SIM.CURD(c)) && std::isfinite(SIM.CURB(c));
    const Solution s = state_sections().state;
    const SlotArray arrays[] = {
        {SPSI, s.psi}, {SCN, s.cn}, {SCP, s.cp}};
    for (const auto& a : arrays) {
        if (!slot_present(a.slot)) continue;
        for (int k = 1; k <= a.values.size() && finite; ++k) finite = std::isfinite(a.values(k));
    }
    if (!finite) SIM.IERR = StopCode::NotFinite;
}

}  // namespace

void SUB02F() {
    StateSections sections = state_sections();
    load_solution(sections.state);
    refuse_non_finite_results();
    summarize_bias_point();
    const PointSummary& summary = point_summary();
    Coordinates coordinates;
    build_coordinates(coordinates);
    WRTHED();
    voltage_lines(summary);
    // An inconsistent doping has no device values; a solution that is no number prints none.
    const bool finite = not_finite_message(SIM.IERR).empty();
    const bool values = SIM.IERR != StopCode::DopingInconsistent && finite;
    if (values) {
        device_voltage_lines();
        device_quantity_lines();
    }
    maximum_lines();
    if (values) result_lines(summary);
    if (values && PAR.BI.capacitance) capacitance_report();
    if (SIM.IERR == StopCode::None && PAR.EN.B.v)
        BINAER(summary, sections.state.psi, sections.state.cn, sections.state.cp,
               sections.state.donors, sections.state.acceptors, sections.work[0], sections.work[1]);
    stop_messages();
    write_records(CH_REFERENCE, "(/1X,F9.3,1X,A)", {run_elapsed_seconds(), "OUTPUT PROCESSING"});
    if (finite) print_array_tables(coordinates);
}
