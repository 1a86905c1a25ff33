// A stream buffer on a file descriptor and the reason of a failed write.
#include "core/descriptor_buf.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

// Collects characters in a fixed buffer and sends them to the descriptor when the buffer fills or
// the stream is flushed. Both paths go through drain, which repeats interrupted writes and
// continues partial ones. The first error is kept and stops all later writes.
bool DescriptorBuf::drain() {
    const char* p = pbase();
    while (p < pptr() && error_ == 0) {
        const ssize_t done = ::write(fd_, p, static_cast<std::size_t>(pptr() - p));
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) error_ = done < 0 ? errno : EIO;
        else p += done;
    }
    // Resets the buffer even after an error, so the characters not yet written are dropped.
    setp(buffer_, buffer_ + sizeof buffer_);
    return error_ == 0;
}

DescriptorBuf::int_type DescriptorBuf::overflow(int_type c) {
    if (!drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int DescriptorBuf::sync() { return drain() ? 0 : -1; }

std::string write_failure_reason(std::ostream& out) {
    const auto* buf = dynamic_cast<const DescriptorBuf*>(out.rdbuf());
    if (buf != nullptr && buf->error() != 0) return std::strerror(buf->error());
    return "the write failed";
}
