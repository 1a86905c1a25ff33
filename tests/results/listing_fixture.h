// A small hand-made device state for the result-listing tests: a 4 x 5 grid
// with two insulator rows, scales that make the physical values easy to read,
// an open slot file and channels 16 and 17 bound to string streams.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "core/grid_record.h"
#include "core/params.h"
#include "core/run_record.h"
#include "core/scales.h"
#include "core/sim_state.h"
#include "core/work_area.h"
#include "input/defaults.h"
#include "io/slot_file.h"
#include "support/channels.h"
#include "support/globals_guard.h"
#include "support/hand_grid.h"
#include "support/slot_file.h"

namespace listing_test {

// Grid lines in scaled units; with L0 = 1E-4 cm one unit is one micrometre.
inline const std::vector<double> kX = {-1.0, 0.0, 1.0, 3.0};
inline const std::vector<double> kY = {-0.2, -0.1, 0.0, 0.5, 1.5};
inline const std::string kDate = " 91/02/03  09.05.07 ";

// The records are restored and the channels unbound after each test.
class ListingFixture : public support::GuardedTest {
protected:
    support::BoundChannels channels;
    std::ostringstream& listing = channels.listing;
    std::ostringstream& reference = channels.reference;

    void SetUp() override {
        PDATA();
        RUN.date = kDate;
        RUN.title = "LISTING TEST";
        RUN.title.resize(80, ' ');
        RUN.page = 1;
        support::hand_grid(kX, kY, {1, 2, 3, 4, 2, 3});
        set_scales();
        PAR.DE.C.v = 1;
        PAR.OP.IN.v = 0.01;  // n_i / C0
        SIM.NYC = 2;
        SIM.NPC = 8;
        SIM.NPCNX = 4;
        MEMRY();
        support::open_slot_file();
    }

    void TearDown() override { SLTDEL(); }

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

    static std::vector<std::string> lines(const std::ostringstream& out) { return support::lines_of(out.str()); }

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
