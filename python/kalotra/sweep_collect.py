"""Collecting a sweep: every bias point of every case in one table, and the failed cases."""
from __future__ import annotations

import csv
import os
from pathlib import Path
from typing import Dict, List, Optional, Tuple

from kalotra.sweep_cases import Case, SweepError, describe_status, is_complete, load_sweep, read_status
from kalotra.tables import PathLike, read_rows


def read_points(case: Case) -> Tuple[List[str], List[Dict[str, str]], str]:
    """The header and the rows of the case's table of bias points (none when it is missing
    or damaged), and what is wrong with a damaged one."""
    try:
        header, rows = read_rows(case.output(".csv"))
    except FileNotFoundError:
        return [], [], ""
    except OSError as e:
        return [], [], f"cannot read {case.output('.csv').name}: {e.strerror}"
    except ValueError as e:
        return [], [], f"damaged table: {e}"
    return header, [dict(zip(header, row)) for row in rows], ""


def first_line(path: Path) -> str:
    """The first non-blank line of a text file, or an empty string."""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return next((line.strip() for line in f if line.strip()), "")
    except OSError:
        return ""


def first_stopped(rows: List[Dict[str, str]]) -> Optional[Dict[str, str]]:
    """The first bias point with a stop code, or None."""
    return next((r for r in rows if r.get("status") not in ("", "0", None)), None)


def first_error(case: Case, rows: List[Dict[str, str]]) -> str:
    """The first error line of a failed case: its first stopped point, else its stop message."""
    stopped = first_stopped(rows)
    if stopped is not None:
        text = stopped.get("message") or f"stop code {stopped['status']}"
        return f"point {stopped.get('point', '?')}: {text}"
    return first_line(case.folder / "stderr.txt")


def failure(case: Case, status: Optional[int], rows: List[Dict[str, str]], damage: str) -> str:
    """Why a case failed, in a few words, or an empty string for a case that ended ok."""
    words = [damage] if damage else []
    if status != 0:
        words.insert(0, describe_status(status))
    elif not rows and not damage:
        words.append("no table of bias points")
    if words and status is not None and not is_complete(case):
        words.append("runs again on resume")
    return "; ".join(words)


def write_whole(path: Path, fields: List[str], table: List[Dict[str, str]]) -> None:
    """Writes the table under a temporary name and renames it over `path`: a reader sees
    the old table or the whole new one, and a failed write leaves the old one."""
    part = path.with_name(path.name + ".part")
    try:
        with open(part, "w", newline="", encoding="utf-8") as f:
            writer = csv.DictWriter(f, fields, restval="")
            writer.writeheader()
            writer.writerows(table)
        os.replace(part, path)
    except BaseException:
        part.unlink(missing_ok=True)
        raise


def collect(run: PathLike) -> int:
    """Writes RUN/sweep.csv and prints a summary of the failed cases; 0 when none failed."""
    names, cases = load_sweep(run)
    columns: List[str] = []
    table: List[Dict[str, str]] = []
    failed = []
    for case in cases:
        status = read_status(case)
        header, rows, damage = read_points(case)
        columns += [c for c in header if c not in columns]
        lead = {"case": case.name, **case.values, "exit_status": "" if status is None else str(status)}
        table += [{**lead, **row} for row in rows] or [lead]
        reason = failure(case, status, rows, damage)
        if reason:
            failed.append((case, reason, first_error(case, rows)))
    clash = next((c for c in columns if c in names + ["case", "exit_status"]), None)
    if clash:
        raise SweepError(f"the parameter {clash} has the name of a column of the tables; rename it")
    out = Path(run) / "sweep.csv"
    write_whole(out, ["case"] + names + ["exit_status"] + columns, table)
    print(f"wrote {out}: {len(cases)} cases, {len(table)} rows")
    if failed:
        print(f"{len(failed)} failed cases:")
    for case, reason, line in failed:
        print(f"  {case.label()}: {reason}" + (f": {line}" if line else ""))
    return 1 if failed else 0
