// Rows of the admittance over frequency and the transit frequency.
#include "exports/ac_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "core/scales.h"
#include "core/sim_state.h"
#include "exports/csv_table.h"
#include "exports/number_text.h"
#include "io/channels.h"
#include "io/descriptor_buf.h"
#include "results/point_summary.h"
#include "smallsignal/small_signal.h"

namespace {

// A positive finite number: the whole of TEXT.
std::optional<double> positive_number(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The end pointer must reach the end of the text, so "5k" is refused; the finite test refuses
    // "inf", "nan" and values that overflow.
    if (end != text.c_str() + text.size() || !std::isfinite(v) || v <= 0.0) return std::nullopt;
    return v;
}

// Parts of TEXT between the separator SEP.
std::vector<std::string> split(const std::string& text, char sep) {
    // Starts with one empty part, so n separators give n + 1 parts and an empty text gives one.
    // "1e3," therefore ends in an empty part, which positive_number refuses.
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == sep)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// Needs exactly three parts. Point k is F1 * 10^(k/N): 1:100:2 spans 2 decades, so k runs from 0
// to 4 and gives 1, 3.16, 10, 31.6 and 100.
std::optional<std::vector<double>> range(const std::vector<std::string>& parts, std::string& why) {
    const std::optional<double> f1 = positive_number(parts[0]), f2 = positive_number(parts[1]);
    if (!f1 || !f2) {
        why = "the frequencies of F1:F2:N must be positive numbers";
        return std::nullopt;
    }
    if (*f2 <= *f1) {
        why = "F2 must be greater than F1 in F1:F2:N";
        return std::nullopt;
    }
    const std::optional<double> n = positive_number(parts[2]);
    if (!n || *n < 1.0 || *n != std::floor(*n) || *n > 1000.0) {
        why = "N of F1:F2:N must be a whole number from 1 to 1000";
        return std::nullopt;
    }
    const double decades = std::log10(*f2 / *f1);
    // Tested before the cast to int below, which bounds both the count and the list.
    if (decades * *n > 10000.0) {
        why = "F1:F2:N asks for more than 10000 frequencies";
        return std::nullopt;
    }
    std::vector<double> f;
    // The small factor keeps a product such as 2.9999999999999996 from being floored to 2, which
    // would lose a step.
    const int count = static_cast<int>(std::floor(decades * *n * (1.0 + 1e-12)));
    for (int k = 0; k <= count; ++k) f.push_back(*f1 * std::pow(10.0, k / *n));
    // The list ends exactly on F2. 1:50:1 gives 1 and 10, then 50 is appended; a last point that
    // equals F2 up to rounding is overwritten instead, so F2 does not appear twice.
    if (f.back() < *f2 * (1.0 - 1e-9))
        f.push_back(*f2);
    else
        f.back() = *f2;
    return f;
}

}  // namespace

std::optional<std::vector<double>> ac_frequencies(const std::string& freqs, std::string& why) {
    const std::vector<std::string> parts = split(freqs, ':');
    if (parts.size() == 3) return range(parts, why);
    if (parts.size() != 1) {
        why = "expected F1:F2:N or a comma list of frequencies";
        return std::nullopt;
    }
    std::vector<double> f;
    for (const std::string& p : split(freqs, ',')) {
        const std::optional<double> v = positive_number(p);
        if (!v) {
            why = "'" + p + "' is not a positive frequency";
            return std::nullopt;
        }
        f.push_back(*v);
    }
    return f;
}

AcTable::AcTable(std::ostream& out, std::filesystem::path path, std::vector<double> frequencies)
    : out_(out), path_(std::move(path)), frequencies_(std::move(frequencies)) {}

// Flushing after each line makes a write error show at the row that caused it.
void AcTable::put(const std::string& line) {
    out_ << line << '\n';
    if (!out_.flush())
        throw std::runtime_error("cannot write AC table " + path_.string() + ": " + write_failure_reason(out_));
}

void AcTable::finish() {
    if (header_written_) return;
    header_written_ = true;
    static constexpr char contact[] = "GSDB";
    std::string h = "point,US_V,UG_V,UD_V,UB_V,frequency_Hz";
    // Two columns per element, contact i outside and contact j inside; the row loop in write_point
    // must keep this order.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (const char* part : {"_RE_S", "_IM_S"}) h += std::string(",Y_") + contact[i] + contact[j] + part;
    put(h);
}

std::optional<double> AcTable::write_point(const PointSummary& p) {
    finish();
    if (SIM.IERR != StopCode::None) return std::nullopt;
    SmallSignal ss;
    std::vector<std::pair<double, double>> gain;  // (f, |Y_DG / Y_GG|)
    const std::vector<CsvColumn> voltages = voltage_columns();
    const TableContext context = run_table_context();
    for (double f : frequencies_) {
        ComplexContactMatrix Y;
        // A failure drops this frequency and the later ones. Rows already written stay, and their
        // gains still enter the search below.
        if (!ss.admittance(f, Y)) {
            const std::string text = "*** SMALL-SIGNAL ANALYSIS FAILED AT " + number_text(f) + " HZ: " + ss.failure();
            write_records(CH_LISTING, "(10X,A)", {text});
            std::fprintf(stderr, "kalotra: point %d: %s\n", p.point, text.c_str() + 4);
            break;
        }
        std::string row = std::to_string(p.point);
        for (const CsvColumn& column : voltages) row += "," + column.cell(p, context);
        row += "," + number_text(f);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                // Two empty cells keep the row aligned with the header.
                if (SCL.LSOI && (i == 3 || j == 3)) {  // no substrate contact
                    row += ",,";
                    continue;
                }
                row += "," + number_text(Y[i][j].real()) + "," + number_text(Y[i][j].imag());
            }
        put(row);
        // Contacts count from 0 in the order G, S, D, B, so [2][0] is drain over gate. A zero gate
        // admittance is left out to avoid the division.
        if (std::abs(Y[0][0]) > 0.0) gain.push_back({f, std::abs(Y[2][0] / Y[0][0])});
    }
    // A comma list may come in any order, but the search compares neighbouring frequencies.
    std::sort(gain.begin(), gain.end());
    for (std::size_t k = 1; k < gain.size(); ++k) {
        const auto [f1, h1] = gain[k - 1];
        const auto [f2, h2] = gain[k];
        // Takes the lowest downward crossing. With h1 above 1 and h2 at most 1 the divisor is
        // positive: gains 10 at 1e9 and 0.1 at 1e11 give t = 0.5 and 1e10 Hz.
        if (h1 > 1.0 && h2 <= 1.0) {
            const double t = std::log(h1) / (std::log(h1) - std::log(h2));
            return std::exp(std::log(f1) + t * (std::log(f2) - std::log(f1)));
        }
    }
    return std::nullopt;
}
