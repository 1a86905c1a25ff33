// One input of a fuzz target through the program's command line, from a fresh
// run state, in a private directory of the process.
#include "fuzz_input.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/run_state.h"
#include "fuzz_findings.h"
#include "input/consistency_checks.h"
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

// The largest sweep a run of the harness accepts: a few seconds of sanitized
// run at the most expensive levels.
constexpr std::int64_t kFuzzBiasPoints = 32;

// The private directory of the process: the input files, the outputs, the
// field files, and the temporary directory of the program (TMPDIR), removed
// at exit.
struct Workspace {
    fs::path dir, tmp, deck, doping, table, fields;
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
        fields = dir / "fields";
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

// What an input asks for: the options of the run and the files it holds.
struct Input {
    bool progress = false, quiet = false, ramp = false, fields = false;
    std::string deck;
    std::optional<std::string> doping;
};

// Takes the option line off the front of TEXT when there is one.
void take_options(std::string_view& text, Input& in) {
    if (!text.starts_with("--")) return;
    const std::size_t end = text.find('\n');
    std::istringstream words{std::string(text.substr(0, end))};
    for (std::string word; words >> word;) {
        if (word == "--progress") in.progress = true;
        else if (word == "--quiet") in.quiet = true;
        else if (word == "--ramp") in.ramp = true;
        else if (word == "--vtk") in.fields = true;
    }
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
}

// Splits TEXT at its first line reading "--doping" into the deck and the
// doping file; all of it is the deck when there is no such line.
void split_deck(std::string_view text, Input& in) {
    constexpr std::string_view mark = "--doping";
    for (std::size_t line = 0; line <= text.size();) {
        const std::size_t end = std::min(text.find('\n', line), text.size());
        if (text.substr(line, end - line) == mark) {
            in.deck = text.substr(0, line);
            in.doping = std::string(end < text.size() ? text.substr(end + 1) : std::string_view());
            return;
        }
        line = end + 1;
    }
    in.deck = text;
}

Input read_input(FuzzEntry entry, std::span<const std::uint8_t> data) {
    std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    Input in;
    take_options(text, in);
    if (entry == FuzzEntry::Deck) {
        split_deck(text, in);
    } else {
        in.deck = entry == FuzzEntry::Doping1D ? kDeck1D : kDeck2D;
        in.doping = std::string(text);
    }
    return in;
}

void write_file(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary | std::ios::trunc)
        .write(text.data(), static_cast<std::streamsize>(text.size()));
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

// What the run printed: standard output, standard error, and the progress
// lines (written to C's stderr stream).
struct Console {
    std::string out, err, progress;
};

// Runs the command line that IN asks for on the files of the workspace; what
// the run prints is kept in CONSOLE.
int run_program(const Workspace& w, const Input& in, Console& console) {
    std::vector<std::string> args = {"-o", w.dir.string(), "--csv", w.table.string(), "--doping",
                                     w.doping.string()};
    if (in.progress) args.push_back("--progress");
    if (in.quiet) args.push_back("--quiet");
    if (in.ramp) args.push_back("--ramp");
    if (in.fields) args.insert(args.end(), {"--vtk", w.fields.string()});
    args.push_back(w.deck.string());
    std::ostringstream out, err;
    std::streambuf* const cout_buffer = std::cout.rdbuf(out.rdbuf());
    std::streambuf* const cerr_buffer = std::cerr.rdbuf(err.rdbuf());
    // The C library lets a program set its standard streams: the progress
    // lines go into memory, while a sanitizer still reports on descriptor 2.
    char* progress = nullptr;
    std::size_t progress_size = 0;
    FILE* const c_stderr = stderr;
    stderr = ::open_memstream(&progress, &progress_size);
    if (stderr == nullptr) {
        stderr = c_stderr;
        std::cerr.rdbuf(cerr_buffer);
        std::cerr << "kalotra fuzz: cannot open a memory stream\n";
        std::abort();
    }
    // A sweep of many points is no different from a short one but for its
    // time: the runs of the harness take at most kFuzzBiasPoints points.
    set_bias_point_limit(kFuzzBiasPoints);
    const int status = run_command_line(args);
    set_bias_point_limit(MAX_BIAS_POINTS);
    std::fclose(stderr);
    stderr = c_stderr;
    std::cout.rdbuf(cout_buffer);
    std::cerr.rdbuf(cerr_buffer);
    console = {out.str(), err.str(), std::string(progress, progress_size)};
    std::free(progress);
    return status;
}

// The judgement of a run that returned STATUS.
std::string judge(const Workspace& w, const Input& in, int status, const Console& console) {
    if (status < 0 || status > 3)
        return "exit status " + std::to_string(status) + " is none of the program's; stderr: " +
               console.err;
    std::string fault = output_fault(in.quiet, status, console.out);
    if (fault.empty() && in.progress && !in.quiet) fault = progress_fault(console.progress, status);
    if (fault.empty() && in.fields) fault = field_files_fault(w.fields, w.deck.stem().string(), status);
    if (!fault.empty() || status != 0) return fault;
    fault = table_fault(w.table);
    if (!fault.empty()) return fault;
    return report_fault(in.deck, fs::path(w.deck).replace_extension(".lis"),
                        fs::path(w.deck).replace_extension(".ref"));
}

// Removes the outputs and inputs of the run before.
void clear_files(const Workspace& w) {
    std::error_code ignored;
    for (const char* ext : {".lis", ".ref", ".res", ".csv", ".dop"})
        fs::remove(fs::path(w.deck).replace_extension(ext), ignored);
    fs::remove_all(w.fields, ignored);
}

}  // namespace

std::string run_fuzz_input(FuzzEntry entry, std::span<const std::uint8_t> data) {
    const Workspace& w = workspace();
    clear_files(w);
    const Input in = read_input(entry, data);
    write_file(w.deck, in.deck);
    if (in.doping) write_file(w.doping, *in.doping);
    STATE.reset();
    const Descriptors before = open_descriptors(w.tmp);
    Console console;
    const int status = run_program(w, in, console);
    STATE.reset();
    const std::string finding = judge(w, in, status, console);
    if (!finding.empty()) return finding;
    return leftovers(before, open_descriptors(w.tmp), w.tmp);
}
