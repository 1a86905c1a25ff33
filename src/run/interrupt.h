// The end of an interrupted run.
#pragma once

// After SIGINT, SIGTERM, SIGHUP or SIGQUIT the listing (descriptor
// `listing_fd`) and the reference file (`reference_fd`) each end with a line
// naming the signal, standard error gets the same, and the process then ends
// as the signal ends it (exit status 128 + signal in a shell). Written with
// async-signal-safe calls only; a descriptor of -1 is skipped.
void install_interrupt_handlers(int listing_fd, int reference_fd);
