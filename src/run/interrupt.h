// The end of an interrupted run.
#pragma once

#include <csignal>

// A report that gets the closing line of an interrupted run: its descriptor
// (-1: none) and, for a file written through a stream buffer, the flag that is
// set while the file ends inside a line.
struct InterruptedReport {
    int fd = -1;
    const volatile std::sig_atomic_t* mid_line = nullptr;
};

// After SIGINT, SIGTERM, SIGHUP or SIGQUIT the listing and the reference file
// each end with a line naming the signal, on a line of its own after the last
// whole record, standard error gets the same, a field file being written under
// its temporary name is removed, and the process then ends as the signal ends
// it (exit status 128 + signal in a shell). Written with async-signal-safe
// calls only.
void install_interrupt_handlers(InterruptedReport listing, InterruptedReport reference);
