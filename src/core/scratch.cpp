// Private scratch directory of the run.
#include "core/scratch.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

namespace {

std::filesystem::path& directory() {
    static std::filesystem::path dir;
    return dir;
}

// The directory and the files handed out, as plain C strings, so that a signal
// handler can remove them with async-signal-safe calls only.
constexpr int kMaxNames = 8;
constexpr std::size_t kMaxPath = 4096;
char g_directory[kMaxPath];
char g_files[kMaxNames][kMaxPath];
volatile std::sig_atomic_t g_file_count = 0;

// Copies `text` into a fixed buffer; false when it does not fit.
bool copy_path(char* buffer, const std::string& text) {
    if (text.size() >= kMaxPath) return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

// Remembers a file of the directory for the signal handler.
void register_file(const std::filesystem::path& file) {
    for (int k = 0; k < g_file_count; ++k)
        if (file.string() == g_files[k]) return;
    if (g_file_count < kMaxNames && copy_path(g_files[g_file_count], file.string()))
        g_file_count = g_file_count + 1;
}

// An interrupted run removes its scratch files before it ends as the signal would end it.
extern "C" void remove_on_signal(int signal_number) {
    for (int k = 0; k < g_file_count; ++k) ::unlink(g_files[k]);
    ::rmdir(g_directory);
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

void install_signal_handlers() {
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(s, remove_on_signal);
}

}  // namespace

std::filesystem::path scratch_path(std::string_view name) {
    auto& dir = directory();
    if (dir.empty()) {
        std::error_code ec;
        std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        if (ec) base = "/tmp";
        std::string templ = (base / "kalotra-XXXXXX").string();
        if (mkdtemp(templ.data()) == nullptr)
            throw std::runtime_error("cannot create scratch directory " + templ + ": " +
                                     std::strerror(errno));
        dir = templ;
        copy_path(g_directory, templ);
        std::atexit(remove_scratch_directory);
        install_signal_handlers();
    }
    std::filesystem::path file = dir / std::string(name);
    register_file(file);
    return file;
}

void remove_scratch_directory() {
    auto& dir = directory();
    if (dir.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    dir.clear();
    g_file_count = 0;
    g_directory[0] = '\0';
}
