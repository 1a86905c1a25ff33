// Files replaced whole, so that a reader never sees one half written.
#pragma once

#include <filesystem>
#include <string>

// Replaces the regular file `path` (the `role` for messages) by one holding
// `text`, written under a temporary name in the same directory and renamed
// over it, so that a reader sees either the old file or the whole new one.
// Throws std::runtime_error naming the file and the reason when a write, the
// close or the rename fails (nothing is left then), or when `path` exists and
// is not a regular file (it is left as it was).
void replace_file(const std::string& role, const std::filesystem::path& path, const std::string& text);

// Removes the temporary file of a replacement under way, if any; for signal
// handlers (async-signal-safe).
void remove_pending_replacement();
