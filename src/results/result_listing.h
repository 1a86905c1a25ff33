// Output processing of one bias point: the result listing.
#pragma once

// Output processing of one bias point: the header page with the terminal
// voltages, device quantities and currents of the levels computed, the
// capacitance report, the stop messages on the listing and the reference file,
// the progress line, and the tables selected by the OU statement. Loads the
// solved state into its sections of the work area (state_sections), builds the
// point's summary (results/point_summary.h) and prints from it; the work
// arrays after the state serve as print buffer and work.
void SUB02F();
