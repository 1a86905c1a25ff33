// One input of a fuzz target through the program's command line, from a fresh
// run state, in a private directory of the process.
#include "fuzz_input.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "core/run_state.h"
#include "run/command_line.h"

namespace fs = std::filesystem;

namespace {

// The fixed decks of the doping-file entries: one bias point at the
// two-dimensional level of a 1 um n-channel transistor.
constexpr const char* kDeck1D =
    "N-CHANNEL MOSFET DOPED FROM A 1-D DOPING FILE\n"
    "DEVICE C=N L=1E-4 T=2E-6 W=1E-3\nPROFILE FI=1\nBIAS UD=0.1 UG=2\nEN\n";
constexpr const char* kDeck2D =
    "N-CHANNEL MOSFET DOPED FROM A 2-D DOPING FILE\n"
    "DEVICE C=N L=1E-4 T=2E-6 W=1E-3\nPROFILE FI=2\nBIAS UD=0.1 UG=2\nEN\n";

// The private directory of the process: the input files, the outputs, and
// the temporary directory of the program (TMPDIR), removed at exit.
struct Workspace {
    fs::path dir, tmp, deck, doping, table;
    Workspace() {
        std::string name = (fs::temp_directory_path() / "kalotra-fuzz-XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr) {
            std::cerr << "kalotra fuzz: cannot create " << name << "\n";
            std::abort();
        }
        dir = name;
        tmp = dir / "tmp";
        fs::create_directory(tmp);
        ::setenv("TMPDIR", tmp.c_str(), 1);
        deck = dir / "input.deck";
        doping = dir / "input.dop";
        table = dir / "input.csv";
    }
    ~Workspace() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};

Workspace& workspace() {
    static Workspace w;
    return w;
}

void write_file(const fs::path& p, const void* data, std::size_t size) {
    std::ofstream(p, std::ios::binary | std::ios::trunc).write(static_cast<const char*>(data),
                                                               static_cast<std::streamsize>(size));
}

// Open descriptors of the process: all of them, and those of scratch files
// in the temporary directory of the program.
struct Descriptors {
    int total = 0, scratch = 0;
};

Descriptors open_descriptors(const fs::path& tmp) {
    Descriptors d;
    for (const fs::directory_entry& e : fs::directory_iterator("/proc/self/fd")) {
        ++d.total;
        std::error_code err;
        const std::string target = fs::read_symlink(e.path(), err).string();
        if (!err && target.starts_with(tmp.string() + "/")) ++d.scratch;
    }
    return d;
}

// What a new descriptor or file after the run shows, empty when none: the
// process keeps one scratch file (the slot file serves every run), nothing more.
std::string leftovers(const Descriptors& before, const Descriptors& after, const fs::path& tmp) {
    if (after.total - after.scratch > before.total - before.scratch)
        return "descriptors left open: " + std::to_string(before.total) + " before the run, " +
               std::to_string(after.total) + " after it";
    if (after.scratch > 1)
        return std::to_string(after.scratch) + " scratch files open after the run";
    if (!fs::is_empty(tmp)) return "the run left files in its temporary directory";
    return "";
}

// The first field of the table that reads as a number but is not finite,
// with its row and column; empty when there is none.
std::string non_finite_field(const fs::path& table) {
    std::ifstream in(table);
    std::string line, header;
    std::getline(in, header);
    for (int row = 1; std::getline(in, line); ++row) {
        std::stringstream fields(line);
        std::string field;
        for (int col = 1; std::getline(fields, field, ','); ++col) {
            char* end = nullptr;
            const double x = std::strtod(field.c_str(), &end);
            if (!field.empty() && *end == '\0' && !std::isfinite(x))
                return "a result that is not finite (" + field + ") in row " + std::to_string(row) +
                       ", column " + std::to_string(col) + " of the table, exit status 0";
        }
    }
    return "";
}

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool shows_non_finite(const std::string& text) {
    return text.find("NaN") != std::string::npos || text.find("Inf") != std::string::npos;
}

// A report that prints a number that is not finite (NaN, Inf, Infinity), when
// the deck itself has none of these words to echo; empty when there is none.
std::string non_finite_report(const Workspace& w) {
    if (shows_non_finite(read_text(w.deck))) return "";
    for (const char* ext : {".lis", ".ref"})
        if (shows_non_finite(read_text(fs::path(w.deck).replace_extension(ext))))
            return std::string("a number that is not finite in the ") + ext +
                   " file, exit status 0";
    return "";
}

// Runs the command line on the files of the workspace; the standard error of
// the run is kept in ERR.
int run_program(const Workspace& w, std::string& err) {
    std::ostringstream captured;
    std::streambuf* const console = std::cerr.rdbuf(captured.rdbuf());
    const int status = run_command_line({"--quiet", "--ramp", "-o", w.dir.string(), "--csv",
                                         w.table.string(), "--doping", w.doping.string(),
                                         w.deck.string()});
    std::cerr.rdbuf(console);
    err = captured.str();
    return status;
}

// The judgement of a run that returned STATUS.
std::string judge(const Workspace& w, int status, const std::string& err) {
    if (status < 0 || status > 3)
        return "exit status " + std::to_string(status) + " is none of the program's; stderr: " + err;
    if (status != 0) return "";
    const std::string field = non_finite_field(w.table);
    return field.empty() ? non_finite_report(w) : field;
}

}  // namespace

std::string run_fuzz_input(FuzzEntry entry, std::span<const std::uint8_t> data) {
    const Workspace& w = workspace();
    for (const char* ext : {".lis", ".ref", ".res", ".csv", ".dop"}) {
        std::error_code ignored;
        fs::remove(fs::path(w.deck).replace_extension(ext), ignored);
    }
    if (entry == FuzzEntry::Deck) {
        write_file(w.deck, data.data(), data.size());
    } else {
        const std::string deck = entry == FuzzEntry::Doping1D ? kDeck1D : kDeck2D;
        write_file(w.deck, deck.data(), deck.size());
        write_file(w.doping, data.data(), data.size());
    }
    STATE.reset();
    const Descriptors before = open_descriptors(w.tmp);
    std::string err;
    const int status = run_program(w, err);
    STATE.reset();
    const std::string finding = judge(w, status, err);
    if (!finding.empty()) return finding;
    return leftovers(before, open_descriptors(w.tmp), w.tmp);
}
