// The outputs of a run as one set: runs racing for the same files, reruns that
// are interrupted or fail, the field files of a rerun, and a console that is
// closed. Each case holds a run at one system call (the preloaded call gate)
// so that the moment that matters comes every time.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "e2e/program_run.h"

namespace {

using namespace e2e;

// Without a STEP statement the deck has a single bias point. Run over the outputs of kThreePoints,
// it therefore has to clear away the second and third field files as well as replace the first,
// while B=YES keeps the result file in play.
const std::string kOnePoint =
    "OUTPUT SETS\n"
    "DEVICE C=N L=1E-4 T=2E-6 W=1E-3\n"
    "PROFILE NB=1E16 NS=1E20 TE=1000 TI=3600\n"
    "BIAS UD=0.1 UG=2\n"
    "OP MODEL=1-D\n"
    "EN B=YES\n";

// Three bias points at the two-dimensional level, with the result file.
const std::string kThreePoints =
    "OUTPUT SETS, THREE POINTS\n"
    "DEVICE C=N L=1E-4 T=2E-6 W=1E-3\n"
    "PROFILE NB=1E16 NS=1E20 TE=1000 TI=3600\n"
    "BIAS UD=0.1 UG=2\n"
    "STEP DD=0.1 ND=2\n"
    "EN B=YES\n";

// Compares the inode behind the descriptor with the one the name leads to now. A name that has
// been removed makes stat fail and the answer false; a name that was removed and created again
// gives another inode. Inode numbers alone are enough because both files lie in the one test
// directory.
bool same_file(int fd, const fs::path& path) {
    struct stat open {}, named {};
    return ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 && open.st_ino == named.st_ino;
}

// Locks `fd` exclusively, as another run writing the file would.
bool lock(int fd) {
    // The zeroed start and length make the lock cover the whole file, however far it grows.
    // F_SETLK fails at once instead of waiting. The lock belongs to the test process and goes when
    // that process closes any descriptor of the file, so x.lis must not be read here while the
    // lock has to hold.
    struct flock l {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    return ::fcntl(fd, F_SETLK, &l) == 0;
}

// WEXITSTATUS means something only after a normal exit, so a run ended by a signal is not mistaken
// for an exit status.
bool exited_with(int raw, int status) { return WIFEXITED(raw) && WEXITSTATUS(raw) == status; }

// Every regular file under `dir`, relative name to content.
std::map<std::string, std::string> files_under(const fs::path& dir) {
    // Keys of files in subdirectories carry the path, as in "v/x.pvd", so a set can be written
    // back by joining each key to the directory.
    std::map<std::string, std::string> all;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) all[fs::relative(e.path(), dir).string()] = read_file(e.path());
    return all;
}

}  // namespace

// Plays both sides of the race for a new listing. The test process takes the part of the other
// run, and the gate stops the program between opening its listing and locking it.
TEST_F(Program, ARunNeverRemovesAFileAnotherRunHolds) {
    write_file(dir / "x.deck", kOnePoint);
    {
        SCOPED_TRACE("a run that loses the lock of the listing it created leaves it to the winner");
        GatedRun loser(dir, "fcntl-lock", 1, {"x.deck"});
        ASSERT_TRUE(loser.reached());
        // Opened without O_CREAT, so success also proves that the held run has already created the
        // file it is about to lock.
        const int winner = ::open((dir / "x.lis").c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(winner, 0) << "the run has not created its listing";
        ASSERT_TRUE(lock(winner));
        const int raw = loser.finish();
        EXPECT_TRUE(exited_with(raw, 2)) << raw;
        EXPECT_EQ(read_file(dir / "stderr.txt"), "kalotra: listing x.lis is being written by another run\n");
        EXPECT_TRUE(same_file(winner, dir / "x.lis")) << "the winner's listing is gone";
        EXPECT_FALSE(fs::exists(dir / "x.ref"));
        ::close(winner);
    }
    {
        SCOPED_TRACE("a run that wins the lock of a listing removed meanwhile writes under the name");
        fs::remove(dir / "x.lis");
        // O_EXCL makes the test the creator of the listing; the program started next finds the
        // file there and opens it.
        const int loser = ::open((dir / "x.lis").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        ASSERT_GE(loser, 0);
        ASSERT_TRUE(lock(loser));
        GatedRun winner(dir, "fcntl-lock", 1, {"x.deck"});
        ASSERT_TRUE(winner.reached());
        // The loser gives up: it removes the file it created, then lets go of its lock.
        fs::remove(dir / "x.lis");
        ::close(loser);
        // The run now gets its lock, but on a file that no longer has a name. Reading x.lis by its
        // name below shows whether the output went to a file that can still be found.
        const int raw = winner.finish();
        EXPECT_TRUE(exited_with(raw, 0)) << raw << read_file(dir / "stderr.txt");
        EXPECT_NE(read_file(dir / "x.lis").find("DRAIN CURRENT"), std::string::npos) << "the listing is lost";
    }
}

TEST_F(Program, AnInterruptedOrFailedRerunLeavesOneConsistentSet) {
    write_file(dir / "x.deck", kThreePoints);
    ASSERT_EQ(run("--vtk v x.deck").status, 0);
    // Taken after run() has deleted its console files, so the set holds the deck, the outputs and
    // the field files under v.
    const std::map<std::string, std::string> earlier = files_under(dir);
    const std::string marker = "RUN INTERRUPTED BY SIGNAL SIGTERM\n";
    // Interrupted before its first lock or at any emptying of an earlier
    // output, the rerun leaves a whole set of its own.
    const std::pair<const char*, int> moments[] = {
        {"fcntl-lock", 1}, {"ftruncate", 1}, {"ftruncate", 2}, {"ftruncate", 3}, {"ftruncate", 4}};
    for (const auto& [call, n] : moments) {
        SCOPED_TRACE(std::string(call) + " " + std::to_string(n));
        // Each moment starts from the same three-point set. Removing v also drops what the
        // previous rerun left there, and the loop puts the earlier files back.
        fs::remove_all(dir / "v");
        for (const auto& [name, text] : earlier) {
            fs::create_directories((dir / name).parent_path());
            write_file(dir / name, text);
        }
        // Must follow the loop above, which has just restored the three-point deck.
        write_file(dir / "x.deck", kOnePoint);
        GatedRun rerun(dir, call, n, {"--vtk", "v", "x.deck"});
        ASSERT_TRUE(rerun.reached());
        ::kill(rerun.pid(), SIGTERM);
        // The signal was sent while the run stood at the gate; finish() lets it go on and collects
        // its end. Death by SIGTERM is expected, not an exit status that stands for it.
        const int raw = rerun.finish();
        EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == SIGTERM) << raw;
        std::map<std::string, std::string> now = files_under(dir);
        // These three files come from GatedRun, not from the program.
        now.erase("stderr.txt");
        now.erase("gate");
        now.erase("gate.waiting");
        // The earlier run left one field file for each of its three points and the collection that
        // names them.
        for (const char* gone : {"v/x.pvd", "v/x_0001.vtr", "v/x_0002.vtr", "v/x_0003.vtr"})
            EXPECT_EQ(now.count(gone), 0u) << gone << " of the earlier run is left";
        // Comparing the whole content shows that no text of the earlier listing survives ahead of
        // the marker or behind it.
        EXPECT_EQ(now["x.lis"], "0\n           " + marker);
        EXPECT_EQ(now["x.ref"], "           " + marker);
        // Indexing the map gives an empty string for a missing name, so this and the next check
        // accept an empty file as well as an absent one.
        EXPECT_EQ(now["x.csv"], "");
        EXPECT_EQ(now["x.res"], "");
    }
    {
        SCOPED_TRACE("a rerun whose deck is refused leaves no result file or field file of the earlier run");
        for (const auto& [name, text] : earlier) {
            fs::create_directories((dir / name).parent_path());
            write_file(dir / name, text);
        }
        // The deck asks for a result file with B=YES, yet is refused with status 1. The old x.res
        // must go all the same, since it would not belong to the new listing.
        write_file(dir / "x.deck", "REFUSED\nDEVICE C=N\nEN B=YES\n");
        EXPECT_EQ(run("--vtk v x.deck").status, 1);
        EXPECT_FALSE(fs::exists(dir / "x.res"));
        EXPECT_TRUE(fs::is_empty(dir / "v"));
        EXPECT_NE(read_file(dir / "x.lis").find("ERROR(S)"), std::string::npos);
    }
}

TEST_F(Program, FieldFilesOfARunFormOneSet) {
    write_file(dir / "x.deck", kThreePoints);
    fs::create_directories(dir / "v");
    // The leftover carries the stem x and must be cleared; the two files written next do not
    // belong to the stem and must survive both runs.
    write_file(dir / "v" / ".x_0002.vtr.AbC123", "a temporary file of a killed run");
    write_file(dir / "v" / "notes.txt", "not a field file");
    write_file(dir / "v" / "y_0001.vtr", "another stem");
    ASSERT_EQ(run("--vtk v x.deck").status, 0);
    write_file(dir / "x.deck", kOnePoint);
    ASSERT_EQ(run("--vtk v x.deck").status, 0);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir / "v")) names.push_back(e.path().filename().string());
    // Directory order is unspecified. After sorting, x.pvd comes before x_0001.vtr because '.' is
    // less than '_'.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"notes.txt", "x.pvd", "x_0001.vtr", "y_0001.vtr"}));
    EXPECT_EQ(read_file(dir / "v" / "x.pvd").find("x_0002"), std::string::npos);

    {
        SCOPED_TRACE("an interruption while a field file is written leaves no temporary file");
        // This local run hides the fixture's run() until the block ends. It is held before its
        // first fchmod, and SIGTERM reaches it there.
        GatedRun run(dir, "fchmod", 1, {"--vtk", "v", "x.deck"});
        ASSERT_TRUE(run.reached());
        ::kill(run.pid(), SIGTERM);
        const int raw = run.finish();
        EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == SIGTERM) << raw;
        for (const auto& e : fs::directory_iterator(dir / "v"))
            EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
    }
    {
        SCOPED_TRACE("a field directory that another run is writing is refused at once");
        write_file(dir / "x.lis", "an old listing\n");
        const int held = ::open((dir / "v").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // The lock is on the directory itself, held through a descriptor of the test process, so
        // the program started below meets it as a foreign lock.
        ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
        const Outcome second = run("--vtk v x.deck");
        ::close(held);
        EXPECT_EQ(second.status, 2);
        EXPECT_EQ(second.err, "kalotra: field directory v is being written by another run\n");
        // The untouched text shows that the refusal comes before the listing is emptied.
        EXPECT_EQ(read_file(dir / "x.lis"), "an old listing\n");
    }
}

TEST_F(Program, AClosedConsoleEndsOnlyTheConsoleLines) {
    write_file(dir / "x.deck", kThreePoints);
    // With the read end closed before the fork, a write to the console fails with EPIPE, and the
    // default action of SIGPIPE would end a process that does nothing about it.
    int console[2];
    ASSERT_EQ(::pipe(console), 0);
    ::close(console[0]);  // the reader has gone before the first line
    const pid_t child = fork();
    if (child == 0) {
        if (::chdir(dir.c_str()) != 0 || ::dup2(console[1], 2) < 0 || ::dup2(console[1], 1) < 0) _exit(127);
        ::signal(SIGPIPE, SIG_DFL);  // as a shell starts a pipeline
        ::execl(KALOTRA_BINARY, KALOTRA_BINARY, "--progress", "x.deck", static_cast<char*>(nullptr));
        // Reached only when exec fails. _exit keeps the child from running the exit handlers of
        // the test program it was forked from.
        _exit(127);
    }
    ::close(console[1]);
    int raw = 0;
    ::waitpid(child, &raw, 0);
    EXPECT_TRUE(exited_with(raw, 0)) << raw;
    EXPECT_NE(read_file(dir / "x.ref").find(" KALOTRA DONE\n"), std::string::npos);
    const std::string table = read_file(dir / "x.csv");
    // Four lines are the header and three rows: ND=2 steps the drain twice beyond its first value.
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 4) << table;
}
