// The command line of the program: binds the channels to the named files and
// runs the phases.
#include "run/command_line.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "control/breakdown_record.h"
#include "control/breakdown_trace.h"
#include "core/grid_record.h"
#include "core/run_record.h"
#include "exports/ac_table.h"
#include "exports/bias_point_exports.h"
#include "io/channels.h"
#include "io/fatal_stop.h"
#include "io/run_outcome.h"
#include "run/interrupt.h"
#include "run/output_files.h"
#include "run/program.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "usage: kalotra [options] [DECK]\n"
    "\n"
    "Simulates the MOS transistor described by the input deck DECK and writes\n"
    "STEM.lis (listing), STEM.ref (reference file) and, when the deck asks for\n"
    "it, STEM.res (result file), and STEM.csv (a table of the bias points), STEM\n"
    "being DECK's name without its extension. Without DECK the deck is read from\n"
    "fort.15 and the outputs go to fort.16, fort.17 and fort.2 of the current\n"
    "directory (doping file fort.20); a table only with --csv.\n"
    "\n"
    "options:\n"
    "  -o DIR           write the output files into DIR instead of the deck's directory\n"
    "  --listing F      name of the listing file\n"
    "  --reference F    name of the reference file\n"
    "  --result F       name of the result file\n"
    "  --doping F       name of the doping file (default STEM.dop beside the deck)\n"
    "  --csv F          name of the table of bias points\n"
    "  --no-csv         write no table of bias points\n"
    "  --vtk DIR        write the fields of every bias point to DIR/STEM_NNNN.vtr\n"
    "                   and the list of them to DIR/STEM.pvd\n"
    "  --progress       print a line per bias point on standard error (the\n"
    "                   default when standard error is a terminal)\n"
    "  --quiet          print nothing but errors\n"
    "  --ramp           solve a bias point that stops again by continuation\n"
    "  --breakdown IMAX trace the drain characteristic past the avalanche limit up\n"
    "                   to the drain current IMAX (A) into STEM_breakdown.csv\n"
    "  --refine K       refine the adapted grid K times in each direction (1 to 8;\n"
    "                   the table gets the columns grid_NX and grid_NY)\n"
    "  --ac FREQS       small-signal admittance of every converged bias point at the\n"
    "                   frequencies FREQS (F1:F2:N, N per decade from F1 to F2 Hz, or\n"
    "                   a comma list) into STEM_ac.csv, and FT_Hz in the table\n"
    "  -h, --help       print this help and exit\n"
    "  --version        print the version and exit\n";

// The files of a run as the command line names them, and its console.
struct Invocation {
    RunFiles files;
    std::optional<fs::path> out_dir;    // the directory of -o
    bool progress = false, quiet = false;
    bool ramp = false;  // continuation of stopped bias points
    double breakdown = 0.0;  // IMAX (A) of the breakdown traces, 0 for none
    fs::path breakdown_path;  // their table
    std::optional<short> refine;  // --refine K: the grid's spacings shrink about K times
    std::vector<double> ac_frequencies;  // --ac: the frequencies of the admittance table
};

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Takes the value of an option that needs one.
std::string option_value(const std::vector<std::string>& args, std::size_t& k) {
    if (k + 1 >= args.size()) throw UsageError("option " + args[k] + " needs a value");
    return args[++k];
}

// The drain current of --breakdown: a positive finite number of amperes.
double breakdown_current(const std::string& text) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(v) || v <= 0.0)
        throw UsageError("--breakdown needs a positive drain current in A, not '" + text + "'");
    return v;
}

// The factor of --refine: an integer from 1 to MAXREFINE.
short refine_factor(const std::string& text) {
    short k = 0;
    const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), k);
    if (failed != std::errc() || end != text.data() + text.size() || k < 1 || k > MAXREFINE)
        throw UsageError("--refine takes an integer from 1 to " + std::to_string(MAXREFINE) +
                         " (a refined grid holds at most " + std::to_string(MAXLINES) +
                         " lines per direction), not '" + text + "'");
    return k;
}

// Interprets the command line; returns nothing when the program has only to print help or version.
std::optional<Invocation> parse_command_line(const std::vector<std::string>& args) {
    std::optional<fs::path> deck, out_dir, listing, reference, result, doping, table, field_dir;
    bool no_table = false, progress = false, quiet = false, ramp = false;
    double breakdown = 0.0;
    std::optional<short> refine;
    std::optional<std::vector<double>> ac;
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& a = args[k];
        if (a == "-h" || a == "--help") {
            std::cout << kUsage;
            return std::nullopt;
        }
        if (a == "--version") {
            std::cout << "kalotra " << KALOTRA_VERSION << "\n";
            return std::nullopt;
        }
        if (a == "-o") out_dir = option_value(args, k);
        else if (a == "--listing") listing = option_value(args, k);
        else if (a == "--reference") reference = option_value(args, k);
        else if (a == "--result") result = option_value(args, k);
        else if (a == "--doping") doping = option_value(args, k);
        else if (a == "--csv") table = option_value(args, k);
        else if (a == "--no-csv") no_table = true;
        else if (a == "--vtk") field_dir = option_value(args, k);
        else if (a == "--progress") progress = true;
        else if (a == "--quiet") quiet = true;
        else if (a == "--ramp") ramp = true;
        else if (a == "--breakdown") breakdown = breakdown_current(option_value(args, k));
        else if (a == "--refine") refine = refine_factor(option_value(args, k));
        else if (a == "--ac") {
            std::string why;
            ac = ac_frequencies(option_value(args, k), why);
            if (!ac) throw UsageError("option --ac: " + why);
        }
        else if (a.size() > 1 && a[0] == '-') throw UsageError("unknown option " + a);
        else if (deck) throw UsageError("more than one deck given: " + a);
        else deck = a;
    }
    Invocation run;
    RunFiles& f = run.files;
    if (deck) {
        const fs::path stem = deck->stem();
        const fs::path dir = out_dir ? *out_dir : deck->parent_path();
        // STEM plus an ending (not replace_extension: the stem may hold a dot).
        const auto named = [&stem](const fs::path& in, const char* ending) {
            fs::path p = in / stem;
            p += ending;
            return p;
        };
        f.deck = *deck;
        f.listing.path = named(dir, ".lis");
        f.reference.path = named(dir, ".ref");
        f.result.path = named(dir, ".res");
        f.doping = named(deck->parent_path(), ".dop");
        f.table.path = named(dir, ".csv");
        if (ac) f.ac_table.path = named(dir, "_ac.csv");
        f.fields.stem = stem.string();
        run.breakdown_path = named(dir, "_breakdown.csv");
    } else {
        const fs::path dir = out_dir ? *out_dir : fs::path();
        f.deck = "fort.15";
        f.listing.path = dir / "fort.16";
        f.reference.path = dir / "fort.17";
        f.result.path = dir / "fort.2";
        f.doping = "fort.20";
        if (ac) f.ac_table.path = dir / "fort_ac.csv";
        f.fields.stem = "fort";
        run.breakdown_path = dir / "fort_breakdown.csv";
    }
    f.listing.role = "listing";
    f.reference.role = "reference file";
    f.result.role = "result file";
    f.table.role = "table";
    f.ac_table.role = "AC table";
    f.ac_table.placed_by_default = !out_dir;
    if (ac) run.ac_frequencies = *ac;
    for (auto [file, named] : {std::pair{&f.listing, &listing}, std::pair{&f.reference, &reference},
                               std::pair{&f.result, &result}}) {
        file->placed_by_default = !out_dir && !*named;
        if (*named) file->path = **named;
    }
    if (doping) f.doping = *doping;
    if (table) f.table.path = *table;
    if (no_table) f.table.path.clear();
    f.table.placed_by_default = !out_dir && !table;
    run.out_dir = out_dir;
    if (field_dir) {
        f.fields.dir = *field_dir;
        f.others.push_back({"field directory", *field_dir});
    }
    run.quiet = quiet;
    run.progress = !quiet && (progress || isatty(STDERR_FILENO));
    run.ramp = ramp || breakdown > 0.0;  // a trace starts where continuation fails
    run.breakdown = breakdown;
    run.refine = refine;
    if (breakdown > 0.0) f.others.push_back({"breakdown table", run.breakdown_path});
    else run.breakdown_path.clear();
    return run;
}

// Binds the channels of the run to its open files, or unbinds them all.
void bind_run_channels(RunFiles* f, std::istream* deck) {
    bind_input_channel(CH_DECK, deck);
    bind_channel(CH_LISTING, f ? f->listing.stream.get() : nullptr);
    bind_channel(CH_REFERENCE, f ? f->reference.stream.get() : nullptr);
    set_channel_descriptor(CH_RESULT, f ? f->result.fd : -1);
    if (!f) {
        install_interrupt_handlers({}, {});  // the descriptors are about to be closed
        return;
    }
    set_channel_path(CH_DECK, f->deck);
    set_channel_path(CH_LISTING, f->listing.path);
    set_channel_path(CH_REFERENCE, f->reference.path);
    set_channel_path(CH_RESULT, f->result.path);
    set_channel_path(CH_DOPING, f->doping);
}

// A file of the run failed: both reports end with the reason, as after a
// fatal stop, where they still can be written.
void report_file_failure(const std::string& what) {
    try {
        write_records(CH_LISTING, "('0')");
        write_records(CH_LISTING, "(T12,A)", {what});
    } catch (const std::exception& also) {
        std::cerr << "kalotra: " << also.what() << "\n";
    }
    try {
        write_records(CH_REFERENCE, "(T12,A)", {what});
    } catch (const std::exception& also) {
        std::cerr << "kalotra: " << also.what() << "\n";
    }
    std::cerr << "kalotra: " << what << "\n";
}

// Runs the phases on the bound channels and ends the exports; the exit status
// before the outputs are closed.
int run_phases(const RunFiles& f) {
    int status = 1;
    try {
        KALOTR();
        flush_channels();
        status = 0;
    } catch (const BreakdownRefused& refused) {
        std::cerr << "kalotra: " << refused.what() << "\n";
        status = 2;
    } catch (const FatalStop& stop) {
        if (stop.code == 1 || stop.code == 2)
            report_refused_deck(f.deck.string(), stop.message, f.listing.path.string());
        else
            std::cerr << stop.message << "\n";
    } catch (const std::exception& failure) {
        report_file_failure(failure.what());
    }
    try {
        stop_exports();
    } catch (const std::exception& failure) {
        report_file_failure(failure.what());
        status = 1;
    }
    return status;
}

// The directories that creating `dir` makes: `dir` and those of its parents
// that do not exist, deepest first.
std::vector<fs::path> missing_directories(const fs::path& dir) {
    std::vector<fs::path> missing;
    std::error_code ec;
    for (fs::path p = dir; !p.empty() && !fs::exists(fs::symlink_status(p, ec)); p = p.parent_path())
        missing.push_back(p);
    return missing;
}

// Removes the directories a run created, deepest first, as far as they are empty.
void remove_directories(const std::vector<fs::path>& created) {
    std::error_code ignored;
    for (const fs::path& d : created) fs::remove(d, ignored);
}

// Creates the output directory of -o (and its parents) unless it exists and
// takes the outputs; on failure (one line on standard error, false) the
// directories this run created are removed again.
bool prepare_outputs(Invocation& r) {
    std::vector<fs::path> created;
    if (r.out_dir) {
        created = missing_directories(*r.out_dir);
        std::error_code ec;
        fs::create_directories(*r.out_dir, ec);
        if (ec || !fs::is_directory(*r.out_dir)) {
            std::cerr << "kalotra: cannot create output directory " << r.out_dir->string() << ": "
                      << (ec ? ec.message() : "not a directory") << "\n";
            remove_directories(created);
            return false;
        }
    }
    if (open_outputs(r.files)) return true;
    remove_directories(created);
    return false;
}

// Runs the program on the named files and returns the exit status: 0 done,
// 1 a fatal stop or a failed file, 2 files that cannot be used (or a deck
// --breakdown cannot trace), 3 done with stopped bias points, 4 done with a
// breakdown trace that stopped before IMAX.
int run(Invocation& r) {
    RunFiles& f = r.files;
    if (!check_run_files(f)) return 2;
    std::ifstream deck(f.deck, std::ios::binary);
    if (!deck) {
        std::cerr << "kalotra: cannot open deck " << f.deck.string() << ": " << std::strerror(errno)
                  << "\n";
        return 2;
    }
    if (!prepare_outputs(r)) return 2;
    std::optional<fs::path> field_dir;
    if (!f.fields.dir.empty()) field_dir = f.fields.dir;
    start_exports({f.table.stream.get(), f.table.path, field_dir, f.fields.stem, r.progress,
                   r.refine.has_value(), f.ac_table.stream.get(), f.ac_table.path, r.ac_frequencies,
                   r.breakdown_path});
    bind_run_channels(&f, &deck);
    RUN.ramp = r.ramp;
    RUN.refine = r.refine.value_or(1);
    RUN.quiet = r.quiet;
    BREAKDOWN.IMAX = r.breakdown;
    int status = run_phases(f);
    bind_run_channels(nullptr, nullptr);
    if (!close_outputs(f, RUN.result_groups > 0)) return 1;
    if (status != 0) return status;
    if (!r.quiet) std::cout << "*KALOTRA* DONE\n";
    if (!r.quiet) report_breakdowns(std::cerr);
    const bool stopped = report_stopped_points(f.listing.path.string());
    if (breakdown_trace_stopped()) return 4;
    return stopped ? 3 : 0;
}

}  // namespace

int run_command_line(const std::vector<std::string>& args) {
    // A console that is closed (a pipe whose reader ended) only ends the console
    // lines: the run goes on, and a report written into a closed pipe fails as a write.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        std::optional<Invocation> files = parse_command_line(args);
        if (!files) return 0;
        return run(*files);
    } catch (const UsageError& e) {
        std::cerr << "kalotra: " << e.what() << "\n" << "try 'kalotra --help'\n";
        return 2;
    }
}
