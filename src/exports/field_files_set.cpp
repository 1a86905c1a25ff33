// The directory of the field files: created, locked, checked and cleared.
#include "exports/field_files_set.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <system_error>

#include "io/signals_held.h"

namespace fs = std::filesystem;

namespace {

// Always returns false, so that a caller can report and fail in one return statement.
bool refuse(const std::string& line) {
    std::cerr << "kalotra: " << line << "\n";
    return false;
}

// The reason a file cannot be created in the directory open as `dir_fd`, empty
// when one can. An unnamed file leaves nothing behind; where the file system
// has none, a named one is created and removed while signals are held back.
std::string creation_failure(int dir_fd, const fs::path& dir) {
    // Opening "." relative to dir_fd probes the very directory that is held open, even if its path
    // has since come to name another.
    const int probe = ::openat(dir_fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (probe >= 0) {
        ::close(probe);
        return "";
    }
    // These three errors mean that unnamed files are not supported here; any other, such as a
    // missing permission or a full disk, is the answer itself.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return std::strerror(errno);
    std::string name = (dir / ".kalotra-probe-XXXXXX").string();
    const SignalsHeld held;
    // mkstemp() replaces the X's in place, so name then holds the real file name that unlink()
    // needs.
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    ::unlink(name.c_str());
    return "";
}

}  // namespace

bool is_field_file_name(std::string name, const std::string& stem) {
    // The wrapper adds eight characters: a leading dot, a dot and six more. ".a.pvd.Ab12Cd" has
    // 13, its second-last dot check falls on index 6, and the five characters from index 1 give
    // "a.pvd".
    if (name.size() > 8 && name[0] == '.' && name[name.size() - 7] == '.') name = name.substr(1, name.size() - 8);
    if (name == stem + ".pvd") return true;
    const std::string head = stem + "_", tail = ".vtr";
    // The length test also keeps head and tail from overlapping; for the stem "run" the shortest
    // name is "run_0001.vtr", 12 characters.
    if (name.size() < head.size() + 4 + tail.size() || !name.starts_with(head) || !name.ends_with(tail))
        return false;
    // Only digits may stand between, so the stem "a" does not claim "a_b_0001.vtr" of the stem
    // "a_b".
    for (std::size_t k = head.size(); k < name.size() - tail.size(); ++k)
        if (name[k] < '0' || name[k] > '9') return false;
    return true;
}

bool take_field_directory(FieldFileSet& set) {
    std::error_code ec;
    set.created = fs::create_directories(set.dir, ec);
    if (ec || !fs::is_directory(set.dir))
        return refuse("cannot create field directory " + set.dir.string() + ": " +
                      (ec ? ec.message() : "not a directory"));
    // The lock lives as long as this descriptor is open; O_CLOEXEC keeps a program started by the
    // run from inheriting it.
    set.fd = ::open(set.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string failure;
    if (set.fd < 0) failure = "cannot open field directory " + set.dir.string() + ": " + std::strerror(errno);
    else if (::flock(set.fd, LOCK_EX | LOCK_NB) != 0)
        failure = errno == EWOULDBLOCK ? "field directory " + set.dir.string() + " is being written by another run"
                                       : "cannot lock field directory " + set.dir.string() + ": " + std::strerror(errno);
    else if (const std::string reason = creation_failure(set.fd, set.dir); !reason.empty())
        failure = "cannot write field files into " + set.dir.string() + ": " + reason;
    if (failure.empty()) return true;
    // The failure text is complete by now, so the calls in here may change errno.
    release_field_directory(set, true);
    return refuse(failure);
}

void remove_earlier_field_files(const FieldFileSet& set) {
    std::error_code ec;
    // With ec given, a directory that cannot be opened yields an empty loop.
    for (const fs::directory_entry& e : fs::directory_iterator(set.dir, ec)) {
        struct stat st {};
        const std::string name = e.path().filename().string();
        // Without following links, a symbolic link is not a regular file and stays.
        if (is_field_file_name(name, set.stem) && ::fstatat(set.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode))
            ::unlinkat(set.fd, name.c_str(), 0);
    }
}

void release_field_directory(FieldFileSet& set, bool remove_created) {
    // Closing the descriptor drops the flock; resetting fd and created makes a second call do
    // nothing.
    if (set.fd >= 0) ::close(set.fd);
    set.fd = -1;
    std::error_code ignored;
    // fs::remove() deletes only an empty directory, so one that already holds files stays, as do
    // any parents created with it.
    if (set.created && remove_created) fs::remove(set.dir, ignored);
    set.created = false;
}
