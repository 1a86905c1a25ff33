// Checks, opening, locking and closing of the files of a run.
#include "run/output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <utility>
#include <vector>

#include "io/signals_held.h"
#include "run/interrupt.h"

namespace fs = std::filesystem;

namespace {

// What makes two paths the same file: device and inode when it exists, the
// resolved path otherwise.
struct Identity {
    bool exists = false;
    bool device = false;  // a character device (writing it twice does no harm)
    dev_t dev = 0;
    ino_t ino = 0;
    fs::path resolved;
    bool operator==(const Identity& o) const {
        return exists == o.exists && (exists ? dev == o.dev && ino == o.ino : resolved == o.resolved);
    }
};

Identity identity(const fs::path& p) {
    Identity id;
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0) {
        id.exists = true;
        id.device = S_ISCHR(st.st_mode);
        id.dev = st.st_dev;
        id.ino = st.st_ino;
    }
    std::error_code ec;
    id.resolved = fs::weakly_canonical(fs::absolute(p, ec), ec);
    return id;
}

// True when `path` names one of the field files the run writes (or their
// temporary files), which the run removes and replaces.
bool is_field_file(const FieldFileSet& fields, const fs::path& path) {
    if (fields.dir.empty() || !is_field_file_name(path.filename().string(), fields.stem)) return false;
    const fs::path parent = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    return identity(parent) == identity(fields.dir);
}

bool refuse(const std::string& line) {
    std::cerr << "kalotra: " << line << "\n";
    return false;
}

// A deck must be a regular file that can be read.
bool check_deck(const fs::path& deck) {
    struct stat st {};
    if (::stat(deck.c_str(), &st) != 0)
        return refuse("cannot open deck " + deck.string() + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return refuse("deck " + deck.string() + " is not a regular file");
    if (::access(deck.c_str(), R_OK) != 0)
        return refuse("cannot open deck " + deck.string() + ": " + std::strerror(errno));
    return true;
}

// The outputs the run writes; the text ones are those written through a stream.
std::vector<OutputFile*> outputs(RunFiles& f, bool text_only = false) {
    std::vector<OutputFile*> all = {&f.listing, &f.reference};
    if (!text_only) all.push_back(&f.result);
    if (!f.table.path.empty()) all.push_back(&f.table);
    if (!f.ac_table.path.empty()) all.push_back(&f.ac_table);
    return all;
}

// Why an output cannot be opened, with the hint at -o DIR where another
// directory would help.
std::string open_failure(const OutputFile& o, int err) {
    std::string line = "cannot open " + o.role + " " + o.path.string() + ": ";
    if (err == EEXIST) return line + "a symbolic link to a file that does not exist";
    line += std::strerror(err);
    if (o.placed_by_default && err != ENXIO) line += " (write the outputs into another directory with -o DIR)";
    return line;
}

bool is_regular(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// True while `path` still names the file open as `fd`.
bool still_named(const OutputFile& o) {
    struct stat open {}, named {};
    return ::fstat(o.fd, &open) == 0 && ::stat(o.path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

// An exclusive advisory lock on the whole of a regular file: 0 when held (or
// not a regular file), else the error number.
int lock(const OutputFile& o) {
    if (!is_regular(o.fd)) return 0;
    struct flock l {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    return ::fcntl(o.fd, F_SETLK, &l) == 0 ? 0 : errno;
}

void close_output(OutputFile& o) {
    ::close(o.fd);
    o.fd = -1;
    o.created = false;
}

// Opens one output without emptying it (an existing file first, else a new one;
// a FIFO without a reader is refused, ENXIO, instead of waiting for one) and
// locks it. Another run may create the file between the two opening attempts,
// or remove or replace it before the lock is held: then the name is opened anew.
bool take_one(OutputFile& o) {
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        o.fd = ::open(o.path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (o.fd < 0 && errno == ENOENT) {
            o.fd = ::open(o.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC, 0666);
            o.created = o.fd >= 0;
            struct stat st {};
            if (o.fd < 0 && errno == EEXIST && ::lstat(o.path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode))
                continue;
        }
        if (o.fd < 0 || ::fcntl(o.fd, F_SETFL, ::fcntl(o.fd, F_GETFL) & ~O_NONBLOCK) != 0) {
            const int err = errno;
            if (o.fd >= 0) close_output(o);
            return refuse(open_failure(o, err));
        }
        const int err = lock(o);
        if (err == 0 && (!is_regular(o.fd) || still_named(o))) return true;
        close_output(o);  // never removed here: another run may hold it
        if (err == EACCES || err == EAGAIN)
            return refuse(o.role + " " + o.path.string() + " is being written by another run");
        if (err != 0) return refuse("cannot lock " + o.role + " " + o.path.string() + ": " + std::strerror(err));
    }
    return refuse(o.role + " " + o.path.string() + " keeps being replaced by other runs");
}

// Empties a regular file; other files (a device, a FIFO) have nothing to empty.
bool empty_file(OutputFile& o) {
    if (!is_regular(o.fd) || ::ftruncate(o.fd, 0) == 0) return true;
    return refuse("cannot empty " + o.role + " " + o.path.string() + ": " + std::strerror(errno));
}

}  // namespace

// A created file is removed while its lock is still held, so that a run that
// opened it meanwhile sees it gone once it gets the lock.
void abandon_outputs(RunFiles& f) {
    for (OutputFile* o : outputs(f)) {
        if (o->fd < 0) continue;
        if (o->created) ::unlink(o->path.c_str());
        close_output(*o);
        o->buf.reset();
        o->stream.reset();
    }
    release_field_directory(f.fields, true);
}

bool check_run_files(const RunFiles& f) {
    if (!check_deck(f.deck)) return false;
    const Identity deck = identity(f.deck), doping = identity(f.doping);
    std::vector<std::pair<std::string, fs::path>> outs;
    for (const OutputFile* o : {&f.listing, &f.reference, &f.result, &f.table, &f.ac_table})
        if (!o->path.empty()) outs.push_back({o->role, o->path});
    outs.insert(outs.end(), f.others.begin(), f.others.end());
    std::vector<Identity> ids;  // of the outputs checked so far
    for (std::size_t k = 0; k < outs.size(); ++k) {
        const auto& [role, path] = outs[k];
        const Identity id = ids.emplace_back(identity(path));
        const std::string named = role + " " + path.string();
        if (id == deck) return refuse(named + " is the deck " + f.deck.string() + "; nothing was written");
        if (id == doping)
            return refuse(named + " is the doping file " + f.doping.string() + "; nothing was written");
        if (is_field_file(f.fields, path))
            return refuse(named + " is a field file of the field directory " + f.fields.dir.string() +
                          "; nothing was written");
        for (std::size_t m = 0; m < k; ++m)
            if (!id.device && id == ids[m])
                return refuse(named + " is the same file as the " + outs[m].first + " " +
                              outs[m].second.string() + "; nothing was written");
    }
    return true;
}

bool open_outputs(RunFiles& f) {
    // An interruption meanwhile ends the run once all are held and emptied, or after the refusal.
    const SignalsHeld held;
    for (OutputFile* o : outputs(f))
        if (!take_one(*o)) {
            abandon_outputs(f);
            return false;
        }
    if (!f.fields.dir.empty() && !take_field_directory(f.fields)) {
        abandon_outputs(f);
        return false;
    }
    for (OutputFile* o : outputs(f, true)) {
        o->buf = std::make_unique<DescriptorBuf>(o->fd);
        o->stream = std::make_unique<std::ostream>(o->buf.get());
    }
    install_interrupt_handlers({f.listing.fd, f.listing.buf->mid_line()},
                               {f.reference.fd, f.reference.buf->mid_line()});
    // The run log first: an earlier run's log that says it is done must not outlast its listing.
    for (OutputFile* o : {&f.reference, &f.listing, &f.result, &f.table, &f.ac_table})
        if (o->fd >= 0 && !empty_file(*o)) {
            install_interrupt_handlers({}, {});
            abandon_outputs(f);
            return false;
        }
    if (!f.fields.dir.empty()) remove_earlier_field_files(f.fields);
    return true;
}

bool close_outputs(RunFiles& f, bool result_written) {
    bool ok = true;
    for (OutputFile* o : outputs(f, true)) {
        if (o->fd < 0) continue;
        std::string reason;
        // A stream that is bad already failed in a write, which was reported then.
        const bool was_good = !o->stream || o->stream->good();
        if (was_good && o->stream && !o->stream->flush()) reason = write_failure_reason(*o->stream);
        if (::close(o->fd) != 0 && was_good && reason.empty()) reason = std::strerror(errno);
        o->fd = -1;
        if (!reason.empty()) ok = refuse("cannot write " + o->role + " " + o->path.string() + ": " + reason);
    }
    if (f.result.fd >= 0) {
        if (!result_written && is_regular(f.result.fd)) ::unlink(f.result.path.c_str());
        if (::close(f.result.fd) != 0 && result_written)
            ok = refuse("cannot write result file " + f.result.path.string() + ": " + std::strerror(errno));
        f.result.fd = -1;
    }
    release_field_directory(f.fields, false);
    return ok;
}
