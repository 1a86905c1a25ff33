// The table of the traced breakdown states, replaced whole after every trace.
#include "exports/breakdown_table.h"

#include <optional>

#include "exports/number_text.h"
#include "io/replace_file.h"

namespace {

// A number, or an empty field for a current a film device does not have.
std::string field(const std::optional<double>& v) { return v ? number_text(*v) : std::string(); }

}  // namespace

std::string breakdown_table_text(const std::vector<TracedState>& states) {
    std::string text = "curve,step,US_V,UG_V,UB_V,UD_V,ID_A,IS_A,IB_A,iterations,status\n";
    for (const TracedState& s : states) {
        text += std::to_string(s.curve) + "," + std::to_string(s.step) + "," + number_text(s.US) +
                "," + number_text(s.UG) + "," + number_text(s.UB) + "," + number_text(s.UD) + "," +
                number_text(s.ID) + "," + field(s.IS) + "," + field(s.IB) + "," +
                std::to_string(s.iterations) + "," + std::to_string(s.status) + "\n";
    }
    return text;
}

void write_breakdown_table(const std::filesystem::path& path, const std::vector<TracedState>& states) {
    replace_file("breakdown table", path, breakdown_table_text(states));
}
