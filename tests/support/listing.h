// Reading the text files of a run in the end-to-end tests: whole files,
// their lines, the cells of a table line, and the value lines of the listing's header pages per bias point.
#pragma once

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace support {

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> r;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) r.push_back(l);
    return r;
}

// The cells of a line of a CSV table, an empty last one included.
inline std::vector<std::string> cells(const std::string& line) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1)
        out.push_back(line.substr(start, comma - start));
    out.push_back(line.substr(start));
    return out;
}

inline std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// ---- Reading the listing ----

// One value line of a header page, "(20X,A,T41,'= ',F10.2,1X,A)" or its E form:
// the label in positions 21-40, "= " at 41, the value, a blank, the unit.
struct Entry {
    std::string label;
    double value;
    std::string unit;
};

// What the listing shows for one bias point: the values of its header page,
// whether it stopped, and the titles of the tables printed after it (each table
// once, by its first part).
struct BiasPoint {
    std::vector<Entry> entries;
    std::vector<std::string> tables;
    bool stopped = false;  // the header page reports "*** CALCULATION STOPPED"

    // Number of value lines with this label (and, when given, this unit).
    int count(const std::string& label, const std::string& unit = "") const {
        int n = 0;
        for (const Entry& e : entries) n += e.label == label && (unit.empty() || e.unit == unit);
        return n;
    }
    // The value of the first line with this label (and unit); NaN when there is none.
    double value(const std::string& label, const std::string& unit = "") const {
        for (const Entry& e : entries)
            if (e.label == label && (unit.empty() || e.unit == unit)) return e.value;
        return std::nan("");
    }
    // Drain current of a model level ("1-D", "2-D", "AVL", "HOT") in A.
    double drain_current(const std::string& level) const {
        return value("DRAIN CURRENT", "(A) MODEL=" + level);
    }
};

inline bool parse_entry(const std::string& l, Entry& e) {
    if (l.size() < 53 || l.compare(0, 20, std::string(20, ' ')) != 0 || l.compare(40, 2, "= ") != 0)
        return false;
    e.label = trim(l.substr(20, 20));
    e.value = std::stod(l.substr(42, 10));
    e.unit = trim(l.substr(53));
    return true;
}

// Title of a table part "(10X,A,T35,A,T51,'PART:',I2)" when the line heads part 1.
inline bool parse_first_part(const std::string& l, std::string& title) {
    if (l.size() < 57 || l.compare(50, 5, "PART:") != 0 || std::stoi(l.substr(55)) != 1) return false;
    title = trim(l.substr(10, 24));
    return true;
}

// The bias points of a listing, in order: every page that shows a source
// voltage is a header page and starts a bias point; the table pages that follow
// belong to it. Pages begin with a record holding only the carriage control "1".
inline std::vector<BiasPoint> bias_points(const std::string& listing) {
    std::vector<std::vector<std::string>> pages;
    for (const std::string& l : lines(listing)) {
        if (l == "1" || pages.empty()) pages.emplace_back();
        pages.back().push_back(l);
    }
    std::vector<BiasPoint> points;
    for (const auto& page : pages) {
        BiasPoint header;
        Entry e;
        for (const std::string& l : page) {
            if (parse_entry(l, e)) header.entries.push_back(e);
            header.stopped = header.stopped || l == "          *** CALCULATION STOPPED";
        }
        if (header.count("SOURCE VOLTAGE") > 0) points.push_back(header);
        std::string title;
        for (const std::string& l : page)
            if (!points.empty() && parse_first_part(l, title)) points.back().tables.push_back(title);
    }
    return points;
}

}  // namespace support
