// The texts of the stop codes of a bias point.
#include "results/stop_texts.h"

// The quantity whose iteration diverged at a stop of the iteration, else empty.
std::string_view diverging_quantity(StopCode code) {
    switch (code) {
        case StopCode::CycleLimit: case StopCode::AvalancheRunaway: return "DRAIN CURRENT";
        case StopCode::ThresholdFailed: return "THRESHOLD VOLTAGE";
        case StopCode::TemperaturePasses: return "CARRIER TEMPERATURE";
        default: return {};
    }
}

namespace {

constexpr std::string_view kNotFinite = "*** A COMPUTED QUANTITY IS NOT A FINITE NUMBER";
constexpr std::string_view kNotFiniteInput =
    "*** THE DOPING FILE GIVES ZERO NET SUBSTRATE DOPING: NO FINITE SOLUTION";

}  // namespace

// The message line of a stop for a quantity that is no number, else empty.
std::string_view not_finite_message(StopCode code) {
    return code == StopCode::NotFinite ? kNotFinite : code == StopCode::NotFiniteInput ? kNotFiniteInput : "";
}

std::string stop_text(StopCode code) {
    if (code == StopCode::DopingInconsistent) return "DOPING PROFILE INCONSISTENT";
    if (const std::string_view text = not_finite_message(code); !text.empty())
        return std::string(text.substr(4));  // without the leading asterisks
    const std::string_view what = diverging_quantity(code);
    if (what.empty()) return {};
    std::string text = "ITERATION FOR THE " + std::string(what) + " SEEMS TO DIVERGE";
    if (code == StopCode::CycleLimit) text += "; CYCLE LIMIT REACHED";
    return text;
}
