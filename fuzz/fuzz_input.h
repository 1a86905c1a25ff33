// One input of a fuzz target, run through the program's command line from a
// fresh run state and judged.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// What the bytes of an input are: the deck, or the 1-D or 2-D doping file of
// a fixed deck that reads one.
enum class FuzzEntry { Deck, Doping1D, Doping2D };

// Runs DATA as ENTRY says and returns what is wrong with the run, empty when
// nothing: an exit status the program does not have, a result that is not a
// finite number in a run that ended with status 0, a progress line that
// counts the points wrongly, a field file missing from or left beside the set
// the run wrote, a descriptor or a file left behind by the run. A crash, a
// sanitizer report or a hang show themselves.
//
// A first line that starts with "--" is not part of the deck or the doping
// file but names the options of the run, any of --progress, --quiet, --ramp
// and --vtk (the field files go to a private directory); other words on it
// are ignored. In an input of the deck target, a line reading "--doping"
// ends the deck, and the bytes after it are the doping file.
std::string run_fuzz_input(FuzzEntry entry, std::span<const std::uint8_t> data);
