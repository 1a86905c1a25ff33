// The simulation phase: initial processing and the bias loop.
#pragma once

// Runs the simulation phase for the accepted deck.
void SUB02();
// Initial processing: scaling, the first grid adapted to the doping, and the
// slot file with the dopants in it.
void SUB02A();

// Called around every bias point of the sweep: `begin` before it is solved,
// `end` after its output processing, while its solution is still in the slot
// file and its stop code set. Either may be null.
struct BiasPointObserver {
    void (*begin)() = nullptr;
    void (*end)() = nullptr;
};
// Installs the observer of the bias points of later runs of SUB02.
void set_bias_point_observer(BiasPointObserver observer);
