// The layout-string formatter: every text record of the listing, the
// reference file and every in-memory record is produced from a layout string
// such as "(T2,I8,T11,A)" and a list of items.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One item written by a data descriptor: an integer (I), a real (F, E) or a
// text (A). Text items are views: they must outlive the formatting call.
struct Item {
    enum class Kind { Integer, Real, Text };
    Kind kind;
    long long integer = 0;
    double real = 0.0;
    std::string_view text;

    Item(short v) : kind(Kind::Integer), integer(v) {}
    Item(int v) : kind(Kind::Integer), integer(v) {}
    Item(long v) : kind(Kind::Integer), integer(v) {}
    Item(long long v) : kind(Kind::Integer), integer(v) {}
    Item(double v) : kind(Kind::Real), real(v) {}
    Item(const char* v) : kind(Kind::Text), text(v) {}
    Item(std::string_view v) : kind(Kind::Text), text(v) {}
    Item(const std::string& v) : kind(Kind::Text), text(v) {}
};

using Items = std::initializer_list<Item>;

// The records (lines, without terminator) that writing `items` with `layout`
// produces. Position 1 of each record is its first character; a record is as
// long as its highest position written. Writing stops at the first data
// descriptor with no item left. A malformed layout (anywhere in the string,
// also past that point), an item of the wrong kind for its descriptor, or more
// items than the layout has data descriptors throw std::logic_error.
std::vector<std::string> format_records(std::string_view layout, std::span<const Item> items);
inline std::vector<std::string> format_records(std::string_view layout, Items items = {}) {
    return format_records(layout, std::span<const Item>(items.begin(), items.size()));
}

// The first record of `layout` written into a text variable of `length`
// characters: cut to, or padded with blanks to, exactly that length.
std::string format_internal(std::size_t length, std::string_view layout, std::span<const Item> items);
inline std::string format_internal(std::size_t length, std::string_view layout, Items items = {}) {
    return format_internal(length, layout, std::span<const Item>(items.begin(), items.size()));
}
