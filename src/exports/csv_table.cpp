// The table of bias points as comma-separated values.
#include "exports/csv_table.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/grid_record.h"
#include "core/params.h"
#include "core/run_record.h"
#include "core/scales.h"
#include "exports/number_text.h"
#include "io/descriptor_buf.h"

namespace {

// A number, or an empty field for a quantity not computed.
std::string optional_number(const std::optional<double>& v) {
    // A computed zero is still written as a number; only an absent value leaves the cell empty.
    return v ? number_text(*v) : std::string();
}

// A text field in double quotes, inner quotes doubled; empty text gives an empty field.
std::string quoted(const std::string& s) {
    if (s.empty()) return {};
    std::string q = "\"";
    // The text a"b becomes "a""b", and a comma inside the quotes does not split the cell.
    for (char ch : s) q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return q + "\"";
}

// A column of an optional current or voltage.
CsvColumn quantity(std::string name, std::optional<double> PointSummary::*member) {
    return {std::move(name),
            [member](const PointSummary& p, const TableContext&) { return optional_number(p.*member); }};
}

// Decimal places of the shortest text of a single-precision number: 2 for 0.15, 7 for 1e-07.
int decimal_places(float v) {
    const std::string text = number_text(v);
    const std::size_t e = text.find('e');
    const std::string mantissa = text.substr(0, e);
    const std::size_t point = mantissa.find('.');
    const int fraction = point == std::string::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
    const int exponent = e == std::string::npos ? 0 : std::stoi(text.substr(e + 1));
    return std::max(0, fraction - exponent);
}

// The nominal value start + k * step, in single precision, of a voltage v that
// the computation reached by k steps of `step` (both in V) in double precision:
// start and step as the deck's single-precision numbers, summed as the decimals
// they print as, so that -3 + 15 * 0.2 is 0 and 0.1 + 3 * 0.2 is 0.7.
float nominal(double v, double step, int k) {
    const float start = static_cast<float>(v - k * step), h = static_cast<float>(step);
    const int places = std::max(decimal_places(start), decimal_places(h));
    constexpr int kExactPlaces = 15;  // integers of up to 15 digits and their powers of ten are exact
    if (places > kExactPlaces) return static_cast<float>(start + static_cast<double>(k) * h);
    const double scale = std::pow(10.0, places);
    const double units = std::round(std::strtod(number_text(start).c_str(), nullptr) * scale) +
                         k * std::round(std::strtod(number_text(h).c_str(), nullptr) * scale);
    return static_cast<float>(units / scale);
}

// Which step of the drain, gate and bulk sweep a voltage column shows.
enum class Stepped { None, Drain, Gate, Bulk };

// Step number of the point in the sweep of one voltage.
int step_number(const PointSummary& p, const TableContext& s, Stepped which) {
    const int n = p.point - 1;
    switch (which) {
    case Stepped::Drain: return n % s.drain_values;
    case Stepped::Gate: return n / s.drain_values % s.gate_values;
    case Stepped::Bulk: return n / (s.drain_values * s.gate_values);
    default: return 0;
    }
}

// A column of a terminal voltage as its nominal value; the threshold voltage
// of MODEL=T in the gate column is a result and keeps its full precision.
CsvColumn voltage(std::string name, double PointSummary::*member, Stepped which,
                  double TableContext::*step = nullptr) {
    return {std::move(name), [=](const PointSummary& p, const TableContext& s) {
                if (which == Stepped::Gate && s.threshold) return number_text(p.*member);
                const double h = step ? s.*step : 0.0;
                return number_text(nominal(p.*member, h, step_number(p, s, which)));
            }};
}

// Two message texts joined by "; ", or the one that is not empty.
std::string joined(const std::string& a, const std::string& b) {
    return a.empty() || b.empty() ? a + b : a + "; " + b;
}

}  // namespace

std::vector<std::string> device_cautions() {
    std::vector<std::string> cautions;
    if (RUN.source_drain_touch)
        cautions.push_back(
            "CAUTION: SOURCE AND DRAIN REGIONS TOUCH ALONG THE SURFACE (NO SUBSTRATE-TYPE DOPING AT THE "
            "SURFACE BETWEEN THEM); THE GATE CANNOT TURN THE CHANNEL OFF: LONGER L, SHORTER DIFFUSION "
            "(TE, TI) OR HIGHER NB");
    if (RUN.doping_grid_unsettled)
        cautions.push_back("CAUTION: THE GRID ADAPTION TO THE DOPING DID NOT SETTLE WITHIN " +
                           std::to_string(DOPING_ADAPTION_PASSES) +
                           " PASSES (THE DOPING CHANGES WITH THE GRID, E.G. A SUBSTRATE DOPING THAT CHANGES "
                           "SHARPLY AT THE DEPTH OF THE GRID'S BOTTOM); THE LAST GRID IS USED");
    return cautions;
}

TableContext run_table_context() {
    const double u = PAR.DE.C.v * SCL.UT;
    const StepParams& st = PAR.ST;
    TableContext s;
    s.UG_step = u * st.DG.v;
    s.UD_step = u * st.DD.v;
    s.UB_step = u * st.DB.v;
    s.drain_values = st.ND.v > 1 ? st.ND.v : 1;
    s.gate_values = st.NG.v > 1 ? st.NG.v : 1;
    s.threshold = is_threshold_search(requested_level());
    for (const std::string& c : device_cautions()) s.caution = joined(s.caution, c);
    return s;
}

std::vector<CsvColumn> voltage_columns() {
    using P = PointSummary;
    using B = TableContext;
    return {voltage("US_V", &P::US, Stepped::None), voltage("UG_V", &P::UG, Stepped::Gate, &B::UG_step),
            voltage("UD_V", &P::UD, Stepped::Drain, &B::UD_step),
            voltage("UB_V", &P::UB, Stepped::Bulk, &B::UB_step)};
}

std::vector<CsvColumn> bias_point_columns() {
    using P = PointSummary;
    using B = TableContext;
    std::vector<CsvColumn> columns = {{"point", [](const P& p, const B&) { return std::to_string(p.point); }}};
    for (CsvColumn& c : voltage_columns()) columns.push_back(std::move(c));
    for (CsvColumn& c : std::vector<CsvColumn>{
        {"model", [](const P& p, const B&) { return std::string(p.model); }},
        quantity("ID_1D_A", &P::ID_1D), quantity("ID_2D_A", &P::ID_2D),
        quantity("ID_AVL_A", &P::ID_AVL), quantity("IS_AVL_A", &P::IS_AVL),
        quantity("IB_AVL_A", &P::IB_AVL), quantity("ID_HOT_A", &P::ID_HOT),
        quantity("IS_HOT_A", &P::IS_HOT), quantity("IB_HOT_A", &P::IB_HOT),
        quantity("VT_V", &P::VT),
        {"iterations", [](const P& p, const B&) { return std::to_string(p.iterations); }},
        {"status", [](const P& p, const B&) { return std::to_string(p.status); }},
        {"message", [](const P& p, const B& c) { return quoted(joined(p.message, c.caution)); }},
    })
        columns.push_back(std::move(c));
    return columns;
}

std::vector<CsvColumn> grid_size_columns() {
    return {{"grid_NX", [](const PointSummary&, const TableContext&) { return std::to_string(GRD.NX); }},
            {"grid_NY", [](const PointSummary&, const TableContext&) { return std::to_string(GRD.NY); }}};
}

std::vector<CsvColumn> capacitance_columns() {
    static constexpr char contact[] = "GSDB";
    std::vector<CsvColumn> columns;
    for (int k = 0; k < 16; ++k)
        columns.push_back({std::string("C_") + contact[k / 4] + contact[k % 4] + "_F",
                           [k](const PointSummary& p, const TableContext&) { return optional_number(p.C[k]); }});
    for (int k = 0; k < 16; ++k)
        columns.push_back({std::string("G_") + contact[k / 4] + contact[k % 4] + "_S",
                           [k](const PointSummary& p, const TableContext&) { return optional_number(p.G[k]); }});
    return columns;
}

CsvColumn transit_frequency_column() {
    return {"FT_Hz", [](const PointSummary& p, const TableContext&) { return optional_number(p.FT); }};
}

// Nothing is written yet, so the table can still be replaced by one with more columns before its
// first row.
CsvTable::CsvTable(std::ostream& out, std::filesystem::path path, std::vector<CsvColumn> columns)
    : out_(out), path_(std::move(path)), columns_(std::move(columns)) {}

void CsvTable::set_context(const TableContext& context) { context_ = context; }

void CsvTable::write_row(const PointSummary& p) {
    put_header();
    std::vector<std::string> cells;
    for (const CsvColumn& c : columns_) cells.push_back(c.cell(p, context_));
    put_line(cells);
}

// A run without rows still gets its header; after a row this does nothing.
void CsvTable::finish() { put_header(); }

void CsvTable::put_header() {
    if (header_written_) return;
    // Set before the write, so a header that fails and throws is not attempted again by finish.
    header_written_ = true;
    std::vector<std::string> names;
    for (const CsvColumn& c : columns_) names.push_back(c.name);
    put_line(names);
}

void CsvTable::put_line(const std::vector<std::string>& cells) {
    for (std::size_t k = 0; k < cells.size(); ++k) out_ << (k ? "," : "") << cells[k];
    out_ << '\n';
    // Flushing every line brings a failed write to light at the row concerned; the test also
    // catches errors left by the insertions above.
    if (!out_.flush())
        throw std::runtime_error("cannot write table " + path_.string() + ": " + write_failure_reason(out_));
}
