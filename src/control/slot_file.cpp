// The array slot file: a direct-access scratch file of fixed-length records,
// one record per stored array, kept between routines and iterations. Every
// failure of the file ends the run with a message naming the file and the
// reason (std::runtime_error, reported by the program driver).
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#include "control/work_area.h"
#include "run/scratch.h"

namespace {

// Every slot starts without a record.
Vec1<int, NSLOTS> absent_slots() {
    Vec1<int, NSLOTS> k;
    for (int i = 1; i <= NSLOTS; ++i) k(i) = -1;
    return k;
}

// The open slot file and its record counter.
struct SlotFile {
    int fd = -1;                 // descriptor, -1 until the file is first created
    bool open = false;           // between SLTOPN and SLTDEL
    std::string path;            // the name it was created under, for messages
    std::size_t record_bytes = 0;
    int record_words = 0;        // M, the record length in double words
    short records = 0;           // records assigned since the last open
};
SlotFile slots;

[[noreturn]] void fail(const std::string& what, const std::string& reason) {
    throw std::runtime_error("array slot file " + slots.path + ": " + what + ": " + reason);
}

std::string record_name(int K) { return "record " + std::to_string(K); }

// Fails with the system's reason for the call that just failed; `K` names
// the record concerned, 0 none.
[[noreturn]] void fail_system(const char* what, int K = 0) {
    const int err = errno;
    fail(K > 0 ? std::string(what) + " " + record_name(K) : std::string(what), std::strerror(err));
}

off_t record_offset(int K) {
    return static_cast<off_t>(K - 1) * static_cast<off_t>(slots.record_bytes);
}

// Refuses a transfer of N elements between A and the file that cannot fit.
void check_count(const char* what, const Arr1<double>& A, short N) {
    if (!slots.open) fail(what, "the file is not open");
    if (N > slots.record_words)
        fail(what, std::to_string(N) + " elements exceed the record length of " +
                       std::to_string(slots.record_words));
    if (N > A.size())
        fail(what, std::to_string(N) + " elements exceed the array of " + std::to_string(A.size()));
}

// Refuses a record that has not been assigned since the file was opened.
void check_record(const char* what, int K) {
    if (K < 1 || K > slots.records)
        fail(std::string(what) + " " + record_name(K), "no such record (slot not present)");
}

}  // namespace

Vec1<int, NSLOTS> KSLOT = absent_slots();

// The file is created once per process, unnamed, and kept: deleting it
// empties it, so that after the first open no name of it ever exists again.
void SLTOPN(int M) {
    SLTDEL();
    if (M < 1) fail("cannot create", "record length " + std::to_string(M) + " is not positive");
    if (slots.fd < 0) {
        const ScratchFile file = create_scratch_file(SLOT_FILE_NAME);
        slots.path = file.path;
        if (file.fd < 0) fail("cannot create", std::strerror(file.error));
        slots.fd = file.fd;
    }
    slots.open = true;
    slots.record_words = M;
    slots.record_bytes = static_cast<std::size_t>(M) * sizeof(double);
    slots.records = 0;
}

void SLTDEL() {
    if (!slots.open) return;
    slots.open = false;
    slots.records = 0;
    if (::ftruncate(slots.fd, 0) != 0) fail_system("cannot delete");
}

void SLTPUT(Arr1<double> A, int& K, short N) {
    if (N <= 0) return;
    check_count("write", A, N);
    if (K == -1) {
        // A new record: extend the file by one full record, so that every
        // record keeps its fixed length whatever count is stored in it.
        const int next = slots.records + 1;
        if (next > std::numeric_limits<short>::max())
            fail("write", "the record counter is exhausted");
        if (::ftruncate(slots.fd, record_offset(next + 1)) != 0)
            fail_system("cannot extend the file to", next);
        slots.records = static_cast<short>(next);
        K = next;
    }
    check_record("write", K);
    const auto* bytes = reinterpret_cast<const char*>(A.data());
    std::size_t left = static_cast<std::size_t>(N) * sizeof(double);
    off_t at = record_offset(K);
    while (left > 0) {
        const ssize_t done = ::pwrite(slots.fd, bytes, left, at);
        if (done < 0 && errno == EINTR) continue;
        if (done < 0) fail_system("cannot write", K);
        if (done == 0) fail("cannot write " + record_name(K), "nothing was written");
        bytes += done;
        left -= static_cast<std::size_t>(done);
        at += done;
    }
}

short SLTNUM() { return slots.records; }

void SLTCUT(short N) {
    if (!slots.open || N < 0 || N >= slots.records) return;
    if (::ftruncate(slots.fd, record_offset(N + 1)) != 0) fail_system("cannot shorten the file to", N);
    slots.records = N;
}

void SLTGET(Arr1<double> A, const int& K, short N) {
    if (N <= 0) return;
    check_count("read", A, N);
    check_record("read", K);
    auto* bytes = reinterpret_cast<char*>(A.data());
    std::size_t left = static_cast<std::size_t>(N) * sizeof(double);
    off_t at = record_offset(K);
    while (left > 0) {
        const ssize_t done = ::pread(slots.fd, bytes, left, at);
        if (done < 0 && errno == EINTR) continue;
        if (done < 0) fail_system("cannot read", K);
        if (done == 0) fail("cannot read " + record_name(K), "unexpected end of file");
        bytes += done;
        left -= static_cast<std::size_t>(done);
        at += done;
    }
}
