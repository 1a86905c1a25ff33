// Test fixture of the input phase: runs the defaults and the deck reader on a
// deck text with the three text channels bound to strings.
#pragma once

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "input/deck_reader.h"
#include "input/defaults.h"
#include "io/fatal_stop.h"
#include "support/channels.h"

namespace deck_fixture {

// A record as read back from a text channel, trailing blanks dropped (the
// files may keep or drop them).
inline std::string trimmed(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// The records written to a channel.
inline std::vector<std::string> records(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(trimmed(line));
    return out;
}

// Binds channels 15, 16 and 17 for the lifetime of the object.
using Channels = support::BoundChannels;

// What one input phase produced.
struct DeckRun {
    std::vector<std::string> listing;    // every record of channel 16
    std::vector<std::string> reference;  // every record of channel 17
    std::optional<FatalStop> stop;       // the fatal stop, if the deck was refused

    // The listing after the four records of the first page header.
    std::vector<std::string> body() const {
        return listing.size() <= 4 ? std::vector<std::string>{}
                                   : std::vector<std::string>(listing.begin() + 4, listing.end());
    }
    // The error markers under the echoed lines, in order, as kind and deck
    // column ("S4", "P12"); a marker with the wrong heading reads "?".
    std::vector<std::string> markers() const {
        std::vector<std::string> out;
        for (const std::string& r : listing) {
            const bool error = r.starts_with(" *ERROR*"), caution = r.starts_with(" *CAUTION*");
            if (!error && !caution) continue;
            const char kind = r.back();
            const bool heading_ok = caution == (kind == 'P');
            out.push_back(heading_ok ? kind + std::to_string(static_cast<int>(r.size()) - 10) : "?");
        }
        return out;
    }
};

// Runs PDATA and SUB01 on `deck` (lines separated by newlines).
inline DeckRun run_deck(const std::string& deck) {
    DeckRun run;
    {
        Channels channels(deck);
        PDATA();
        try {
            SUB01();
        } catch (const FatalStop& stop) {
            run.stop = stop;
        }
        run.listing = records(channels.listing.str());
        run.reference = records(channels.reference.str());
    }
    return run;
}

// The echo of a deck line in the listing: deck column c at position 10 + c.
inline std::string echo(const std::string& line) { return trimmed(std::string(10, ' ') + line); }

}  // namespace deck_fixture
