// The output processing of a bias point: the header page for a hand-set
// state (the layout is the contract, so the text is compared exactly), the
// lines that depend on the levels computed and on the device, the capacitance
// report, and every stop-code message on the listing and the reference file.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "io/clock.h"
#include "listing_fixture.h"
#include "results/result_listing.h"

namespace {

// A header-page line: label from position 21, "= " at 41, the value field
// (positions 43-52, as printed), a blank, the unit.
std::string L(const std::string& label, const std::string& value, const std::string& unit) {
    std::string r = std::string(20, ' ') + label;
    r.resize(40, ' ');
    return r + "= " + value + " " + unit;
}

// A capacitance line: "CAPACITY  " from position 21, the pair, "= " at 41, the value, " (F)".
std::string C(const std::string& pair, const std::string& value) {
    std::string r = std::string(20, ' ') + "CAPACITY  " + pair;
    r.resize(40, ' ');
    return r + "= " + value + " (F)";
}

std::string message(const std::string& text) { return std::string(10, ' ') + text; }

class ResultListing : public listing_test::ListingFixture {
protected:
    void SetUp() override {
        ListingFixture::SetUp();
        OutputParams& o = PAR.OU;
        for (Par<bool>* s : {&o.CC, &o.EL, &o.ET, &o.MI, &o.PS}) s->v = false;  // header only
        ZZZSEC(RUN.start_time);
        // Terminal voltages relative to the source, scaled by U_T = 0.025 V.
        PAR.BI.US.v = 0.4;     // 0.01 V
        PAR.BI.UG.v = 40.0;    // 1.01 V
        PAR.BI.UD.v = 79.6;    // 2.00 V
        PAR.BI.UB.v = -40.4;   // -1.00 V
        SIM.PSIB = 14.0;       // 350 mV
        PAR.DE.T.v = 0.2;      // 20 nm
        PAR.DE.I.v = 3.9;
        PAR.DE.G.v = -0.55;
        PAR.IN.NS.v = 0.1;     // 1E11 cm^-2
        PAR.OP.UF.v = -36.0;   // -0.9 V
        SCL.D2 = 0.25;
        SIM.XS = 0.125;
        PAR.OP.MO.v = 3;
        SIM.LEVEL = ModelLevel::TwoD;
        SIM.CURD1D = 2e-3;     // 2 uA with I0 = 1 mA
        SIM.CURD2D = 3e-3;
    }
    // Currents of the avalanche and carrier-temperature levels (units of I0 = 1 mA)
    // printed with the 1-D and 2-D currents set above as these lines.
    static void set_high_level_currents() {
        SIM.IDAVL = 4e-3;
        SIM.IBAVL = -1e-3;
        SIM.CURD(1) = 5e-3;
    }
    const std::string d1 = L("DRAIN CURRENT", "  2.00E-06", "(A) MODEL=1-D");
    const std::string d2 = L("DRAIN CURRENT", "  3.00E-06", "(A) MODEL=2-D");
    const std::string da = L("DRAIN CURRENT", "  4.00E-06", "(A) MODEL=AVL");
    const std::string sa = L("SOURCE CURRENT", " -3.00E-06", "(A)");
    const std::string ba = L("BULK CURRENT", " -1.00E-06", "(A)");
    const std::string dh = L("DRAIN CURRENT", "  5.00E-06", "(A) MODEL=HOT");

    std::vector<std::string> run() {
        SUB02F();
        return lines(listing);
    }
    // The lines after the last device-quantity line.
    std::vector<std::string> after_device_lines() {
        std::vector<std::string> all = run();
        for (std::size_t k = 0; k < all.size(); ++k)
            if (all[k].find("INTRINSIC NUMBER") != std::string::npos)
                return std::vector<std::string>(all.begin() + k + 1, all.end());
        ADD_FAILURE() << "no INTRINSIC NUMBER line";
        return {};
    }
    // The second page up to the voltage block: its header, the four terminal
    // voltages set up above and two empty records.
    static std::vector<std::string> page_start() {
        std::vector<std::string> page = page_header(2);
        const std::vector<std::string> voltages = {
            L("SOURCE VOLTAGE", "      0.01", "(V)"),
            L("GATE VOLTAGE", "      1.01", "(V)"),
            L("DRAIN VOLTAGE", "      2.00", "(V)"),
            L("BULK VOLTAGE", "     -1.00", "(V)"),
            "", "",
        };
        page.insert(page.end(), voltages.begin(), voltages.end());
        return page;
    }
    void expect_progress_line(const std::vector<std::string>& ref) {
        ASSERT_GE(ref.size(), 2u);
        EXPECT_EQ(ref[ref.size() - 2], "");
        const std::regex progress(" {1,8}\\d+\\.\\d{3} OUTPUT PROCESSING");
        EXPECT_TRUE(std::regex_match(ref.back(), progress)) << ref.back();
    }
};

}  // namespace

// Every line of the header page of a carrier-temperature run that recorded
// maxima for the electron mobility and both drift velocities.
TEST_F(ResultListing, HeaderPageOfAHotRun) {
    PAR.OP.MO.v = 5;
    SIM.LEVEL = ModelLevel::Avalanche;
    set_high_level_currents();
    SIM.CURB(1) = 1e-3;
    SIM.CURB(2) = 2e-3;
    SIM.MOBMAX(1) = 1430.0;
    SIM.VELMAX(1) = 1e7;
    SIM.VELMAX(2) = 8e6;
    store(STN, std::vector<double>(GRD.NPSI, 1.0));

    std::vector<std::string> expected = page_start();
    const std::vector<std::string> page = {
        L("FERMI VOLTAGE", "    350.00", "(MV)"),
        // C_ox = 3.9 * 8.854187863579707E-14 / 2E-5 = 1.7266E-8 F/cm^2;
        // q N_ss / C_ox = 1.6021892636617166E-8 / 1.7266E-8 = 0.92796 V; minus U_T UF = 0.9 V.
        L("FLATBAND VOLTAGE", "  -1827.96", "(MV)"),
        L("WORK FUNCTION", "   -550.00", "(MV)"),
        L("THERMAL VOLTAGE", "     25.00", "(MV)"),
        "", "",
        L("OXIDE CAPACITANCE", "  1.73E-08", "(F/CM**2)"),
        L("JUNCTION DEPTH", "    0.2500", "(MICRON)"),
        L("SUBDIFFUSION", "    0.1250", "(MICRON)"),
        L("DEBEYE LENGTH", "  1.00E+01", "(MICRON)"),  // 1 um / sqrt(0.01)
        L("INTRINSIC NUMBER", "  1.00E+14", "(CM**-3)"),
        "", std::string(20, ' ') + "MAXIMUM MOBILITY",
        L("FOR ELECTRONS", "  1.43E+03", "(CM**2/V/S)"),
        "", std::string(20, ' ') + "MAXIMUM DRIFT VELOCITY",
        L("FOR ELECTRONS", "  1.00E+07", "(CM/S)"),
        L("FOR HOLES", "  8.00E+06", "(CM/S)"),
        "", "", d1,
        "", "", d2,
        "", "", da, sa, ba,
        "", "", dh,
        L("SOURCE CURRENT", " -4.00E-06", "(A)"),
        L("BULK CURRENT", " -1.00E-06", "(A)"),
    };
    expected.insert(expected.end(), page.begin(), page.end());
    EXPECT_EQ(run(), expected);
    expect_progress_line(lines(reference));
    EXPECT_EQ(lines(reference).size(), 2u) << "nothing but the progress line";
}

// A threshold run prints no gate voltage and the threshold instead of currents.
TEST_F(ResultListing, ThresholdRunPrintsTheThresholdVoltage) {
    PAR.OP.MO.v = 2;
    SIM.LEVEL = ModelLevel::Threshold;
    std::vector<std::string> all = run();
    for (const std::string& s : all) {
        EXPECT_EQ(s.find("GATE VOLTAGE"), std::string::npos) << s;
        EXPECT_EQ(s.find("DRAIN CURRENT"), std::string::npos) << s;
    }
    const std::vector<std::string> tail = {"", "", L("THRESHOLD VOLTAGE", "      1.01", "(V)")};
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(all.end() - 3, all.end()), tail);
}

// The current lines follow the highest level computed; a film device has no
// bulk voltage, flatband voltage, source or bulk current.
TEST_F(ResultListing, CurrentLinesFollowTheLevelsComputed) {
    struct Case {
        const char* what;
        ModelLevel level;
        bool film;
        bool hot;
        std::vector<std::string> tail;
    };
    set_high_level_currents();
    const Case cases[] = {
        {"1-D only (the 1-D iteration stopped)", ModelLevel::OneD, false, false, {"", "", d1}},
        {"2-D", ModelLevel::TwoD, false, false, {"", "", d1, "", "", d2}},
        {"avalanche", ModelLevel::Avalanche, false, false, {"", "", d1, "", "", d2, "", "", da, sa, ba}},
        {"avalanche with a film", ModelLevel::Avalanche, true, false, {"", "", d1, "", "", d2, "", "", da}},
        {"hot carriers with a film", ModelLevel::Avalanche, true, true,
         {"", "", d1, "", "", d2, "", "", da, "", "", dh}},
    };
    for (const Case& c : cases) {
        listing.str("");
        SIM.LEVEL = c.level;
        SCL.LSOI = c.film;
        if (c.hot) store(STN, std::vector<double>(GRD.NPSI, 1.0));
        std::vector<std::string> all = run();
        ASSERT_GE(all.size(), c.tail.size()) << c.what;
        EXPECT_EQ(std::vector<std::string>(all.end() - c.tail.size(), all.end()), c.tail) << c.what;
        bool bulk_voltage = false, flatband = false;
        for (const std::string& s : all) {
            bulk_voltage |= s.find("BULK VOLTAGE") != std::string::npos;
            flatband |= s.find("FLATBAND VOLTAGE") != std::string::npos;
        }
        EXPECT_EQ(bulk_voltage, !c.film) << c.what;
        EXPECT_EQ(flatband, !c.film) << c.what;
    }
}

// The maxima are kept per physical carrier (1 electrons, 2 holes), whatever the
// channel type; a block needs one positive value.
TEST_F(ResultListing, MaximaNameThePhysicalCarrier) {
    struct Case {
        const char* what;
        short type;
        double electrons, holes;
        std::vector<std::string> block;
    };
    const std::string head = std::string(20, ' ') + "MAXIMUM MOBILITY";
    const Case cases[] = {
        {"n-channel, electrons", 1, 1430, -1,
         {"", head, L("FOR ELECTRONS", "  1.43E+03", "(CM**2/V/S)")}},
        {"p-channel, holes", -1, -1, 460, {"", head, L("FOR HOLES", "  4.60E+02", "(CM**2/V/S)")}},
        {"p-channel, both", -1, 1430, 460,
         {"", head, L("FOR ELECTRONS", "  1.43E+03", "(CM**2/V/S)"),
          L("FOR HOLES", "  4.60E+02", "(CM**2/V/S)")}},
        {"none positive", 1, 0, -1, {}},
    };
    for (const Case& c : cases) {
        listing.str("");
        PAR.DE.C.v = c.type;
        SIM.MOBMAX(1) = c.electrons;
        SIM.MOBMAX(2) = c.holes;
        std::vector<std::string> tail = after_device_lines();
        const std::size_t n = c.block.size();
        ASSERT_GT(tail.size(), n) << c.what;
        EXPECT_EQ(std::vector<std::string>(tail.begin(), tail.begin() + n), c.block) << c.what;
        EXPECT_EQ(tail[n], "") << c.what << ": the current lines follow";
    }
}

// The capacitance report: the selected contact against the three others, in the
// order G, S, D, B; element (other, selected) of the matrix, zero unless set.
TEST_F(ResultListing, CapacitanceReport) {
    PAR.BI.capacitance = true;
    SIM.CAPMAT(2 + 4 * (3 - 1)) = 1e-3;  // element (S, D): 1E-6 F with I0 = 1E-3
    const std::string zero = "  0.00E+00";
    struct Case {
        const char* what;
        short jc;
        std::vector<std::string> report;
    };
    const Case cases[] = {
        {"drain", 3, {"", "", C("G/D", zero), C("S/D", "  1.00E-06"), C("B/D", zero)}},
        {"all", 0,
         {"", "", C("S/G", zero), C("D/G", zero), C("B/G", zero),
          "", "", C("G/S", zero), C("D/S", zero), C("B/S", zero),
          "", "", C("G/D", zero), C("S/D", "  1.00E-06"), C("B/D", zero),
          "", "", C("G/B", zero), C("S/B", zero), C("D/B", zero)}},
    };
    for (const Case& c : cases) {
        listing.str("");
        PAR.BI.JC.v = c.jc;
        std::vector<std::string> all = run();
        ASSERT_GE(all.size(), c.report.size()) << c.what;
        EXPECT_EQ(std::vector<std::string>(all.end() - c.report.size(), all.end()), c.report)
            << c.what;
    }
}

// Each stop code: its lines on the listing (after the header values) and on the
// reference file (before the progress line). Without PHYSCK a stop comes from
// a limit of the iteration itself, and the advice to restart without it is left out.
TEST_F(ResultListing, StopCodeMessagesOnBothFiles) {
    struct Case {
        const char* what;
        StopCode code;
        std::vector<std::string> listing_tail;
        std::vector<std::string> reference;
        bool physck = true;
    };
    const std::string stopped = message("*** CALCULATION STOPPED");
    const std::string hint = message("*** JOB COULD BE RESTARTED WITH *PHYSCK=NO* OPTION");
    const auto diverge = [](const char* what) {
        return message(std::string("*** ITERATION FOR THE ") + what + " SEEMS TO DIVERGE");
    };
    const Case cases[] = {
        {"2 iteration limit", StopCode::CycleLimit,
         {"", "", stopped, diverge("DRAIN CURRENT"), message("*** CYCLE LIMIT REACHED")},
         {diverge("DRAIN CURRENT")}},
        {"3 threshold search", StopCode::ThresholdFailed, {"", "", stopped, diverge("THRESHOLD VOLTAGE"), hint},
         {diverge("THRESHOLD VOLTAGE")}},
        {"4 avalanche check", StopCode::AvalancheRunaway, {"", "", stopped, diverge("DRAIN CURRENT"), hint},
         {diverge("DRAIN CURRENT")}},
        {"5 carrier temperatures", StopCode::TemperaturePasses, {"", "", stopped, diverge("CARRIER TEMPERATURE"), hint},
         {diverge("CARRIER TEMPERATURE")}},
        {"3 threshold search cap without PHYSCK", StopCode::ThresholdFailed, {"", "", stopped, diverge("THRESHOLD VOLTAGE")},
         {diverge("THRESHOLD VOLTAGE")}, false},
        {"5 carrier temperatures without PHYSCK", StopCode::TemperaturePasses, {"", "", stopped, diverge("CARRIER TEMPERATURE")},
         {diverge("CARRIER TEMPERATURE")}, false},
    };
    for (const Case& c : cases) {
        listing.str("");
        reference.str("");
        SIM.IERR = c.code;
        PAR.OP.PH.v = c.physck;
        std::vector<std::string> all = run();
        const std::size_t n = c.listing_tail.size();
        ASSERT_GE(all.size(), n) << c.what;
        EXPECT_EQ(std::vector<std::string>(all.end() - n, all.end()), c.listing_tail) << c.what;
        EXPECT_EQ(all[all.size() - n - 1], d2)
            << c.what << ": the header values are complete";
        std::vector<std::string> ref = lines(reference);
        ASSERT_EQ(ref.size(), c.reference.size() + 2) << c.what;
        EXPECT_EQ(std::vector<std::string>(ref.begin(), ref.end() - 2), c.reference) << c.what;
        expect_progress_line(ref);
    }
}

// An inconsistent doping: only the voltages and the message; no device values,
// no currents, no capacitance report; the majority tables are switched off.
TEST_F(ResultListing, InconsistentDopingPrintsOnlyTheVoltages) {
    SIM.IERR = StopCode::DopingInconsistent;
    PAR.BI.capacitance = true;
    PAR.OU.MA.v = true;
    store(SDON, std::vector<double>(GRD.NPSI, 1.0));
    store(SACC, std::vector<double>(GRD.NPSI, 2.0));
    std::vector<std::string> expected = page_start();
    const std::vector<std::string> page = {
        "", "", message("*** DOPING PROFILE INCONSISTENT"),
    };
    expected.insert(expected.end(), page.begin(), page.end());
    EXPECT_EQ(run(), expected);
    std::vector<std::string> ref = lines(reference);
    ASSERT_EQ(ref.size(), 3u);
    EXPECT_EQ(ref[0], message("*** DOPING PROFILE INCONSISTENT"));
    expect_progress_line(ref);
    EXPECT_FALSE(PAR.OU.MA.v);
}

// A stopped bias point still prints its selected tables after the messages.
TEST_F(ResultListing, StoppedBiasPointStillPrintsItsTables) {
    SIM.IERR = StopCode::ThresholdFailed;
    PAR.OU.PS.v = true;
    store(SPSI, potential());
    std::vector<std::string> all = run();
    std::size_t hint = 0, table = 0;
    for (std::size_t k = 0; k < all.size(); ++k) {
        if (all[k].find("PHYSCK=NO") != std::string::npos) hint = k;
        if (all[k].find("ELECTROSTATIC POTENTIAL") != std::string::npos) table = k;
    }
    ASSERT_GT(hint, 0u);
    EXPECT_GT(table, hint);
    EXPECT_EQ(all[hint + 1], "1") << "the table starts a new page";
    EXPECT_EQ(RUN.page, 3);
}
