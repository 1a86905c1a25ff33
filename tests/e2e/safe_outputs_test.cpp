// Outputs that are never lost or mixed up: each case runs the program as a
// process of its own and checks the exit status, standard error, which files
// exist and what they hold.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "e2e/program_run.h"
#include "support/full_device.h"
#include "e2e/masked_text.h"

namespace {

using namespace e2e;  // the program runs and their files

// The short deck of most cases: it asks only for the one-dimensional level, and has no B=YES on
// EN, so the /dev/null listing case can demand that no t.res appears. Cases that protect the deck
// compare the file with this whole string.
const std::string kGood =
    "SAFE OUTPUTS\n"
    "DEVICE C=N L=1E-4 T=2E-6 W=1E-3\n"
    "PROFILE NB=1E16 NS=1E20 TE=1000 TI=3600\n"
    "BIAS UD=0.1 UG=2\n"
    "OP MODEL=1-D\n"
    "EN\n";

// B=YES on EN asks for the result file. The /dev/full case depends on it: only a run that writes
// result data can fail on the full device.
const std::string kWithResult =
    "SAFE OUTPUTS WITH RESULT FILE\n"
    "DEVICE C=N L=1E-4 T=2E-6 W=1E-3\n"
    "PROFILE NB=1E16 NS=1E20 TE=1000 TI=3600\n"
    "BIAS UD=0.1 UG=2\n"
    "EN B=YES\n";

// A 0.5 um device at the avalanche level: the second drain voltage diverges.
const std::string kStops =
    "AVALANCHE RUNAWAY\n"
    "DEVICE C=N L=0.5E-4 T=1.5E-6 W=1E-3\n"
    "PROFILE NB=3E16 NS=1E20 TE=950 TI=1200\n"
    "BIAS UD=4 UG=2\n"
    "STEP DD=1 ND=1\n"
    "OP MODEL=AVL\n"
    "OU NO=YES\n"
    "EN\n";

// A deck with the capacitance report, whose table has more columns.
const std::string kCapacitance =
    "CAPACITANCES\n"
    "DEVICE C=N L=1E-4 T=2E-6 W=1E-3\n"
    "PROFILE NB=1E16 NS=1E20 TE=1000 TI=3600\n"
    "BIAS UD=0.1 UG=2 JC=G VI=0.01\n"
    "OP MODEL=1-D\n"
    "EN\n";

// A deck that is refused for a caution and for missing DEVICE data.
const std::string kRefused =
    "REFUSED\n"
    "PROFILE NB=1E18 NS=1E20 TE=1000 TI=3600\n"
    "BIAS UD=0.1 UG=2\n"
    "EN\n";

// Appends one Fortran unformatted record of doubles (4-byte length markers).
void record(std::string& file, const std::vector<double>& values) {
    // The marker is the payload size in bytes, not the count of values: the 2 doubles of the first
    // record give 16, the 8 of a level give 64. The same marker stands before and after the
    // payload, in the byte order of this machine.
    const std::uint32_t n = static_cast<std::uint32_t>(values.size() * sizeof(double));
    file.append(reinterpret_cast<const char*>(&n), 4);
    file.append(reinterpret_cast<const char*>(values.data()), n);
    file.append(reinterpret_cast<const char*>(&n), 4);
}

// A one-dimensional doping file of a p-type substrate with source/drain donors:
// pairs (value, derivative) of source/drain acceptors and donors, channel
// acceptors and donors; the channel acceptors of the deepest level are
// `deepest_acceptors`, and `slope` is the derivative of the channel donors.
std::string doping_file(double deepest_acceptors, double slope) {
    // Spacing of the 100 levels, also the second value of the first record. The levels start at 0
    // and the deepest lies at 99 * 1e-6 = 9.9e-5.
    const double delta = 1e-6;
    std::string file;
    record(file, {0.0, delta});
    for (int j = 1; j <= 100; ++j) {
        const double r = (j - 1) * delta;
        // A Gaussian with decay length 1e-5: 1e20 at j = 1, about 3.7e19 at j = 11, and about
        // 3e-23 at j = 100. So the donors play no part at the deepest level, where the substrate
        // doping is decided.
        const double nd = 1e20 * std::exp(-(r / 1e-5) * (r / 1e-5));
        // Only level 100 takes the argument. With 0.0 the channel has neither acceptors nor donors
        // there, which is the zero net doping one case needs; with 1e16 the channel acceptors are
        // uniform.
        const double na = j == 100 ? deepest_acceptors : 1e16;
        // The fourth value is the exact derivative of the Gaussian, 1e-10 being the decay length
        // squared. The channel donors stay 0 on each level whatever `slope` is, so a slope of
        // -1e200 alters the derivative only and the file itself still holds finite numbers.
        record(file, {1e16, 0.0, nd, -2.0 * r / 1e-10 * nd, na, 0.0, 0.0, slope});
    }
    return file;
}

// FI=1 stands in place of the doping values on PROFILE. A case using this deck must also write a
// .dop file with the stem of the deck, as z.deck and z.dop.
const std::string kFromDopingFile =
    "FROM A DOPING FILE\nDEVICE C=N L=1E-4 T=2E-6 W=1E-3\nPROFILE FI=1\nBIAS UD=0.1 UG=2\nEN\n";

// Tells whether the path still leads to a character device; a missing path or a regular file put
// in its place gives false. stat follows symbolic links, so a link to a device counts as one.
bool is_char_device(const char* path) {
    struct stat st {};
    return ::stat(path, &st) == 0 && S_ISCHR(st.st_mode);
}

// Locks `path` exclusively from this process, as another run writing it would.
// The descriptor stays open; the lock lasts until this process closes some
// descriptor of the file (reading the file back does).
void hold_lock(const fs::path& path) {
    // A write lock needs a descriptor open for writing. Without O_CREAT the file must exist
    // beforehand. A record lock belongs to the process and is not inherited over fork, so a
    // program started from here meets it as the lock of another process.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << path;
    // The zeroed start and length, with SEEK_SET, cover the whole file: a length of 0 means up to
    // its end, however far it grows.
    struct flock l {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    // F_SETLK fails at once instead of waiting when the lock is taken. A failed ASSERT leaves only
    // this helper; the caller goes on with the failure recorded.
    ASSERT_EQ(::fcntl(fd, F_SETLK, &l), 0) << path;
}

// One run: what is set up in its directory, the command line, and what must come of it.
struct Case {
    const char* what;
    // Called with the case's own new directory, before the program starts there.
    std::function<void(const fs::path&)> setup;
    std::string args;
    // In the table, 0 is a complete run, 1 a refused deck or a failure while running, 2 a refusal
    // before the calculation, and 3 a complete run with stopped bias points.
    int status;
    // Each piece is searched for by itself, so their order is not checked. An empty list is a
    // check too: standard error must then be empty.
    std::vector<std::string> err_has;           // pieces of standard error
    std::vector<std::string> absent;            // files that must not exist afterwards
    std::vector<std::pair<std::string, std::string>> equal;     // file, its whole content
    std::vector<std::pair<std::string, std::string>> contains;  // file, a piece of it
    // Placed between the cd and the program, so it can be an assignment such as TMPDIR=/proc or a
    // command list ending in &&. From this member on there are defaults, and most rows stop before
    // it.
    std::string prefix = "";                    // shell words before the command
    bool needs_full_device = false;
    std::vector<std::pair<std::string, std::string>> lacks = {};  // file, a piece it must not hold
};

// The usual setup. The name t.deck fixes the default output names t.lis, t.ref and t.csv that the
// rows look for.
void deck(const fs::path& d) { write_file(d / "t.deck", kGood); }

void deck_and_fifo(const fs::path& d) {
    deck(d);
    ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0600), 0);
}

// Rows are filled by position, so a new member belongs at the end, with a default. A row that sets
// `lacks` must spell out `prefix` and `needs_full_device` first, as the doping file rows do with
// "" and false.
const std::vector<Case>& cases() {
    static const std::vector<Case> table = {
        {"a deck named like the listing is refused and kept",
         [](const fs::path& d) { write_file(d / "run.lis", kGood); }, "run.lis", 2,
         {"kalotra: listing run.lis is the deck run.lis; nothing was written\n"}, {"run.ref"},
         {{"run.lis", kGood}}, {}},
        {"--listing naming the deck", deck, "--listing t.deck t.deck", 2,
         {"listing t.deck is the deck t.deck"}, {"t.ref"}, {{"t.deck", kGood}}, {}},
        {"--reference naming the deck through a symbolic link",
         [](const fs::path& d) {
             // The link target is relative to the directory of the link, so link.ref leads to the
             // t.deck beside it: two different names for one file, which a comparison of names
             // would miss.
             deck(d);
             fs::create_symlink("t.deck", d / "link.ref");
         },
         "--reference link.ref t.deck", 2, {"reference file link.ref is the deck t.deck"},
         {"t.lis"}, {{"t.deck", kGood}}, {}},
        {"two outputs naming one file", deck, "--listing a.out --reference a.out t.deck", 2,
         {"reference file a.out is the same file as the listing a.out"}, {"a.out", "t.lis"}, {}, {}},
        {"the result file naming the doping file",
         [](const fs::path& d) {
             // This deck has no FI=1 and so does not ask for a doping file; t.dop must be
             // protected all the same, just because it carries the stem of the deck.
             deck(d);
             write_file(d / "t.dop", "doping");
         },
         "--result t.dop t.deck", 2, {"result file t.dop is the doping file t.dop"}, {"t.lis"},
         {{"t.dop", "doping"}}, {}},
        {"a listing to /dev/null", deck, "--listing /dev/null t.deck", 0, {}, {"t.lis", "t.res"}, {},
         {{"t.ref", " KALOTRA DONE\n"}}},
        {"a result file to /dev/null",
         [](const fs::path& d) { write_file(d / "r.deck", kWithResult); },
         "--result /dev/null r.deck", 0, {}, {"r.res"}, {}, {{"r.lis", "DRAIN CURRENT"}}},
        // The shell's `exec 3>fifo` returns only once cat has opened the FIFO, so
        // the reader is there before the run opens it (a FIFO without one is refused).
        {"a listing into a FIFO", deck_and_fifo,
         "--listing fifo t.deck", 0, {}, {"t.lis"}, {}, {{"copy", "DRAIN CURRENT"}},
         "{ cat fifo > copy & } && exec 3>fifo &&"},
        {"a FIFO without a reader as the result file is refused at once", deck_and_fifo,
         "--result fifo t.deck", 2, {"cannot open result file fifo: No such device or address"},
         {"t.lis", "t.ref"}, {}, {}},
        {"a directory as the deck", [](const fs::path& d) { fs::create_directory(d / "x.deck"); },
         "x.deck", 2, {"kalotra: deck x.deck is not a regular file\n"}, {"x.lis", "x.ref"}, {}, {}},
        {"/dev/zero as the deck", [](const fs::path& d) { fs::create_directory(d / "out"); },
         "-o out /dev/zero", 2, {"deck /dev/zero is not a regular file"},
         {"out/zero.lis", "out/zero.ref"}, {}, {}},
        {"a FIFO as the deck",
         [](const fs::path& d) { ASSERT_EQ(::mkfifo((d / "f.deck").c_str(), 0600), 0); }, "f.deck",
         2, {"deck f.deck is not a regular file"}, {"f.lis", "f.ref"}, {}, {}},
        {"a deck where no output can be written suggests -o", [](const fs::path&) {},
         "/proc/version", 2, {"cannot open listing /proc/version.lis: ", "-o DIR"}, {}, {}, {}},
        {"stopped bias points give exit status 3",
         [](const fs::path& d) { write_file(d / "s.deck", kStops); }, "s.deck", 3,
         {"kalotra: bias point UG=2 UD=5 UB=0 US=0 V stopped: ITERATION FOR THE DRAIN CURRENT "
          "SEEMS TO DIVERGE\n"
          "1 of 2 bias points stopped; see s.lis; --ramp may solve them by continuation, "
          "--breakdown IMAX trace the drain characteristic beyond them\n"},
         {}, {}, {{"s.lis", "*** CALCULATION STOPPED"}}},
        {"a breakdown current that is no positive number is refused at once", deck,
         "--breakdown -1E-3 t.deck", 2,
         {"kalotra: --breakdown needs a positive drain current in A, not '-1E-3'\n"},
         {"t.lis", "t.ref", "t.csv"}, {}, {}},
        {"a breakdown current with trailing text is refused at once", deck,
         "--breakdown 1mA t.deck", 2, {"--breakdown needs a positive drain current in A, not '1mA'"},
         {"t.lis", "t.ref"}, {}, {}},
        {"--breakdown on a deck without avalanche generation is refused", deck,
         "--breakdown 1E-3 t.deck", 2,
         {"kalotra: --breakdown needs MODEL=AVL or HOT: the deck's model level computes no "
          "avalanche generation\n"},
         {"t_breakdown.csv"}, {}, {}},
        {"a refused deck lists every message where it stands",
         [](const fs::path& d) { write_file(d / "r.deck", kRefused); }, "r.deck", 1,
         {"r.deck:2:9: caution: value out of range (P) at 'NB=1E18': accepted 5E13 to 5E17\n"
          "r.deck:4:1: error: MISSING DATA ON *DEVICE* STATEMENT: L, W, T and C not given (L, W, T "
          "and C are required)\n"
          "ERROR(S) ON INPUT FILE\n"
          "kalotra: deck refused with 1 error, 1 caution and 0 warnings; see r.lis\n"},
         {}, {}, {{"r.lis", "PHYSICAL ERROR(S)"}}},
        {"a full device as the listing", deck, "--listing /dev/full t.deck", 1,
         {"kalotra: cannot write listing /dev/full: No space left on device\n"}, {"t.lis"}, {},
         {{"t.ref", "cannot write listing /dev/full: No space left on device"}}, "", true},
        {"a full device as the reference file", deck, "--reference /dev/full t.deck", 1,
         {"kalotra: cannot write reference file /dev/full: No space left on device\n"}, {"t.ref"},
         {}, {{"t.lis", "cannot write reference file /dev/full"}}, "", true},
        {"a full device as the result file",
         [](const fs::path& d) { write_file(d / "r.deck", kWithResult); },
         "--result /dev/full r.deck", 1,
         {"kalotra: cannot write result file /dev/full: No space left on device\n"}, {"r.res"}, {},
         {{"r.ref", "cannot write result file /dev/full"}}, "", true},
        {"a full device as the table", deck, "--csv /dev/full t.deck", 1,
         {"kalotra: cannot write table /dev/full: No space left on device\n"}, {"t.csv"}, {},
         {{"t.lis", "cannot write table /dev/full: No space left on device"},
          {"t.ref", "cannot write table /dev/full: No space left on device"}},
         "", true},
        {"a table that another run is writing is refused, and nothing is touched",
         [](const fs::path& d) {
             deck(d);
             write_file(d / "t.csv", "another run's table\n");
             // An old listing that survives shows that the lock on the table is noticed before any
             // other output is emptied.
             write_file(d / "t.lis", "an old listing\n");
             // Must come after t.csv is written: the file has to exist, and closing any descriptor
             // of it in this process would drop the lock again.
             hold_lock(d / "t.csv");
         },
         "t.deck", 2, {"kalotra: table t.csv is being written by another run\n"}, {"t.ref"},
         {{"t.csv", "another run's table\n"}, {"t.lis", "an old listing\n"}}, {}},
        {"a FIFO without a reader as the table is refused at once", deck_and_fifo,
         "--csv fifo t.deck", 2, {"cannot open table fifo: No such device or address"},
         {"t.lis", "t.ref"}, {}, {}},
        {"a table into a FIFO gets one header, with the capacitance columns the deck asks for",
         [](const fs::path& d) {
             // With JC=G the header must run on to G_BB_S. The second expected piece joins the end
             // of the header to the first row, so a second header between them would fail, and
             // `lacks` excludes a header that ends at the message column.
             write_file(d / "c.deck", kCapacitance);
             ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0600), 0);
         },
         "--csv fifo c.deck", 0, {}, {"c.csv"}, {},
         {{"copy", "status,message,C_GG_F,"}, {"copy", ",G_BB_S\n1,0,2,0.1,0,1-D,"}},
         "{ cat fifo > copy & } && exec 3>fifo &&", false, {{"copy", "status,message\n"}}},
        {"a field file that is not a regular file is left as it was",
         [](const fs::path& d) {
             deck(d);
             // The directory is made here so that a FIFO can occupy the name of the first data
             // set. The obstacle is met only when that file is written, hence status 1 with a
             // listing that reports it.
             fs::create_directory(d / "v");
             ASSERT_EQ(::mkfifo((d / "v" / "t_0001.vtr").c_str(), 0600), 0);
         },
         "--vtk v t.deck", 1,
         {"kalotra: cannot write field file v/t_0001.vtr: not a regular file (left as it was)\n"},
         {"v/t.pvd"}, {}, {{"t.lis", "cannot write field file v/t_0001.vtr: not a regular file"}}},
        {"a field directory that cannot be created leaves the old listing as it was",
         [](const fs::path& d) {
             deck(d);
             write_file(d / "t.lis", "an old listing\n");
             // A regular file as a parent component makes it impossible to create plain/v,
             // whatever the permissions are.
             write_file(d / "plain", "a file, not a directory\n");
         },
         "--vtk plain/v t.deck", 2, {"kalotra: cannot create field directory plain/v: "},
         {"t.ref", "t.csv"}, {{"t.lis", "an old listing\n"}}, {}},
        {"a field directory where no file can be created is refused before any work", deck,
         "--vtk /proc t.deck", 2, {"kalotra: cannot write field files into /proc: "},
         {"t.lis", "t.ref", "t.csv"}, {}, {}},
        {"a listing that is a link to nothing is refused without the advice of -o",
         [](const fs::path& d) {
             deck(d);
             // The directory of the target is missing as well, so nothing could be created through
             // the link. The expected message has its newline right after the reason, which leaves
             // no place for the -o advice on that line.
             fs::create_symlink("nowhere/t.lis", d / "t.lis");
         },
         "t.deck", 2, {"kalotra: cannot open listing t.lis: a symbolic link to a file that does not exist\n"},
         {"t.ref", "t.csv"}, {}, {}, "", false, {}},
        {"an output that cannot be opened leaves no field directory", deck,
         "--vtk v --listing /proc/t.lis t.deck", 2, {"kalotra: cannot open listing /proc/t.lis: "},
         {"v", "t.ref", "t.csv"}, {}, {}},
        {"an output named as a field file of the run is refused: the run would remove it", deck,
         "--vtk v --listing v/t.pvd t.deck", 2,
         {"kalotra: listing v/t.pvd is a field file of the field directory v; nothing was written\n"},
         {"v", "t.ref", "t.csv"}, {}, {}},
        {"also a table named as a data set, the directory spelled otherwise", deck,
         "--vtk v --csv ./v/t_0001.vtr t.deck", 2,
         {"kalotra: table ./v/t_0001.vtr is a field file of the field directory v; nothing was written\n"},
         {"v", "t.lis", "t.ref"}, {}, {}},
        {"an output that cannot be opened leaves no output directory, nor its parents", deck,
         "-o new/out --listing /proc/t.lis t.deck", 2, {"kalotra: cannot open listing /proc/t.lis: "},
         {"new"}, {}, {}},
        {"zero net substrate doping in a doping file stops the point",
         [](const fs::path& d) {
             write_file(d / "z.deck", kFromDopingFile);
             // Zero acceptors at the deepest level, with no slope: the net substrate doping is
             // then exactly 0.
             write_file(d / "z.dop", doping_file(0.0, 0.0));
         },
         "z.deck", 3,
         {"stopped: THE DOPING FILE GIVES ZERO NET SUBSTRATE DOPING: NO FINITE SOLUTION\n"
          "1 of 1 bias points stopped; see z.lis\n"},
         {}, {},
         {{"z.lis", "          *** CALCULATION STOPPED\n          *** THE DOPING FILE GIVES ZERO"},
          {"z.ref", "*** THE DOPING FILE GIVES ZERO NET SUBSTRATE DOPING"}},
         "", false, {{"z.lis", "NaN"}}},
        {"a doping slope of -1E200 stops the point instead of printing NaN",
         [](const fs::path& d) {
             write_file(d / "s.deck", kFromDopingFile);
             // The acceptors are the ordinary 1e16 here, so the slope alone makes the point fail.
             write_file(d / "s.dop", doping_file(1e16, -1e200));
         },
         "s.deck", 3,
         {"stopped: A COMPUTED QUANTITY IS NOT A FINITE NUMBER\n1 of 1 bias points stopped; see s.lis\n"},
         {}, {}, {{"s.lis", "          *** A COMPUTED QUANTITY IS NOT A FINITE NUMBER\n"}}, "", false,
         {{"s.lis", "NaN"}, {"s.ref", "NaN"}}},
        {"a TMPDIR that does not exist is warned about", deck, "t.deck", 0,
         {"kalotra: warning: TMPDIR /nonexistent-kalotra-tmp does not exist; using /tmp\n"}, {}, {},
         {{"t.ref", " KALOTRA DONE\n"}}, "TMPDIR=/nonexistent-kalotra-tmp"},
        {"a scratch file that cannot be created ends the run", deck, "t.deck", 1,
         {"kalotra: array slot file /proc/kalotra-", ": cannot create: "}, {}, {},
         {{"t.lis", "array slot file /proc/kalotra-"}}, "TMPDIR=/proc"},
        {"a TMPDIR that is a file is warned about", deck, "t.deck", 0,
         {"kalotra: warning: TMPDIR t.deck is not a directory; using /tmp\n"}, {}, {},
         {{"t.ref", " KALOTRA DONE\n"}}, "TMPDIR=t.deck"},
    };
    return table;
}

}  // namespace

// All cases share the directory of one fixture, so each gets a numbered subdirectory and cannot
// see the files of another. The checks are mostly EXPECT, which lets the later cases run after a
// failure.
TEST_F(Program, OutputsAreNeverLostOrMixedUp) {
    const bool full_device = support::full_device_available();
    int k = 0;
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        // The case is passed over with a printed note; GTEST_SKIP would leave the whole test and
        // drop the cases after it.
        if (c.needs_full_device && !full_device) {
            std::printf("skipped '%s': /dev/full is not a character device here\n", c.what);
            continue;
        }
        // Counted only for cases that run, so a number is not the row's position once one was
        // skipped. The command below enters the same number.
        const fs::path sub = dir / std::to_string(++k);
        fs::create_directories(sub);
        c.setup(sub);
        // The program starts inside the case's directory, so the relative names in `args`,
        // `absent` and `equal` mean the same files. For TMPDIR=/proc in case 5 the words would be
        // "cd 5 && TMPDIR=/proc".
        const Outcome r = run(c.args, "cd " + std::to_string(k) + " && " + c.prefix);
        EXPECT_EQ(r.status, c.status) << r.err;
        // Status 3 prints the closing line as well, since the run went through all its points;
        // with 1 or 2 standard output must stay empty.
        EXPECT_EQ(r.out, c.status == 0 || c.status == 3 ? "*KALOTRA* DONE\n" : "");
        if (c.err_has.empty()) {
            EXPECT_EQ(r.err, "");
        }
        for (const std::string& piece : c.err_has) EXPECT_NE(r.err.find(piece), std::string::npos) << r.err;
        // symlink_status looks at the name itself. Plain exists() follows links and would report a
        // dangling link as absent.
        for (const std::string& f : c.absent) EXPECT_FALSE(fs::exists(fs::symlink_status(sub / f))) << f;
        // Reading t.csv back in the lock case ends the lock, which is harmless now that the run is
        // over.
        for (const auto& [f, text] : c.equal) EXPECT_EQ(read_file(sub / f), text) << f;
        for (const auto& [f, piece] : c.contains) {
            // Up to 200 waits of 10 ms, about 2 s, for the background cat to finish its copy. A
            // file that already holds the piece costs no wait, and the check after the loop reads
            // once more to decide.
            for (int wait = 0; wait < 200 && read_file(sub / f).find(piece) == std::string::npos; ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));  // a FIFO reader may lag
            EXPECT_NE(read_file(sub / f).find(piece), std::string::npos) << f;
        }
        // Comes after `contains` on purpose: for a FIFO copy that loop has already waited for the
        // header and first row, so an unwanted header would be there to be found.
        for (const auto& [f, piece] : c.lacks) EXPECT_EQ(read_file(sub / f).find(piece), std::string::npos) << f;
    }
    // Checked once after all cases, because an output put in place by removing or renaming would
    // turn the device into an ordinary file.
    EXPECT_TRUE(is_char_device("/dev/null")) << "/dev/null was replaced";
}

// A solo run gives the expected reports. Then a child process starts the same sweep into out, a
// second run aims at the same files while the first is busy, and the first run's reports must
// still match the solo ones.
TEST_F(Program, TwoRunsOnTheSameOutputs) {
    // ND=12 gives 13 points, UD = 0.1 to 2.5 V, so that the first run is still at work when the
    // second one starts.
    const std::string sweep =
        "TWO RUNS\n"
        "DEVICE C=N L=1E-4 T=2E-6 W=1E-3\n"
        "PROFILE NB=1E16 NS=1E20 TE=950 TI=1800\n"
        "BIAS UD=0.1 UG=1\n"
        "STEP DD=0.2 ND=12\n"
        "EN\n";
    for (const char* d : {"d1", "d2", "solo", "out", "tmp"}) fs::create_directories(dir / d);
    write_file(dir / "d1" / "x.deck", sweep);
    // The same file name as in d1 gives the same output names in out, while the different deck
    // would make any text of the second run show up in the comparison.
    write_file(dir / "d2" / "x.deck", kGood);
    write_file(dir / "solo" / "x.deck", sweep);
    // Without -o the reports land beside the deck, in solo, where the last loop reads them.
    ASSERT_EQ(run("solo/x.deck").status, 0);

    // The first run holds its outputs while the second one tries the same files.
    const pid_t first = [&] {
        // The child must never return into the test body: it ends in execl or in _exit.
        const pid_t child = fork();
        if (child == 0) {
            // The child needs the same working directory for its relative paths, and its closing
            // line is kept out of the test's output. _exit skips the exit handlers and the
            // buffered output copied from the parent; 127 then fails the status check below.
            if (::chdir(dir.c_str()) != 0 || !std::freopen("/dev/null", "w", stdout)) _exit(127);
            ::execl(KALOTRA_BINARY, KALOTRA_BINARY, "-o", "out", "d1/x.deck", static_cast<char*>(nullptr));
            _exit(127);
        }
        return child;
    }();
    ASSERT_GT(first, 0);
    // Waits until the reference file shows an iteration, so the first run has its outputs open and
    // is calculating. The limit is 4000 * 5 ms = 20 s. Closing the file here does not touch the
    // child's locks, which belong to another process.
    for (int k = 0; k < 4000 && read_file(dir / "out" / "x.ref").find("ITERATION FOR MODEL") ==
                                    std::string::npos; ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Has to run before waitpid: once the first run has ended, nothing would hold the files.
    const Outcome second = run("-o out d2/x.deck");
    int raw = 0;
    ::waitpid(first, &raw, 0);
    // The exit status has a meaning only for a normal exit, so a child ended by a signal fails
    // here.
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 0);
    EXPECT_EQ(second.status, 2);
    EXPECT_EQ(second.out, "");
    // The listing is the output named in the refusal, and an exact match also rules out further
    // messages.
    EXPECT_EQ(second.err, "kalotra: listing out/x.lis is being written by another run\n");
    for (const char* report : {"x.lis", "x.ref"})
        EXPECT_EQ(e2e::masked(read_file(dir / "out" / report)),
                  e2e::masked(read_file(dir / "solo" / report)))
            << report;
}
