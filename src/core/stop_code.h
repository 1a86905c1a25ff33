// Stop codes of a bias point.
#pragma once

// Why the present bias point stopped, the values of SIM.IERR.
enum class StopCode : short {
    None = 0,                // all is well
    DopingInconsistent = 1,  // doping profile inconsistent: the bias loop ends
    CycleLimit = 2,          // 500 coupled iterations without convergence
    ThresholdFailed = 3,     // the threshold-voltage search failed
    AvalancheRunaway = 4,    // the avalanche current check (option PH) failed
    TemperaturePasses = 5,   // 20 carrier-temperature passes without convergence
    NotFinite = 6,           // a computed quantity is no finite number
    NotFiniteInput = 7,      // the same, traced to the input
};

// The number a stop code is reported by (point summaries, result tables).
constexpr short stop_number(StopCode c) { return static_cast<short>(c); }

// A stop that continuation (--ramp) may solve: the cycle limit or the avalanche check.
constexpr bool continuable_stop(StopCode c) {
    return c == StopCode::CycleLimit || c == StopCode::AvalancheRunaway;
}
// A stop after which the bias loop ends: the doping is the same at every point.
constexpr bool ends_bias_loop(StopCode c) {
    return c == StopCode::DopingInconsistent || c == StopCode::NotFiniteInput;
}
