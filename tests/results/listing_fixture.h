// A small hand-made device state for the result-listing tests: a 4 x 5 grid
// with two insulator rows, scales that make the physical values easy to read,
// an open slot file and channels 16 and 17 bound to string streams.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "control/sim_state.h"
#include "control/work_area.h"
#include "grid/grid.h"
#include "input/params.h"
#include "physics/scaling.h"
#include "run/run.h"

namespace listing_test {

// Grid lines in scaled units; with L0 = 1E-4 cm one unit is one micrometre.
inline const std::vector<double> kX = {-1.0, 0.0, 1.0, 3.0};
inline const std::vector<double> kY = {-0.2, -0.1, 0.0, 0.5, 1.5};
inline const std::string kDate = " 91/02/03  09.05.07 ";

class ListingFixture : public ::testing::Test {
protected:
    std::ostringstream listing, reference;

    void SetUp() override {
        saved_par = PAR;
        saved_run = RUN;
        saved_sim = SIM;
        saved_scl = SCL;
        saved_grd = GRD;
        PDATA();
        RUN.date = kDate;
        RUN.title = "LISTING TEST";
        RUN.title.resize(80, ' ');
        RUN.page = 1;
        set_grid();
        set_scales();
        PAR.DE.C.v = 1;
        PAR.OP.IN.v = 0.01;  // n_i / C0
        SIM.NYC = 2;
        SIM.NPC = 8;
        SIM.NPCNX = 4;
        MEMRY();
        for (int k = 1; k <= NSLOTS; ++k) KSLOT(k) = -1;
        SLTOPN(GRD.NXNY);
        bind_channel(CH_LISTING, &listing);
        bind_channel(CH_REFERENCE, &reference);
    }

    void TearDown() override {
        bind_channel(CH_LISTING, nullptr);
        bind_channel(CH_REFERENCE, nullptr);
        SLTDEL();
        for (int k = 1; k <= NSLOTS; ++k) KSLOT(k) = -1;
        PAR = saved_par;
        RUN = saved_run;
        SIM = saved_sim;
        SCL = saved_scl;
        GRD = saved_grd;
    }

    // Stores `values` (their count) in a slot.
    static void store(int slot, std::vector<double> values) {
        SLTPUT(Arr1<double>(values.data(), int(values.size())), KSLOT(slot),
               static_cast<short>(values.size()));
    }

    // n values f(1), ..., f(n).
    template <class F>
    static std::vector<double> tabulate(int n, F f) {
        std::vector<double> v(n);
        for (int k = 1; k <= n; ++k) v[k - 1] = f(k);
        return v;
    }

    // Potential psi(i, j) = i + 10 j on every node.
    static std::vector<double> potential() {
        return tabulate(GRD.NXNY, [](int k) { return (k - 1) % 4 + 1 + 10.0 * ((k - 1) / 4 + 1); });
    }

    static std::vector<std::string> lines(const std::ostringstream& out) {
        std::vector<std::string> v;
        std::istringstream in(out.str());
        for (std::string s; std::getline(in, s);) v.push_back(s);
        return v;
    }

    // The four records of a page header with page number `page`.
    static std::vector<std::string> page_header(int page) {
        std::string number = std::to_string(page);
        number.insert(0, 4 - number.size(), ' ');
        return {"1",
                std::string(10, ' ') + "KALOTRA 4.0 PC   " + std::string(4, ' ') + "ORVANTHUS" +
                    std::string(11, ' ') + kDate + "  PAGE" + number,
                std::string(10, ' ') + "LISTING TEST", "0"};
    }

private:
    Params saved_par;
    RunState saved_run;
    SimState saved_sim;
    Scales saved_scl;
    Grid saved_grd;

    static void set_grid() {
        GRD = Grid{};
        GRD.NX = 4;
        GRD.NY = 5;
        GRD.NXNY = 20;
        for (int i = 1; i <= 4; ++i) GRD.X(i) = kX[i - 1];
        for (int j = 1; j <= 5; ++j) GRD.Y(j) = kY[j - 1];
        for (int i = 1; i < 4; ++i) GRD.HX(i) = GRD.X(i + 1) - GRD.X(i);
        for (int j = 1; j < 5; ++j) GRD.HY(j) = GRD.Y(j + 1) - GRD.Y(j);
        GRD.IXSC = 1;
        GRD.IXG1 = 2;
        GRD.IXG2 = 3;
        GRD.IXDC = 4;
        GRD.JGATE = 2;
        GRD.JSURF = 3;
        GRD.JBOT = 5;
        GRD.NYSI = 3;
        GRD.NPSI = 12;
        GRD.NPOX = 8;
    }

    static void set_scales() {
        SCL.UT = 0.025;
        SCL.L0 = 1e-4;
        SCL.C0 = 1e16;
        SCL.I0 = 1e-3;
        SCL.K1 = 1;
        SCL.K2 = 2;
        SCL.LSOI = false;
    }
};

}  // namespace listing_test
