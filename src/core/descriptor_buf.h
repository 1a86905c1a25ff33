// Output streams on file descriptors that keep the reason of a failed write.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>

// A stream buffer writing to a file descriptor; it remembers the system's
// error number of the first failed write, after which the stream is bad.
class DescriptorBuf : public std::streambuf {
public:
    explicit DescriptorBuf(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }
    int error() const { return error_; }

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    bool drain();
    int fd_;
    int error_ = 0;
    char buffer_[4096];
};

// The reason of a failed write on `out`, as the system gives it when known.
std::string write_failure_reason(std::ostream& out);
