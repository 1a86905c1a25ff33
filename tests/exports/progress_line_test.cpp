// The console line of a finished bias point, for each kind of point.
#include <gtest/gtest.h>

#include "exports/progress_line.h"

namespace {

// Each case compares the whole line exactly, so a change in spacing, precision or field order
// fails here.
TEST(ProgressLine, EachKindOfPoint) {
    PointSummary two_d;
    two_d.point = 3;
    two_d.UG = 0.2f;
    two_d.UD = 0.1f;
    two_d.model = "2-D";
    two_d.ID_1D = 1.3e-5;
    // Both currents are set, but the line must show this one, 1.234E-05, and not the 1-D value.
    two_d.ID_2D = 1.2345e-5;
    two_d.iterations = 14;

    PointSummary hot = two_d;
    hot.model = "HOT";
    // The copy keeps its 1-D and 2-D currents, so four are set and only ID_HOT may appear, with
    // its minus sign.
    hot.ID_AVL = 2e-5;
    hot.ID_HOT = -2.5e-5;

    PointSummary threshold;
    threshold.point = 1;
    threshold.UG = 0.5427;
    // Same value as UG but printed with three decimals: 0.543 against 0.54.
    threshold.VT = 0.5427;
    threshold.UD = 0.1;
    threshold.model = "T";
    threshold.ID_1D = 1.77e-7;
    threshold.iterations = 40;

    // The currents stay set, so the stop text must follow the usual fields rather than replace
    // them.
    PointSummary stopped = two_d;
    stopped.status = 2;
    stopped.message = "ITERATION FOR THE DRAIN CURRENT SEEMS TO DIVERGE; CYCLE LIMIT REACHED";

    // With no current and no model, both fields drop out, while the unset voltages still print as
    // 0.00.
    PointSummary no_doping;
    no_doping.point = 1;
    no_doping.status = 1;
    no_doping.message = "DOPING PROFILE INCONSISTENT";

    struct Case {
        const char* what;
        PointSummary p;
        int total;
        // Printed as whole milliseconds, rounded to nearest: 4.4 gives 4 and 12.6 gives 13.
        double ms;
        const char* line;
    };
    const Case cases[] = {
        {"current of the highest level", two_d, 21, 4.4,
         "[3/21] UG=0.20 UD=0.10 V  ID=1.234E-05 A  2-D  14 it  4 ms"},
        {"temperature level, p-channel sign", hot, 21, 12.6,
         "[3/21] UG=0.20 UD=0.10 V  ID=-2.500E-05 A  HOT  14 it  13 ms"},
        {"threshold search", threshold, 1, 80.0,
         "[1/1] UG=0.54 UD=0.10 V  ID=1.770E-07 A  VT=0.543 V  T  40 it  80 ms"},
        {"stopped point", stopped, 21, 900.0,
         "[3/21] UG=0.20 UD=0.10 V  ID=1.234E-05 A  2-D  14 it  900 ms  STOPPED: ITERATION FOR "
         "THE DRAIN CURRENT SEEMS TO DIVERGE; CYCLE LIMIT REACHED"},
        {"nothing computed", no_doping, 1, 2.0,
         "[1/1] UG=0.00 UD=0.00 V  0 it  2 ms  STOPPED: DOPING PROFILE INCONSISTENT"},
    };
    for (const Case& c : cases) EXPECT_EQ(progress_line(c.p, c.total, c.ms), c.line) << c.what;
}

}  // namespace
