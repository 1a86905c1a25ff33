// Whether the machine has a device that is always full, for tests of failed writes.
#pragma once

#include <sys/stat.h>

namespace support {

// True when /dev/full is a character device (a regular file of that name
// would take the writes and make such tests fail for that reason alone).
inline bool full_device_available() {
    struct stat st {};
    return ::stat("/dev/full", &st) == 0 && S_ISCHR(st.st_mode);
}

}  // namespace support
