// Single-precision constants of the model, widened to double.
#pragma once

// A constant that the model defines as a single-precision value: the float
// literal is rounded to float first, and that rounded value is the one used.
constexpr double sp(float value) { return static_cast<double>(value); }
