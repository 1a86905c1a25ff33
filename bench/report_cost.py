#!/usr/bin/python3
"""What the capacitance report adds to a sweep: the CPU time of each deck run as it is and
with `JC=A VI=0.01` added to its BIAS statement, the two alternating, medians of REPEATS.

usage: bench/report_cost.py PROGRAM [REPEATS]   (REPEATS defaults to 9)"""
import re
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
# (deck, extra options): the sweeps of bench/decks at the drift-diffusion and the
# avalanche level, one on the refined grid, and the single points of the examples at the
# avalanche and carrier-temperature levels.
CASES = [
    ("bench/decks/idvg_2d.deck", []),
    ("bench/decks/idvd_2d.deck", []),
    ("bench/decks/idvg_2d.deck", ["--refine", "2"]),
    ("bench/decks/idvg_avl.deck", []),
    ("bench/decks/idvd_avl.deck", []),
    ("examples/nmos_avl.deck", []),
    ("examples/pmos_avl.deck", []),
    ("examples/nmos_hot.deck", []),
    ("examples/pmos_hot.deck", []),
]


def cpu_seconds(program, deck, options):
    """CPU time (user + system) of one quiet run of PROGRAM on DECK."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run([program, "--quiet", *options, str(deck)], check=True)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime


def with_report(deck, directory):
    """A copy of DECK in DIRECTORY whose BIAS statement asks for the report."""
    text = deck.read_text()
    copy = directory / ("report_" + deck.name)
    copy.write_text(re.sub(r"^(BIAS[^\n]*)", r"\1 JC=A VI=0.01", text, count=1, flags=re.M))
    return copy


def main(argv):
    program, repeats = str(Path(argv[1]).resolve()), int(argv[2]) if len(argv) > 2 else 9
    print(f"{'deck':34s} {'points':>6s} {'plain ms':>9s} {'report ms':>9s} {'added ms/pt':>11s} {'ratio':>6s}")
    for name, options in CASES:
        with tempfile.TemporaryDirectory(prefix="kalotra_report_cost_") as d:
            directory = Path(d)
            plain = directory / Path(name).name
            shutil.copy(ROOT / name, plain)
            report = with_report(plain, directory)
            times = {plain: [], report: []}
            for deck in times:  # a first run of each, not counted, warms the caches
                cpu_seconds(program, deck, options)
            for _ in range(repeats):
                for deck in times:
                    times[deck].append(cpu_seconds(program, deck, options))
            points = len((directory / (plain.stem + ".csv")).read_text().splitlines()) - 1
            t0, t1 = (statistics.median(times[deck]) * 1e3 for deck in (plain, report))
            label = Path(name).name + (" " + " ".join(options) if options else "")
            print(f"{label:34s} {points:6d} {t0:9.1f} {t1:9.1f} {(t1 - t0) / points:11.2f} {t1 / t0:6.2f}",
                  flush=True)


if __name__ == "__main__":
    main(sys.argv)
