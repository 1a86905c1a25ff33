// The reported values of one bias point in physical units, computed once by
// the output processing: the listing, the result file, the table, the
// progress line, the console and the field files only format them.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

struct PointSummary {
    int point = 0;                      // 1-based index of the bias point in the sweep
    double US = 0.0, UG = 0.0, UD = 0.0, UB = 0.0;  // terminal voltages (V)
    std::string_view model;             // highest level computed: 1-D, T, 2-D, AVL, HOT; empty if none
    std::optional<double> ID_1D, ID_2D;                 // drain currents (A) of the 1-D and 2-D levels
    std::optional<double> ID_AVL, IS_AVL, IB_AVL;       // drain, source, bulk current (A) at AVL
    std::optional<double> ID_HOT, IS_HOT, IB_HOT;       // the same with carrier temperatures
    std::optional<double> VT;           // threshold voltage (V) of MODEL=T
    double ID = 0.0, IS = 0.0, IB = 0.0;  // terminal currents (A) of the last solution
    // Capacitance matrix (F) of the contacts G, S, D, B, row contact first: C_ab
    // at 4 (a - 1) + (b - 1); empty where no column b was computed, and the
    // substrate's row and column of a film device.
    std::array<std::optional<double>, 16> C;
    std::array<std::optional<double>, 16> G;  // low-frequency conductances Re Y (S), laid out as C
    std::optional<double> FT;           // transit frequency of --ac (Hz), when within its frequencies
    int iterations = 0;                 // coupled iterations of the point, all levels
    int status = 0;                     // stop code, 0 when the point ended normally
    std::string message;                // stop text, empty when status is 0

    // The drain current of the highest level computed, if any.
    std::optional<double> drain_current() const;
};

// Builds the summary of the bias point just solved, once, at its output processing.
void summarize_bias_point();
// The summary of the last bias point processed (its `point` left 0 for the
// caller that counts the points).
const PointSummary& point_summary();
// Replaces the stop text of the last summary by what a later analysis of the
// point found (the breakdown trace).
void replace_point_message(std::string message);
