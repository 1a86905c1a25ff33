// The main program: the fixed sequence of phases of one run.
#include "run/program.h"

#include "control/simulation_phase.h"
#include "input/input.h"
#include "input/params.h"
#include "run/run.h"

void KALOTR() {
    PDATA();
    ZZZSEC(RUN.start_time);
    SUB01();
    flush_channels();  // the echoed deck survives whatever follows
    SUB02();
}
