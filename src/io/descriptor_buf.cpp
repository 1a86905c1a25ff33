// A stream buffer on a file descriptor and the reason of a failed write.
#include "io/descriptor_buf.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

// Writes the buffer up to `end` and moves what follows to its front.
bool DescriptorBuf::drain(const char* end) {
    const char* p = pbase();
    while (p < end && error_ == 0) {
        const ssize_t done = ::write(fd_, p, static_cast<std::size_t>(end - p));
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            error_ = done < 0 ? errno : EIO;
        } else {
            p += done;
            mid_line_ = p[-1] != '\n';
        }
    }
    const std::size_t kept = error_ == 0 ? static_cast<std::size_t>(pptr() - end) : 0;
    std::memmove(buffer_, end, kept);
    setp(buffer_, buffer_ + sizeof buffer_);
    pbump(static_cast<int>(kept));
    return error_ == 0;
}

// A full buffer: its whole lines go to the file, or all of it when it holds one part of a line.
DescriptorBuf::int_type DescriptorBuf::overflow(int_type c) {
    const char* end = pptr();
    while (end > pbase() && end[-1] != '\n') --end;
    if (!drain(end == pbase() ? pptr() : end)) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int DescriptorBuf::sync() { return drain(pptr()) ? 0 : -1; }

std::string write_failure_reason(std::ostream& out) {
    const auto* buf = dynamic_cast<const DescriptorBuf*>(out.rdbuf());
    if (buf != nullptr && buf->error() != 0) return std::strerror(buf->error());
    return "the write failed";
}
