"""The table of bias points that kalotra writes beside the listing (STEM.csv)."""

import csv

import numpy as np

TEXT_COLUMNS = ("model", "message")
INTEGER_COLUMNS = ("point", "iterations", "status")
CURRENT_COLUMNS = ("ID_HOT_A", "ID_AVL_A", "ID_2D_A", "ID_1D_A")


def _column(name, cells):
    if name in TEXT_COLUMNS:
        return np.array(cells, dtype=object)
    if name in INTEGER_COLUMNS and "" not in cells:
        return np.array([int(c) for c in cells], dtype=int)
    try:
        return np.array([float(c) if c != "" else np.nan for c in cells], dtype=float)
    except ValueError:
        if name in INTEGER_COLUMNS or name in CURRENT_COLUMNS:
            raise
        return np.array(cells, dtype=object)  # the case and text parameters of a sweep's table


def read_csv(path, frame=None):
    """Reads STEM.csv: a pandas DataFrame when pandas is installed (or frame=True),
    else (or with frame=False) a dict of numpy arrays, one per column. Empty
    fields (quantities not computed) read as NaN, empty texts as ''."""
    with open(path, newline="") as f:
        rows = list(csv.reader(f))
    if not rows:
        raise ValueError(f"{path}: empty table, no header line")
    header, body = rows[0], rows[1:]
    for k, row in enumerate(body, start=2):
        if len(row) != len(header):
            raise ValueError(f"{path}:{k}: {len(row)} fields, the header has {len(header)}")
    table = {name: _column(name, [row[j] for row in body]) for j, name in enumerate(header)}
    if frame is None:
        try:
            import pandas  # noqa: F401
            frame = True
        except ImportError:
            frame = False
    if frame:
        import pandas
        return pandas.DataFrame(table)
    return table


def drain_current(table):
    """The drain current of the highest level computed at each bias point (A),
    NaN where none was computed or the point stopped."""
    n = len(table["point"])
    current = np.full(n, np.nan)
    for name in reversed(CURRENT_COLUMNS):
        if name in table:
            values = np.asarray(table[name], dtype=float)
            current = np.where(np.isnan(values), current, values)
    return np.where(np.asarray(table["status"]) == 0, current, np.nan)
