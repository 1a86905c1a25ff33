// The run record of the phases: start time, error counts, page, title and date.
#pragma once

#include <string>

// State shared by the phases of one run.
struct RunRecord {
    double start_time = 0.0;   // clock reading at the start of the run (s since midnight)
    short occurrence_errors = 0;
    short physical_errors = 0;
    short syntax_errors = 0;
    short page = 0;            // last page number printed
    std::string title = std::string(80, ' ');  // first deck line
    std::string date = std::string(20, ' ');   // date stamp of the run
    short result_groups = 0;   // bias-point groups written to the result file in this run
};
extern RunRecord& RUN;
