// The layout-string formatter: each distinct layout string is checked and
// parsed into steps once; writing runs the steps until the items run out.
#include "io/layout.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <unordered_map>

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

// One step of a parsed layout string. A group's step is followed by its body
// and names the index just past it.
struct Step {
    enum class Op { Text, Skip, Tab, Scale, Slash, Data, Group } op;
    int n = 1;             // count of X, position of T, factor of P, repeat of a data descriptor or group
    Field f{Data::A, 0, -1};
    std::string text;      // quoted text
    std::size_t end = 0;   // Group: index past its body
    std::size_t at = 0;    // 1-based position after the descriptor, for messages
};

// A layout string checked and broken into its steps.
struct Program {
    std::vector<Step> steps;
    std::size_t end_at = 0;  // 1-based position after the whole string
};

// Reads one layout string into its steps, refusing any malformed part.
class Parser {
public:
    explicit Parser(std::string_view layout) : layout_(layout) {}

    Program run() {
        if (peek() != '(') fail("must begin with an opening parenthesis");
        ++at_;
        list(1);
        if (peek() != '\0') fail("text after the closing parenthesis");
        program_.end_at = at_ + 1;
        return std::move(program_);
    }

private:
    std::string_view layout_;
    std::size_t at_ = 0;  // index of the next layout character
    Program program_;

    [[noreturn]] void fail(const std::string& why) const {
        throw std::logic_error("layout \"" + std::string(layout_) + "\": " + why + " (at position " +
                               std::to_string(at_ + 1) + ")");
    }

    void emit(Step::Op op, int n = 1) {
        Step s;
        s.op = op;
        s.n = n;
        s.at = at_ + 1;
        program_.steps.push_back(std::move(s));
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
                emit(Step::Op::Slash);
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
                emit(Step::Op::Skip, n);
                return Prev::Item;
            case 'P':
                if (n < 0) fail("P needs a scale factor");
                if (n > MAX_FIELD) fail("scale factor too large");
                emit(Step::Op::Scale, n);
                return Prev::Scale;
            case 'T': {
                if (n >= 0) fail("T takes no repeat count");
                int to = number();
                if (to < 1) fail("T needs a position of at least 1");
                emit(Step::Op::Tab, to);
                return Prev::Item;
            }
            case '/':
                if (n < 1) fail("slash needs a positive repeat count");
                for (int i = 0; i < n; ++i) emit(Step::Op::Slash);
                return Prev::Slash;
            case '(': {
                if (n == 0) fail("group needs a positive repeat count");
                if (depth >= MAX_DEPTH) fail("groups nested too deeply");
                const std::size_t g = program_.steps.size();
                emit(Step::Op::Group, n < 0 ? 1 : n);
                list(depth + 1);
                program_.steps[g].end = program_.steps.size();
                return Prev::Item;
            }
            case 'A':
            case 'I':
            case 'F':
            case 'E': {
                if (n == 0) fail("repeat count must be positive");
                Field f = field(c);
                emit(Step::Op::Data, std::max(n, 1));
                program_.steps.back().f = f;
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

    // Quoted text, the opening quote already read: kept as it stands, two
    // quotes in a row standing for one.
    void quoted() {
        std::string text;
        for (;;) {
            if (at_ >= layout_.size()) fail("unterminated quoted text");
            char c = layout_[at_++];
            if (c == '\'') {
                if (at_ >= layout_.size() || layout_[at_] != '\'') break;
                ++at_;
            }
            text.push_back(c);
        }
        emit(Step::Op::Text);
        program_.steps.back().text = std::move(text);
    }
};

// The parsed form of `layout`, each distinct layout string parsed only once.
const Program& parsed(std::string_view layout) {
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    static std::unordered_map<std::string, Program, Hash, std::equal_to<>> cache;
    auto it = cache.find(layout);
    if (it == cache.end()) it = cache.emplace(std::string(layout), Parser(layout).run()).first;
    return it->second;
}

// Writes the items with a parsed layout string, until the items run out or
// the layout ends.
class Writer {
public:
    Writer(std::string_view layout, const Program& program, std::span<const Item> items)
        : layout_(layout), program_(program), items_(items) {}

    std::vector<std::string> run() {
        steps(0, program_.steps.size());
        if (!stopped_ && next_ < items_.size())
            fail(program_.end_at, "more items than data descriptors");
        out_.end_record();
        return std::move(out_.done);
    }

private:
    std::string_view layout_;
    const Program& program_;
    std::span<const Item> items_;
    std::size_t next_ = 0;   // index of the next item
    bool stopped_ = false;   // a data descriptor found no item left
    int scale_ = 0;          // scale factor kP in effect
    Records out_;

    [[noreturn]] void fail(std::size_t at, const std::string& why) const {
        throw std::logic_error("layout \"" + std::string(layout_) + "\": " + why + " (at position " +
                               std::to_string(at) + ")");
    }

    // Steps [first, last) of the program.
    void steps(std::size_t first, std::size_t last) {
        for (std::size_t k = first; k < last && !stopped_; ++k) {
            const Step& s = program_.steps[k];
            switch (s.op) {
                case Step::Op::Text: out_.put(s.text); break;
                case Step::Op::Skip: out_.pos += static_cast<std::size_t>(s.n); break;
                case Step::Op::Tab: out_.pos = static_cast<std::size_t>(s.n - 1); break;
                case Step::Op::Scale: scale_ = s.n; break;
                case Step::Op::Slash: out_.end_record(); break;
                case Step::Op::Data:
                    for (int i = 0; i < s.n && !stopped_; ++i) data(s);
                    break;
                case Step::Op::Group:
                    for (int i = 0; i < s.n && !stopped_; ++i) steps(k + 1, s.end);
                    k = s.end - 1;
                    break;
            }
        }
    }

    // A data descriptor takes the next item, or stops the writing when none
    // is left.
    void data(const Step& s) {
        const Field& f = s.f;
        if (next_ == items_.size()) {
            stopped_ = true;
            return;
        }
        const Item& item = items_[next_];
        static constexpr Item::Kind needs[] = {Item::Kind::Text, Item::Kind::Integer,
                                               Item::Kind::Real, Item::Kind::Real};
        Item::Kind need = needs[static_cast<int>(f.data)];
        if (item.kind != need)
            fail(s.at, "item " + std::to_string(next_ + 1) + " is " + kind_name(item.kind) +
                           " but its descriptor needs " + kind_name(need));
        if (f.data == Data::E && (scale_ > f.d + 1 || (scale_ == 0 && f.d == 0)))
            fail(s.at, "scale factor " + std::to_string(scale_) + " does not suit E with " +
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
    return Writer(layout, parsed(layout), items).run();
}

std::string format_internal(std::size_t length, std::string_view layout, std::span<const Item> items) {
    std::string record = std::move(format_records(layout, items).front());
    record.resize(length, ' ');
    return record;
}
