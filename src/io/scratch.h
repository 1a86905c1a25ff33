// Scratch files of the run: created in a private directory of the temporary
// directory and unlinked at once, so that nothing of them outlives the process.
#pragma once

#include <string>
#include <string_view>

// A scratch file open for reading and writing, with the name it was created
// under (for messages only: the name is gone once the file is open).
struct ScratchFile {
    int fd = -1;       // -1 when the file could not be created
    int error = 0;     // the system's error number then
    std::string path;
};

// Creates the scratch file `name` in a fresh private directory (mode 0700)
// of the temporary directory, opens it and removes the file's name and the
// directory again before returning: the descriptor is the only way to the
// file, which disappears when it is closed or the process ends, however it
// ends. The temporary directory is TMPDIR, or /tmp when TMPDIR is unset or
// empty; a TMPDIR that does not exist or is not a directory is warned about
// once on standard error before /tmp is used.
ScratchFile create_scratch_file(std::string_view name);

// The temporary directory that scratch files are created in (see above).
std::string scratch_base_directory();
