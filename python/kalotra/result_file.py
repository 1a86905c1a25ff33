"""The binary result file (STEM.res): Fortran sequential unformatted records,
each framed by its length in bytes as a 4-byte little-endian integer before and
after it; reals 64-bit and integers 16-bit little-endian."""

import struct

import numpy as np

CARRIER_RECORDS = ("density", "mobility_lateral", "mobility_transversal",
                   "current_lateral", "current_transversal")


def _records(data, path):
    pos, out = 0, []
    while pos < len(data):
        if pos + 4 > len(data):
            raise ValueError(f"{path}: truncated record marker at byte {pos}")
        (n,) = struct.unpack_from("<i", data, pos)
        end = pos + 4 + n
        if n < 0 or end + 4 > len(data) or struct.unpack_from("<i", data, end)[0] != n:
            raise ValueError(f"{path}: broken record at byte {pos}")
        out.append(data[pos + 4:end])
        pos = end + 4
    return out


def _reals(record, count=None):
    values = np.frombuffer(record, dtype="<f8")
    if count is not None and values.size < count:
        raise ValueError(f"record holds {values.size} reals, {count} expected")
    return values[:count].copy()


def _group(records, k):
    """The bias point whose title record is records[k]; returns it and the next index."""
    p = {"title": records[k][:80].decode("latin-1")}
    r2 = records[k + 1]
    p["channel"] = r2[:1].decode("latin-1")
    p["flatband_voltage"], p["oxide_thickness"], p["length"], p["width"] = struct.unpack_from("<4d", r2, 1)
    r3 = _reals(records[k + 2], 7)
    for name, v in zip(("US", "UG", "UD", "UB", "ID", "IS", "IB"), r3):
        p[name] = float(v)
    p["debye_length"], p["thermal_voltage"], p["intrinsic_density"] = (float(v) for v in _reals(records[k + 3], 3))
    n = struct.unpack_from("<7h", records[k + 4])
    NX, NYC, NYSI, above, NY, ixsc1, ixdc1 = n
    p.update(NX=NX, NYC=NYC, NYSI=NYSI, JSURF=above + 1, NY=NY, IXSC=ixsc1 - 1, IXDC=ixdc1 + 1)
    p["x"] = _reals(records[k + 5], NX) * 1e4  # um
    p["y"] = _reals(records[k + 6], NY) * 1e4
    p["net_doping"] = _reals(records[k + 7], NX * NYSI).reshape(NYSI, NX)
    p["potential"] = _reals(records[k + 8], NX * NY).reshape(NY, NX)
    k += 9
    tail = 0
    while k + tail < len(records) and len(records[k + tail]) != 80:
        tail += 1
    if tail not in (5, 11, 13):
        raise ValueError(f"bias point {p['title'].strip()!r}: {tail} carrier records, 5, 11 or 13 expected")
    first, second = ("electron", "hole") if p["channel"] == "N" else ("hole", "electron")
    names = [f"{first}_{r}" for r in CARRIER_RECORDS]
    if tail >= 11:
        names += [f"{second}_{r}" for r in CARRIER_RECORDS] + ["generation"]
    if tail == 13:
        names += [f"{first}_temperature", f"{second}_temperature"]
    for name, rec in zip(names, records[k:k + tail]):
        p[name] = _reals(rec, NX * NYC).reshape(NYC, NX)
    return p, k + tail


def read_result(path):
    """Reads STEM.res: a list of bias points, each a dict of the named records.
    Coordinates x, y are in um (y the depth, 0 at the silicon surface); 2-D
    arrays are shaped (NY, NX) for the potential, (NYSI, NX) for the net doping
    and (NYC, NX) for the carrier records, row 0 at the top. Carrier records are
    named by the physical carrier (electron_density, hole_current_lateral, ...),
    whichever is the channel carrier; generation and temperatures come with
    models AVL and HOT."""
    with open(path, "rb") as f:
        records = _records(f.read(), path)
    points, k = [], 0
    while k < len(records):
        if len(records[k]) != 80:
            raise ValueError(f"{path}: record {k + 1} should be a title of 80 characters")
        try:
            p, k = _group(records, k)
        except (IndexError, struct.error, ValueError) as e:
            raise ValueError(f"{path}: bias point {len(points) + 1}: {e}") from None
        points.append(p)
    return points
