// Output streams on file descriptors that keep the reason of a failed write.
#pragma once

#include <csignal>
#include <ostream>
#include <streambuf>
#include <string>

// A stream buffer writing to a file descriptor; it remembers the system's
// error number of the first failed write, after which the stream is bad.
// A full buffer hands only its whole lines to the file and keeps the rest, so
// that the file ends at a line end between writes (unless one line is longer
// than the buffer or a write is cut short); mid_line() says when it does not.
class DescriptorBuf : public std::streambuf {
public:
    explicit DescriptorBuf(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }
    int error() const { return error_; }
    // Set while the file ends inside a line; read by signal handlers.
    const volatile std::sig_atomic_t* mid_line() const { return &mid_line_; }

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    bool drain(const char* end);
    int fd_;
    int error_ = 0;
    volatile std::sig_atomic_t mid_line_ = 0;
    char buffer_[4096];
};

// The reason of a failed write on `out`, as the system gives it when known.
std::string write_failure_reason(std::ostream& out);
