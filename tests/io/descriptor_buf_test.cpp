// The stream buffer on a descriptor: a full buffer reaches the file only in
// whole lines, so that an interrupted run never leaves a cut record.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "io/descriptor_buf.h"

namespace {

// What the file behind `fd` holds now.
std::string contents(int fd) {
    std::string s;
    char chunk[4096];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, chunk, sizeof chunk, at);
        if (n <= 0) return s;
        s.append(chunk, static_cast<std::size_t>(n));
        at += n;
    }
}

TEST(DescriptorBuf, AFullBufferWritesOnlyWholeLines) {
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    const int fd = ::fileno(file);
    DescriptorBuf buf(fd);
    std::ostream out(&buf);
    // 61-character records: the 4096-byte buffer fills in the middle of one.
    const std::string record = std::string(60, 'x') + "\n";
    for (int k = 0; k < 200; ++k) out << record;
    const std::string early = contents(fd);
    ASSERT_FALSE(early.empty()) << "nothing reached the file before the flush";
    EXPECT_EQ(early.size() % record.size(), 0u) << "a record was cut";
    EXPECT_EQ(*buf.mid_line(), 0);
    out.flush();
    EXPECT_EQ(contents(fd).size(), 200 * record.size());

    // A line longer than the buffer has to go in parts, and the buffer says so.
    out << std::string(5000, 'y');
    EXPECT_EQ(*buf.mid_line(), 1);
    out << "\n" << std::flush;
    EXPECT_EQ(*buf.mid_line(), 0);
    EXPECT_EQ(contents(fd).size(), 200 * record.size() + 5001);
    std::fclose(file);
}

}  // namespace
