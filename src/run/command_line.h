// The command line of the program.
#pragma once

#include <string>
#include <vector>

// Runs the program with the arguments ARGS (without the program name) and
// returns its exit status: 0 done, 1 a fatal stop or a failed file, 2 a
// command-line error or files that cannot be used, 3 done with stopped bias
// points.
int run_command_line(const std::vector<std::string>& args);
