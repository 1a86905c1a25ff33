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
// finite number in a run that ended with status 0, a descriptor or a file left
// behind by the run. A crash, a sanitizer report or a hang show themselves.
std::string run_fuzz_input(FuzzEntry entry, std::span<const std::uint8_t> data);
