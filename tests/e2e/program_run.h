// Runs of the built program in a fresh directory per test: files, console
// messages and exit status.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/listing.h"

namespace e2e {

namespace fs = std::filesystem;

// Result of one program run.
struct Outcome {
    int status = -1;
    std::string out, err;
};

using support::read_file;

inline void write_file(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// A fresh directory per test, removed afterwards.
class Program : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            if (c == '/') c = '_';  // a parametrised test's name
        dir = fs::temp_directory_path() / ("kalotra-e2e-" + name + "-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the program with `args` in the test directory, after the shell
    // words `prefix` (environment settings, or a command and '&&').
    Outcome run(const std::string& args, const std::string& prefix = "") {
        const std::string out = (dir / "stdout.txt").string(), err = (dir / "stderr.txt").string();
        const std::string cmd = "cd '" + dir.string() + "' && " + prefix + " '" KALOTRA_BINARY "' " +
                                args + " >'" + out + "' 2>'" + err + "'";
        const int raw = std::system(cmd.c_str());
        Outcome r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = read_file(out);
        r.err = read_file(err);
        fs::remove(out);
        fs::remove(err);
        return r;
    }
};

// Starts the program on `deck` in `dir` with TMPDIR set to `tmp` and standard
// error going to dir/stderr.txt, and waits until its reference file shows the
// iteration of the first bias point.
inline pid_t start_long_run(const fs::path& dir, const fs::path& tmp, const char* deck) {
    const pid_t child = fork();
    if (child == 0) {
        ::setenv("TMPDIR", tmp.c_str(), 1);
        if (::chdir(dir.c_str()) != 0) _exit(127);
        const int err = ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err < 0 || ::dup2(err, 2) < 0) _exit(127);
        ::execl(KALOTRA_BINARY, KALOTRA_BINARY, deck, static_cast<char*>(nullptr));
        _exit(127);
    }
    const fs::path ref = dir / fs::path(deck).replace_extension(".ref");
    for (int k = 0; k < 4000 && read_file(ref).find("ITERATION FOR MODEL") == std::string::npos; ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return child;
}

// A run of the program held at one system call by the preloaded call gate
// (e2e/call_gate.cpp): started in `dir` with `args`, standard error to
// dir/stderr.txt, it waits before the `n`-th call of `call` (fcntl-lock,
// ftruncate, fchmod) until release().
class GatedRun {
public:
    GatedRun(const fs::path& dir, const std::string& call, int n, const std::vector<std::string>& args)
        : gate_(dir / "gate") {
        fs::remove(gate_);
        fs::remove(waiting());
        pid_ = fork();
        if (pid_ != 0) return;
        const std::string setting = call + ":" + std::to_string(n) + ":" + gate_.string();
        ::setenv("KALOTRA_TEST_GATE", setting.c_str(), 1);
        ::setenv("LD_PRELOAD", KALOTRA_CALL_GATE, 1);
        const char* asan = std::getenv("ASAN_OPTIONS");
        const std::string order = std::string(asan ? asan : "") + (asan ? ":" : "") + "verify_asan_link_order=0";
        ::setenv("ASAN_OPTIONS", order.c_str(), 1);
        if (::chdir(dir.c_str()) != 0) _exit(127);
        const int err = ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int out = ::open("/dev/null", O_WRONLY);
        if (err < 0 || out < 0 || ::dup2(err, 2) < 0 || ::dup2(out, 1) < 0) _exit(127);
        std::vector<char*> argv = {const_cast<char*>(KALOTRA_BINARY)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(KALOTRA_BINARY, argv.data());
        _exit(127);
    }
    pid_t pid() const { return pid_; }
    // Waits (up to 20 s) until the run stands at the gate.
    bool reached() const {
        for (int k = 0; k < 4000; ++k) {
            if (fs::exists(waiting())) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    void release() const { std::ofstream(gate_).put('\n'); }
    // Lets the run go and waits for its end; the raw wait status.
    int finish() const {
        release();
        int raw = 0;
        ::waitpid(pid_, &raw, 0);
        return raw;
    }

private:
    fs::path waiting() const { return fs::path(gate_.string() + ".waiting"); }
    fs::path gate_;
    pid_t pid_ = -1;
};

}  // namespace e2e
