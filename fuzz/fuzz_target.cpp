// A libFuzzer target: every input runs through the program from a fresh run
// state; a finding prints what is wrong and aborts, so that libFuzzer keeps
// the input. FUZZ_ENTRY names the entry (FuzzEntry::Deck, ...).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string finding = run_fuzz_input(FUZZ_ENTRY, std::span(data, size));
    if (finding.empty()) return 0;
    std::fprintf(stderr, "==kalotra finding== %s\n", finding.c_str());
    std::abort();
}
