// The end of an interrupted run, written from the signal handler.
#include "run/interrupt.h"

#include <unistd.h>

#include <csignal>
#include <initializer_list>
#include <cstring>

namespace {

int g_listing = -1;
int g_reference = -1;

// Appends `text` to the line being built in `line` at `n`.
void append(char* line, std::size_t& n, std::size_t size, const char* text) {
    for (; *text != '\0' && n + 1 < size; ++text) line[n++] = *text;
}

const char* signal_name(int s) {
    switch (s) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "SIGQUIT";
    }
}

void write_text(int fd, const char* prefix, const char* text) {
    if (fd < 0) return;
    ssize_t ignored = ::write(fd, prefix, std::strlen(prefix));
    ignored = ::write(fd, text, std::strlen(text));
    (void)ignored;
}

// Writes the closing line of an interrupted run everywhere, then ends as the signal would.
extern "C" void end_interrupted_run(int s) {
    char line[96];
    std::size_t n = 0;
    append(line, n, sizeof line, "RUN INTERRUPTED BY SIGNAL ");
    append(line, n, sizeof line, signal_name(s));
    line[n++] = '\n';
    line[n] = '\0';
    write_text(g_listing, "0\n           ", line);       // as the fatal stop: a blank line, text from position 12
    write_text(g_reference, "           ", line);
    write_text(STDERR_FILENO, "kalotra: ", line);
    std::signal(s, SIG_DFL);
    std::raise(s);
}

}  // namespace

void install_interrupt_handlers(int listing_fd, int reference_fd) {
    g_listing = listing_fd;
    g_reference = reference_fd;
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(s, end_interrupted_run);
}
