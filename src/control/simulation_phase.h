// The simulation phase: initial processing and the bias loop.
#pragma once

// Runs the simulation phase for the accepted deck.
void SUB02();
// Initial processing: scaling, the first grid adapted to the doping, and the
// slot file with the dopants in it.
void SUB02A();
