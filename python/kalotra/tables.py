"""The table of bias points that kalotra writes beside the listing (STEM.csv),
and the admittance table of --ac (STEM_ac.csv), which reads the same way.

`read_rows` checks a table with the standard library alone (the sweep tool uses it on
cluster nodes without numpy); `read_csv` turns it into numpy columns."""

from __future__ import annotations

import csv
import io
import os
import re
from typing import TYPE_CHECKING, Dict, List, Tuple, Union

if TYPE_CHECKING:
    import numpy

PathLike = Union[str, os.PathLike]

TEXT_COLUMNS = ("model", "message")
INTEGER_COLUMNS = ("point", "iterations", "status", "grid_NX", "grid_NY")  # grid lines of --refine
CURRENT_COLUMNS = ("ID_HOT_A", "ID_AVL_A", "ID_2D_A", "ID_1D_A")
SWEEP_LEAD, SWEEP_STATUS = "case", "exit_status"  # first and last leading column of a sweep's table
INTEGER = re.compile(r"[-+]?[0-9]+\Z")
NUMBER = re.compile(r"[-+]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?[0-9]+)?\Z")


def _text(path: PathLike) -> str:
    """The whole file as text; a file that does not end with a line end was cut."""
    with open(path, "rb") as f:
        data = f.read()
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as e:
        line = data[:e.start].count(b"\n") + 1
        raise ValueError(f"{path} line {line}: not UTF-8 text") from None
    if not text:
        raise ValueError(f"{path}: empty, no header line")
    if not text.endswith("\n"):
        where = "its last line" if "\n" in text else "its header"
        line = text.count("\n") + 1
        raise ValueError(f"{path} line {line}: the file is cut inside {where} (no line end)")
    return text


def _check_header(path: PathLike, header: List[str], before: int = 0) -> None:
    """Refuses a first line that is not a header of the program's tables (in a
    sweep's table, the columns after the `before` leading ones)."""
    if header[before:before + 1] != ["point"] or not {"status", "frequency_Hz"} & set(header[before:]):
        raise ValueError(f"{path} line 1: not the header of a table of bias points "
                         f"(point,US_V,UG_V,...,status,message) or of an admittance table "
                         f"(point,US_V,...,frequency_Hz,Y_GG_RE_S,...)")
    for k, name in enumerate(header):
        if not name or name in header[:k]:
            fault = f"repeated: {name}" if name else "empty"
            raise ValueError(f"{path} line 1: column {k + 1} is {fault}")


def _check_cell(name: str, cell: str) -> str:
    """Why a cell is not a value of its column, or an empty string."""
    if name in TEXT_COLUMNS:
        return ""
    if name in INTEGER_COLUMNS:
        return "" if INTEGER.match(cell) else f"{name} = {cell!r} is not an integer"
    return "" if cell == "" or NUMBER.match(cell) else f"{name} = {cell!r} is not a number"


def _row_fault(header: List[str], row: List[str]) -> str:
    return next((f for f in map(_check_cell, header, row) if f), "")


def _checked_rows(path, check_header, row_fault):
    """The header and rows of a whole CSV file whose header passes `check_header`
    and every row `row_fault` (the fault in words, or an empty string)."""
    reader = csv.reader(io.StringIO(_text(path), newline=""), strict=True)
    try:
        header = next(reader)
        check_header(path, header)
        rows = []
        for row in reader:
            if len(row) != len(header):
                raise ValueError(f"{path} line {reader.line_num}: {len(row)} fields, "
                                 f"the header has {len(header)}")
            fault = row_fault(header, row)
            if fault:
                raise ValueError(f"{path} line {reader.line_num}: {fault}")
            rows.append(row)
    except csv.Error as e:
        raise ValueError(f"{path} line {reader.line_num}: {e}") from None
    return header, rows


def read_rows(path: PathLike) -> Tuple[List[str], List[List[str]]]:
    """The header and the rows of STEM.csv as texts, after checking that the file is whole:
    a header of distinct names starting with `point` and holding `status`, a line end after
    the last line, as many fields in every row as the header has and a number in every
    numeric field. Raises ValueError naming the file and the line."""
    return _checked_rows(path, _check_header, _row_fault)


def _column(name: str, cells: List[str]) -> numpy.ndarray:
    import numpy as np
    if name in TEXT_COLUMNS:
        return np.array(cells, dtype=object)
    if name in INTEGER_COLUMNS + (SWEEP_STATUS,) and "" not in cells:
        return np.array([int(c) for c in cells], dtype=int)
    return np.array([float(c) if c != "" else np.nan for c in cells], dtype=float)


def read_csv(path: PathLike) -> Dict[str, numpy.ndarray]:
    """Reads STEM.csv into a dict of numpy arrays, one per column in the order of the file,
    whatever else is installed (`pandas.DataFrame(read_csv(path))` makes a data frame).
    Empty fields (quantities not computed) read as NaN, empty texts as ''; a damaged file
    raises ValueError naming the file and the line (see `read_rows`)."""
    header, rows = read_rows(path)
    return {name: _column(name, [row[j] for row in rows]) for j, name in enumerate(header)}


def is_sweep_table(path: PathLike) -> bool:
    """Whether the file's header is that of a sweep's table (sweep.csv of `sweep collect`)."""
    with open(path, "rb") as f:
        return f.readline().startswith(SWEEP_LEAD.encode() + b",")


def _lead(header: List[str]) -> int:
    return header.index(SWEEP_STATUS) + 1


def _check_sweep_header(path: PathLike, header: List[str]) -> None:
    if header[:1] != [SWEEP_LEAD] or SWEEP_STATUS not in header:
        raise ValueError(f"{path} line 1: not the header of a sweep's table (case,PARAMETERS,...,exit_status,point,...)")
    _check_header(path, header, _lead(header))


def _sweep_row_fault(header: List[str], row: List[str]) -> str:
    """A row of a sweep's table: an integer or empty exit status, then a row of a
    case's table, or nothing for a case without bias points."""
    lead = _lead(header)
    if row[lead - 1] and not INTEGER.match(row[lead - 1]):
        return f"{SWEEP_STATUS} = {row[lead - 1]!r} is not an integer"
    return _row_fault(header[lead:], row[lead:]) if any(row[lead:]) else ""


def read_sweep_csv(path: PathLike) -> Dict[str, numpy.ndarray]:
    """Reads the sweep.csv of `sweep collect` into a dict of numpy arrays: `case` and
    the parameters as texts (as cases.csv gives them), `exit_status` and then the
    columns of the cases' tables as read_csv reads them. A case without bias points
    has one row, empty beyond its exit status: NaN, also in `point`, `iterations`
    and `status`, which are then floats. Checked as read_csv checks STEM.csv."""
    import numpy as np
    header, rows = _checked_rows(path, _check_sweep_header, _sweep_row_fault)
    lead = _lead(header)
    table = {name: np.array([row[j] for row in rows], dtype=object) for j, name in enumerate(header[:lead - 1])}
    for j, name in enumerate(header[lead - 1:], lead - 1):
        table[name] = _column(name, [row[j] for row in rows])
    return table


BREAKDOWN_HEADER = ["curve", "step", "US_V", "UG_V", "UB_V", "UD_V", "ID_A", "IS_A", "IB_A", "iterations", "status"]
BREAKDOWN_INTEGERS = ("curve", "step", "iterations", "status")


def is_breakdown_table(path: PathLike) -> bool:
    """Whether the file's header is that of a breakdown trace (STEM_breakdown.csv)."""
    with open(path, "rb") as f:
        return f.readline().rstrip(b"\r\n") == ",".join(BREAKDOWN_HEADER).encode()


def _breakdown_cell(name: str, cell: str) -> str:
    if name in BREAKDOWN_INTEGERS:
        return "" if INTEGER.match(cell) else f"{name} = {cell!r} is not an integer"
    return "" if cell == "" or NUMBER.match(cell) else f"{name} = {cell!r} is not a number"


def _check_breakdown_header(path: PathLike, header: List[str]) -> None:
    if header != BREAKDOWN_HEADER:
        raise ValueError(f"{path} line 1: not the header of a breakdown trace ({','.join(BREAKDOWN_HEADER)})")


def read_breakdown_csv(path: PathLike) -> Dict[str, numpy.ndarray]:
    """Reads STEM_breakdown.csv, the states of the breakdown traces (--breakdown), into a
    dict of numpy arrays: curve, step, iterations and status as integers, the rest as
    floats (NaN where empty: the source and bulk current of a film device). Checked as
    read_csv checks STEM.csv."""
    import numpy as np
    header, rows = _checked_rows(path, _check_breakdown_header,
                                 lambda h, row: next((f for f in map(_breakdown_cell, h, row) if f), ""))
    return {name: (np.array([int(r[j]) for r in rows], dtype=int) if name in BREAKDOWN_INTEGERS else
                   np.array([float(r[j]) if r[j] else np.nan for r in rows], dtype=float))
            for j, name in enumerate(header)}


def drain_current(table: Dict[str, numpy.ndarray]) -> numpy.ndarray:
    """The drain current of the highest level computed at each bias point (A),
    NaN where none was computed or the point stopped."""
    import numpy as np
    n = len(table["point"])
    current = np.full(n, np.nan)
    for name in reversed(CURRENT_COLUMNS):
        if name in table:
            values = np.asarray(table[name], dtype=float)
            current = np.where(np.isnan(values), current, values)
    return np.where(np.asarray(table["status"]) == 0, current, np.nan)
