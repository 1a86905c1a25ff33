// Files replaced whole: a reader sees the old file or the whole new one, a
// failure names the file and the reason and leaves nothing behind, and what is
// not a regular file is left as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "io/replace_file.h"
#include "support/listing.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using support::read_file;

struct ReplaceCase {
    const char* what;
    std::function<void(const fs::path&)> setup;  // prepares the file's place
    std::string error;                            // the message after the path, empty on success
    std::string content_after;                    // what the path then holds (regular files)
    rlim_t size_limit = RLIM_INFINITY;
};

const std::string kNew(20000, 'n');

TEST(ReplaceFile, OldOrWholeNewAndNothingLeftBehind) {
    const auto old_file = [](const fs::path& p) { std::ofstream(p, std::ios::binary) << "old file\n"; };
    const ReplaceCase cases[] = {
        {"a new file", [](const fs::path&) {}, "", kNew},
        {"an existing file replaced", old_file, "", kNew},
        {"a write beyond the file-size limit keeps the old file", old_file, ": File too large",
         "old file\n", 4096},
        {"a FIFO is left as it was",
         [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         ": not a regular file (left as it was)", ""},
        {"a directory is left as it was", [](const fs::path& p) { fs::create_directory(p); },
         ": not a regular file (left as it was)", ""},
    };
    int k = 0;
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = support::temp_path("replace-" + std::to_string(++k));
        fs::create_directories(dir);
        const fs::path path = dir / "x_0001.vtr";
        c.setup(path);
        const fs::file_type type_before = fs::symlink_status(path).type();
        std::string error;
        {
            support::FileSizeLimit limit(c.size_limit);
            try {
                replace_file("field file", path, kNew);
            } catch (const std::runtime_error& e) {
                error = e.what();
            }
        }
        EXPECT_EQ(error, c.error.empty() ? "" : "cannot write field file " + path.string() + c.error);
        if (!c.content_after.empty()) EXPECT_EQ(read_file(path), c.content_after);
        else EXPECT_EQ(fs::symlink_status(path).type(), type_before);
        // Only the file itself is in its directory: no temporary file stays.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    }
}

// A new file gets the mode that the umask leaves of rw-rw-rw-, as a file
// created by open() would, not the private mode of a temporary file.
TEST(ReplaceFile, NewFileHasTheUsualMode) {
    const mode_t mask = ::umask(022);
    const fs::path path = support::temp_path("mode.vtr");
    replace_file("field file", path, "x");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    ::umask(mask);
}

}  // namespace
