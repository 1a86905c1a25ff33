// Checks, opening, locking and closing of the files of a run.
#include "run/output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>
#include <utility>
#include <vector>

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
    return all;
}

// Opens one output without truncating it: an existing file first, else a new
// one. A FIFO without a reader is refused (ENXIO) instead of waiting for one.
bool open_one(OutputFile& o) {
    o.fd = ::open(o.path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (o.fd < 0 && errno == ENOENT) {
        o.fd = ::open(o.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC, 0666);
        o.created = o.fd >= 0;
    }
    if (o.fd >= 0 && ::fcntl(o.fd, F_SETFL, ::fcntl(o.fd, F_GETFL) & ~O_NONBLOCK) == 0) return true;
    std::string line = "cannot open " + o.role + " " + o.path.string() + ": " + std::strerror(errno);
    if (o.placed_by_default) line += " (write the outputs into another directory with -o DIR)";
    return refuse(line);
}

bool is_regular(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// An exclusive advisory lock on the whole of a regular file, or a refusal
// when another run holds one.
bool lock(OutputFile& o) {
    if (!is_regular(o.fd)) return true;
    struct flock l {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    if (::fcntl(o.fd, F_SETLK, &l) == 0) return true;
    if (errno == EACCES || errno == EAGAIN)
        return refuse(o.role + " " + o.path.string() + " is being written by another run");
    return refuse("cannot lock " + o.role + " " + o.path.string() + ": " + std::strerror(errno));
}

}  // namespace

void abandon_outputs(RunFiles& f) {
    for (OutputFile* o : outputs(f)) {
        if (o->fd < 0) continue;
        if (o->created) ::unlink(o->path.c_str());
        ::close(o->fd);
        o->fd = -1;
    }
}

namespace {

// Empties a regular file; other files (a device, a FIFO) have nothing to empty.
bool empty_file(OutputFile& o) {
    if (!is_regular(o.fd) || ::ftruncate(o.fd, 0) == 0) return true;
    return refuse("cannot empty " + o.role + " " + o.path.string() + ": " + std::strerror(errno));
}

}  // namespace

bool check_run_files(const RunFiles& f) {
    if (!check_deck(f.deck)) return false;
    const Identity deck = identity(f.deck), doping = identity(f.doping);
    std::vector<std::pair<std::string, fs::path>> outs;
    for (const OutputFile* o : {&f.listing, &f.reference, &f.result, &f.table})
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
        for (std::size_t m = 0; m < k; ++m)
            if (!id.device && id == ids[m])
                return refuse(named + " is the same file as the " + outs[m].first + " " +
                              outs[m].second.string() + "; nothing was written");
    }
    return true;
}

bool open_outputs(RunFiles& f) {
    for (OutputFile* o : outputs(f))
        if (!open_one(*o) || !lock(*o)) {
            abandon_outputs(f);
            return false;
        }
    for (OutputFile* o : outputs(f, true))
        if (!empty_file(*o)) {
            abandon_outputs(f);
            return false;
        }
    for (OutputFile* o : outputs(f, true)) {
        o->buf = std::make_unique<DescriptorBuf>(o->fd);
        o->stream = std::make_unique<std::ostream>(o->buf.get());
    }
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
        if (f.result.created && !result_written) ::unlink(f.result.path.c_str());
        if (::close(f.result.fd) != 0 && result_written)
            ok = refuse("cannot write result file " + f.result.path.string() + ": " + std::strerror(errno));
        f.result.fd = -1;
    }
    return ok;
}
