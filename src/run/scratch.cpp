// Private scratch directory of the run.
#include "run/scratch.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

namespace {

// Keeps one private temporary directory per run, made by the first scratch_path call and reused
// until remove_scratch_directory deletes it and empties the stored path, which stands for "none
// yet".
std::filesystem::path& directory() {
    static std::filesystem::path dir;
    return dir;
}

}  // namespace

std::filesystem::path scratch_path(std::string_view name) {
    auto& dir = directory();
    if (dir.empty()) {
        std::error_code ec;
        std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        if (ec) base = "/tmp";
        std::string templ = (base / "kalotra-XXXXXX").string();
        // Replaces the six X in place, so templ then holds the real name.
        if (mkdtemp(templ.data()) == nullptr)
            throw std::runtime_error("cannot create scratch directory " + templ + ": " +
                                     std::strerror(errno));
        dir = templ;
        // Registered after the static path was constructed, so at exit it runs before that path is
        // destroyed.
        std::atexit(remove_scratch_directory);
    }
    return dir / std::string(name);
}

void remove_scratch_directory() {
    auto& dir = directory();
    if (dir.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    dir.clear();
}
