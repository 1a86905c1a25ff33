// The table of bias points as comma-separated values.
#include "exports/csv_table.h"

#include <optional>
#include <stdexcept>
#include <utility>

#include "exports/number_text.h"
#include "core/descriptor_buf.h"

namespace {

// A number, or an empty field for a quantity not computed.
std::string optional_number(const std::optional<double>& v) {
    return v ? number_text(*v) : std::string();
}

// A text field in double quotes, inner quotes doubled; empty text gives an empty field.
std::string quoted(const std::string& s) {
    if (s.empty()) return {};
    std::string q = "\"";
    for (char ch : s) q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return q + "\"";
}

// A column of an optional current or voltage.
CsvColumn quantity(std::string name, std::optional<double> PointSummary::*member) {
    return {std::move(name), [member](const PointSummary& p) { return optional_number(p.*member); }};
}

// A column of a voltage that every point has.
CsvColumn voltage(std::string name, double PointSummary::*member) {
    return {std::move(name), [member](const PointSummary& p) { return number_text(p.*member); }};
}

}  // namespace

std::vector<CsvColumn> bias_point_columns() {
    using P = PointSummary;
    return {
        {"point", [](const P& p) { return std::to_string(p.point); }},
        voltage("US_V", &P::US), voltage("UG_V", &P::UG), voltage("UD_V", &P::UD),
        voltage("UB_V", &P::UB),
        {"model", [](const P& p) { return std::string(p.model); }},
        quantity("ID_1D_A", &P::ID_1D), quantity("ID_2D_A", &P::ID_2D),
        quantity("ID_AVL_A", &P::ID_AVL), quantity("IS_AVL_A", &P::IS_AVL),
        quantity("IB_AVL_A", &P::IB_AVL), quantity("ID_HOT_A", &P::ID_HOT),
        quantity("IS_HOT_A", &P::IS_HOT), quantity("IB_HOT_A", &P::IB_HOT),
        quantity("VT_V", &P::VT),
        {"iterations", [](const P& p) { return std::to_string(p.iterations); }},
        {"status", [](const P& p) { return std::to_string(p.status); }},
        {"message", [](const P& p) { return quoted(p.message); }},
    };
}

std::vector<CsvColumn> capacitance_columns() {
    static constexpr char contact[] = "GSDB";
    std::vector<CsvColumn> columns;
    for (int k = 0; k < 16; ++k)
        columns.push_back({std::string("C_") + contact[k / 4] + contact[k % 4] + "_F",
                           [k](const PointSummary& p) { return optional_number(p.C[k]); }});
    for (int k = 0; k < 16; ++k)
        columns.push_back({std::string("G_") + contact[k / 4] + contact[k % 4] + "_S",
                           [k](const PointSummary& p) { return optional_number(p.G[k]); }});
    return columns;
}

CsvTable::CsvTable(std::ostream& out, std::filesystem::path path, std::vector<CsvColumn> columns)
    : out_(out), path_(std::move(path)), columns_(std::move(columns)) {}

void CsvTable::write_row(const PointSummary& p) {
    put_header();
    std::vector<std::string> cells;
    for (const CsvColumn& c : columns_) cells.push_back(c.cell(p));
    put_line(cells);
}

void CsvTable::finish() { put_header(); }

void CsvTable::put_header() {
    if (header_written_) return;
    header_written_ = true;
    std::vector<std::string> names;
    for (const CsvColumn& c : columns_) names.push_back(c.name);
    put_line(names);
}

void CsvTable::put_line(const std::vector<std::string>& cells) {
    for (std::size_t k = 0; k < cells.size(); ++k) out_ << (k ? "," : "") << cells[k];
    out_ << '\n';
    if (!out_.flush())
        throw std::runtime_error("cannot write table " + path_.string() + ": " + write_failure_reason(out_));
}
