#!/bin/sh
# Cost of a breakdown trace against a drain sweep at the same level:
#   bench/breakdown/cost.sh [PROGRAM]          (default: build-rel/kalotra)
# Runs trace.deck with --breakdown 1 and with --ramp only (the same run without
# the trace), and sweep.deck (30 points at the avalanche level), in a private
# temp dir, and prints the coupled iterations of each run, counted in its
# reference file, with the trace's steps and failed steps; time the same three
# commands as whole processes to compare their cost.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "${1:-$here/../../build-rel/kalotra}")
work=$(mktemp -d "${TMPDIR:-/tmp}/kalotra-breakdown-XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$here/trace.deck" "$here/sweep.deck" "$work"
cd "$work"

iterations() {  # the iteration lines of reference file $1
    awk '/^ +[0-9.]+ +-?[0-9]+ +[0-9.]+E/ { n++ } END { print n + 0 }' "$1"
}

"$program" --ramp trace.deck >/dev/null 2>&1 || true
plain=$(iterations trace.ref)
"$program" --breakdown 1 trace.deck >/dev/null 2>&1 || true
traced=$(iterations trace.ref)
steps=$(grep -c 'BREAKDOWN TRACE ID =.*CONVERGED' trace.ref || true)
failed=$(awk '/BREAKDOWN TRACE ID =.*FAILED/ { n++; it += $(NF - 2) } END { print n + 0, "failed steps,", it + 0 }' trace.ref)
"$program" sweep.deck >/dev/null 2>&1 || true
sweep=$(iterations sweep.ref)
echo "trace: $steps states, $((traced - plain)) iterations beyond the run without it ($failed iterations)"
echo "sweep: $(($(wc -l <sweep.csv) - 1)) points, $sweep iterations"
