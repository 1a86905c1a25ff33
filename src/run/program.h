// The main program: the fixed sequence of phases of one run.
#pragma once

// Presets the parameters, starts the clock, runs the input and simulation
// phases. Returns after a normal run; a fatal stop throws FatalStop, and
// --breakdown on a deck below MODEL=AVL throws BreakdownRefused.
void KALOTR();
