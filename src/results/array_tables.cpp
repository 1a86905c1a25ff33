// The distribution tables of the result listing: the paged array print, the
// quasi-Fermi levels, and the set-up of every table the OU switches select
// (values in physical units, columns and rows with their coordinates).
#include "results/array_tables.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/differentiation.h"
#include "core/params.h"
#include "core/run_record.h"
#include "core/scales.h"
#include "core/sim_state.h"
#include "core/work_area.h"
#include "io/channels.h"
#include "io/page_header.h"
#include "io/slot_file.h"
#include "poisson/space_charge.h"

namespace {

constexpr int kPartColumns = 12;  // columns per printed part

// The three row layouts of the array print: coordinate, then the values.
constexpr std::array<std::string_view, 3> kRowLayouts = {
    "(1X,F8.4,1X,1P24E10.2)",
    "(1X,F8.4,1X,24F10.3)  ",
    "(1X,F8.4,1X,24F10.0)  ",
};

// Names of the carrier quantities, 23 characters each, electron name first in each pair.
constexpr int kNameLength = 23;
const std::array<std::string, 14>& names() {
    static const std::array<std::string, 14> table = [] {
        std::array<std::string, 14> t = {
            "ELECTRON FERMILEVEL",     "HOLE FERMILEVEL",
            "ELECTRON CONCENTRATION",  "HOLE CONCENTRATION",
            "LATER.ELECTRON CURRENT",  "LATER. HOLE CURRENT",
            "TRANS.ELECTRON CURRENT",  "TRANS. HOLE CURRENT",
            "LATER.ELECTRON MOBILITY", "LATER. HOLE MOBILITY",
            "TRANS.ELECTRON MOBILITY", "TRANS. HOLE MOBILITY",
            "ELECTRON TEMPERATURE",    "HOLE TEMPERATURE",
        };
        for (std::string& n : t) n.resize(kNameLength, ' ');
        return t;
    }();
    return table;
}

// Name of quantity pair `pair` (1 Fermi level, 2 concentration, 3 lateral current,
// 4 transversal current, 5 lateral mobility, 6 transversal mobility, 7 temperature)
// for carrier c: the channel carriers are the electrons of an n-channel device.
const std::string& carrier_name(int pair, int c) {
    const bool electrons = (c == 1) == (PAR.DE.C.v == 1);
    return names()[2 * (pair - 1) + (electrons ? 0 : 1)];
}


// Rows of a table: the grid row of the first one and their number.
struct Rows {
    int first;
    int count;
};

// Potential and fields: all grid rows with the insulator switch, else the silicon rows.
Rows potential_rows() {
    if (PAR.OU.IN.v) return {1, GRD.NY};
    return {GRD.JSURF, GRD.NYSI};
}

// Carrier quantities: the rows of the continuity solution from the interface on.
// A junction search that failed after a grid change leaves the row count of the
// old grid; the tables then stop at the last silicon row.
Rows carrier_rows() { return {GRD.JSURF, std::min<int>(SIM.NYC, GRD.NYSI)}; }

// Nodes of the carrier rows.
int carrier_nodes() { return GRD.NX * carrier_rows().count; }

// Rows between the given ones, labelled by the ordinate midpoints.
Rows between(Rows r) { return {r.first, r.count - 1}; }

// One table set-up: the values A from the first printed row on, with NX as
// leading dimension; grid-line or midpoint columns and row labels.
struct Table {
    std::string_view title;
    std::string_view unit;
    double scale;
    bool mid_columns;
    bool mid_rows;
    short selector;
};

void print_table(const Coordinates& c, const Table& t, Arr1<double> A, Rows rows) {
    const short nx = GRD.NX;
    const short nc = static_cast<short>(t.mid_columns ? nx - 1 : nx);
    Vec1<double, MAXLINES> xc = t.mid_columns ? c.xmid : c.x;
    Vec1<double, MAXLINES> yc = t.mid_rows ? c.ymid : c.y;
    const int nr = std::max(rows.count, 0);
    PRARAY(nx, static_cast<short>(nr), A, t.title, t.unit, t.scale, nc, static_cast<short>(nr),
           xc.view(), yc.view().from(rows.first), t.selector);
}

// The solution the listing loaded (SUB02F), the print buffer and work arrays.
Arr1<double> psi() { return state_sections().state.psi; }
Arr1<double> carrier_density(int carrier) {
    const Solution s = state_sections().state;
    return carrier == 1 ? s.cn : s.cp;
}
Arr1<double> donors() { return state_sections().state.donors; }
Arr1<double> acceptors() { return state_sections().state.acceptors; }
Arr1<double> buffer() { return state_sections().work[0]; }
Arr1<double> work(int k) { return state_sections().work[k]; }
Arr2<double> full_grid(Arr1<double> a) { return Arr2<double>(a.data(), GRD.NX, GRD.NY); }

// Element of a full-grid array at the first node of grid row j.
Arr1<double> from_row(Arr1<double> a, int j) { return a.from((j - 1) * GRD.NX + 1); }

double potential_factor() { return PAR.DE.C.v * SCL.UT; }

// 1: net doping, printed in the listing of the first bias point only.
void doping_table(const Coordinates& c) {
    if (!(PAR.OU.DC.v && slot_present(SDON) && slot_present(SACC) && RUN.page <= 3)) return;
    Arr1<double> b = buffer();
    for (int k = 1; k <= GRD.NPSI; ++k) b(k) = donors()(k) - acceptors()(k);
    print_table(c, {"DOPING CONCENTRATION", "(CM**-3)", SCL.C0, false, false, 1}, b,
                {GRD.JSURF, GRD.NYSI});
}

// 2: electrostatic potential relative to ground.
void potential_table(const Coordinates& c) {
    if (!(PAR.OU.PS.v && slot_present(SPSI))) return;
    Arr1<double> b = buffer();
    for (int k = 1; k <= GRD.NXNY; ++k) b(k) = psi()(k) + PAR.BI.US.v;
    const Rows rows = potential_rows();
    print_table(c, {"ELECTROSTATIC POTENTIAL", "(V)", potential_factor(), false, false, 2},
                from_row(b, rows.first), rows);
}

// 3 and 4: lateral and transversal field, minus the potential gradient.
void field_tables(const Coordinates& c) {
    if (!slot_present(SPSI)) return;
    const double field = -potential_factor() / SCL.L0;
    const Rows rows = potential_rows();
    Arr1<double> b = buffer();
    if (PAR.OU.EL.v) {
        DIFFX(full_grid(b), full_grid(psi()), GRD.HX.view(GRD.NX - 1), GRD.NX, GRD.NY);
        print_table(c, {"LATERAL FIELD", "(V/CM)", field, true, false, 1}, from_row(b, rows.first),
                    rows);
    }
    if (PAR.OU.ET.v) {
        DIFFY(full_grid(b), full_grid(psi()), GRD.HY.view(GRD.NY - 1), GRD.NX, GRD.NY);
        print_table(c, {"TRANSVERSAL FIELD", "(V/CM)", field, false, true, 1},
                    from_row(b, rows.first), between(rows));
    }
}

// Whether the tables of carrier c (1 minority, 2 majority) are selected.
bool carrier_selected(int carrier) { return carrier == 1 ? PAR.OU.MI.v : PAR.OU.MA.v; }

// 5 and 6: quasi-Fermi levels relative to ground.
void fermi_table(const Coordinates& c, int carrier) {
    const Slot density_slot = carrier_slot(SCN, carrier);
    if (!(PAR.OU.PH.v && carrier_selected(carrier) && slot_present(SPSI) && slot_present(density_slot)))
        return;
    Arr1<double> b = buffer();
    QUAPHI(psi().from(GRD.NPOX + 1), carrier_density(carrier), b, static_cast<short>(carrier));
    const int n = carrier_nodes();
    for (int k = 1; k <= n; ++k) b(k) += PAR.BI.US.v;
    print_table(c, {carrier_name(1, carrier), "(V)", potential_factor(), false, false, 2}, b,
                carrier_rows());
}

// 7 and 8: carrier concentrations.
void concentration_table(const Coordinates& c, int carrier) {
    if (!(PAR.OU.CC.v && carrier_selected(carrier) && slot_present(carrier_slot(SCN, carrier)))) return;
    print_table(c, {carrier_name(2, carrier), "(CM**-3)", SCL.C0, false, false, 1},
                carrier_density(carrier), carrier_rows());
}

// 9: avalanche generation rate.
void generation_table(const Coordinates& c) {
    if (!(PAR.OU.AV.v && slot_present(SGEN))) return;
    Arr1<double> b = buffer();
    slot_load(SGEN, on_silicon(b));
    print_table(c, {"AVALANCHE GENERATION", "(CM**-3/S)", SCL.C0, false, false, 1}, b,
                carrier_rows());
}

// 10: space charge, from copies of the dopants (ionisation replaces them in place).
void space_charge_table(const Coordinates& c) {
    if (!(PAR.OU.RH.v && slot_present(SCN) && slot_present(SCP) && slot_present(SDON) && slot_present(SACC))) return;
    Arr1<double> don = work(1);
    Arr1<double> acc = work(2);
    for (int k = 1; k <= GRD.NPSI; ++k) {
        don(k) = donors()(k);
        acc(k) = acceptors()(k);
    }
    Arr1<double> b = buffer();
    CHARGE(b, carrier_density(1), carrier_density(2), don, acc, work(3), work(4),
           false);
    print_table(c,
                {"SPACE CHARGE", "(AS/CM**3)", PAR.DE.C.v * SCL.C0 * QELEM, false, false, 1}, b,
                carrier_rows());
}

// 11 to 14: lateral and transversal current densities of carrier c; the
// current of the other carriers flows against their particle current.
void current_tables(const Coordinates& c, int carrier) {
    if (!carrier_selected(carrier)) return;
    const double sign = carrier == 1 ? 1.0 : -1.0;
    const double factor = sign * PAR.DE.C.v * SCL.C0 * QELEM * SCL.L0;
    Arr1<double> b = buffer();
    const Slot lateral = carrier_slot(SJLN, carrier);
    const Slot transversal = carrier_slot(SJTN, carrier);
    if (PAR.OU.JL.v && slot_present(lateral)) {
        slot_load(lateral, b.head(carrier_nodes() - 1));
        print_table(c, {carrier_name(3, carrier), "(A/CM**2)", factor, true, false, 1}, b,
                    carrier_rows());
    }
    if (PAR.OU.JT.v && slot_present(transversal)) {
        slot_load(transversal, b.head(carrier_nodes() - GRD.NX));
        print_table(c, {carrier_name(4, carrier), "(A/CM**2)", factor, false, true, 1}, b,
                    between(carrier_rows()));
    }
}

// Loads a mobility of carrier c into the print buffer; in the carrier-temperature
// model it is divided by the carrier temperature, giving the low-field value.
Arr1<double> load_mobility(Slot slot, int carrier) {
    Arr1<double> b = buffer();
    const int n = carrier_nodes();
    slot_load(slot, b.head(n));
    const Slot temperature = carrier_slot(STN, carrier);
    if (has_temperatures(requested_level()) && slot_present(temperature)) {
        Arr1<double> t = work(1);
        slot_load(temperature, t.head(n));
        for (int k = 1; k <= n; ++k) b(k) /= t(k);
    }
    return b;
}

// 15 to 18: lateral and transversal mobility of carrier c. Without a
// transversal mobility the lateral one is the only one and loses "LATER.".
void mobility_tables(const Coordinates& c, int carrier) {
    if (!(PAR.OU.MO.v && carrier_selected(carrier))) return;
    const double factor = SCL.L0 * SCL.L0 / SCL.UT;
    const Slot lateral = carrier_slot(SMLN, carrier);
    const Slot transversal = carrier_slot(SMTN, carrier);
    const std::string_view lateral_name = carrier_name(5, carrier);
    if (slot_present(lateral)) {
        const std::string_view title =
            slot_present(transversal) ? lateral_name : lateral_name.substr(6);
        print_table(c, {title, "(CM**2/VS)", factor, false, false, 3},
                    load_mobility(lateral, carrier), carrier_rows());
    }
    if (slot_present(transversal)) {
        print_table(c, {carrier_name(6, carrier), "(CM**2/VS)", factor, false, false, 3},
                    load_mobility(transversal, carrier), carrier_rows());
    }
}

// 19 and 20: carrier temperatures in kelvin.
void temperature_table(const Coordinates& c, int carrier) {
    const Slot slot = carrier_slot(STN, carrier);
    if (!(PAR.OU.TC.v && carrier_selected(carrier) && slot_present(slot))) return;
    Arr1<double> b = buffer();
    slot_load(slot, on_silicon(b));
    print_table(c, {carrier_name(7, carrier), "(K)", PAR.OP.TE.v, false, false, 2}, b,
                carrier_rows());
}

}  // namespace

void QUAPHI(Arr1<double> PSI, Arr1<double> C, Arr1<double> PHI, short ITYP) {
    const double ni = PAR.OP.IN.v;
    for (int k = 1; k <= SIM.NPC; ++k) {
        const double lnc = std::log(C(k) / ni);
        PHI(k) = ITYP == 1 ? PSI(k) - lnc : PSI(k) + lnc;
    }
}

void PRARAY(short N1, short N2, Arr1<double> A, std::string_view TITLE, std::string_view UNIT,
            double SCALE, short NC, short NR, Arr1<double> XC, Arr1<double> YC, short ISEL) {
    const std::string_view row_layout = kRowLayouts[ISEL - 1];
    const Arr2<double> a(A.data(), N1, N2);  // a(j, i) = A((i - 1) * N1 + j): column j of row i
    const int parts = (NC + kPartColumns - 1) / kPartColumns;
    std::vector<Item> items;
    for (int p = 1; p <= parts; ++p) {
        const int j1 = kPartColumns * (p - 1) + 1;
        const int j2 = std::min(kPartColumns * p, static_cast<int>(NC));
        WRTHED();
        write_records(CH_LISTING, "(10X,A,T35,A,T51,'PART:',I2)", {TITLE, UNIT, p});
        items.clear();
        for (int j = j1; j <= j2; ++j) items.emplace_back(XC(j));
        write_records(CH_LISTING, "(/10X,24F10.4)", items);
        write_records(CH_LISTING, "(1X)");
        for (int i = 1; i <= NR; ++i) {
            items.clear();
            items.emplace_back(YC(i));
            for (int j = j1; j <= j2; ++j) items.emplace_back(SCALE * a(j, i));
            write_records(CH_LISTING, row_layout, items);
        }
    }
}

void build_coordinates(Coordinates& c) {
    const double um = SCL.L0 * 1e4;  // scaled length to micrometres
    for (int i = 1; i <= GRD.NX; ++i) c.x(i) = GRD.X(i) * um;
    for (int i = 1; i < GRD.NX; ++i) c.xmid(i) = (GRD.X(i) + GRD.X(i + 1)) * um / 2.0;
    for (int j = 1; j <= GRD.NY; ++j) c.y(j) = GRD.Y(j) * um;
    for (int j = 1; j < GRD.NY; ++j) c.ymid(j) = (GRD.Y(j) + GRD.Y(j + 1)) * um / 2.0;
}

void print_array_tables(const Coordinates& c) {
    doping_table(c);
    potential_table(c);
    field_tables(c);
    for (int carrier = 1; carrier <= 2; ++carrier) fermi_table(c, carrier);
    for (int carrier = 1; carrier <= 2; ++carrier) concentration_table(c, carrier);
    generation_table(c);
    space_charge_table(c);
    for (int carrier = 1; carrier <= 2; ++carrier) current_tables(c, carrier);
    for (int carrier = 1; carrier <= 2; ++carrier) mobility_tables(c, carrier);
    for (int carrier = 1; carrier <= 2; ++carrier) temperature_table(c, carrier);
}
