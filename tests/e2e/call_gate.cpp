// Preloaded into a program run by the tests (LD_PRELOAD): holds the run at
// the N-th call of one system call until the test lets it go, so that a test
// can act at that moment (another run taking a file, a signal) every time.
//
// KALOTRA_TEST_GATE=CALL:N:PATH, CALL one of fcntl-lock (a F_SETLK), ftruncate
// or fchmod: before that call the run creates PATH.waiting and then waits
// (up to 20 s) until PATH exists.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Waits at the gate when this is the N-th call of `call`.
void gate(const char* call) {
    static int calls = 0;
    const char* setting = std::getenv("KALOTRA_TEST_GATE");
    const std::size_t n = std::strlen(call);
    if (setting == nullptr || std::strncmp(setting, call, n) != 0 || setting[n] != ':') return;
    char* path = nullptr;
    const long wanted = std::strtol(setting + n + 1, &path, 10);
    if (++calls != wanted || *path != ':') return;
    ++path;
    char waiting[4096];
    std::snprintf(waiting, sizeof waiting, "%s.waiting", path);
    ::close(::open(waiting, O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    for (int k = 0; k < 20000 && ::access(path, F_OK) != 0; ++k) ::usleep(1000);
}

template <class F>
F next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}


}  // namespace

extern "C" {

int fcntl(int fd, int cmd, ...) {
    va_list ap;
    va_start(ap, cmd);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    if (cmd == F_SETLK) gate("fcntl-lock");
    return next<int (*)(int, int, ...)>("fcntl")(fd, cmd, arg);
}

int fcntl64(int fd, int cmd, ...) __attribute__((alias("fcntl")));

int ftruncate(int fd, off_t length) {
    gate("ftruncate");
    return next<int (*)(int, off_t)>("ftruncate")(fd, length);
}

int ftruncate64(int fd, off_t length) {
    gate("ftruncate");
    return next<int (*)(int, off_t)>("ftruncate64")(fd, length);
}

int fchmod(int fd, mode_t mode) {
    gate("fchmod");
    return next<int (*)(int, mode_t)>("fchmod")(fd, mode);
}

}  // extern "C"
