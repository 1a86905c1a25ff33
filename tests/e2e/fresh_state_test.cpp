// Decks run one after another in one process, each from a reset run state,
// report exactly what each reports when run alone by the program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/run_state.h"
#include "e2e/deck_run.h"
#include "e2e/masked_text.h"
#include "io/channels.h"
#include "io/fatal_stop.h"
#include "run/command_line.h"
#include "run/program.h"
#include "support/listing.h"
#include "support/temp_dir.h"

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

// What a run of the program leaves: its exit status, its console and every
// file it writes beside the deck (by name), dates and elapsed seconds masked.
struct RunOutputs {
    int status = -1;
    std::string out, err;
    std::map<std::string, std::string> files;
};

// The masked files of DIR but the deck NAME.
std::map<std::string, std::string> masked_files(const fs::path& dir, const std::string& name) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        if (e.path().filename() != name && e.path().filename() != "console.out" &&
            e.path().filename() != "console.err")
            files[e.path().filename().string()] = e2e::masked(support::read_file(e.path()));
    return files;
}

// Writes DECK as NAME into the directory LABEL of the test process, emptied first.
fs::path deck_directory(const std::string& label, const std::string& name, const std::string& deck) {
    const fs::path dir = support::temp_path(label);
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary) << deck;
    return dir;
}

// Runs the program in this process as its main does (and the fuzz harness),
// from a reset run state, on the deck NAME of DIR with OPTION before it.
RunOutputs run_in_process(const fs::path& dir, const std::string& option, const std::string& name) {
    std::ostringstream out, err;
    std::streambuf* const cout_buffer = std::cout.rdbuf(out.rdbuf());
    std::streambuf* const cerr_buffer = std::cerr.rdbuf(err.rdbuf());
    STATE.reset();
    const int status = run_command_line({option, (dir / name).string()});
    STATE.reset();
    std::cout.rdbuf(cout_buffer);
    std::cerr.rdbuf(cerr_buffer);
    return {status, out.str(), err.str(), masked_files(dir, name)};
}

// Runs the program in a process of its own on the deck NAME of DIR with OPTION before it.
RunOutputs run_alone(const fs::path& dir, const std::string& option, const std::string& name) {
    const std::string cmd = "cd '" + dir.string() + "' && '" KALOTRA_BINARY "' " + option + " '" +
                            (dir / name).string() + "' >console.out 2>console.err";
    const int raw = std::system(cmd.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, support::read_file(dir / "console.out"),
            support::read_file(dir / "console.err"), masked_files(dir, name)};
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


// A --ramp run whose point at 8 V stops at the one-dimensional level and is
// continued from the point at 5 V leaves a converged point and the states of
// its continuation behind; the next deck of the process stops at its first
// point, before any of its own has converged, and reports "NO BIAS POINT HAS
// CONVERGED YET" only when the reset has forgotten the converged point of the
// deck before. Its console, status and every file are those of a run alone.
TEST(FreshState, DeckAfterAContinuationReportsAsAlone) {
    const std::string device = "DEVICE C=N L=1E-4 T=2E-6 W=1E-3\n"
                               "PROFILE NB=1E17 NS=1E20 TE=950 TI=1800\n";
    const std::string continued = "COLD SWEEP\n" + device +
                                  "BIAS UD=2 UG=5\nSTEP DD=3 ND=2\nOP MODEL=AVL PHYSCK=NO TE=77\nEN\n";
    const std::string stopped =
        "COLD POINT\n" + device + "BIAS UD=11 UG=5\nOP MODEL=2-D PHYSCK=NO TE=77\nEN\n";
    const RunOutputs first = run_in_process(deck_directory("continued", "sweep.deck", continued),
                                            "--ramp", "sweep.deck");
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_NE(first.files.at("sweep.ref").find("CONTINUATION  UD =  8.00000"), std::string::npos);
    // Both runs in the same directory, so that the paths they name agree.
    const RunOutputs after = run_in_process(deck_directory("point", "point.deck", stopped), "--ramp",
                                            "point.deck");
    const RunOutputs alone = run_alone(deck_directory("point", "point.deck", stopped), "--ramp",
                                       "point.deck");
    ASSERT_EQ(alone.status, 3) << alone.err;
    ASSERT_NE(alone.files.at("point.ref").find("NO BIAS POINT HAS CONVERGED YET"), std::string::npos);
    ASSERT_EQ(alone.files.size(), 3u);  // listing, reference file, table
    EXPECT_EQ(after.status, alone.status);
    EXPECT_EQ(after.out, alone.out);
    EXPECT_EQ(after.err, alone.err);
    EXPECT_EQ(after.files.size(), alone.files.size());
    for (const auto& [name, text] : alone.files) {
        const auto it = after.files.find(name);
        const std::string got = it == after.files.end() ? "" : it->second;
        EXPECT_TRUE(got == text) << name << " differs, first at "
                                 << e2e::masked_difference(text, got, 0.0);
    }
}
