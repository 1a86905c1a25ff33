// The distribution tables of the listing: paging into parts of twelve columns,
// the three row layouts, the quasi-Fermi levels, and the set-up of each table
// (selection, order, titles, rows and columns, physical units).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "listing_fixture.h"
#include "results/array_tables.h"
#include "support/slot_file.h"

using listing_test::ListingFixture;

namespace {

// C-library rendering of a plain fixed-point field, an independent reference
// for values far from rounding ties.
std::string fixed(double v, int w, int d) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%*.*f", w, d, v);
    return buf;
}

// The heading record of a table part: title from position 11, unit from 35, "PART:" at 51.
std::string heading(const std::string& title, const std::string& unit, int part) {
    std::string r(57, ' ');
    r.replace(10, title.size(), title);
    r.replace(34, unit.size(), unit);
    r.replace(50, 7, "PART:" + fixed(part, 2, 0));
    std::size_t end = r.find_last_not_of(' ');
    return r.substr(0, end + 1);
}

// One printed table part read back from the listing.
struct Part {
    std::string heading;
    std::vector<double> columns;
    std::vector<double> labels;
    std::vector<std::vector<double>> values;
};

std::vector<double> numbers(const std::string& s) {
    std::istringstream in(s);
    std::vector<double> v;
    for (double x; in >> x;) v.push_back(x);
    return v;
}

// Every table part of a listing: page header, heading, empty record,
// coordinates, blank record, then one record per row.
std::vector<Part> parts_of(const std::vector<std::string>& lines) {
    std::vector<Part> parts;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (lines[k] != "1" || k + 7 >= lines.size()) continue;
        if (lines[k + 4].find("PART:") == std::string::npos) continue;
        Part p;
        p.heading = lines[k + 4];
        EXPECT_EQ(lines[k + 5], "");
        p.columns = numbers(lines[k + 6]);
        EXPECT_EQ(lines[k + 7], "");
        for (k += 8; k < lines.size() && lines[k] != "1"; ++k) {
            std::vector<double> row = numbers(lines[k]);
            p.labels.push_back(row.front());
            p.values.emplace_back(row.begin() + 1, row.end());
        }
        --k;
        parts.push_back(p);
    }
    return parts;
}

// Row r (from 0) of a part, empty when the part has fewer rows.
std::vector<double> row(const Part& p, std::size_t r) {
    return r < p.values.size() ? p.values[r] : std::vector<double>{};
}

// The first line of each heading: the table title and unit without the part.
std::string title_of(const Part& p) { return p.heading.substr(10, 23); }

void expect_near_all(const std::vector<double>& got, const std::vector<double>& want,
                     double tol, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], tol) << what << " element " << i + 1;
}

class ArrayTables : public ListingFixture {
protected:
    // Stores an array in its slot and, for the solution slots, in its section.
    void stage(int slot, std::vector<double> values) {
        const int section = slot == SPSI ? 1 : slot == SCN ? 2 : slot == SCP ? 3
                          : slot == SDON ? 4 : slot == SACC ? 5 : 0;
        if (section) {
            Arr1<double> s = work_section(section);
            for (std::size_t k = 0; k < values.size(); ++k) s(int(k) + 1) = values[k];
        }
        store(slot, values);
    }
    // Clears every OU switch, then sets the given ones.
    static void select_only(std::initializer_list<Par<bool>*> on) {
        OutputParams& o = PAR.OU;
        for (Par<bool>* s : {&o.AL, &o.AV, &o.CC, &o.DC, &o.EL, &o.ET, &o.IN, &o.JL, &o.JT,
                             &o.MA, &o.MI, &o.MO, &o.NO, &o.PH, &o.PS, &o.RH, &o.TC})
            s->v = false;
        for (Par<bool>* s : on) s->v = true;
    }
    std::vector<Part> print() {
        Coordinates c;
        build_coordinates(c);
        print_array_tables(c);
        return parts_of(lines(listing));
    }
};

}  // namespace

// 30 columns print as three parts of 12, 12 and 6 columns, each on a page of its
// own with the part number, the coordinates of its columns and every row.
TEST_F(ListingFixture, PrintsThirtyColumnsInThreePartsOfTwelveTwelveAndSix) {
    constexpr int NC = 30, NR = 2;
    std::vector<double> a(NC * NR), xc(NC), yc(NR);
    for (int i = 1; i <= NR; ++i)
        for (int j = 1; j <= NC; ++j) a[(i - 1) * NC + (j - 1)] = 100 * i + j;
    for (int j = 1; j <= NC; ++j) xc[j - 1] = 0.5 * j;
    for (int i = 1; i <= NR; ++i) yc[i - 1] = 0.25 * i;
    PRARAY(NC, NR, Arr1<double>(a.data(), NC * NR), "TEST ARRAY", "(V)", 2.0, NC, NR,
           Arr1<double>(xc.data(), NC), Arr1<double>(yc.data(), NR), 2);

    std::vector<std::string> expected;
    const int first[] = {1, 13, 25}, last[] = {12, 24, 30};
    for (int p = 1; p <= 3; ++p) {
        for (const std::string& h : page_header(1 + p)) expected.push_back(h);
        expected.push_back(heading("TEST ARRAY", "(V)", p));
        expected.push_back("");
        std::string coords(10, ' ');
        for (int j = first[p - 1]; j <= last[p - 1]; ++j) coords += fixed(0.5 * j, 10, 4);
        expected.push_back(coords);
        expected.push_back("");
        for (int i = 1; i <= NR; ++i) {
            std::string row = " " + fixed(0.25 * i, 8, 4) + " ";
            for (int j = first[p - 1]; j <= last[p - 1]; ++j)
                row += fixed(2.0 * (100 * i + j), 10, 3);
            expected.push_back(row);
        }
    }
    EXPECT_EQ(lines(listing), expected);
    EXPECT_EQ(RUN.page, 4);
}

// The three stored row layouts: exponent form, three decimals, whole numbers
// ending in the decimal point.
TEST_F(ListingFixture, RowLayoutsOfTheThreeSelectors) {
    struct Case {
        const char* what;
        short selector;
        double a1, a2;
        const char* row;
    };
    const Case cases[] = {
        {"1: 1PE10.2", 1, 12345.6, -0.000123, "   0.5000   1.23E+04 -1.23E-04"},
        {"2: F10.3", 2, 1.2346, -0.5124, "   0.5000      1.235    -0.512"},
        {"3: F10.0", 3, 2.7, 1430.2, "   0.5000         3.     1430."},
    };
    for (const Case& c : cases) {
        listing.str("");
        std::vector<double> a = {c.a1, c.a2}, xc = {1.0, 2.0}, yc = {0.5};
        PRARAY(2, 1, Arr1<double>(a.data(), 2), "T", "U", 1.0, 2, 1, Arr1<double>(xc.data(), 2),
               Arr1<double>(yc.data(), 1), c.selector);
        std::vector<std::string> got = lines(listing);
        ASSERT_EQ(got.size(), 9u) << c.what;
        EXPECT_EQ(got[8], c.row) << c.what;
    }
}

// No columns, no parts: nothing is printed and no page is started.
TEST_F(ListingFixture, NoColumnsPrintNothing) {
    std::vector<double> a = {1.0}, xc = {1.0}, yc = {1.0};
    PRARAY(1, 1, Arr1<double>(a.data(), 1), "T", "U", 1.0, 0, 1, Arr1<double>(xc.data(), 1),
           Arr1<double>(yc.data(), 1), 1);
    EXPECT_EQ(listing.str(), "");
    EXPECT_EQ(RUN.page, 1);
}

// psi - ln(n / n_i) for the channel carriers, psi + ln(p / n_i) for the others;
// a density equal to n_i leaves the potential.
TEST_F(ListingFixture, QuasiFermiLevels) {
    const double ni = PAR.OP.IN.v;
    std::vector<double> psi(8), c(8), phi(8);
    for (int k = 0; k < 8; ++k) {
        psi[k] = 0.5 * k;
        c[k] = k % 2 ? ni : ni * std::exp(1.0);
    }
    Arr1<double> P(psi.data(), 8), C(c.data(), 8), F(phi.data(), 8);
    for (short ityp : {1, 2}) {
        QUAPHI(P, C, F, ityp);
        for (int k = 0; k < 8; ++k) {
            const double shift = k % 2 ? 0.0 : (ityp == 1 ? -1.0 : 1.0);
            EXPECT_NEAR(phi[k], psi[k] + shift, 1e-15) << "ITYP " << ityp << " node " << k + 1;
        }
    }
}

// With every switch on and every slot present the tables come in their fixed
// order; the doping only on the first bias point's pages.
TEST_F(ArrayTables, TablesComeInTheirFixedOrder) {
    stage(SPSI, potential());
    for (int slot : {SCN, SCP, SDON, SACC, SGEN, STN, STP})
        stage(slot, tabulate(GRD.NPSI, [](int k) { return 1.0 + k; }));
    for (int slot : {SMLN, SMLP, SMTN, SMTP})
        stage(slot, tabulate(SIM.NPC, [](int) { return 1.0; }));
    for (int slot : {SJLN, SJLP}) stage(slot, tabulate(SIM.NPC - 1, [](int) { return 1.0; }));
    for (int slot : {SJTN, SJTP}) stage(slot, tabulate(SIM.NPC - GRD.NX, [](int) { return 1.0; }));
    OutputParams& o = PAR.OU;
    select_only({&o.AV, &o.CC, &o.DC, &o.EL, &o.ET, &o.JL, &o.JT, &o.MA, &o.MI, &o.MO, &o.PH,
                 &o.PS, &o.RH, &o.TC});
    const std::vector<std::string> expected = {
        "DOPING CONCENTRATION   ", "ELECTROSTATIC POTENTIAL", "LATERAL FIELD          ",
        "TRANSVERSAL FIELD      ", "ELECTRON FERMILEVEL    ", "HOLE FERMILEVEL        ",
        "ELECTRON CONCENTRATION ", "HOLE CONCENTRATION     ", "AVALANCHE GENERATION   ",
        "SPACE CHARGE           ", "LATER.ELECTRON CURRENT ", "TRANS.ELECTRON CURRENT ",
        "LATER. HOLE CURRENT    ", "TRANS. HOLE CURRENT    ", "LATER.ELECTRON MOBILITY",
        "TRANS.ELECTRON MOBILITY", "LATER. HOLE MOBILITY   ", "TRANS. HOLE MOBILITY   ",
        "ELECTRON TEMPERATURE   ", "HOLE TEMPERATURE       ",
    };
    std::vector<std::string> titles;
    for (const Part& p : print()) titles.push_back(title_of(p));
    EXPECT_EQ(titles, expected);

    listing.str("");
    RUN.page = 4;  // a later bias point: its listing starts beyond page 3
    titles.clear();
    for (const Part& p : print()) titles.push_back(title_of(p));
    ASSERT_FALSE(titles.empty());
    EXPECT_EQ(titles.front(), expected[1]) << "no doping table after the first listing";
}

// The potential from the top grid row with OU IN, else from the silicon surface;
// in volts, relative to ground, with the sign of the device.
TEST_F(ArrayTables, PotentialRowsFollowTheInsulatorSwitch) {
    struct Case {
        const char* what;
        short type;
        bool insulator;
        int first_row;
    };
    const Case cases[] = {
        {"silicon rows", 1, false, 3},
        {"with the insulator", 1, true, 1},
        {"p-channel, silicon rows", -1, false, 3},
    };
    stage(SPSI, potential());
    PAR.BI.US.v = 0.4;
    for (const Case& c : cases) {
        listing.str("");
        PAR.DE.C.v = c.type;
        select_only({&PAR.OU.PS});
        PAR.OU.IN.v = c.insulator;
        std::vector<Part> parts = print();
        ASSERT_EQ(parts.size(), 1u) << c.what;
        const Part& p = parts[0];
        EXPECT_EQ(p.heading, heading("ELECTROSTATIC POTENTIAL", "(V)", 1)) << c.what;
        expect_near_all(p.columns, listing_test::kX, 0, c.what);
        const std::vector<double>& y = listing_test::kY;
        std::vector<double> labels(y.begin() + c.first_row - 1, y.end());
        expect_near_all(p.labels, labels, 0, c.what);
        for (std::size_t r = 0; r < p.values.size(); ++r) {
            const int j = c.first_row + int(r);
            std::vector<double> want;
            for (int i = 1; i <= 4; ++i) want.push_back(c.type * 0.025 * (i + 10.0 * j + 0.4));
            expect_near_all(row(p, r), want, 5e-4, c.what);  // F10.3: half a unit of the last digit
        }
    }
}

// Lateral field on the midpoint columns, transversal field on the rows between
// those of the potential, labelled by the ordinate midpoints; E = -grad psi.
TEST_F(ArrayTables, FieldsSitBetweenTheGridLines) {
    struct Case {
        const char* what;
        short type;
        bool insulator;
        std::vector<double> row_labels;  // of the transversal field
        std::vector<double> ey;          // its value in each of those rows (V/cm)
        int lateral_rows;
    };
    // psi steps by 1 per column and by 10 per row; U_T / L0 = 250 V/cm.
    const Case cases[] = {
        {"silicon rows", 1, false, {0.25, 1.0}, {-5000, -2500}, 3},
        {"with the insulator", 1, true, {-0.15, -0.05, 0.25, 1.0},
         {-25000, -25000, -5000, -2500}, 5},
        {"p-channel", -1, false, {0.25, 1.0}, {5000, 2500}, 3},
    };
    stage(SPSI, potential());
    for (const Case& c : cases) {
        listing.str("");
        PAR.DE.C.v = c.type;
        select_only({&PAR.OU.EL, &PAR.OU.ET});
        PAR.OU.IN.v = c.insulator;
        std::vector<Part> parts = print();
        ASSERT_EQ(parts.size(), 2u) << c.what;
        const Part& ex = parts[0];
        EXPECT_EQ(ex.heading, heading("LATERAL FIELD", "(V/CM)", 1)) << c.what;
        expect_near_all(ex.columns, {-0.5, 0.5, 2.0}, 0, c.what);
        ASSERT_EQ(ex.values.size(), std::size_t(c.lateral_rows)) << c.what;
        for (const auto& row : ex.values)  // E10.2: three significant digits
            expect_near_all(row, {-250.0 * c.type, -250.0 * c.type, -125.0 * c.type}, 0.5, c.what);
        const Part& ey = parts[1];
        EXPECT_EQ(ey.heading, heading("TRANSVERSAL FIELD", "(V/CM)", 1)) << c.what;
        expect_near_all(ey.columns, listing_test::kX, 0, c.what);
        expect_near_all(ey.labels, c.row_labels, 0, c.what);
        for (std::size_t r = 0; r < c.ey.size(); ++r)
            expect_near_all(row(ey, r), std::vector<double>(4, c.ey[r]), 0.5, c.what);
    }
}

// Carrier tables cover the rows of the continuity solution; the minority is the
// electron of an n-channel device and the hole of a p-channel one.
TEST_F(ArrayTables, CarrierTablesUseTheChannelCarrierNames) {
    struct Case {
        const char* what;
        short type;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {"n-channel", 1, "ELECTRON CONCENTRATION", "HOLE CONCENTRATION"},
        {"p-channel", -1, "HOLE CONCENTRATION", "ELECTRON CONCENTRATION"},
    };
    stage(SCN, tabulate(GRD.NPSI, [](int k) { return 1.0 * k; }));
    stage(SCP, tabulate(GRD.NPSI, [](int k) { return 100.0 * k; }));
    for (const Case& c : cases) {
        listing.str("");
        PAR.DE.C.v = c.type;
        select_only({&PAR.OU.CC, &PAR.OU.MI, &PAR.OU.MA});
        std::vector<Part> parts = print();
        ASSERT_EQ(parts.size(), 2u) << c.what;
        EXPECT_EQ(parts[0].heading, heading(c.first, "(CM**-3)", 1)) << c.what;
        EXPECT_EQ(parts[1].heading, heading(c.second, "(CM**-3)", 1)) << c.what;
        for (int carrier = 1; carrier <= 2; ++carrier) {
            const Part& p = parts[carrier - 1];
            expect_near_all(p.labels, {0.0, 0.5}, 0, c.what);  // NYC = 2 rows from the surface
            const double f = carrier == 1 ? 1e16 : 1e18;
            expect_near_all(row(p, 0), {f, 2 * f, 3 * f, 4 * f}, 5e-3 * f, c.what);
            expect_near_all(row(p, 1), {5 * f, 6 * f, 7 * f, 8 * f}, 5e-3 * 8 * f, c.what);
        }
    }
}

// A row count left from a larger grid (a junction search that failed after a
// grid change) stops the carrier tables at the last silicon row.
TEST_F(ArrayTables, CarrierRowsStopAtTheLastSiliconRow) {
    SIM.NYC = 5;
    SIM.NPC = 20;
    stage(SCN, tabulate(GRD.NPSI, [](int k) { return 1.0 * k; }));
    select_only({&PAR.OU.CC, &PAR.OU.MI});
    std::vector<Part> parts = print();
    ASSERT_EQ(parts.size(), 1u);
    expect_near_all(parts[0].labels, {0.0, 0.5, 1.5}, 0, "the three silicon rows");
}

// Current densities in A/cm^2: lateral on the midpoint columns, transversal on
// the rows between; the current of the other carriers has the opposite sign.
TEST_F(ArrayTables, CurrentDensities) {
    stage(SJLN, tabulate(SIM.NPC - 1, [](int k) { return 1.0 * k; }));
    stage(SJTN, tabulate(SIM.NPC - GRD.NX, [](int k) { return 1.0 * k; }));
    stage(SJLP, tabulate(SIM.NPC - 1, [](int k) { return 1.0 * k; }));
    select_only({&PAR.OU.JL, &PAR.OU.JT, &PAR.OU.MI, &PAR.OU.MA});
    std::vector<Part> parts = print();
    ASSERT_EQ(parts.size(), 3u);
    const double f = 1e16 * 1.6021892636617166e-19 * 1e-4;  // C0 q L0 (q in single precision)
    EXPECT_EQ(parts[0].heading, heading("LATER.ELECTRON CURRENT", "(A/CM**2)", 1));
    expect_near_all(parts[0].columns, {-0.5, 0.5, 2.0}, 0, "lateral");
    expect_near_all(parts[0].labels, {0.0, 0.5}, 0, "lateral");
    expect_near_all(row(parts[0], 0), {f, 2 * f, 3 * f}, 5e-3 * 3 * f, "lateral row 1");
    expect_near_all(row(parts[0], 1), {5 * f, 6 * f, 7 * f}, 5e-3 * 7 * f, "lateral row 2");
    EXPECT_EQ(parts[1].heading, heading("TRANS.ELECTRON CURRENT", "(A/CM**2)", 1));
    expect_near_all(parts[1].labels, {0.25}, 0, "transversal");
    expect_near_all(row(parts[1], 0), {f, 2 * f, 3 * f, 4 * f}, 5e-3 * 4 * f, "transversal");
    EXPECT_EQ(parts[2].heading, heading("LATER. HOLE CURRENT", "(A/CM**2)", 1));
    expect_near_all(row(parts[2], 0), {-f, -2 * f, -3 * f}, 5e-3 * 3 * f, "majority");
}

// Mobility titles lose "LATER." when there is no transversal mobility; in the
// carrier-temperature model the mobility is divided by the carrier temperature.
TEST_F(ArrayTables, MobilityTitlesAndTemperatureCorrection) {
    const double mu = 1430.0 / (1e-8 / 0.025);  // scaled 1430 cm^2/Vs
    struct Case {
        const char* what;
        bool transversal;
        short model;
        std::vector<std::string> titles;
        double printed;
    };
    const Case cases[] = {
        {"lateral only", false, 3, {"ELECTRON MOBILITY", " HOLE MOBILITY"}, 1430},
        {"both directions", true, 3,
         {"LATER.ELECTRON MOBILITY", "TRANS.ELECTRON MOBILITY", "LATER. HOLE MOBILITY",
          "TRANS. HOLE MOBILITY"}, 1430},
        {"hot carriers at twice the lattice temperature", false, 5,
         {"ELECTRON MOBILITY", " HOLE MOBILITY"}, 715},
    };
    for (const Case& c : cases) {
        support::open_slot_file();
        stage(SMLN, tabulate(SIM.NPC, [&](int) { return mu; }));
        stage(SMLP, tabulate(SIM.NPC, [&](int) { return mu; }));
        if (c.transversal) {
            stage(SMTN, tabulate(SIM.NPC, [&](int) { return mu; }));
            stage(SMTP, tabulate(SIM.NPC, [&](int) { return mu; }));
        }
        stage(STN, tabulate(GRD.NPSI, [](int) { return 2.0; }));
        stage(STP, tabulate(GRD.NPSI, [](int) { return 2.0; }));
        PAR.OP.MO.v = c.model;
        listing.str("");
        select_only({&PAR.OU.MO, &PAR.OU.MI, &PAR.OU.MA});
        std::vector<Part> parts = print();
        ASSERT_EQ(parts.size(), c.titles.size()) << c.what;
        for (std::size_t t = 0; t < parts.size(); ++t) {
            EXPECT_EQ(parts[t].heading, heading(c.titles[t], "(CM**2/VS)", 1)) << c.what;
            ASSERT_EQ(parts[t].values.size(), 2u) << c.what;
            for (const auto& row : parts[t].values)
                expect_near_all(row, std::vector<double>(4, c.printed), 0, c.what);
        }
    }
}

// Doping, space charge, generation and carrier temperatures in physical units.
TEST_F(ArrayTables, DopingSpaceChargeGenerationAndTemperature) {
    stage(SDON, tabulate(GRD.NPSI, [](int k) { return 3.0 * k; }));
    stage(SACC, tabulate(GRD.NPSI, [](int k) { return 1.0 * k; }));
    stage(SCN, tabulate(GRD.NPSI, [](int) { return 0.5; }));
    stage(SCP, tabulate(GRD.NPSI, [](int) { return 0.25; }));
    stage(SGEN, tabulate(GRD.NPSI, [](int k) { return 1e3 * k; }));
    stage(STN, tabulate(GRD.NPSI, [](int k) { return 1.0 + 0.5 * k; }));
    select_only({&PAR.OU.DC, &PAR.OU.RH, &PAR.OU.AV, &PAR.OU.TC, &PAR.OU.MI});
    std::vector<Part> parts = print();
    ASSERT_EQ(parts.size(), 4u);

    EXPECT_EQ(parts[0].heading, heading("DOPING CONCENTRATION", "(CM**-3)", 1));
    expect_near_all(parts[0].labels, {0.0, 0.5, 1.5}, 0, "doping covers every silicon row");
    expect_near_all(row(parts[0], 2), {18e16, 20e16, 22e16, 24e16}, 5e-3 * 24e16, "doping");

    EXPECT_EQ(parts[1].heading, heading("AVALANCHE GENERATION", "(CM**-3/S)", 1));
    expect_near_all(row(parts[1], 1), {5e19, 6e19, 7e19, 8e19}, 5e-3 * 8e19, "generation");

    // p - n + N_D - N_A = -0.25 + 2k, times q C0.
    EXPECT_EQ(parts[2].heading, heading("SPACE CHARGE", "(AS/CM**3)", 1));
    const double qc0 = 1.6021892636617166e-19 * 1e16;
    std::vector<double> rho;
    for (int k = 1; k <= 4; ++k) rho.push_back(qc0 * (2.0 * k - 0.25));
    expect_near_all(row(parts[2], 0), rho, 5e-3 * rho.back(), "space charge");

    EXPECT_EQ(parts[3].heading, heading("ELECTRON TEMPERATURE", "(K)", 1));
    expect_near_all(row(parts[3], 1), {1050, 1200, 1350, 1500}, 5e-4, "temperature");
}

// The quasi-Fermi level table: sigma U_T (phi + V_S) on the carrier rows.
TEST_F(ArrayTables, FermiLevelTable) {
    stage(SPSI, potential());
    stage(SCN, tabulate(GRD.NPSI, [](int) { return 0.01 * std::exp(2.0); }));  // n = n_i e^2
    PAR.BI.US.v = 0.4;
    select_only({&PAR.OU.PH, &PAR.OU.MI});
    std::vector<Part> parts = print();
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].heading, heading("ELECTRON FERMILEVEL", "(V)", 1));
    ASSERT_EQ(parts[0].values.size(), 2u);
    for (int r = 0; r < 2; ++r) {
        std::vector<double> want;
        for (int i = 1; i <= 4; ++i) want.push_back(0.025 * (i + 10.0 * (3 + r) - 2.0 + 0.4));
        expect_near_all(row(parts[0], r), want, 5e-4, "phi = psi - 2");
    }
}
