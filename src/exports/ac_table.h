// The small-signal admittance over frequency at every converged bias point
// (--ac): the frequencies of the option, the rows of STEM_ac.csv and the
// transit frequency.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

struct PointSummary;  // results/point_summary.h

// The frequencies (Hz) of an --ac FREQS: "F1:F2:N", N per decade from F1 to F2
// inclusive (logarithmically spaced), or a comma list of frequencies. Nothing,
// with WHY saying what is wrong, for anything else: a range that is not
// positive and increasing, N below 1 or not a whole number, a frequency that
// is not a positive finite number.
std::optional<std::vector<double>> ac_frequencies(const std::string& freqs, std::string& why);

// The table on a stream that the run opened: its header line first, then for
// every converged bias point one row per frequency.
class AcTable {
public:
    AcTable(std::ostream& out, std::filesystem::path path, std::vector<double> frequencies);
    // Writes the rows of the bias point just solved (nothing for a stopped one)
    // and returns its transit frequency, the frequency at which |Y_DG / Y_GG|
    // falls to 1 (log-log interpolation between the frequencies around it),
    // when it lies within the frequencies. A failed solve is reported on the
    // listing and standard error and ends the point's rows; a failed write
    // throws std::runtime_error naming the file.
    std::optional<double> write_point(const PointSummary& p);
    // Writes the header line if no row was written.
    void finish();

private:
    void put(const std::string& line);
    std::ostream& out_;
    std::filesystem::path path_;
    std::vector<double> frequencies_;
    bool header_written_ = false;
};
