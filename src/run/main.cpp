// The kalotra program: binds the channels to files and runs the phases.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "exports/bias_point_exports.h"
#include "run/program.h"
#include "run/run.h"
#include "run/scratch.h"

namespace fs = std::filesystem;

namespace {

// Turns the command line into a set of file names, opens the deck and the two text outputs, binds
// them to numbered channels and runs the phases through KALOTR. Parsing ends before a file is
// opened, and the outputs are compared with one another before the first is truncated. The result
// and doping files are handed on as paths only. The channels point to streams local to run, so
// after the phases they are unbound while those streams still exist.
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
    "  -h, --help       print this help and exit\n"
    "  --version        print the version and exit\n";

// The files of one run, as named on the command line or by default, and the console.
struct FileNames {
    fs::path deck, listing, reference, result, doping;
    // Empty means no table: the default without a deck, and the effect of --no-csv.
    std::optional<fs::path> table;      // table of the bias points
    std::optional<fs::path> field_dir;  // directory of the field files
    std::string stem;                   // name stem of the field files
    bool progress = false, quiet = false;
};

// Every file and directory that a run writes, in one place.
std::vector<fs::path> output_paths(const FileNames& f) {
    // The result file is listed even though a deck may not ask for it, so a clash with its name is
    // refused in either case.
    std::vector<fs::path> paths{f.listing, f.reference, f.result};
    if (f.table) paths.push_back(*f.table);
    if (f.field_dir) paths.push_back(*f.field_dir);
    return paths;
}

// Separates command-line mistakes from other runtime errors, so that main can add the hint about
// --help and return 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Takes the value of an option that needs one.
std::string option_value(const std::vector<std::string>& args, std::size_t& k) {
    // Advances the caller's index past the value, so the loop does not read it again as an
    // argument. The value is taken as it stands: "--csv --quiet" names a table "--quiet".
    if (k + 1 >= args.size()) throw UsageError("option " + args[k] + " needs a value");
    return args[++k];
}

// Interprets the command line; returns nothing when the program has only to print help or version.
std::optional<FileNames> parse_command_line(const std::vector<std::string>& args) {
    // Kept apart from the defaults until the loop ends, because those depend on the deck and on
    // -o, which may come after the options that override them.
    std::optional<fs::path> deck, out_dir, listing, reference, result, doping, table, field_dir;
    bool no_table = false, progress = false, quiet = false;
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& a = args[k];
        // Acts as soon as it is met: a bad argument before it still throws, while those after it
        // are not looked at.
        if (a == "-h" || a == "--help") {
            std::cout << kUsage;
            return std::nullopt;
        }
        if (a == "--version") {
            std::cout << "kalotra " << KALOTRA_VERSION << "\n";
            return std::nullopt;
        }
        // A lone "-" is too short to count as an option and is taken as the deck name.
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
        else if (a.size() > 1 && a[0] == '-') throw UsageError("unknown option " + a);
        else if (deck) throw UsageError("more than one deck given: " + a);
        else deck = a;
    }
    FileNames f;
    if (deck) {
        // Only the last extension is dropped, and the new ones are appended as text:
        // runs/nmos.v2.dat with -o out gives out/nmos.v2.lis, where replacing the extension would
        // lose ".v2".
        const fs::path stem = deck->stem();
        const fs::path dir = out_dir ? *out_dir : deck->parent_path();
        f.deck = *deck;
        f.listing = dir / stem;
        f.listing += ".lis";
        f.reference = dir / stem;
        f.reference += ".ref";
        f.result = dir / stem;
        f.result += ".res";
        // The doping file is an input, so it is looked for beside the deck even when -o moves the
        // outputs.
        f.doping = deck->parent_path() / stem;
        f.doping += ".dop";
        f.table = dir / stem;
        *f.table += ".csv";
        f.stem = stem.string();
    } else {
        // An empty directory leaves the bare names, which are relative to the current directory.
        const fs::path dir = out_dir ? *out_dir : fs::path();
        f.deck = "fort.15";
        f.listing = dir / "fort.16";
        f.reference = dir / "fort.17";
        f.result = dir / "fort.2";
        f.doping = "fort.20";
        f.stem = "fort";
    }
    // A name given by option replaces the whole path, so -o has no effect on it.
    if (listing) f.listing = *listing;
    if (reference) f.reference = *reference;
    if (result) f.result = *result;
    if (doping) f.doping = *doping;
    if (table) f.table = *table;
    // Comes after the --csv name is stored, so --no-csv wins in whichever order the two are given.
    if (no_table) f.table.reset();
    f.field_dir = field_dir;
    f.quiet = quiet;
    f.progress = !quiet && (progress || isatty(STDERR_FILENO));
    return f;
}

// The first output that another output of the run names as well, if any.
std::optional<fs::path> shared_output(const FileNames& f) {
    const std::vector<fs::path> paths = output_paths(f);
    std::vector<fs::path> seen;
    for (const fs::path& p : paths) {
        std::error_code ec;
        // Works for files that do not exist yet: with a directory out present, out/a.lis and
        // out/../out/a.lis resolve to the same path.
        fs::path full = fs::weakly_canonical(p, ec);
        if (ec) full = fs::absolute(p);
        for (const fs::path& q : seen)
            if (q == full) return p;
        seen.push_back(full);
    }
    return std::nullopt;
}

// Opens an output text file, or reports why it cannot be opened.
bool open_output(std::ofstream& out, const fs::path& path) {
    out.open(path, std::ios::binary | std::ios::trunc);
    if (out) return true;
    std::cerr << "kalotra: cannot open " << path.string() << ": " << std::strerror(errno) << "\n";
    return false;
}

// Runs the program on the named files and returns the exit status.
int run(const FileNames& f) {
    // Must come before the opens, since opening truncates and two streams on one file would
    // overwrite each other.
    if (const std::optional<fs::path> twice = shared_output(f)) {
        std::cerr << "kalotra: " << twice->string() << " is named for two outputs of the run\n";
        return 2;
    }
    // Opened before the outputs, so a missing deck leaves the reports of an earlier run untouched.
    std::ifstream deck(f.deck, std::ios::binary);
    if (!deck) {
        std::cerr << "kalotra: cannot open deck " << f.deck.string() << ": " << std::strerror(errno)
                  << "\n";
        return 2;
    }
    std::ofstream listing, reference;
    if (!open_output(listing, f.listing)) return 2;
    if (!open_output(reference, f.reference)) {
        // The listing has just been created or emptied; it is removed so that no empty report
        // stays behind.
        listing.close();
        fs::remove(f.listing);
        return 2;
    }
    bind_input_channel(CH_DECK, &deck);
    bind_channel(CH_LISTING, &listing);
    bind_channel(CH_REFERENCE, &reference);
    set_channel_path(CH_RESULT, f.result);
    set_channel_path(CH_DOPING, f.doping);
    try {
        // A failure here counts as unusable files, status 2, because no phase has run yet; both
        // empty reports are removed.
        start_exports({f.table, f.field_dir, f.stem, f.progress});
    } catch (const std::runtime_error& failure) {
        std::cerr << "kalotra: " << failure.what() << "\n";
        listing.close();
        reference.close();
        fs::remove(f.listing);
        fs::remove(f.reference);
        return 2;
    }

    int status = 0;
    try {
        KALOTR();
        // Inside the try, so an exception from this last flush gives status 1 and DONE is not
        // printed.
        flush_channels();
        if (!f.quiet) std::cout << "*KALOTRA* DONE\n";
    } catch (const FatalStop& stop) {
        // FatalStop does not derive from std::exception and needs its own handler. ABTKAL has
        // already written its lines to both reports, so only the console is served here.
        std::cerr << stop.message << "\n";
        status = 1;
    } catch (const std::exception& failure) {
        // A file of the run failed: the reports say so as a fatal stop would.
        write_records(CH_LISTING, "('0')");
        // T12 starts the text in column 12, after eleven blanks.
        for (int channel : {CH_LISTING, CH_REFERENCE})
            write_records(channel, "(T12,A)", {failure.what()});
        flush_channels();
        std::cerr << "kalotra: " << failure.what() << "\n";
        status = 1;
    }
    // Reached after a normal end and after either kind of caught failure, so the cleanup is the
    // same for all three.
    stop_exports();
    // The streams are destroyed when this function returns, so the channels must let go of them
    // first.
    bind_channel(CH_LISTING, nullptr);
    bind_channel(CH_REFERENCE, nullptr);
    bind_input_channel(CH_DECK, nullptr);
    remove_scratch_directory();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::optional<FileNames> files =
            parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
        // No file names means that help or the version was printed, which counts as success.
        if (!files) return 0;
        return run(*files);
    } catch (const UsageError& e) {
        std::cerr << "kalotra: " << e.what() << "\n" << "try 'kalotra --help'\n";
        return 2;
    }
}
