// Text channels bound to strings for the lifetime of a test object.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "io/channels.h"

namespace support {

// Binds the deck channel 15 to `text` and the listing and reference channels
// 16 and 17 to strings; unbinds all three when destroyed.
struct BoundChannels {
    std::istringstream deck;
    std::ostringstream listing, reference;
    explicit BoundChannels(const std::string& text = "") : deck(text) {
        bind_input_channel(CH_DECK, &deck);
        bind_channel(CH_LISTING, &listing);
        bind_channel(CH_REFERENCE, &reference);
    }
    ~BoundChannels() {
        bind_input_channel(CH_DECK, nullptr);
        bind_channel(CH_LISTING, nullptr);
        bind_channel(CH_REFERENCE, nullptr);
    }
    BoundChannels(const BoundChannels&) = delete;
    BoundChannels& operator=(const BoundChannels&) = delete;
};

// The records of a text written to a channel, as they are (trailing blanks kept).
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace support
