// Digests of the masked outputs of the example decks, for the byte-identity
// test and for the tool that stores them in output_digests.txt: both run the
// decks and mask the outputs here, with the one masking rule of the tests.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "e2e/masked_text.h"
#include "support/listing.h"

namespace e2e {

// The decks whose result file (run once more with EN B=YES) has a digest too.
inline const std::vector<std::string> kResultDecks = {"nmos_2d", "nmos_avl", "pmos_hot",
                                                      "soi_2d"};

// 64-bit FNV-1a digest as 16 hexadecimal digits.
inline std::string fnv1a(const std::string& bytes) {
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (unsigned char b : bytes) h = (h ^ b) * 0x100000001B3ull;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

// Runs `binary` on STEM.deck of `examples` in a fresh directory (with EN B=YES
// when `result`) and returns the digests of its masked output files by name:
// the listing and the reference file, or the result file.
inline std::map<std::string, std::string> run_digests(const std::string& binary,
                                                      const std::filesystem::path& examples,
                                                      const std::string& stem, bool result) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() /
                         ("kalotra-digests-" + stem + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const char* ext : {".deck", ".dop"})
        if (fs::exists(examples / (stem + ext)))
            fs::copy_file(examples / (stem + ext), dir / (stem + ext));
    if (result) {
        const std::string deck = support::read_file(dir / (stem + ".deck"));
        std::ofstream(dir / (stem + ".deck"))
            << std::regex_replace(deck, std::regex("\nEN[^\n]*"), "\nEN B=YES");
    }
    const std::string cmd =
        "cd '" + dir.string() + "' && '" + binary + "' " + stem + ".deck >/dev/null 2>&1";
    (void)std::system(cmd.c_str());
    std::map<std::string, std::string> d;
    const std::vector<std::string> exts =
        result ? std::vector<std::string>{".res"} : std::vector<std::string>{".lis", ".ref"};
    for (const std::string& ext : exts)
        d[stem + ext] = fnv1a(masked(support::read_file(dir / (stem + ext))));
    fs::remove_all(dir);
    return d;
}

}  // namespace e2e
