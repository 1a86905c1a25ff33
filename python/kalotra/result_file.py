"""The binary result file (STEM.res): Fortran sequential unformatted records,
each framed by its length in bytes as a 4-byte little-endian integer before and
after it; reals 64-bit and integers 16-bit little-endian."""

from __future__ import annotations

import struct
from typing import Any, Dict, List, Optional, Tuple

import numpy as np

from kalotra.tables import PathLike

CARRIER_RECORDS = ("density", "mobility_lateral", "mobility_transversal",
                   "current_lateral", "current_transversal")
MAX_LINES = 521                 # grid lines per direction (66 without --refine)
# Records after the potential, by the model level of the run (the `model` column of STEM.csv).
CARRIER_RECORD_COUNTS = {"1-D": 5, "T": 5, "2-D": 5, "AVL": 11, "HOT": 13}
HEAD_RECORDS = 9                # title to potential


class _Records:
    """The records of a file with their 1-based numbers, for messages naming them."""

    def __init__(self, data: bytes, path: PathLike) -> None:
        self.path, self.items, pos = path, [], 0
        while pos < len(data):
            where = f"{path}: record {len(self.items) + 1} at byte {pos}"
            if pos + 4 > len(data):
                raise ValueError(f"{where}: the file is cut inside the length marker")
            (n,) = struct.unpack_from("<i", data, pos)
            end = pos + 4 + n
            if n < 0 or end + 4 > len(data):
                raise ValueError(f"{where}: length {n} reaches beyond the end of the file")
            if struct.unpack_from("<i", data, end)[0] != n:
                raise ValueError(f"{where}: the length markers before and after it differ")
            self.items.append(data[pos + 4:end])
            pos = end + 4

    def take(self, k: int, size: int, what: str) -> bytes:
        """Record k (0-based), which must hold `size` bytes."""
        if k >= len(self.items):
            raise ValueError(f"{self.path}: the file ends before record {k + 1} ({what})")
        record = self.items[k]
        if len(record) != size:
            raise ValueError(f"{self.path}: record {k + 1} ({what}) holds {len(record)} bytes, "
                             f"{size} expected")
        return record


def _reals(records: _Records, k: int, count: int, what: str) -> np.ndarray:
    """Record k as `count` reals."""
    return np.frombuffer(records.take(k, 8 * count, what), dtype="<f8").copy()


def _dimensions(records: _Records, k: int) -> Dict[str, int]:
    """The grid counts of record k, checked against each other and the grid-line limit."""
    NX, NYC, NYSI, above, NY, ixsc1, ixdc1 = struct.unpack("<7h", records.take(k, 14, "grid counts"))
    d = dict(NX=NX, NYC=NYC, NYSI=NYSI, JSURF=above + 1, NY=NY, IXSC=ixsc1 - 1, IXDC=ixdc1 + 1)
    rules = [(1 <= NX <= MAX_LINES, f"NX = {NX} is not 1 to {MAX_LINES}"),
             (1 <= NY <= MAX_LINES, f"NY = {NY} is not 1 to {MAX_LINES}"),
             (1 <= NYC <= NYSI <= NY, f"NYC = {NYC}, NYSI = {NYSI}, NY = {NY} do not rise"),
             (1 <= d["JSURF"] <= NY - NYSI + 1, f"JSURF = {d['JSURF']} leaves no room for {NYSI} silicon rows"),
             (1 <= d["IXSC"] < d["IXDC"] <= NX, f"IXSC = {d['IXSC']}, IXDC = {d['IXDC']} are not "
                                               f"increasing lines of 1 to NX = {NX}")]
    fault = next((text for ok, text in rules if not ok), None)
    if fault:
        raise ValueError(f"{records.path}: record {k + 1} (grid counts): {fault}")
    return d


def _group(records: _Records, k: int) -> Tuple[Dict[str, Any], int]:
    """The bias point whose title is record k, and the number of its carrier records
    (the records after the potential with the length of a carrier record)."""
    p: Dict[str, Any] = {"title": records.take(k, 80, "title").decode("latin-1")}
    r2 = records.take(k + 1, 33, "channel and device")
    p["channel"] = r2[:1].decode("latin-1")
    if p["channel"] not in ("N", "P"):
        raise ValueError(f"{records.path}: record {k + 2}: channel {p['channel']!r}, N or P expected")
    p["flatband_voltage"], p["oxide_thickness"], p["length"], p["width"] = struct.unpack_from("<4d", r2, 1)
    for name, v in zip(("US", "UG", "UD", "UB", "ID", "IS", "IB"), _reals(records, k + 2, 7, "bias")):
        p[name] = float(v)
    scales = _reals(records, k + 3, 3, "scales")
    p["debye_length"], p["thermal_voltage"], p["intrinsic_density"] = (float(v) for v in scales)
    p.update(_dimensions(records, k + 4))
    NX, NY, NYSI, NYC = p["NX"], p["NY"], p["NYSI"], p["NYC"]
    p["x"] = _reals(records, k + 5, NX, "abscissae") * 1e4  # um
    p["y"] = _reals(records, k + 6, NY, "ordinates") * 1e4
    p["net_doping"] = _reals(records, k + 7, NX * NYSI, "net doping").reshape(NYSI, NX)
    p["potential"] = _reals(records, k + 8, NX * NY, "potential").reshape(NY, NX)
    first, second = ("electron", "hole") if p["channel"] == "N" else ("hole", "electron")
    names = [f"{first}_{r}" for r in CARRIER_RECORDS] + [f"{second}_{r}" for r in CARRIER_RECORDS]
    names += ["generation", f"{first}_temperature", f"{second}_temperature"]
    tail = 0
    for j, name in enumerate(names, k + HEAD_RECORDS):
        if j >= len(records.items) or len(records.items[j]) != 8 * NX * NYC:
            break
        p[name] = _reals(records, j, NX * NYC, name).reshape(NYC, NX)
        tail += 1
    return p, tail


def read_result(path: PathLike, model: Optional[str] = None) -> List[Dict[str, Any]]:
    """Reads STEM.res: a list of bias points, each a dict of the named records.
    Coordinates x, y are in um (y the depth, 0 at the silicon surface); 2-D
    arrays are shaped (NY, NX) for the potential, (NYSI, NX) for the net doping
    and (NYC, NX) for the carrier records, row 0 at the top. Carrier records are
    named by the physical carrier (electron_density, hole_current_lateral, ...),
    whichever is the channel carrier; generation and temperatures come with
    models AVL and HOT.

    Every group must have the records of one model level (14 with 1-D, T and 2-D, 20 with
    AVL, 22 with HOT), all groups of a file the same, and every record the length its
    grid counts give; `model` (the `model` column of STEM.csv) names the level, which
    also checks a file of one group. A damaged file raises ValueError naming the file,
    the record and the bias point."""
    if model is not None and model not in CARRIER_RECORD_COUNTS:
        raise ValueError(f"model {model!r}: one of {', '.join(CARRIER_RECORD_COUNTS)} expected")
    with open(path, "rb") as f:
        records = _Records(f.read(), path)
    points: List[Dict[str, Any]] = []
    k, expect = 0, CARRIER_RECORD_COUNTS.get(model)
    while k < len(records.items):
        try:
            p, tail = _group(records, k)
        except ValueError as e:
            raise ValueError(f"{e} (bias point {len(points) + 1})") from None
        if tail not in CARRIER_RECORD_COUNTS.values() or (expect is not None and tail != expect):
            wanted = expect if expect is not None else "5, 11 or 13"
            raise ValueError(f"{path}: bias point {len(points) + 1} (records {k + 1} to "
                             f"{k + HEAD_RECORDS + tail}) has {tail} carrier records, {wanted} "
                             f"expected: the group is cut or the file mixes runs")
        points.append(p)
        k, expect = k + HEAD_RECORDS + tail, tail
    return points
