#!/bin/sh
# Side-by-side benchmark of this tree against an earlier commit, both built
# Release the same way with this tree's benchmark sources:
#   bench/compare.sh [BASE_COMMIT [REPEATS]]     (defaults: main, 15)
# Prints the coupled-iteration benchmarks of both builds, the median wall time
# of every sweep deck of bench/decks for both programs (run alternately) with
# their ratio, and
# the system calls of each sweep (strace -c -f, when strace is installed).
set -eu
base=${1:-main}
repeats=${2:-15}
src=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/kalotra-compare-XXXXXX")
trap 'git -C "$src" worktree remove --force "$work/base" >/dev/null 2>&1; rm -rf "$work"' EXIT

build() {  # build SOURCE_DIR BUILD_DIR [BENCH=ON|OFF]
    cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DKALOTRA_TESTS=OFF \
        -DKALOTRA_BENCH="${3:-ON}" >/dev/null &&
        cmake --build "$2" -j4 >/dev/null 2>&1
}

# The base is built with this tree's benchmark sources; a base whose headers
# they no longer match uses its own, and one without any builds the program only.
git -C "$src" worktree add --detach "$work/base" "$base" >/dev/null 2>&1
build "$src" "$work/new"
cp -r "$work/base/bench" "$work/base-bench" 2>/dev/null || true
rm -rf "$work/base/bench"
cp -r "$src/bench" "$work/base/bench"
if ! build "$work/base" "$work/old"; then
    rm -rf "$work/base/bench" "$work/old"
    if [ -d "$work/base-bench" ]; then
        cp -r "$work/base-bench" "$work/base/bench"
        echo "(base built with its own benchmark sources)"
    fi
    build "$work/base" "$work/old" || build "$work/base" "$work/old" OFF
fi

for side in old new; do
    echo "== coupled iteration ($side)"
    if [ -x "$work/$side/kalotra_bench" ]; then
        "$work/$side/kalotra_bench" --benchmark_filter=CoupledIteration 2>/dev/null | grep '^BM_' ||
            echo "(no coupled-iteration benchmark)"
    else
        echo "(no benchmark program)"
    fi
done

# Wall time in microseconds of one run of a program on a deck.
run_us() {
    dir=$work/run-$(basename "$(dirname "$1")")-$2
    mkdir -p "$dir"
    cp "$src/bench/decks/$2.deck" "$dir/"
    s=$(date +%s%N)
    (cd "$dir" && "$1" "$2.deck" >/dev/null)
    e=$(date +%s%N)
    echo $(((e - s) / 1000))
}

# Median in milliseconds of the microsecond figures of a file.
median_ms() {
    sort -n "$1" | awk '{ v[NR] = $1 } END { printf "%.1f", v[int((NR + 1) / 2)] / 1000 }'
}

echo "== whole sweeps: median of $repeats runs (ms)"
printf '%-10s %10s %10s %7s %10s %10s\n' deck old new ratio calls-old calls-new
for deck in idvg_2d idvd_2d idvg_avl idvd_avl idvg_2d_cv; do
    : >"$work/times-old"
    : >"$work/times-new"
    for k in $(seq "$repeats"); do  # the two programs alternate, so both see the same load
        run_us "$work/old/kalotra" "$deck" >>"$work/times-old"
        run_us "$work/new/kalotra" "$deck" >>"$work/times-new"
    done
    old=$(median_ms "$work/times-old")
    new=$(median_ms "$work/times-new")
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
