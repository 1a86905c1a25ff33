#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer and the address and
# undefined-behaviour sanitizers, and runs each for SECONDS (default 60) from
# its seeds, its regression corpus and the corpus of the campaigns before.
# Fails on the first finding; the input is kept in BUILD/fuzz/findings/.
#   usage: fuzz/campaign.sh [SECONDS] [BUILD]   (BUILD default build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${2:-build-fuzz}

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKALOTRA_FUZZ=ON -DKALOTRA_TESTS=OFF >/dev/null
cmake --build "$build" -j4 --target fuzz_deck fuzz_doping_1d fuzz_doping_2d

# The seeds: the example decks and doping files, each also behind the option
# line of the harness; a deck with a doping file beside it gets that file too.
seeds="$build/fuzz/seeds"
options="--progress --vtk --ramp"
rm -rf "$seeds"
mkdir -p "$seeds/deck" "$seeds/doping_1d" "$seeds/doping_2d"
for deck in examples/*.deck; do
  cp "$deck" "$seeds/deck/"
  {
    echo "$options"
    cat "$deck"
    if [ -f "${deck%.deck}.dop" ]; then echo --doping; cat "${deck%.deck}.dop"; fi
  } > "$seeds/deck/$(basename "$deck" .deck)-options.deck"
done
for kind in 1d 2d; do
  cp "examples/nmos_dop$kind.dop" "$seeds/doping_$kind/"
  { echo "$options"; cat "examples/nmos_dop$kind.dop"; } > "$seeds/doping_$kind/nmos_dop$kind-options.dop"
done

mkdir -p "$build/fuzz/findings"
for target in deck doping_1d doping_2d; do
  corpus="$build/fuzz/corpus/$target"
  mkdir -p "$corpus"
  dict=()
  [ "$target" = deck ] && dict=(-dict=fuzz/kalotra.dict)
  echo "fuzz_$target: $seconds s"
  "$build/fuzz_$target" "${dict[@]}" -max_total_time="$seconds" -timeout=300 \
    -rss_limit_mb=2048 -close_fd_mask=3 -print_final_stats=1 \
    -artifact_prefix="$build/fuzz/findings/$target-" \
    "$corpus" "$seeds/$target" "fuzz/regression/$target"
done
