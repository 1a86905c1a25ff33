// End-to-end runs of the built program: files, console messages and exit status.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/program_run.h"

namespace {

using e2e::Outcome;
using e2e::Program;
using e2e::read_file;
using e2e::write_file;
namespace fs = std::filesystem;

// A sweep of 441 bias points at model level `model`, long enough to be interrupted.
std::string long_sweep(const std::string& model) {
    // NG=20 and ND=20 count steps, not values, so there are 21 gate and 21 drain values, and 21 x
    // 21 = 441 points. The model is pasted into the OP statement as it stands.
    return "LONG SWEEP\n"
           "DEVICE C=N L=1E-4 T=2E-6 W=1E-3\n"
           "PROFILE NB=1E16 NS=1E20 TE=950 TI=1800\n"
           "BIAS UD=0.1 UG=0\n"
           "STEP DG=0.1 NG=20 DD=0.1 ND=20\n"
           "OP MODEL=" + model + "\n"
           "EN\n";
}

// Starts the program on `deck` in `dir` without waiting for it, its scratch
// files in `tmp` unless that is empty; returns the child's process id.
pid_t start_program(const fs::path& dir, const char* deck, const fs::path& tmp) {
    // The parent returns at once, with -1 if the fork failed, so callers check the id before they
    // signal it. The settings made below affect the child alone.
    const pid_t child = fork();
    if (child != 0) return child;
    if (!tmp.empty()) ::setenv("TMPDIR", tmp.c_str(), 1);
    // Comes before the exec because the deck name is relative; the outputs land in the test
    // directory for the same reason.
    if (::chdir(dir.c_str()) != 0) _exit(127);
    ::execl(KALOTRA_BINARY, KALOTRA_BINARY, deck, static_cast<char*>(nullptr));
    _exit(127);
}

// One bias point and no OP statement; the progress line of such a run shows the model 2-D. EN
// without B=YES asks for no result file.
const std::string kAccepted =
    "E2E DEVICE\n"
    "DEVICE C=N L=1E-4 T=2E-6 W=1E-3\n"
    "PROFILE NB=1E16 NS=1E20 TE=1000 TI=3600\n"
    "BIAS UD=0.1 UG=2\n"
    "EN\n";

// The DEVICE line has exactly two errors, the second L at column 33 and the unknown X at column
// 40. Tests below depend on these columns, so moving a word in that line changes their expected
// texts.
const std::string kRefused =
    "BAD DEVICE\n"
    "DEVICE C=N L=1E-4 T=2E-6 W=1E-3 L=2E-4 X=1\n"
    "PROFILE NB=1E16 NS=1E20 TE=1000 TI=3600\n"
    "BIAS UD=0.1 UG=2\n"
    "EN\n";

}  // namespace

// Follows a good deck through its three channels: the closing message alone on standard output,
// nothing on standard error, and the listing and reference with their opening lines and echoed
// statements.
TEST_F(Program, AcceptedDeckEndsWithTheClosingMessage) {
    write_file(dir / "good.deck", kAccepted);
    const Outcome r = run("good.deck");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "*KALOTRA* DONE\n");
    EXPECT_EQ(r.err, "");
    const std::string listing = read_file(dir / "good.lis");
    const std::string reference = read_file(dir / "good.ref");
    // rfind with start position 0 can match only at the very beginning, so comparing with 0 tests
    // for a prefix.
    EXPECT_EQ(listing.rfind("1\n          KALOTRA 4.0 PC", 0), 0u) << listing;
    EXPECT_NE(listing.find("\n          E2E DEVICE\n0\n          DEVICE C=N"), std::string::npos);
    EXPECT_EQ(reference.rfind("1          *KALOTRA* REFERENCE FILE", 0), 0u) << reference;
    EXPECT_NE(reference.find("\n           BIAS UD=0.1 UG=2\n"), std::string::npos);
    EXPECT_NE(reference.find(" INITIAL PROCESSING\n\n"), std::string::npos) << reference;
    EXPECT_NE(reference.find("\n             2.59E+16 = SCALING FACTOR FOR CONCENTRATIONS\n"),
              std::string::npos);
    EXPECT_NE(reference.find("\n           GRID ("), std::string::npos);
    EXPECT_NE(reference.find(" KALOTRA DONE\n"), std::string::npos);
    // The deck does not ask for a result file, so none may appear.
    EXPECT_FALSE(fs::exists(dir / "good.res"));
}

TEST_F(Program, RefusedDeckStopsWithTheErrorSummary) {
    write_file(dir / "bad.deck", kRefused);
    const Outcome r = run("bad.deck");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // The whole text is compared: one line per error with deck line and column, then the summary
    // and the counts. Status 1 is for a deck that was read and refused; a file or command line
    // problem gives 2.
    EXPECT_EQ(r.err,
              "bad.deck:2:33: error: occurrence (O) at 'L=2E-4'\n"
              "bad.deck:2:40: error: syntax (S) at 'X=1'\n"
              "ERROR(S) ON INPUT FILE\n"
              "kalotra: deck refused with 2 errors, 0 cautions and 0 warnings; see bad.lis\n");
    const std::string listing = read_file(dir / "bad.lis");
    // The second L (deck column 33) and the unknown X (column 40), each marked under its column.
    const std::string marker_o = "\n *ERROR*" + std::string(43 - 9, ' ') + "O\n";
    // The listing shows the deck ten columns to the right, so column 33 becomes 43 and column 40
    // becomes 50. " *ERROR*" fills 8 columns; with 50 - 9 = 41 blanks that makes 49, and the S
    // stands in column 50.
    const std::string marker_s = " *ERROR*" + std::string(50 - 9, ' ') + "S\n";
    // Searching for the joined text also demands that the S line follows the O line directly.
    EXPECT_NE(listing.find(marker_o + marker_s), std::string::npos) << listing;
    EXPECT_NE(listing.find("\n        1 SYNTAX ERROR(S)\n        1 OCCURENCE ERROR(S)\n"),
              std::string::npos)
        << listing;
    const std::string reference = read_file(dir / "bad.ref");
    EXPECT_NE(reference.find("\n        1 SYNTAX ERROR(S)\n        1 OCCURENCE ERROR(S)\n"),
              std::string::npos);
    // The closing line would tell a reader of the reference file that the run was completed.
    EXPECT_EQ(reference.find("KALOTRA DONE"), std::string::npos);
}

TEST_F(Program, EmptyDeckIsAFatalStop) {
    write_file(dir / "empty.deck", "");
    // An empty file exists and can be opened, so it ends with status 1 like a refused deck and
    // still gets a listing that gives the reason.
    const Outcome r = run("empty.deck");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "INPUT FILE EMPTY\n");
    EXPECT_NE(read_file(dir / "empty.lis").find("           INPUT FILE EMPTY"), std::string::npos);
}

TEST_F(Program, WindowsLineEndsReadLikeUnixOnes) {
    std::string crlf;
    // Only the line ends change. The refused deck is used so that error markers and their columns
    // are compared too; a carriage return counted as part of a line could show up there.
    for (char c : kRefused) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    write_file(dir / "unix.deck", kRefused);
    write_file(dir / "dos.deck", crlf);
    run("unix.deck");
    run("dos.deck");
    // The listings differ only in the date stamp of the header line.
    auto without_header = [](std::string s) { return s.substr(s.find('\n', 2)); };
    // A listing starts with "1" and a line end at position 1. Searching from position 2 therefore
    // finds the end of the header line, and the comparison covers what comes after it.
    EXPECT_EQ(without_header(read_file(dir / "unix.lis")), without_header(read_file(dir / "dos.lis")));
}

TEST_F(Program, MissingDeckLeavesNoOutputFiles) {
    const Outcome r = run("absent.deck");
    // Status 2 sets a deck that cannot be opened apart from one that was read and refused, which
    // gives 1.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("absent.deck"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "absent.lis"));
    EXPECT_FALSE(fs::exists(dir / "absent.ref"));
}

TEST_F(Program, OutputDirectoryAndExplicitNames) {
    write_file(dir / "good.deck", kAccepted);
    EXPECT_EQ(run("-o new/out good.deck").status, 0);  // a missing directory is created
    EXPECT_TRUE(fs::exists(dir / "new" / "out" / "good.lis"));
    EXPECT_TRUE(fs::exists(dir / "new" / "out" / "good.ref"));
    // good.deck is a regular file, so no directory can be made beneath it. This is how the test
    // forces the failure without depending on permissions.
    const Outcome refused = run("-o good.deck/out good.deck");
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("cannot create output directory good.deck/out"), std::string::npos) << refused.err;
    EXPECT_EQ(run("--listing a.txt --reference b.txt good.deck").status, 0);
    EXPECT_TRUE(fs::exists(dir / "a.txt"));
    EXPECT_TRUE(fs::exists(dir / "b.txt"));
}

TEST_F(Program, UnopenableOutputIsReportedAndCleanedUp) {
    write_file(dir / "good.deck", kAccepted);
    // The parent directory of a name given with --reference is not created, unlike the directory
    // of -o. The listing has a good name, so its absence shows that a failure on one output leaves
    // no other behind.
    const Outcome r = run("--reference no/such/dir/x.ref good.deck");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("no/such/dir/x.ref"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "good.lis"));
}

TEST_F(Program, WithoutDeckArgumentTheUnitFilesAreUsed) {
    // With no deck argument the input is fort.15 in the working directory, and the outputs take
    // the unit names fort.16 and fort.17.
    write_file(dir / "fort.15", kAccepted);
    EXPECT_EQ(run("").status, 0);
    EXPECT_TRUE(fs::exists(dir / "fort.16"));
    EXPECT_TRUE(fs::exists(dir / "fort.17"));
}

TEST_F(Program, CommandLineErrorsAndHelp) {
    struct Case {
        const char* args;
        int status;
        const char* text;
    };
    const Case cases[] = {
        {"--help", 0, "usage: kalotra"},
        {"--version", 0, "kalotra 4.0"},
        {"--bogus x.deck", 2, "unknown option --bogus"},
        {"a.deck b.deck", 2, "more than one deck"},
        {"-o", 2, "needs a value"},
    };
    for (const Case& c : cases) {
        // Both streams are joined below, so a case fixes the status and a piece of the text but
        // not the stream it goes to.
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_NE((r.out + r.err).find(c.text), std::string::npos) << c.args << ": " << r.out << r.err;
    }
}

TEST_F(Program, ArbitraryBytesNeverCrashTheReader) {
    std::string junk = "TITLE\n";
    // 37 is odd, so 256 consecutive steps pass through each byte value once, zero bytes and line
    // ends included: 11, 48, 85 and so on. The sequence is fixed, so a failure can be repeated.
    for (int k = 0; k < 2000; ++k) junk += static_cast<char>((k * 37 + 11) % 256);
    // Ends with an overlong word and an overlong number, to try the limits of names and values.
    junk += "\n" + std::string(300, 'A') + "=" + std::string(300, '9') + "\n";
    write_file(dir / "junk.deck", junk);
    const Outcome r = run("junk.deck");
    EXPECT_EQ(r.status, 1) << r.err;
    // The summary shows that the reader got through the whole deck and stopped in its ordinary
    // way; the status alone would not tell.
    EXPECT_NE(r.err.find("\nERROR(S) ON INPUT FILE\nkalotra: deck refused with "), std::string::npos)
        << r.err;
}

TEST_F(Program, InterruptedRunSaysSoAndLeavesNoScratchFiles) {
    // A long avalanche sweep, interrupted while it iterates, once by each signal.
    write_file(dir / "long.deck", long_sweep("AVL"));
    // Scratch files go here through TMPDIR, so the check for leftovers sees those of this run and
    // no others.
    const fs::path tmp = dir / "tmp";
    fs::create_directories(tmp);
    for (auto [signal, name] : {std::pair{SIGINT, "SIGINT"}, std::pair{SIGTERM, "SIGTERM"},
                                std::pair{SIGHUP, "SIGHUP"}}) {
        // start_long_run waits until the reference file shows an iteration. The file of the
        // previous signal already does, and would end the wait before the new run has begun to
        // iterate.
        fs::remove(dir / "long.ref");
        const pid_t child = e2e::start_long_run(dir, tmp, "long.deck");
        ASSERT_GT(child, 0);
        ::kill(child, signal);
        int raw = 0;
        ::waitpid(child, &raw, 0);
        // The raw wait status must name the signal itself, so that a parent process can tell an
        // interruption from a failure.
        EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == signal) << name;
        EXPECT_TRUE(fs::is_empty(tmp)) << "scratch files left behind";
        const std::string line = std::string("RUN INTERRUPTED BY SIGNAL ") + name + "\n";
        const std::string listing = read_file(dir / "long.lis");
        const std::string reference = read_file(dir / "long.ref");
        EXPECT_NE(listing.find("          DEVICE C=N"), std::string::npos) << name;
        EXPECT_NE(reference.find("INITIAL PROCESSING"), std::string::npos) << name;
        // The line end in front of the 0 means that the text before the marker was closed
        // properly, and nothing may follow the marker. The reference file has the same line
        // without the 0.
        EXPECT_TRUE(listing.ends_with("\n0\n           " + line)) << name << listing.substr(listing.size() - 200);
        EXPECT_TRUE(reference.ends_with("\n           " + line)) << name;
        EXPECT_EQ(read_file(dir / "stderr.txt"), "kalotra: " + line) << name;
    }
}

TEST_F(Program, KilledRunLeavesNothingInTheTemporaryDirectory) {
    write_file(dir / "long.deck", long_sweep("AVL"));
    const fs::path tmp = dir / "tmp";
    fs::create_directories(tmp);
    const pid_t child = e2e::start_long_run(dir, tmp, "long.deck");
    ASSERT_GT(child, 0);
    ::kill(child, SIGKILL);
    int raw = 0;
    ::waitpid(child, &raw, 0);
    // SIGKILL cannot be caught, so no clean-up code runs. The directory can be empty only if the
    // scratch files have no name there while the run is still going.
    EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == SIGKILL);
    EXPECT_TRUE(fs::is_empty(tmp)) << "a killed run left files behind";
}

TEST_F(Program, BiasPointsStepTheDrainInnermostThenTheGate) {
    // ND = 3 drain values and NG = 2 gate values: six points, the drain stepped first.
    write_file(dir / "steps.deck",
               "STEP ORDER\n"
               "DEVICE C=N L=1E-4 T=2E-6 W=1E-3\n"
               "PROFILE NB=1E16 NS=1E20 TE=950 TI=1800\n"
               "BIAS UD=0.1 UG=1\n"
               "STEP DD=0.1 ND=2 DG=0.5 NG=1\n"
               "OP MODEL=1-D\n"
               "OU NO=YES\n"
               "EN\n");
    ASSERT_EQ(run("steps.deck").status, 0);
    std::istringstream listing(read_file(dir / "steps.lis"));
    std::vector<std::pair<std::string, std::string>> points;  // (gate, drain) as printed
    std::string gate;
    // A gate line only updates the current gate value, and a drain line completes a point with it.
    // The pairs therefore come out in the order of the listing. The value is the 10 characters
    // after "= ", leading blanks included.
    for (std::string line; std::getline(listing, line);) {
        const std::size_t eq = line.find("= ");
        if (line.find("GATE VOLTAGE") != std::string::npos) gate = line.substr(eq + 2, 10);
        if (line.find("DRAIN VOLTAGE") != std::string::npos)
            points.emplace_back(gate, line.substr(eq + 2, 10));
    }
    // The drain goes through 0.1, 0.2 and 0.3 for gate 1.0 and then again for 1.5, which makes 3 x
    // 2 = 6 points. Steps taken in the other order would change the gate on each line.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"      1.00", "      0.10"}, {"      1.00", "      0.20"}, {"      1.00", "      0.30"},
        {"      1.50", "      0.10"}, {"      1.50", "      0.20"}, {"      1.50", "      0.30"},
    };
    EXPECT_EQ(points, expected);
}

TEST_F(Program, MissingDopingFileIsNamedOnTheConsoleAndInTheReports) {
    // The profile is to come from a file, whose name is built from that of the deck: dop.deck
    // looks for dop.dop. The failure is found during the run, so both reports exist and carry the
    // message.
    write_file(dir / "dop.deck",
               "DOPING FROM A FILE THAT IS NOT THERE\n"
               "DEVICE C=N L=1E-4 T=2E-6 W=1E-3\n"
               "PROFILE FI=1\n"
               "BIAS UD=0.1 UG=2\n"
               "EN\n");
    const Outcome r = run("dop.deck");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot open doping file"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("dop.dop"), std::string::npos) << r.err;
    for (const char* report : {"dop.lis", "dop.ref"})
        EXPECT_NE(read_file(dir / report).find("           cannot open doping file"), std::string::npos)
            << report;
}

TEST_F(Program, TableOfBiasPointsIsWrittenWhereTheOptionsSay) {
    write_file(dir / "good.deck", kAccepted);
    // Serves the cases that name no deck; good.deck serves the others.
    write_file(dir / "fort.15", kAccepted);
    fs::create_directories(dir / "out");
    struct Case {
        const char* args;
        std::vector<const char*> tables;  // the tables the run leaves, relative to dir
    };
    const Case cases[] = {
        {"good.deck", {"good.csv"}},
        {"-o out good.deck", {"out/good.csv"}},
        {"--csv t.csv good.deck", {"t.csv"}},
        {"--no-csv good.deck", {}},
        {"", {}},  // the unit files only with --csv
        {"--csv u.csv", {"u.csv"}},
    };
    for (const Case& c : cases) {
        // A table of an earlier case would be counted as one of this case. fort.csv is in the list
        // although no case expects it, since a run on the unit files might leave it.
        for (const char* stale : {"good.csv", "out/good.csv", "t.csv", "u.csv", "fort.csv"})
            fs::remove(dir / stale);
        ASSERT_EQ(run(c.args).status, 0) << c.args;
        // The whole tree is searched, so a table written in a wrong place or in addition fails the
        // comparison as well as a missing one.
        std::vector<std::string> found;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.path().extension() == ".csv") found.push_back(fs::relative(e.path(), dir).string());
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, std::vector<std::string>(c.tables.begin(), c.tables.end())) << c.args;
        for (const std::string& t : found)
            EXPECT_EQ(read_file(dir / t).rfind("point,US_V,UG_V,UD_V,UB_V,model,", 0), 0u) << t;
    }
}

TEST_F(Program, ProgressLineAndQuietRun) {
    write_file(dir / "good.deck", kAccepted);
    const Outcome progress = run("--progress good.deck");
    ASSERT_EQ(progress.status, 0);
    EXPECT_EQ(progress.out, "*KALOTRA* DONE\n");
    // regex_match has to cover the whole of standard error, so exactly one line is allowed for the
    // one point. Voltages and model are fixed; the digits of the current, the iterations and the
    // milliseconds may vary.
    const std::regex line(R"(\[1/1\] UG=2\.00 UD=0\.10 V  ID=\d\.\d{3}E-0\d A  2-D  \d+ it  \d+ ms\n)");
    EXPECT_TRUE(std::regex_match(progress.err, line)) << progress.err;
    // Quiet wins over progress when both are given, and it also drops the closing message; the
    // output files are still written.
    const Outcome quiet = run("--quiet --progress good.deck");
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out + quiet.err, "");
    EXPECT_TRUE(fs::exists(dir / "good.lis"));
}

TEST_F(Program, UnwritableOrSharedExtraOutputsAreRefusedBeforeTheRun) {
    write_file(dir / "good.deck", kAccepted);
    // A regular file under the name given to --vtk, so the field directory cannot be made.
    write_file(dir / "plain", "a file, not a directory\n");
    struct Case {
        const char* args;
        const char* text;  // on standard error
    };
    const Case cases[] = {
        {"--csv good.lis good.deck", "table good.lis is the same file as the listing good.lis"},
        {"--csv no/such/dir/t.csv good.deck", "no/such/dir/t.csv"},
        {"--vtk plain good.deck", "cannot create field directory plain"},
    };
    for (const Case& c : cases) {
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.err.find(c.text), std::string::npos) << c.args << ": " << r.err;
        // Though the trouble lies with an extra output, none of the main ones may appear. The next
        // case thus also starts without files of this one.
        EXPECT_FALSE(fs::exists(dir / "good.lis")) << c.args;
        EXPECT_FALSE(fs::exists(dir / "good.ref")) << c.args;
        EXPECT_FALSE(fs::exists(dir / "good.csv")) << c.args;
    }
}

TEST_F(Program, FieldFilesOfEveryPointAndTheirCollection) {
    write_file(dir / "fort.15",
               "TWO POINTS\n"
               "DEVICE C=N L=1E-4 T=2E-6 W=1E-3\n"
               "PROFILE NB=1E16 NS=1E20 TE=950 TI=1800\n"
               "BIAS UD=0.1 UG=1\n"
               "STEP DD=0.1 ND=1\n"
               "OP MODEL=2-D\n"
               "EN\n");
    // No deck is named, so fort.15 is read and the field files take the stem "fort". ND=1 gives
    // two points, numbered from 0001.
    ASSERT_EQ(run("--vtk fields").status, 0);
    const std::string pvd = read_file(dir / "fields" / "fort.pvd");
    for (const char* file : {"fort_0001.vtr", "fort_0002.vtr"}) {
        EXPECT_NE(pvd.find(std::string("file=\"") + file + "\""), std::string::npos) << pvd;
        // An XML 1.0 declaration without further attributes is 21 characters, 22 with its line
        // end, so the root element has to start right after a line of that length.
        EXPECT_EQ(read_file(dir / "fields" / file).find("<VTKFile type=\"RectilinearGrid\""), 22u);
    }
    // The second drain value is 0.1 + 0.1 in single precision, and 0.20000000298023224 is the
    // single-precision number nearest to 0.2 written with its full digits. Rounded output would
    // fail here.
    EXPECT_NE(pvd.find("UD_V=\"0.20000000298023224\""), std::string::npos) << pvd;
}

TEST_F(Program, DecksThatCannotBeRunAreRefusedAndCountsNeverGoNegative) {
    struct Case {
        const char* device;  // the DEVICE statement's length
        const char* step;    // the STEP statement
        int status;
        const char* err;     // a piece of standard error
    };
    // The count expected for the huge sweep is 32767 cubed, 35181150961663, which needs more than
    // 32 bits. A negative count stands for no steps: ND=-5 leaves one point, and ND=1 with NG=-3
    // gives two drain values at one gate value, hence [2/2].
    const Case cases[] = {
        {"L=0", "", 1, "s.deck:2:12: caution: value out of range (P) at 'L=0': accepted 2E-5 to 0.01\ns.deck:2:1: error: VALUE CANNOT BE SIMULATED"},
        {"L=1E-4", "STEP DD=0.1 ND=32767 DG=0.1 NG=32767 DB=-0.1 NB=32767", 1,
         "error: SWEEP OF 35181150961663 BIAS POINTS, AT MOST 32767 CAN BE RUN"},
        {"L=1E-4", "STEP DD=0.1 ND=-5", 0, "[1/1] UG=2.00 UD=0.10 V"},
        {"L=1E-4", "STEP DD=0.1 ND=1 DG=0.5 NG=-3", 0, "[2/2] UG=2.00 UD=0.20 V"},
    };
    for (const Case& c : cases) {
        write_file(dir / "s.deck", std::string("SWEEPS\nDEVICE C=N ") + c.device +
                                       " T=2E-6 W=1E-3\nPROFILE NB=1E16 NS=1E20 TE=950 TI=1800\n"
                                       "BIAS UD=0.1 UG=2\n" + c.step + "\nOP PHYSCK=NO MODEL=1-D\nEN\n");
        const Outcome r = run("--progress s.deck");
        EXPECT_EQ(r.status, c.status) << c.step << ": " << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.device << " " << c.step << ": " << r.err;
    }
}

TEST_F(Program, TableRowsAreOnDiskAsTheirPointsEnd) {
    // A long sweep, interrupted once two points are done: their rows are whole.
    write_file(dir / "long.deck", long_sweep("2-D"));
    // The empty path leaves TMPDIR as it is, since this test looks only at the table.
    const pid_t child = start_program(dir, "long.deck", {});
    ASSERT_GE(child, 0);
    auto lines = [&] {
        const std::string t = read_file(dir / "long.csv");
        return std::count(t.begin(), t.end(), '\n');
    };
    // Three line ends are the header and two finished rows. The wait gives up after 6000 x 5 ms,
    // about 30 s, and the assertion after the kill then fails.
    for (int k = 0; k < 6000 && lines() < 3; ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // Read again after the kill, when the file can no longer change. SIGKILL gives the run no
    // chance to flush, so what is found here had been handed over while it ran; there may be more
    // than two rows.
    const std::string table = read_file(dir / "long.csv");
    ASSERT_GE(lines(), 3) << table;
    EXPECT_EQ(table.back(), '\n');
    // Skips the header, so that the first row read is point 1.
    std::istringstream in(table.substr(table.find('\n') + 1));
    int point = 0;
    for (std::string row; std::getline(in, row);) {
        // Rows must be numbered from 1 without a gap, and the second column, US_V, is 0 throughout
        // this sweep.
        EXPECT_EQ(row.rfind(std::to_string(++point) + ",0,", 0), 0u) << row;
        // 17 commas make 18 columns; a row cut short would have fewer.
        EXPECT_EQ(std::count(row.begin(), row.end(), ','), 17) << row;
    }
}
