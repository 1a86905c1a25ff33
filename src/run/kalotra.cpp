// The kalotra program.
#include <string>
#include <vector>

#include "run/command_line.h"

// Passes the arguments after the program name on and returns their exit status.
int main(int argc, char** argv) {
    return run_command_line(std::vector<std::string>(argv + 1, argv + argc));
}
