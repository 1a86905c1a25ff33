// The array slot file: a direct-access scratch file of fixed-length records,
// one record per stored array, kept between routines and iterations. The file
// is mapped into memory, so that an array moves to or from its record without
// a system call. Every failure of the file ends the run with a message naming
// the file and the reason (std::runtime_error, reported by the program driver).
#include "io/slot_file.h"

#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#include "core/reset_hooks.h"
#include "io/scratch.h"

// The slot table and the file of the run, owned here: the reset of the run
// state deletes the records and marks every slot absent.
namespace {
Vec1<int, NSLOTS> slot_table = absent_slots();
SlotFileState slot_file;
}  // namespace
Vec1<int, NSLOTS>& KSLOT = slot_table;
SlotFileState& SLOTS = slot_file;

namespace {
const bool reset_registered = register_reset_hook([] {
    SLTDEL();
    mark_slots_absent();
});

[[noreturn]] void fail(const std::string& what, const std::string& reason) {
    throw std::runtime_error("array slot file " + SLOTS.path + ": " + what + ": " + reason);
}

std::string record_name(int K) { return "record " + std::to_string(K); }

// Fails with the system's reason for the call that just failed; `K` names
// the record concerned, 0 none.
[[noreturn]] void fail_system(const char* what, int K = 0) {
    const int err = errno;
    fail(K > 0 ? std::string(what) + " " + record_name(K) : std::string(what), std::strerror(err));
}

off_t record_offset(int K) {
    return static_cast<off_t>(K - 1) * static_cast<off_t>(SLOTS.record_bytes);
}

// Grows the file and its mapping to hold at least the first `count` records,
// at least doubling the length and starting with NSLOTS records.
void reserve_records(int count) {
    const std::size_t need = static_cast<std::size_t>(count) * SLOTS.record_bytes;
    if (need <= SLOTS.capacity) return;
    const std::size_t capacity =
        std::max({need, 2 * SLOTS.capacity, NSLOTS * SLOTS.record_bytes});
    if (::ftruncate(SLOTS.fd, static_cast<off_t>(capacity)) != 0)
        fail_system("cannot extend the file to", count);
    if (SLOTS.map != nullptr && ::munmap(SLOTS.map, SLOTS.capacity) != 0) fail_system("cannot unmap");
    SLOTS.map = nullptr;
    SLOTS.capacity = 0;
    void* at = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_SHARED, SLOTS.fd, 0);
    if (at == MAP_FAILED) fail_system("cannot map");
    SLOTS.map = static_cast<char*>(at);
    SLOTS.capacity = capacity;
}

char* record_bytes(int K) { return SLOTS.map + record_offset(K); }

// A record the file cannot back (a full disk, an I/O error) shows as a bus
// error on the access to the mapping; while a record is copied, the handler
// returns to the copy, which then fails with a message instead of the crash.
sigjmp_buf copy_fault;
volatile std::sig_atomic_t copying = 0;

extern "C" void on_bus_error(int signal_number) {
    if (copying) siglongjmp(copy_fault, 1);
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

void install_bus_error_handler() {
    static bool installed = false;
    if (installed) return;
    struct sigaction action {};
    action.sa_handler = on_bus_error;
    action.sa_flags = SA_NODEFER;  // the signal stays deliverable after the return to the copy
    sigemptyset(&action.sa_mask);
    if (::sigaction(SIGBUS, &action, nullptr) != 0) fail_system("cannot guard the mapping");
    installed = true;
}

// Runs `access` on the mapping; false when the file could not back it.
template <class Access>
bool guarded(Access access) {
    if (sigsetjmp(copy_fault, 0) != 0) {
        copying = 0;
        return false;
    }
    copying = 1;
    access();
    copying = 0;
    return true;
}

// Copies n bytes to or from a record; false when the file could not back it.
bool guarded_copy(void* to, const void* from, std::size_t n) {
    return guarded([&] { std::memcpy(to, from, n); });
}

// Refuses a transfer of N elements between A and the file that cannot fit.
void check_count(const char* what, int size, int N) {
    if (!SLOTS.open) fail(what, "the file is not open");
    if (N > SLOTS.record_words)
        fail(what, std::to_string(N) + " elements exceed the record length of " +
                       std::to_string(SLOTS.record_words));
    if (N > size)
        fail(what, std::to_string(N) + " elements exceed the array of " + std::to_string(size));
}

// Refuses a record that has not been assigned since the file was opened.
void check_record(const char* what, int K) {
    if (K < 1 || K > SLOTS.records)
        fail(std::string(what) + " " + record_name(K), "no such record (slot not present)");
}

// Zeroes the elements after the first N of a newly assigned record K, which
// may still hold an array of an earlier open or of a record given back.
void clear_record_tail(int K, int N) {
    const std::size_t stored = static_cast<std::size_t>(N) * sizeof(double);
    if (!guarded([&] { std::memset(record_bytes(K) + stored, 0, SLOTS.record_bytes - stored); }))
        fail("cannot write " + record_name(K), "the file cannot hold it (no space left or I/O error)");
}

}  // namespace

// The file is created once per process, unnamed, and kept: deleting it
// forgets its records, so that after the first open no name of it ever
// exists again.
void SLTOPN(int M) {
    SLTDEL();
    if (M < 1) fail("cannot create", "record length " + std::to_string(M) + " is not positive");
    if (SLOTS.fd < 0) {
        const ScratchFile file = create_scratch_file(SLOT_FILE_NAME);
        SLOTS.path = file.path;
        if (file.fd < 0) fail("cannot create", std::strerror(file.error));
        SLOTS.fd = file.fd;
    }
    SLOTS.open = true;
    SLOTS.record_words = M;
    SLOTS.record_bytes = static_cast<std::size_t>(M) * sizeof(double);
    SLOTS.records = 0;
    install_bus_error_handler();
}

void SLTDEL() {
    SLOTS.open = false;
    SLOTS.records = 0;
}

void SLTPUT(Arr1<const double> A, int& K, int N) {
    if (N <= 0) return;
    check_count("write", A.size(), N);
    if (K == -1) {
        // A new record: the file grows by one full record, whatever count is
        // stored in it, and the elements after the N stored read as zero.
        const int next = SLOTS.records + 1;
        if (next > std::numeric_limits<short>::max())
            fail("write", "the record counter is exhausted");
        reserve_records(next);
        SLOTS.records = static_cast<short>(next);
        K = next;
        clear_record_tail(K, N);
    }
    check_record("write", K);
    if (!guarded_copy(record_bytes(K), A.data(), static_cast<std::size_t>(N) * sizeof(double)))
        fail("cannot write " + record_name(K), "the file cannot hold it (no space left or I/O error)");
}

short SLTNUM() { return SLOTS.records; }

void SLTCUT(short N) {
    if (!SLOTS.open || N < 0 || N >= SLOTS.records) return;
    SLOTS.records = N;
}

void SLTGET(Arr1<double> A, const int& K, int N) {
    if (N <= 0) return;
    check_count("read", A.size(), N);
    check_record("read", K);
    if (!guarded_copy(A.data(), record_bytes(K), static_cast<std::size_t>(N) * sizeof(double)))
        fail("cannot read " + record_name(K), "the file cannot deliver it (truncated or I/O error)");
}

bool slot_present(Slot s) { return KSLOT(s) != -1; }

void slot_store(Slot s, Arr1<const double> A) { SLTPUT(A, KSLOT(s), A.size()); }

void slot_load(Slot s, Arr1<double> A) { SLTGET(A, KSLOT(s), A.size()); }

void mark_slots_absent() { KSLOT = absent_slots(); }
