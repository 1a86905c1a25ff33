// Runs of the program on the example decks, each in a fresh directory of its own.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/listing.h"

namespace e2e {

namespace fs = std::filesystem;

// Files and status of one program run.
struct DeckRun {
    int status = -1;
    std::string out, listing, reference;
};

using support::read_file;

// Runs the program on examples/STEM.deck, or on DECK in its place when given,
// in a fresh directory of its own.
inline DeckRun run_deck(const std::string& stem, const std::string& deck = "") {
    static int serial = 0;
    const fs::path dir = fs::temp_directory_path() / ("kalotra-examples-" + stem + "-" +
                                                      std::to_string(::getpid()) + "-" +
                                                      std::to_string(++serial));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path examples = fs::path(KALOTRA_SOURCE_DIR) / "examples";
    if (deck.empty()) fs::copy_file(examples / (stem + ".deck"), dir / (stem + ".deck"));
    else std::ofstream(dir / (stem + ".deck"), std::ios::binary) << deck;
    if (fs::exists(examples / (stem + ".dop")))  // the doping file the deck reads
        fs::copy_file(examples / (stem + ".dop"), dir / (stem + ".dop"));
    const std::string cmd = "cd '" + dir.string() + "' && '" KALOTRA_BINARY "' " + stem +
                            ".deck >out.txt 2>&1";
    const int raw = std::system(cmd.c_str());
    DeckRun r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = read_file(dir / "out.txt");
    r.listing = read_file(dir / (stem + ".lis"));
    r.reference = read_file(dir / (stem + ".ref"));
    fs::remove_all(dir);
    return r;
}

}  // namespace e2e
