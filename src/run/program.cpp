// The main program: the fixed sequence of phases of one run.
#include "run/program.h"

#include "control/breakdown_trace.h"
#include "control/simulation_phase.h"
#include "core/run_record.h"
#include "input/deck_reader.h"
#include "input/defaults.h"
#include "io/channels.h"
#include "io/clock.h"

void KALOTR() {
    PDATA();
    ZZZSEC(RUN.start_time);
    SUB01();
    flush_channels();  // the echoed deck survives whatever follows
    refuse_breakdown_without_avalanche();
    SUB02();
}
