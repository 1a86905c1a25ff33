// Scratch files that leave nothing behind.
#include "io/scratch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>

#include "io/signals_held.h"

namespace {

// Warns once per process about an unusable TMPDIR.
void warn_about_tmpdir(const std::string& tmpdir, const char* reason) {
    static bool warned = false;
    if (warned) return;
    warned = true;
    std::cerr << "kalotra: warning: TMPDIR " << tmpdir << " " << reason << "; using /tmp\n";
}

}  // namespace

std::string scratch_base_directory() {
    const char* env = std::getenv("TMPDIR");
    if (env == nullptr || *env == '\0') return "/tmp";
    struct stat st {};
    if (::stat(env, &st) != 0) {
        warn_about_tmpdir(env, "does not exist");
        return "/tmp";
    }
    if (!S_ISDIR(st.st_mode)) {
        warn_about_tmpdir(env, "is not a directory");
        return "/tmp";
    }
    return env;
}

// Signals are held back while the names exist, so that an interrupt cannot
// end the run between creating and removing them.
ScratchFile create_scratch_file(std::string_view name) {
    std::string dir = scratch_base_directory() + "/kalotra-XXXXXX";
    const SignalsHeld held;
    ScratchFile file;
    if (::mkdtemp(dir.data()) == nullptr) {
        file.error = errno;
        file.path = dir;
    } else {
        file.path = dir + "/" + std::string(name);
        file.fd = ::open(file.path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        file.error = file.fd < 0 ? errno : 0;
        if (file.fd >= 0) ::unlink(file.path.c_str());
        ::rmdir(dir.c_str());
    }
    return file;
}
