// Prints the digests of the masked outputs of every example deck, one line per
// file (its name and digest), for tests/e2e/output_digests.txt.
// Usage: kalotra_output_digests KALOTRA_BINARY EXAMPLES_DIR
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "e2e/output_digests.h"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (argc != 3) {
        std::cerr << "usage: kalotra_output_digests KALOTRA_BINARY EXAMPLES_DIR\n";
        return 2;
    }
    const std::string binary = fs::absolute(argv[1]).string();
    const fs::path examples = fs::absolute(argv[2]);
    std::vector<std::string> stems;
    for (const auto& entry : fs::directory_iterator(examples))
        if (entry.path().extension() == ".deck") stems.push_back(entry.path().stem().string());
    std::sort(stems.begin(), stems.end());
    for (const std::string& stem : stems)
        for (const auto& [name, digest] : e2e::run_digests(binary, examples, stem, false))
            std::cout << name << ' ' << digest << '\n';
    for (const std::string& stem : e2e::kResultDecks)
        for (const auto& [name, digest] : e2e::run_digests(binary, examples, stem, true))
            std::cout << name << ' ' << digest << '\n';
}
