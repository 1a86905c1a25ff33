#!/bin/sh
# Side-by-side benchmark of this tree against an earlier commit, both built
# Release the same way with this tree's benchmark sources:
#   bench/compare.sh [BASE_COMMIT [REPEATS]]     (defaults: main, 15)
# Prints the coupled-iteration benchmarks of both builds, the median wall time
# of every sweep deck of bench/decks for both programs with their ratio, and
# the system calls of each sweep (strace -c -f, when strace is installed).
set -eu
base=${1:-main}
repeats=${2:-15}
src=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/kalotra-compare-XXXXXX")
trap 'git -C "$src" worktree remove --force "$work/base" >/dev/null 2>&1; rm -rf "$work"' EXIT

build() {  # build SOURCE_DIR BUILD_DIR
    cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DKALOTRA_TESTS=OFF -DKALOTRA_BENCH=ON \
        >/dev/null
    cmake --build "$2" -j4 >/dev/null
}

git -C "$src" worktree add --detach "$work/base" "$base" >/dev/null 2>&1
rm -rf "$work/base/bench"
cp -r "$src/bench" "$work/base/bench"
build "$src" "$work/new"
build "$work/base" "$work/old"

for side in old new; do
    echo "== coupled iteration ($side)"
    "$work/$side/kalotra_bench" --benchmark_filter=CoupledIteration 2>/dev/null | grep '^BM_'
done

# Median wall time in milliseconds of `repeats` runs of a program on a deck.
median_ms() {
    dir=$work/run-$(basename "$1")-$2
    mkdir -p "$dir"
    cp "$src/bench/decks/$2.deck" "$dir/"
    for k in $(seq "$repeats"); do
        s=$(date +%s%N)
        (cd "$dir" && "$1" "$2.deck" >/dev/null)
        e=$(date +%s%N)
        echo $(((e - s) / 1000))
    done | sort -n | awk '{ v[NR] = $1 } END { printf "%.1f", v[int((NR + 1) / 2)] / 1000 }'
}

echo "== whole sweeps: median of $repeats runs (ms)"
printf '%-10s %10s %10s %7s %10s %10s\n' deck old new ratio calls-old calls-new
for deck in idvg_2d idvd_2d idvg_avl idvd_avl; do
    old=$(median_ms "$work/old/kalotra" "$deck")
    new=$(median_ms "$work/new/kalotra" "$deck")
    calls_old=- calls_new=-
    if command -v strace >/dev/null; then
        for side in old new; do
            strace -c -f -o "$work/strace.txt" "$work/$side/kalotra" -o "$work" \
                "$src/bench/decks/$deck.deck" >/dev/null 2>&1
            n=$(awk '$NF == "total" { print $4 }' "$work/strace.txt")
            eval "calls_$side=\$n"
        done
    fi
    ratio=$(awk -v a="$old" -v b="$new" 'BEGIN { printf "%.2f", a / b }')
    printf '%-10s %10s %10s %7s %10s %10s\n' "$deck" "$old" "$new" "$ratio" "$calls_old" "$calls_new"
done
