#!/usr/bin/python3
"""Grid convergence of the drain current under --refine K.

Usage: grid_convergence.py KALOTRA [K ...]

Runs a bulk and a film device in the linear region, in saturation and below
threshold (one bias point each, MODEL=2-D, EN E=1E-5 so that the iteration
error stays well below the grid error) on grids refined K times (default
1 2 4 8), and prints per case the grid, the drain current, its change from the
previous K, the wall time of the point and its time relative to K = 1.
"""
import csv
import pathlib
import subprocess
import sys
import tempfile
import time

DEVICES = {
    "bulk": "DEVICE C=N L=1E-4 T=2E-6 W=1E-3\nPROFILE NB=1E16 NS=1E20 TE=950 TI=1800\n",
    "film": "DEVICE C=N L=1E-4 T=2E-6 W=1E-3 F=1E-5 B=1E-4 K=3.9\n"
            "PROFILE NB=1E16 NS=1E20 TE=950 TI=1800\n",
}
REGIONS = {"linear": "UD=0.1 UG=2", "saturation": "UD=3 UG=2", "subthreshold": "UD=0.1 UG=0.2"}


def run(binary, folder, name, deck, k):
    path = folder / f"{name}_{k}.deck"
    path.write_text(deck)
    started = time.perf_counter()
    subprocess.run([binary, "--quiet", "--refine", str(k), str(path)], check=True)
    seconds = time.perf_counter() - started
    with open(folder / f"{name}_{k}.csv", newline="") as f:
        row = next(csv.DictReader(f))
    return float(row["ID_2D_A"]), f"{row['grid_NX']}x{row['grid_NY']}", seconds


def main():
    binary = sys.argv[1]
    factors = [int(k) for k in sys.argv[2:]] or [1, 2, 4, 8]
    with tempfile.TemporaryDirectory() as tmp:
        folder = pathlib.Path(tmp)
        print(f"{'case':24} {'K':>2} {'grid':>8} {'ID (A)':>12} {'change':>8} {'s':>7} {'cost':>6}")
        for device, structure in DEVICES.items():
            for region, bias in REGIONS.items():
                name = f"{device}_{region}"
                deck = f"{name}\n{structure}BIAS {bias}\nOU NO=YES\nEN E=1E-5\n"
                previous = first_seconds = None
                for k in factors:
                    current, grid, seconds = run(binary, folder, name, deck, k)
                    change = "" if previous is None else f"{100 * (current / previous - 1):+.3f}%"
                    first_seconds = first_seconds or seconds
                    print(f"{name:24} {k:2} {grid:>8} {current:12.5e} {change:>8} {seconds:7.3f}"
                          f" {seconds / first_seconds:6.1f}")
                    previous = current


if __name__ == "__main__":
    main()
