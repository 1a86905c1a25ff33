// The checks of the outputs of one fuzz run.
#include "fuzz_findings.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened yields empty text rather than an error; field_files_fault relies on
// this when a run with a nonzero status left no collection.
std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The search is case-sensitive and matches inside longer words, so "Infinity" is found through
// "Inf".
bool shows_non_finite(const std::string& text) {
    return text.find("NaN") != std::string::npos || text.find("Inf") != std::string::npos;
}

// Whether TEXT holds a word, between blanks, quotes or signs of equality,
// that C and C++ print for a number that is not finite (nan, -inf, NAN, ...).
bool has_non_finite_word(const std::string& text) {
    // The quote and the equals sign split attributes too: value="-inf" gives the words value and
    // -inf, and the second matches once its sign is dropped. Whole words are compared, so
    // "information" does not match.
    constexpr const char* separators = " \t\n\"=";
    for (std::size_t k = 0; k < text.size();) {
        const std::size_t start = text.find_first_not_of(separators, k);
        if (start == std::string::npos) break;
        // The last word may run to the end of the text; the clamp turns npos into the size, which
        // ends the loop.
        k = std::min(text.find_first_of(separators, start), text.size());
        std::string word = text.substr(start, k - start);
        if (word.starts_with('-') || word.starts_with('+')) word.erase(0, 1);
        // std::tolower is undefined for negative values, hence the cast for bytes above 127.
        for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (word == "nan" || word == "inf" || word == "infinity") return true;
    }
    return false;
}

// The data sets the collection file TEXT names.
std::set<std::string> collection_files(const std::string& text) {
    std::set<std::string> files;
    // The leading blank keeps out attributes whose names merely end in "file".
    constexpr std::string_view key = " file=\"";
    for (std::size_t k = text.find(key); k != std::string::npos; k = text.find(key, k)) {
        // Stepping past the key makes each search start further on, so the loop ends.
        k += key.size();
        const std::size_t end = text.find('"', k);
        files.insert(text.substr(k, end - k));
    }
    return files;
}

}  // namespace

std::string table_fault(const fs::path& table) {
    std::ifstream in(table);
    std::string line, header;
    std::getline(in, header);
    // The header is already consumed, so row 1 is the first data line: "0.1,nan" there is reported
    // as row 1, column 2.
    for (int row = 1; std::getline(in, line); ++row) {
        std::stringstream fields(line);
        std::string field;
        for (int col = 1; std::getline(fields, field, ','); ++col) {
            char* end = nullptr;
            const double x = std::strtod(field.c_str(), &end);
            // Only a field that strtod consumes to its end counts as a number, so text columns
            // pass. An overflowing value such as 1e999 comes back infinite and is reported as
            // well.
            if (!field.empty() && *end == '\0' && !std::isfinite(x))
                return "a result that is not finite (" + field + ") in row " + std::to_string(row) +
                       ", column " + std::to_string(col) + " of the table, exit status 0";
        }
    }
    return "";
}

std::string report_fault(const std::string& deck, const fs::path& listing, const fs::path& reference) {
    // The listing may echo the deck, so a deck holding one of these words would cause a false
    // finding; both reports are then skipped.
    if (shows_non_finite(deck)) return "";
    for (const fs::path& report : {listing, reference})
        if (shows_non_finite(read_text(report)))
            return "a number that is not finite in " + report.filename().string() + ", exit status 0";
    return "";
}

std::string output_fault(bool quiet, int status, const std::string& out) {
    // Status 3 counts as finished just like 0, here and in progress_fault.
    const bool finished = status == 0 || status == 3;
    const std::string expected = finished && !quiet ? "*KALOTRA* DONE\n" : "";
    if (out == expected) return "";
    return "standard output '" + out + "' after exit status " + std::to_string(status);
}

std::string progress_fault(const std::string& lines, int status) {
    std::istringstream in(lines);
    long long previous = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("kalotra: ")) continue;  // a console message between the progress lines
        long long point = 0, total = 0;
        if (std::sscanf(line.c_str(), "[%lld/%lld]", &point, &total) != 2)
            return "a progress line without its count: " + line;
        // Points count up from 1 without gaps or repeats: after "[1/5]", "[3/5]" is reported
        // because 2 was due, and "[2/1]" because it exceeds its total.
        if (point != previous + 1 || total < point)
            return "progress line '" + line + "' after " + std::to_string(previous) + " points";
        if (status == 0 && has_non_finite_word(line))
            return "a number that is not finite in progress line '" + line + "', exit status 0";
        ++previous;
    }
    if (previous == 0 && (status == 0 || status == 3)) return "a finished run without a progress line";
    return "";
}

std::string field_files_fault(const fs::path& dir, const std::string& stem, int status) {
    const fs::path collection = dir / (stem + ".pvd");
    std::error_code absent;
    // The error_code overload makes a missing directory read as false instead of throwing; only
    // status 0 requires the directory to exist.
    if (!fs::is_directory(dir, absent)) return status == 0 ? "no field directory after exit status 0" : "";
    if (status == 0 && !fs::exists(collection)) return "no collection file after exit status 0";
    // Without a collection the set is empty, so after a failed run any data file still present is
    // reported below as outside it.
    const std::set<std::string> named = collection_files(read_text(collection));
    for (const std::string& f : named)
        if (!fs::exists(dir / f)) return "the collection names " + f + ", which is missing";
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.starts_with(".")) return "a hidden file left in the field directory: " + name;
        // The collection does not have to name itself; its own text is checked after the loop.
        if (e.path() == collection) continue;
        if (!named.contains(name)) return "a field file outside the collection: " + name;
        if (status == 0 && has_non_finite_word(read_text(e.path())))
            return "a number that is not finite in field file " + name + ", exit status 0";
    }
    if (status == 0 && has_non_finite_word(read_text(collection)))
        return "a number that is not finite in the collection file, exit status 0";
    return "";
}
