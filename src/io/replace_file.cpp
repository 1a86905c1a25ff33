// Files replaced whole through a temporary name and a rename.
#include "io/replace_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <stdexcept>

#include "io/descriptor_buf.h"
#include "io/signals_held.h"

namespace fs = std::filesystem;

namespace {

// The mode of a newly created file: readable and writable as the umask allows.
mode_t new_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The temporary file being written, for a signal handler to remove; both are
// changed only while signals are held back.
std::string pending_name;
volatile std::sig_atomic_t pending = 0;

// Writes `text` to a new temporary file beside `path` and renames it over
// `path`; the reason of a failure, empty on success, after which nothing is left.
std::string write_and_rename(const fs::path& path, const std::string& text) {
    std::string name = ".";
    name += path.filename().string();
    name += ".XXXXXX";
    std::string temp = (path.parent_path() / name).string();
    int fd = -1;
    int created_error = 0;
    {
        const SignalsHeld held;
        fd = ::mkstemp(temp.data());
        created_error = errno;
        if (fd >= 0) {
            pending_name = temp;
            pending = 1;
        }
    }
    if (fd < 0) return std::strerror(created_error);
    DescriptorBuf buf(fd);
    std::ostream out(&buf);
    std::string reason;
    if (::fchmod(fd, new_file_mode()) != 0) reason = std::strerror(errno);
    if (reason.empty() && !(out << text).flush()) reason = write_failure_reason(out);
    if (::close(fd) != 0 && reason.empty()) reason = std::strerror(errno);
    const SignalsHeld held;
    if (reason.empty() && ::rename(temp.c_str(), path.c_str()) != 0) reason = std::strerror(errno);
    if (!reason.empty()) ::unlink(temp.c_str());
    pending = 0;
    return reason;
}

}  // namespace

void replace_file(const std::string& role, const fs::path& path, const std::string& text) {
    struct stat st {};
    std::string reason;
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        reason = "not a regular file (left as it was)";
    else
        reason = write_and_rename(path, text);
    if (!reason.empty())
        throw std::runtime_error("cannot write " + role + " " + path.string() + ": " + reason);
}

void remove_pending_replacement() {
    if (pending != 0) ::unlink(pending_name.c_str());
}
