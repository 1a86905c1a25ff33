// Framed records of Fortran sequential unformatted files, written to and read
// from byte buffers with explicit little-endian encoding, so that the files
// are the same on every host.
#include "io/fortran_records.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace {

// The n low bytes of v, least significant first.
template <class U>
void encode(U v, unsigned char* out) {
    // Byte k takes bits 8k to 8k+7 of v, so the 16-bit value 0x0102 is stored as 02 01 whatever
    // the byte order of the host.
    for (std::size_t k = 0; k < sizeof(U); ++k) out[k] = static_cast<unsigned char>(v >> (8 * k));
}

// The unsigned value of sizeof(U) bytes stored least significant first.
template <class U>
U decode(const unsigned char* in) {
    U v = 0;
    // The cast comes before the shift because a plain byte would be promoted only to int, too
    // narrow for the shifts of up to 56 bits that an 8-byte value needs.
    for (std::size_t k = 0; k < sizeof(U); ++k) v |= static_cast<U>(in[k]) << (8 * k);
    return v;
}

constexpr std::size_t MARKER = 4;  // bytes of a length marker

}  // namespace

RecordWriter& RecordWriter::record() {
    close_record();
    bytes_.resize(bytes_.size() + MARKER);  // the leading marker, filled when the record closes
    // Kept as an index, not a pointer, since appending items may reallocate bytes_.
    open_ = bytes_.size();
    is_open_ = true;
    return *this;
}

void RecordWriter::put(const unsigned char* bytes, std::size_t n) {
    if (!is_open_) throw std::logic_error("record item written outside a record");
    bytes_.insert(bytes_.end(), bytes, bytes + n);
}

RecordWriter& RecordWriter::text(std::string_view s) {
    put(reinterpret_cast<const unsigned char*>(s.data()), s.size());
    return *this;
}

RecordWriter& RecordWriter::int16(short v) {
    unsigned char b[2];
    encode(static_cast<std::uint16_t>(v), b);
    put(b, 2);
    return *this;
}

RecordWriter& RecordWriter::real(double v) {
    unsigned char b[8];
    // The bit pattern is copied unchanged, so negative zero, infinities and NaNs survive the round
    // trip through real().
    encode(std::bit_cast<std::uint64_t>(v), b);
    put(b, 8);
    return *this;
}

RecordWriter& RecordWriter::reals(Arr1<double> a) {
    // Arr1 is indexed from 1 here, hence the inclusive upper bound.
    for (int i = 1; i <= a.size(); ++i) real(a(i));
    return *this;
}

void RecordWriter::close_record() {
    if (!is_open_) return;
    const std::size_t length = bytes_.size() - open_;
    // The reader takes the marker as signed, so a longer payload would come back as a negative
    // length and be refused.
    if (length > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw std::length_error("record longer than a length marker can state");
    unsigned char b[MARKER];
    encode(static_cast<std::uint32_t>(length), b);
    // The length is known only now, so it goes into the space reserved by record() and is then
    // repeated after the payload. An int16 and a real give a payload of 10 bytes and a framed
    // record of 18.
    std::copy(b, b + MARKER, bytes_.begin() + static_cast<std::ptrdiff_t>(open_ - MARKER));
    bytes_.insert(bytes_.end(), b, b + MARKER);
    is_open_ = false;
}

const std::vector<unsigned char>& RecordWriter::finish() {
    close_record();
    return bytes_;
}

RecordReader::RecordReader(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}

void RecordReader::rewind() {
    pos_ = item_ = item_end_ = 0;
    broken_ = false;
}

RecordStatus RecordReader::next() {
    // Emptied first, so that after END or MALFORMED no item can be taken from the previous record.
    item_ = item_end_ = 0;
    if (broken_) return RecordStatus::MALFORMED;
    const std::size_t left = bytes_.size() - pos_;
    if (left == 0) return RecordStatus::END;
    // Set before the checks so that each early return below leaves the reader broken; only a
    // wholly valid record clears it again.
    broken_ = true;
    if (left < MARKER) return RecordStatus::MALFORMED;
    // The tests below run in an order that keeps the unsigned subtractions from wrapping. With 18
    // bytes left and a length of 10, 14 - 10 leaves exactly the 4 bytes of the trailing marker.
    const std::int32_t length = static_cast<std::int32_t>(decode<std::uint32_t>(&bytes_[pos_]));
    // A negative length marks a continued sub-record, which no record of these files needs.
    if (length < 0 || static_cast<std::size_t>(length) > left - MARKER ||
        left - MARKER - static_cast<std::size_t>(length) < MARKER)
        return RecordStatus::MALFORMED;
    const std::size_t payload = pos_ + MARKER;
    const std::size_t end = payload + static_cast<std::size_t>(length);
    if (decode<std::uint32_t>(&bytes_[end]) != static_cast<std::uint32_t>(length))
        return RecordStatus::MALFORMED;
    broken_ = false;
    item_ = payload;
    item_end_ = end;
    pos_ = end + MARKER;
    return RecordStatus::OK;
}

bool RecordReader::take(unsigned char* out, std::size_t n) {
    // item_ never passes item_end_, so the difference cannot wrap.
    if (item_end_ - item_ < n) return false;
    std::copy(bytes_.data() + item_, bytes_.data() + item_ + n, out);
    item_ += n;
    return true;
}

bool RecordReader::text(std::size_t n, std::string& s) {
    if (item_end_ - item_ < n) return false;
    s.assign(reinterpret_cast<const char*>(bytes_.data() + item_), n);
    item_ += n;
    return true;
}

bool RecordReader::int16(short& v) {
    unsigned char b[2];
    if (!take(b, 2)) return false;
    v = static_cast<short>(decode<std::uint16_t>(b));
    return true;
}

bool RecordReader::real(double& v) {
    unsigned char b[8];
    if (!take(b, 8)) return false;
    v = std::bit_cast<double>(decode<std::uint64_t>(b));
    return true;
}
