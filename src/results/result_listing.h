// Output processing of one bias point: the result listing.
#pragma once

// Output processing of one bias point: the header page with the terminal
// voltages, device quantities and currents of the levels computed, the
// capacitance report, the stop messages on the listing and the reference file,
// the progress line, and the tables selected by the OU statement. Reads the
// solution from the slot file into work-area sections 1-5 (potential, carrier
// densities, donors, acceptors); sections 6-10 are used as print buffer and work.
void SUB02F();
