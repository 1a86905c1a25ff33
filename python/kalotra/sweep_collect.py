"""Collecting a sweep: every bias point of every case in one table, and the failed cases."""
import csv
from pathlib import Path

from kalotra.sweep_cases import SweepError, describe_status, load_sweep, read_status


def read_points(case):
    """The header and the rows of the case's table of bias points (none when it is missing)."""
    try:
        with open(case.output(".csv"), newline="", encoding="utf-8") as f:
            reader = csv.DictReader(f)
            return list(reader.fieldnames or []), list(reader)
    except OSError:
        return [], []


def first_line(path):
    """The first non-blank line of a text file, or an empty string."""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return next((line.strip() for line in f if line.strip()), "")
    except OSError:
        return ""


def first_stopped(rows):
    """The first bias point with a stop code, or None."""
    return next((r for r in rows if r.get("status") not in ("", "0", None)), None)


def first_error(case, rows):
    """The first error line of a failed case: its first stopped point, else its stop message."""
    stopped = first_stopped(rows)
    if stopped is not None:
        text = stopped.get("message") or f"stop code {stopped['status']}"
        return f"point {stopped.get('point', '?')}: {text}"
    return first_line(case.folder / "stderr.txt")


def failure(status, rows):
    """Why a case failed, in a few words, or an empty string for a case that ended ok."""
    if status != 0:
        return describe_status(status)
    if not rows:
        return "no table of bias points"
    return "some bias point stopped" if first_stopped(rows) else ""


def collect(run):
    """Writes RUN/sweep.csv and prints a summary of the failed cases; 0 when none failed."""
    names, cases = load_sweep(run)
    columns, table, failed = [], [], []
    for case in cases:
        status = read_status(case)
        header, rows = read_points(case)
        columns += [c for c in header if c not in columns]
        lead = {"case": case.name, **case.values, "exit_status": "" if status is None else status}
        table += [{**lead, **row} for row in rows] or [lead]
        reason = failure(status, rows)
        if reason:
            failed.append((case, reason, first_error(case, rows)))
    clash = next((c for c in columns if c in names + ["case", "exit_status"]), None)
    if clash:
        raise SweepError(f"the parameter {clash} has the name of a column of the tables; rename it")
    out = Path(run) / "sweep.csv"
    with open(out, "w", newline="", encoding="utf-8") as f:
        writer = csv.DictWriter(f, ["case"] + names + ["exit_status"] + columns, restval="")
        writer.writeheader()
        writer.writerows(table)
    print(f"wrote {out}: {len(cases)} cases, {len(table)} rows")
    if failed:
        print(f"{len(failed)} failed cases:")
    for case, reason, line in failed:
        print(f"  {case.label()}: {reason}" + (f": {line}" if line else ""))
    return 1 if failed else 0
