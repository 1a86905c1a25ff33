// The simulation phase: initial processing and the bias loop.
#pragma once

// Runs the simulation phase for the accepted deck.
void SUB02();
