#!/usr/bin/python3
"""A stand-in for the kalotra program in the sweep tests: reads KEY=VALUE tokens of a deck
and writes STEM.lis, STEM.ref and STEM.csv the way the program does, with made-up currents.

L below 2E-5 is refused (exit 1, no table); a gate voltage above 3 V stops its point
(stop code 2, exit 3); SLEEP=s waits s seconds first. Every run appends its folder to $STAND_IN_LOG."""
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


def main(argv):
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    deck = Path(argv[1])
    if "STAND_IN_LOG" in os.environ:
        with open(os.environ["STAND_IN_LOG"], "a") as log:
            log.write(f"{Path.cwd().name}\n")
    v = tokens(deck)
    time.sleep(float(v.get("SLEEP", "0")))
    stem = deck.with_suffix("")
    Path(f"{stem}.lis").write_text("1 listing\n")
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
