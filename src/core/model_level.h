// The model levels of the coupled iteration and the questions the solvers and
// writers ask of them.
#pragma once

// A model level: the value of the MO option of the OP statement (requested)
// and of the level being solved (SIM.LEVEL).
enum class ModelLevel : short {
    None = 0,       // no level solved yet
    OneD = 1,       // 1-D: the carriers on the rows above the junctions
    Threshold = 2,  // T: the one-dimensional level with the threshold-voltage search
    TwoD = 3,       // 2-D: the carriers on all silicon rows
    Avalanche = 4,  // AVL: both carriers with the avalanche generation rate
    Hot = 5,        // HOT: the avalanche level with carrier temperatures
};

// The parameter-record value of a level (the option letter's position in "1T2AH").
constexpr short level_code(ModelLevel l) { return static_cast<short>(l); }

// The one-dimensional level, with or without the threshold search.
constexpr bool is_one_dimensional(ModelLevel l) {
    return l == ModelLevel::OneD || l == ModelLevel::Threshold;
}
// The threshold-voltage search: the gate voltage is the result.
constexpr bool is_threshold_search(ModelLevel l) { return l == ModelLevel::Threshold; }
// The two-dimensional solution is part of the level.
constexpr bool has_two_dimensional(ModelLevel l) { return l >= ModelLevel::TwoD; }
// The avalanche generation rate and both carriers' continuity equations.
constexpr bool has_avalanche(ModelLevel l) { return l >= ModelLevel::Avalanche; }
// A bulk current of its own (generated holes leave through the substrate).
constexpr bool has_bulk_current(ModelLevel l) { return has_avalanche(l); }
// Carrier temperatures.
constexpr bool has_temperatures(ModelLevel l) { return l == ModelLevel::Hot; }
