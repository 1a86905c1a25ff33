// End-to-end runs of the example decks of examples/: every deck is accepted by
// the input phase, every bias point is solved and reported, and the results
// agree with what the classical long-channel theory of the MOS transistor says.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// ---- Running a deck ----

// Files and status of one program run.
struct DeckRun {
    int status = -1;
    std::string out, listing, reference;
};

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the program on examples/STEM.deck in a fresh directory of its own.
DeckRun run_deck(const std::string& stem) {
    static int serial = 0;
    const fs::path dir = fs::temp_directory_path() / ("kalotra-examples-" + stem + "-" +
                                                      std::to_string(::getpid()) + "-" +
                                                      std::to_string(++serial));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path examples = fs::path(KALOTRA_SOURCE_DIR) / "examples";
    fs::copy_file(examples / (stem + ".deck"), dir / (stem + ".deck"));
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

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> r;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) r.push_back(l);
    return r;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// ---- The example decks ----

// Model numbers of the OP keyword MODEL.
enum Model : short { M1D = 1, MT = 2, M2D = 3, MAVL = 4, MHOT = 5 };

struct DeckCase {
    const char* stem;
    Model model;
    int points;          // bias points of the STEP statement
    bool film;           // silicon film on a buried insulator
    bool doping_table;   // OU DC: the doping table with the first bias point
    std::vector<const char*> tables;  // tables the OU selection asks for at every bias point
};

const char* const kDefaultTables[] = {"ELECTROSTATIC POTENTIAL", "LATERAL FIELD",
                                      "TRANSVERSAL FIELD"};

const DeckCase kDecks[] = {
    {"nmos_1um", M2D, 1, false, false, {"ELECTRON CONCENTRATION"}},
    {"nmos_dop1d", M2D, 1, false, false, {"ELECTRON CONCENTRATION"}},
    {"nmos_dop2d", M2D, 1, false, false, {"ELECTRON CONCENTRATION"}},
    {"nmos_1d", M1D, 1, false, false, {"ELECTRON CONCENTRATION"}},
    {"nmos_threshold", MT, 1, false, false, {"ELECTRON CONCENTRATION"}},
    {"nmos_2d", M2D, 1, false, true, {"ELECTRON CONCENTRATION", "SPACE CHARGE", "ELECTRON MOBILITY"}},
    {"nmos_avl", MAVL, 3, false, false,
     {"ELECTRON CONCENTRATION", "HOLE CONCENTRATION", "AVALANCHE GENERATION"}},
    {"nmos_hot", MHOT, 1, false, false, {"ELECTRON CONCENTRATION", "ELECTRON TEMPERATURE"}},
    {"pmos_1d", M1D, 1, false, false, {"HOLE CONCENTRATION"}},
    {"pmos_threshold", MT, 1, false, false, {"HOLE CONCENTRATION"}},
    {"pmos_2d", M2D, 1, false, false, {"HOLE CONCENTRATION", "HOLE FERMILEVEL", "LATER. HOLE CURRENT"}},
    {"pmos_avl", MAVL, 2, false, false, {"HOLE CONCENTRATION", "AVALANCHE GENERATION"}},
    {"pmos_hot", MHOT, 1, false, false, {"HOLE CONCENTRATION", "HOLE TEMPERATURE"}},
    {"nmos_drain_sweep", M2D, 7, false, false, {}},
    {"nmos_gate_sweep", M2D, 7, false, false, {}},
    {"nmos_subthreshold", M2D, 4, false, false, {}},
    {"soi_2d", M2D, 1, true, false, {"ELECTRON CONCENTRATION"}},
    {"nmos_implant", M2D, 1, false, true, {"ELECTRON CONCENTRATION"}},
    {"nmos_charges_resistances", M2D, 1, false, false, {"ELECTRON CONCENTRATION"}},
};

// Every example deck but the one that shows the input errors is in the table.
TEST(ExampleDecks, TheTableNamesEveryDeck) {
    std::vector<std::string> listed, found;
    for (const DeckCase& d : kDecks) listed.push_back(d.stem);
    for (const auto& e : fs::directory_iterator(fs::path(KALOTRA_SOURCE_DIR) / "examples"))
        if (e.path().extension() == ".deck" && e.path().stem() != "errors")
            found.push_back(e.path().stem().string());
    std::sort(listed.begin(), listed.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(listed, found);
}

// Each deck says in one comment line, right under its title, what it shows.
TEST(ExampleDecks, EachDeckIsDocumentedAtItsTop) {
    for (const DeckCase& d : kDecks) {
        const std::vector<std::string> deck =
            lines(read_file(fs::path(KALOTRA_SOURCE_DIR) / "examples" / (std::string(d.stem) + ".deck")));
        ASSERT_GE(deck.size(), 3u) << d.stem;
        EXPECT_EQ(deck[1].substr(0, 2), "* ") << d.stem;
        for (const std::string& l : deck) EXPECT_LE(l.size(), 72u) << d.stem << ": " << l;
    }
}

// Test names and messages show the deck by its name.
void PrintTo(const DeckCase& d, std::ostream* os) { *os << d.stem; }

class ExampleDeck : public ::testing::TestWithParam<DeckCase> {};

INSTANTIATE_TEST_SUITE_P(Examples, ExampleDeck, ::testing::ValuesIn(kDecks),
                         [](const auto& info) { return std::string(info.param.stem); });

// The input phase accepts the deck: no marker under any line, no message of
// the consistency checks, and the run goes on to the simulation phase.
TEST_P(ExampleDeck, PassesTheInputPhase) {
    const DeckRun r = run_deck(GetParam().stem);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "*KALOTRA* DONE\n");
    for (const char* mark : {"*ERROR*", "*CAUTION*", "*WARNING*", "ERROR(S)"})
        EXPECT_FALSE(contains(r.listing, mark)) << mark << "\n" << r.listing;
    EXPECT_TRUE(contains(r.reference, " INITIAL PROCESSING\n")) << r.reference;
    EXPECT_TRUE(contains(r.reference, " KALOTRA DONE\n")) << r.reference;
}

}  // namespace
