// The clock: date stamp and time of day.
#pragma once

#include <string>

// Fills `stamp` with the 20-character date-and-time stamp of the current moment.
void ZZZDAT(std::string& stamp);
// Stores the time of day in seconds since midnight, to hundredths.
void ZZZSEC(double& seconds);
// Seconds since the start of the run (RUN.start_time), the time of every
// progress line.
double run_elapsed_seconds();
