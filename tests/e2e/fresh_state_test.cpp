// Decks run one after another in one process, each from a reset run state,
// report exactly what each reports when run alone by the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/run_state.h"
#include "e2e/deck_run.h"
#include "e2e/masked_text.h"
#include "io/channels.h"
#include "io/fatal_stop.h"
#include "run/program.h"

namespace fs = std::filesystem;

namespace {

struct Reports {
    std::string listing, reference;
};

// Runs examples/STEM.deck in this process from a reset run state.
Reports run_here(const std::string& stem) {
    const fs::path examples = fs::path(KALOTRA_SOURCE_DIR) / "examples";
    STATE.reset();
    std::ifstream deck(examples / (stem + ".deck"), std::ios::binary);
    std::ostringstream listing, reference;
    bind_input_channel(CH_DECK, &deck);
    bind_channel(CH_LISTING, &listing);
    bind_channel(CH_REFERENCE, &reference);
    set_channel_path(CH_DOPING, examples / (stem + ".dop"));
    set_channel_path(CH_RESULT, fs::temp_directory_path() / ("kalotra-fresh-" + stem + ".res"));
    try {
        KALOTR();
    } catch (const FatalStop&) {
        // the deck full of errors ends here, its reports written
    }
    STATE.reset();  // unbinds the streams before they go
    return {listing.str(), reference.str()};
}

}  // namespace

TEST(FreshState, EveryDeckAfterAnotherReportsAsAlone) {
    struct Case {
        const char* first;
        const char* then;
    };
    const Case cases[] = {
        {"errors", "nmos_1um"},             // a fatal stop in the input phase before
        {"nmos_threshold", "pmos_threshold"},  // a threshold search before another
        {"pmos_hot", "nmos_hot"},           // carrier temperatures of the other channel type
        {"nmos_dop2d", "nmos_dop1d"},       // one doping file after another
        {"soi_2d", "nmos_avl"},             // a film device before a bulk device
    };
    for (const Case& c : cases) {
        const e2e::DeckRun alone = e2e::run_deck(c.then);
        run_here(c.first);
        const Reports after = run_here(c.then);
        EXPECT_EQ(e2e::masked(after.listing), e2e::masked(alone.listing)) << c.first << ", " << c.then;
        EXPECT_EQ(e2e::masked(after.reference), e2e::masked(alone.reference))
            << c.first << ", " << c.then;
    }
}
