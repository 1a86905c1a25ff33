#!/usr/bin/python3
"""A stand-in for the kalotra program in the sweep tests: reads KEY=VALUE tokens of a deck
and writes STEM.lis, STEM.ref and STEM.csv the way the program does, with made-up currents.

L below 2E-5 is refused (exit 1, no table); a gate voltage above 3 V stops its point
(stop code 2, exit 3); SLEEP=s waits s seconds first. Like the program, it locks its listing
for the whole run and stops at once (exit 2) when another run holds it, and it takes the
deck as its last argument, options before it. Every run appends its folder to $STAND_IN_LOG,
followed by "busy" when the listing was locked; the options go to options.txt."""
import fcntl
import os
import signal
import sys
import time
from pathlib import Path

HEADER = ("point,US_V,UG_V,UD_V,UB_V,model,ID_1D_A,ID_2D_A,ID_AVL_A,IS_AVL_A,IB_AVL_A,"
          "ID_HOT_A,IS_HOT_A,IB_HOT_A,VT_V,iterations,status,message")


def tokens(deck):
    values = {}
    for line in deck.read_text().splitlines()[1:]:
        for word in line.replace(",", " ").split():
            key, sep, value = word.partition("=")
            if sep:
                values[key] = value
    return values


def log(line):
    if "STAND_IN_LOG" in os.environ:
        with open(os.environ["STAND_IN_LOG"], "a") as f:
            f.write(line + "\n")


def main(argv):
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    options, deck = argv[1:-1], Path(argv[-1])
    if argv[-1].startswith("-"):
        print(f"kalotra: unknown option {argv[-1]}", file=sys.stderr)
        return 2
    stem = deck.with_suffix("")
    listing = open(f"{stem}.lis", "a")
    try:
        fcntl.lockf(listing, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except OSError:
        log(f"{Path.cwd().name} busy")
        print(f"kalotra: listing {stem}.lis is being written by another run", file=sys.stderr)
        return 2
    log(Path.cwd().name)
    if options:
        Path("options.txt").write_text("\n".join(options) + "\n")
    v = tokens(deck)
    time.sleep(float(v.get("SLEEP", "0")))
    listing.truncate(0)
    listing.write("1 listing\n")
    listing.flush()
    Path(f"{stem}.ref").write_text("1 reference\n")
    if float(v["L"]) < 2e-5:
        print("ERROR(S) ON INPUT FILE", file=sys.stderr)
        return 1
    rows, stopped = [HEADER], False
    for k in range(1, int(v.get("NG", "0")) + 2):
        ug = float(v["UG"]) + (k - 1) * float(v.get("DG", "0"))
        bad = ug > 3
        stopped |= bad
        rows.append(f"{k},0,{ug:.4f},0.1,0,2-D,0,{ug / float(v['L']) * 1e-6:.6E},0,0,0,0,0,0,0,7,"
                    + ("2,\"NO CONVERGENCE\"" if bad else "0,"))
    Path(f"{stem}.csv").write_text("\n".join(rows) + "\n")
    print("*KALOTRA* DONE")
    return 3 if stopped else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
