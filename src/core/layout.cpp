// The layout-string formatter: one pass over the layout string that checks
// its syntax and, until the items run out, writes the records.
#include "core/layout.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <stdexcept>

namespace {

// Widths, decimals and scale factors above this are refused: no record of the
// system comes near it, and it bounds the digit buffers below.
constexpr int MAX_FIELD = 255;
// Positions, repeat counts and shifts above this are refused.
constexpr int MAX_COUNT = 32767;
// Deepest nesting of parenthesised groups accepted.
constexpr int MAX_DEPTH = 16;

// The records under construction: a current record with its write position.
struct Records {
    std::vector<std::string> done;
    std::string current;  // its length is the highest position written
    std::size_t pos = 0;  // 0-based position of the next character

    // Writes one character at the current position and advances.
    void put(char c) {
        if (pos < current.size()) {
            current[pos] = c;
        } else {
            current.resize(pos, ' ');
            current.push_back(c);
        }
        ++pos;
    }
    void put(std::string_view s) {
        for (char c : s) put(c);
    }
    void put(char c, int n) {
        for (int i = 0; i < n; ++i) put(c);
    }
    // Ends the current record and starts the next one at position 1.
    void end_record() {
        done.push_back(std::move(current));
        current.clear();
        pos = 0;
    }
};

enum class Data { A, I, F, E };

// One data descriptor: its letter, width w (0 for a plain A) and its second
// number (m of Iw.m, -1 when absent; d of Fw.d and Ew.d).
struct Field {
    Data data;
    int w;
    int d;
};

// Kind of the last thing read in a descriptor list, for the comma rules.
enum class Prev { Open, Comma, Slash, Scale, Item };

const char* kind_name(Item::Kind k) {
    switch (k) {
        case Item::Kind::Integer: return "an integer";
        case Item::Kind::Real: return "a real";
        case Item::Kind::Text: return "a text";
    }
    return "?";
}

// Writes w asterisks: the value does not fit its field.
void put_overflow(Records& out, int w) { out.put('*', w); }

// Writes a number right-justified in w positions as [-]whole.decimals, the
// caller adding what follows (an exponent) within the `need` positions; false,
// with w asterisks written, when it does not fit.
bool put_mantissa(Records& out, int w, int need, bool negative, std::string_view whole,
                  std::string_view decimals) {
    if (need > w) {
        put_overflow(out, w);
        return false;
    }
    out.put(' ', w - need);
    if (negative) out.put('-');
    out.put(whole);
    out.put('.');
    out.put(decimals);
    return true;
}

// Right-justifies `body` (with a leading minus sign when `negative`) in w
// positions, or writes asterisks when it does not fit.
void put_justified(Records& out, int w, bool negative, std::string_view body) {
    int need = static_cast<int>(body.size()) + (negative ? 1 : 0);
    if (need > w) return put_overflow(out, w);
    out.put(' ', w - need);
    if (negative) out.put('-');
    out.put(body);
}

// Infinity and not-a-number in an F or E field, in the longest form that fits.
void put_special(Records& out, int w, double x) {
    if (std::isnan(x)) return put_justified(out, w, false, "NaN");
    bool negative = std::signbit(x);
    int room = w - (negative ? 1 : 0);
    put_justified(out, w, negative, room >= 8 ? "Infinity" : "Inf");
}

// Iw and Iw.m: the magnitude's digits, at least m of them (none for a zero
// with m = 0), with a minus sign before them when negative.
void put_integer(Records& out, const Field& f, long long v) {
    unsigned long long mag = v < 0 ? 0ULL - static_cast<unsigned long long>(v)
                                   : static_cast<unsigned long long>(v);
    char text[24];
    std::string_view digits;
    if (!(mag == 0 && f.d == 0))
        digits = std::string_view(text, std::to_chars(text, text + sizeof text, mag).ptr - text);
    int zeros = std::max(0, f.d - static_cast<int>(digits.size()));
    int need = (v < 0 ? 1 : 0) + zeros + static_cast<int>(digits.size());
    if (need > f.w) return put_overflow(out, f.w);
    out.put(' ', f.w - need);
    if (v < 0) out.put('-');
    out.put('0', zeros);
    out.put(digits);
}

// Fw.d: the value times 10^scale rounded to d decimals. A zero before the
// decimal point is dropped when the field has no room for it, unless it would
// be the only digit; a value whose written digits are all zero has no sign.
void put_fixed(Records& out, const Field& f, int scale, double x) {
    if (!std::isfinite(x)) return put_special(out, f.w, x);
    // The magnitude rounded to d + scale decimals, with its decimal point taken
    // out; the scale factor moves the point `scale` places to the right.
    char text[2 * MAX_FIELD + 320];
    auto res = std::to_chars(text, text + sizeof text, std::fabs(x), std::chars_format::fixed,
                             f.d + scale);
    if (res.ec != std::errc()) return put_overflow(out, f.w);
    std::string_view digits(text, std::remove(text, res.ptr, '.') - text);
    std::string_view whole = digits.substr(0, digits.size() - f.d);
    std::string_view decimals = digits.substr(whole.size());
    whole.remove_prefix(std::min(whole.find_first_not_of('0'), whole.size() - 1));
    bool negative = std::signbit(x) && digits.find_first_not_of('0') != std::string_view::npos;
    int sign = negative ? 1 : 0;
    if (whole == "0" && f.d > 0 && sign + 2 + f.d > f.w) whole = {};
    put_mantissa(out, f.w, sign + static_cast<int>(whole.size()) + 1 + f.d, negative, whole,
                 decimals);
}

// Ew.d with scale factor k: k digits before the decimal point and d − k + 1
// after it (for k = 0 a zero before the point, dropped when there is no room,
// and d digits after it), then the exponent as E±ee, or ±eee when it has three
// digits; a zero value has the exponent +00.
void put_exponent(Records& out, const Field& f, int scale, double x) {
    if (!std::isfinite(x)) return put_special(out, f.w, x);
    // The magnitude to d + 1 significant digits (d for k = 0) as d.ddde±xx,
    // split into the digits and the decimal exponent of the first one.
    char text[MAX_FIELD + 16];
    int significant = scale > 0 ? f.d + 1 : f.d;
    auto res = std::to_chars(text, text + sizeof text, std::fabs(x), std::chars_format::scientific,
                             significant - 1);
    if (res.ec != std::errc()) return put_overflow(out, f.w);
    char* e = std::find(text, res.ptr, 'e');
    int e10 = 0;
    std::from_chars(e + (e[1] == '+' ? 2 : 1), res.ptr, e10);
    std::string_view digits(text, std::remove(text, e, '.') - text);
    std::string_view whole = scale > 0 ? digits.substr(0, scale) : "0";
    std::string_view decimals = digits.substr(scale > 0 ? scale : 0);
    int exponent = x == 0.0 ? 0 : e10 + 1 - scale;
    int mag = std::abs(exponent);
    if (mag > 999) return put_overflow(out, f.w);

    bool negative = std::signbit(x) && x != 0.0;
    int sign = negative ? 1 : 0;
    if (scale == 0 && sign + 2 + f.d + 4 > f.w) whole = {};
    const int need = sign + static_cast<int>(whole.size() + 1 + decimals.size()) + 4;
    if (!put_mantissa(out, f.w, need, negative, whole, decimals)) return;
    if (mag <= 99) out.put('E');
    out.put(exponent < 0 ? '-' : '+');
    if (mag > 99) out.put(static_cast<char>('0' + mag / 100));
    out.put(static_cast<char>('0' + mag / 10 % 10));
    out.put(static_cast<char>('0' + mag % 10));
}

// Walks one layout string with its items. Every character of the layout is
// read once per pass through its group; after the items have run out the walk
// goes on only to check the rest of the layout, writing nothing.
class Walker {
public:
    Walker(std::string_view layout, std::span<const Item> items) : layout_(layout), items_(items) {}

    std::vector<std::string> run() {
        if (peek() != '(') fail("must begin with an opening parenthesis");
        ++at_;
        list(1);
        if (peek() != '\0') fail("text after the closing parenthesis");
        if (!stopped_ && next_ < items_.size()) fail("more items than data descriptors");
        out_.end_record();
        return std::move(out_.done);
    }

private:
    std::string_view layout_;
    std::span<const Item> items_;
    std::size_t at_ = 0;     // index of the next layout character
    std::size_t next_ = 0;   // index of the next item
    bool stopped_ = false;   // a data descriptor found no item left
    int scale_ = 0;          // scale factor kP in effect
    Records out_;

    [[noreturn]] void fail(const std::string& why) const {
        throw std::logic_error("layout \"" + std::string(layout_) + "\": " + why + " (at position " +
                               std::to_string(at_ + 1) + ")");
    }

    // The next character that is not a blank ('\0' at the end); not consumed.
    char peek() {
        while (at_ < layout_.size() && layout_[at_] == ' ') ++at_;
        return at_ < layout_.size() ? layout_[at_] : '\0';
    }

    // An unsigned number (blanks between its digits are ignored), or -1 if
    // no digit follows.
    int number() {
        if (!std::isdigit(static_cast<unsigned char>(peek()))) return -1;
        int value = 0;
        while (std::isdigit(static_cast<unsigned char>(peek()))) {
            value = value * 10 + (layout_[at_++] - '0');
            if (value > MAX_COUNT) fail("number too large");
        }
        return value;
    }

    // A descriptor list up to and including its closing parenthesis.
    void list(int depth) {
        Prev prev = Prev::Open;
        for (;;) {
            char c = peek();
            if (c == '\0') fail("missing closing parenthesis");
            if (c == ')') {
                if (prev == Prev::Comma) fail("comma before a closing parenthesis");
                ++at_;
                return;
            }
            if (c == ',') {
                if (prev == Prev::Open || prev == Prev::Comma) fail("misplaced comma");
                ++at_;
                prev = Prev::Comma;
                continue;
            }
            if (c == '/') {
                ++at_;
                slash();
                prev = Prev::Slash;
                continue;
            }
            if (prev == Prev::Item) fail("missing comma between descriptors");
            prev = descriptor(depth);
        }
    }

    // One descriptor (quoted text, nX, Tn, kP, r/, a data descriptor with its
    // repeat count, or a repeated group); returns what it was.
    Prev descriptor(int depth) {
        if (peek() == '\'') {
            ++at_;
            quoted();
            return Prev::Item;
        }
        int n = number();
        char c = peek();
        if (c == '\0') fail("layout ends inside a descriptor");
        ++at_;
        switch (c) {
            case 'X':
                if (n < 1) fail("X needs a positive count");
                if (!stopped_) out_.pos += static_cast<std::size_t>(n);
                return Prev::Item;
            case 'P':
                if (n < 0) fail("P needs a scale factor");
                if (n > MAX_FIELD) fail("scale factor too large");
                if (!stopped_) scale_ = n;
                return Prev::Scale;
            case 'T': {
                if (n >= 0) fail("T takes no repeat count");
                int to = number();
                if (to < 1) fail("T needs a position of at least 1");
                if (!stopped_) out_.pos = static_cast<std::size_t>(to - 1);
                return Prev::Item;
            }
            case '/':
                if (n < 1) fail("slash needs a positive repeat count");
                for (int i = 0; i < n; ++i) slash();
                return Prev::Slash;
            case '(':
                if (n == 0) fail("group needs a positive repeat count");
                if (depth >= MAX_DEPTH) fail("groups nested too deeply");
                group(n < 0 ? 1 : n, depth + 1);
                return Prev::Item;
            case 'A':
            case 'I':
            case 'F':
            case 'E': {
                if (n == 0) fail("repeat count must be positive");
                Field f = field(c);
                for (int i = 0; i < std::max(n, 1); ++i) data(f);
                return Prev::Item;
            }
            default:
                --at_;
                fail(std::string("unknown descriptor '") + c + "'");
        }
    }

    // The width and decimals that follow a data descriptor's letter.
    Field field(char letter) {
        int w = number();
        int d = -1;
        if (peek() == '.') {
            ++at_;
            d = number();
            if (d < 0) fail("digits expected after the decimal point");
        }
        if (w > MAX_FIELD || d > MAX_FIELD) fail("field width too large");
        switch (letter) {
            case 'A':
                if (w == 0 || d >= 0) fail("A takes only a positive width");
                return {Data::A, std::max(w, 0), -1};
            case 'I':
                if (w < 1) fail("I needs a positive width");
                if (d > w) fail("I needs at most as many digits as its width");
                return {Data::I, w, d};
            case 'F':
            case 'E':
                if (w < 1 || d < 0) fail(std::string(1, letter) + " needs a width and decimals");
                return {letter == 'F' ? Data::F : Data::E, w, d};
        }
        fail("unknown data descriptor");
    }

    // Quoted text, the opening quote already read: written as it stands,
    // two quotes in a row standing for one.
    void quoted() {
        for (;;) {
            if (at_ >= layout_.size()) fail("unterminated quoted text");
            char c = layout_[at_++];
            if (c == '\'') {
                if (at_ >= layout_.size() || layout_[at_] != '\'') return;
                ++at_;
            }
            if (!stopped_) out_.put(c);
        }
    }

    // A group repeated r times, its opening parenthesis already read.
    void group(int r, int depth) {
        std::size_t start = at_;
        for (int i = 0; i < r; ++i) {
            at_ = start;
            list(depth);
            if (stopped_) return;
        }
    }

    void slash() {
        if (!stopped_) out_.end_record();
    }

    // A data descriptor takes the next item, or stops the writing when none
    // is left.
    void data(const Field& f) {
        if (stopped_) return;
        if (next_ == items_.size()) {
            stopped_ = true;
            return;
        }
        const Item& item = items_[next_];
        static constexpr Item::Kind needs[] = {Item::Kind::Text, Item::Kind::Integer,
                                               Item::Kind::Real, Item::Kind::Real};
        Item::Kind need = needs[static_cast<int>(f.data)];
        if (item.kind != need)
            fail("item " + std::to_string(next_ + 1) + " is " + kind_name(item.kind) +
                 " but its descriptor needs " + kind_name(need));
        if (f.data == Data::E && (scale_ > f.d + 1 || (scale_ == 0 && f.d == 0)))
            fail("scale factor " + std::to_string(scale_) + " does not suit E with " +
                 std::to_string(f.d) + " decimals");
        ++next_;
        switch (f.data) {
            case Data::A: return text(f, item.text);
            case Data::I: return put_integer(out_, f, item.integer);
            case Data::F: return put_fixed(out_, f, scale_, item.real);
            case Data::E: return put_exponent(out_, f, scale_, item.real);
        }
    }

    // A and Aw: the whole text, or its first w characters, or the text
    // right-justified in w positions.
    void text(const Field& f, std::string_view s) {
        if (f.w == 0) return out_.put(s);
        std::size_t w = static_cast<std::size_t>(f.w);
        if (s.size() >= w) return out_.put(s.substr(0, w));
        out_.put(' ', static_cast<int>(w - s.size()));
        out_.put(s);
    }
};

}  // namespace

std::vector<std::string> format_records(std::string_view layout, std::span<const Item> items) {
    return Walker(layout, items).run();
}

std::string format_internal(std::size_t length, std::string_view layout, std::span<const Item> items) {
    std::string record = std::move(format_records(layout, items).front());
    record.resize(length, ' ');
    return record;
}
