#!/usr/bin/python3
"""Wall time of a 16-case sweep on the local pool against its ideal: the longest case run
alone times the number of rounds, ceil(16 / jobs).

usage: PYTHONPATH=python bench/sweep_speed.py PROGRAM [JOBS]   (JOBS defaults to the core count)"""
import math
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

# An avalanche sweep of 45 bias points, about 1.5 s per case.
TEMPLATE = """N-CHANNEL MOSFET, SWEEP BENCHMARK L={L} NB={NB}
DEVICE C=N L={L} T=2E-6 W=1E-3
PROFILE NB={NB} NS=1E20 TE=950 TI=1800
BIAS UD=0.5 UG=1
STEP DD=0.5 ND=8 DG=0.5 NG=4
OP MODEL=AVL
OU NO=YES
EN
"""


def sweep(*args):
    """Runs the sweep tool; returns its wall time in seconds."""
    start = time.monotonic()
    subprocess.run([sys.executable, "-m", "kalotra.sweep", *map(str, args)], check=False,
                   stdout=subprocess.DEVNULL)
    return time.monotonic() - start


def main(argv):
    program, jobs = argv[1], int(argv[2]) if len(argv) > 2 else os.cpu_count()
    with tempfile.TemporaryDirectory(prefix="kalotra_sweep_bench_") as d:
        template = Path(d) / "bench.deck"
        template.write_text(TEMPLATE)
        for run in ("alone", "pool"):
            sweep("make", template, "--param", "L=1E-4,8E-5,6E-5,5E-5",
                  "--param", "NB=1E16,2E16,3E16,5E16", "--out", Path(d) / run)
        sweep("run", Path(d) / "alone", "-j", 1, "--kalotra", program)
        wall = sweep("run", Path(d) / "pool", "-j", jobs, "--kalotra", program)
        alone, pooled = longest_case(Path(d) / "alone"), longest_case(Path(d) / "pool")
    rounds = math.ceil(16 / jobs)
    print(f"16 cases, -j {jobs}: wall {wall:.2f} s; longest case alone {alone:.2f} s, in the pool "
          f"{pooled:.2f} s; wall / (longest alone x {rounds}) = {wall / (alone * rounds):.2f} (goal <= 1.5)")


def longest_case(run):
    """The longest time a case of the sweep took, as its runner recorded it."""
    return max(float(s.read_text().split("seconds=")[1]) for s in run.glob("*/status"))


if __name__ == "__main__":
    main(sys.argv)
