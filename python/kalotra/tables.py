"""The table of bias points that kalotra writes beside the listing (STEM.csv).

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
INTEGER_COLUMNS = ("point", "iterations", "status")
CURRENT_COLUMNS = ("ID_HOT_A", "ID_AVL_A", "ID_2D_A", "ID_1D_A")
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


def _check_header(path: PathLike, header: List[str]) -> None:
    """Refuses a first line that is not a header of the program's tables."""
    if header[:1] != ["point"] or "status" not in header:
        raise ValueError(f"{path} line 1: not the header of a table of bias points "
                         f"(point,US_V,UG_V,...,status,message)")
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


def read_rows(path: PathLike) -> Tuple[List[str], List[List[str]]]:
    """The header and the rows of STEM.csv as texts, after checking that the file is whole:
    a header of distinct names starting with `point` and holding `status`, a line end after
    the last line, as many fields in every row as the header has and a number in every
    numeric field. Raises ValueError naming the file and the line."""
    reader = csv.reader(io.StringIO(_text(path), newline=""), strict=True)
    try:
        header = next(reader)
        _check_header(path, header)
        rows = []
        for row in reader:
            if len(row) != len(header):
                raise ValueError(f"{path} line {reader.line_num}: {len(row)} fields, "
                                 f"the header has {len(header)}")
            fault = next((f for f in map(_check_cell, header, row) if f), "")
            if fault:
                raise ValueError(f"{path} line {reader.line_num}: {fault}")
            rows.append(row)
    except csv.Error as e:
        raise ValueError(f"{path} line {reader.line_num}: {e}") from None
    return header, rows


def _column(name: str, cells: List[str]) -> numpy.ndarray:
    import numpy as np
    if name in TEXT_COLUMNS:
        return np.array(cells, dtype=object)
    if name in INTEGER_COLUMNS:
        return np.array([int(c) for c in cells], dtype=int)
    return np.array([float(c) if c != "" else np.nan for c in cells], dtype=float)


def read_csv(path: PathLike) -> Dict[str, numpy.ndarray]:
    """Reads STEM.csv into a dict of numpy arrays, one per column in the order of the file,
    whatever else is installed (`pandas.DataFrame(read_csv(path))` makes a data frame).
    Empty fields (quantities not computed) read as NaN, empty texts as ''; a damaged file
    raises ValueError naming the file and the line (see `read_rows`)."""
    header, rows = read_rows(path)
    return {name: _column(name, [row[j] for row in rows]) for j, name in enumerate(header)}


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
