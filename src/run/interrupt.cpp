// The end of an interrupted run, written from the signal handler.
#include "run/interrupt.h"

#include <unistd.h>

#include <cstring>
#include <initializer_list>

#include "io/replace_file.h"

namespace {

InterruptedReport g_listing;
InterruptedReport g_reference;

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

void write_text(int fd, const char* text) {
    ssize_t ignored = ::write(fd, text, std::strlen(text));
    (void)ignored;
}

// Writes `prefix` and `text` to a report, after ending a line its file was left inside.
void write_closing(const InterruptedReport& report, const char* prefix, const char* text) {
    if (report.fd < 0) return;
    if (report.mid_line != nullptr && *report.mid_line != 0) write_text(report.fd, "\n");
    write_text(report.fd, prefix);
    write_text(report.fd, text);
}

// Writes the closing line of an interrupted run everywhere, then ends as the signal would.
extern "C" void end_interrupted_run(int s) {
    char line[96];
    std::size_t n = 0;
    append(line, n, sizeof line, "RUN INTERRUPTED BY SIGNAL ");
    append(line, n, sizeof line, signal_name(s));
    line[n++] = '\n';
    line[n] = '\0';
    remove_pending_replacement();
    write_closing(g_listing, "0\n           ", line);  // as the fatal stop: a blank line, text from position 12
    write_closing(g_reference, "           ", line);
    write_closing({STDERR_FILENO, nullptr}, "kalotra: ", line);
    std::signal(s, SIG_DFL);
    std::raise(s);
}

}  // namespace

void install_interrupt_handlers(InterruptedReport listing, InterruptedReport reference) {
    g_listing = listing;
    g_reference = reference;
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(s, end_interrupted_run);
}
