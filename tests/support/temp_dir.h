// A private temporary directory of the test process for files a test writes.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <optional>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace support {

// Path of `name` in the test process's own directory of the temporary
// directory; the directory is created on first use and removed at exit.
inline std::filesystem::path temp_path(const std::string& name) {
    static const std::filesystem::path dir = [] {
        std::string templ = (std::filesystem::temp_directory_path() / "kalotra-test-XXXXXX").string();
        if (::mkdtemp(templ.data()) == nullptr) std::abort();
        static std::filesystem::path kept = templ;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(kept, ec);
        });
        return kept;
    }();
    return dir / name;
}

// Points TMPDIR at `dir` for the lifetime of the object (a fresh directory
// when none is given), restoring the old value afterwards.
struct ScopedTmpdir {
    std::filesystem::path dir;
    std::optional<std::string> old;
    explicit ScopedTmpdir(std::filesystem::path where = {}) : dir(std::move(where)) {
        static int count = 0;
        if (dir.empty()) {
            dir = temp_path("tmpdir-" + std::to_string(++count));
            std::filesystem::create_directories(dir);
        }
        if (const char* v = std::getenv("TMPDIR")) old = v;
        ::setenv("TMPDIR", dir.c_str(), 1);
    }
    ~ScopedTmpdir() {
        if (old) ::setenv("TMPDIR", old->c_str(), 1);
        else ::unsetenv("TMPDIR");
    }
    bool empty() const { return std::filesystem::is_empty(dir); }
};

// Limits the size of files the process writes to `bytes` while the object
// lives; writes beyond fail with EFBIG instead of raising SIGXFSZ.
struct FileSizeLimit {
    rlimit old{};
    void (*old_handler)(int);
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old);
        old_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim = old;
        lim.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, old_handler);
    }
};

}  // namespace support
