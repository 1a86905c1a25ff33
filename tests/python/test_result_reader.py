"""read_result against a gfortran program that reads the result file with
Fortran's own unformatted input, record by record."""

import pathlib
import random
import re
import struct
import subprocess
import tempfile
import unittest

import numpy as np

from kalotra import read_result
from kalotra_run import GFORTRAN, SOURCE, Run, example

# The gfortran reader that the C++ tests of the result file use too: prints every
# item of every group, one per line, each group headed by GROUP, then END and
# RECORDS lines.
READER = SOURCE / "tests" / "results" / "read_result.f90"

SCALARS = ("flatband_voltage", "oxide_thickness", "length", "width",
           "US", "UG", "UD", "UB", "ID", "IS", "IB",
           "debye_length", "thermal_voltage", "intrinsic_density")
CARRIER = ("density", "mobility_lateral", "mobility_transversal", "current_lateral", "current_transversal")


def fortran_groups(path, model, workdir):
    """The groups of the file as the gfortran reader prints them: a list of
    (title, letter, numbers)."""
    subprocess.run([GFORTRAN, "-ffree-line-length-none", "-o", str(workdir / "reader"), str(READER)],
                   check=True, capture_output=True)
    out = subprocess.run([str(workdir / "reader"), str(path), str(model)],
                         check=True, capture_output=True, text=True).stdout.splitlines()
    groups, k = [], 0
    out = [line for line in out if not line.startswith(("END ", "RECORDS "))]
    while k < len(out):
        assert out[k] == "GROUP"
        title, letter, k = out[k + 1], out[k + 2], k + 3
        numbers = []
        while k < len(out) and out[k] != "GROUP":
            numbers.append(float(out[k]))
            k += 1
        groups.append((title, letter, np.array(numbers)))
    return groups


def flattened(p, model):
    """The items of a point of read_result in the order of the records."""
    first, second = ("electron", "hole") if p["channel"] == "N" else ("hole", "electron")
    ints = [p["NX"], p["NYC"], p["NYSI"], p["JSURF"] - 1, p["NY"], p["IXSC"] + 1, p["IXDC"] - 1]
    parts = [[p[s] for s in SCALARS], ints, p["x"], p["y"], p["net_doping"].ravel(),
             p["potential"].ravel()]
    parts += [p[f"{first}_{r}"].ravel() for r in CARRIER]
    if model >= 4:
        parts += [p[f"{second}_{r}"].ravel() for r in CARRIER] + [p["generation"].ravel()]
    if model == 5:
        parts += [p[f"{first}_temperature"].ravel(), p[f"{second}_temperature"].ravel()]
    return np.concatenate([np.asarray(a, dtype=float) for a in parts])


@unittest.skipUnless(GFORTRAN, "gfortran is needed to read the result file independently")
class ReaderAgainstFortran(unittest.TestCase):
    def test_every_item_of_every_group(self):
        cases = [("nmos_2d", 3), ("soi_2d", 3), ("nmos_avl", 4), ("pmos_hot", 5), ("nmos_hot", 5)]
        for name, model in cases:
            with self.subTest(name):
                run = Run(example(name))
                self.addCleanup(run.cleanup)
                points = read_result(run.path(".res"))
                with tempfile.TemporaryDirectory() as tmp:
                    groups = fortran_groups(run.path(".res"), model, pathlib.Path(tmp))
                self.assertEqual(len(points), len(groups))
                for p, (title, letter, numbers) in zip(points, groups):
                    self.assertEqual(p["title"].rstrip(), title.rstrip())
                    self.assertEqual(p["channel"], letter)
                    mine = flattened(p, model)
                    coords = slice(len(SCALARS) + 7, len(SCALARS) + 7 + p["NX"] + p["NY"])
                    numbers[coords] *= 1e4  # the reader's micrometres from the file's centimetres
                    self.assertEqual(mine.size, numbers.size)
                    # 17 significant digits read back to the same double: exact.
                    np.testing.assert_array_equal(mine, numbers)
                    self.assertEqual(p["potential"].shape, (p["NY"], p["NX"]))
                    self.assertEqual(p["net_doping"].shape, (p["NYSI"], p["NX"]))

    def test_broken_file_is_reported(self):
        run = Run(example("nmos_2d"))
        self.addCleanup(run.cleanup)
        data = run.path(".res").read_bytes()
        cut = run.dir / "cut.res"
        cut.write_bytes(data[:len(data) // 2])
        with self.assertRaisesRegex(ValueError, "cut.res"):
            read_result(cut)


def records_of(data):
    """The records of an unformatted file, unframed (the writer's framing, read independently)."""
    out, pos = [], 0
    while pos < len(data):
        (n,) = struct.unpack_from("<i", data, pos)
        out.append(data[pos + 4:pos + 4 + n])
        pos += n + 8
    return out


def framed(records):
    return b"".join(struct.pack("<i", len(r)) + r + struct.pack("<i", len(r)) for r in records)


def with_counts(record, **changes):
    """Record 5 with some of NX, NYC, NYSI, JSURF - 1, NY, IXSC + 1, IXDC - 1 changed."""
    names = ("NX", "NYC", "NYSI", "above", "NY", "ixsc1", "ixdc1")
    counts = dict(zip(names, struct.unpack("<7h", record)))
    counts.update(changes)
    return struct.pack("<7h", *(counts[n] for n in names))


class DamagedFiles(unittest.TestCase):
    """An AVL run of three bias points (20 records each), damaged: every fault is refused
    with a message naming the file and the record."""

    @classmethod
    def setUpClass(cls):
        run = Run(example("nmos_avl"))
        cls.addClassCleanup(run.cleanup)
        cls.dir = run.dir
        cls.records = records_of(run.path(".res").read_bytes())
        assert len(cls.records) == 60, len(cls.records)

    def damaged(self, data, name="damaged.res"):
        path = self.dir / name
        path.write_bytes(data)
        return path

    def test_faults_are_named(self):
        r = self.records
        cut_marker = framed(r)[:-2]
        differing = bytearray(framed(r))
        differing[4 + len(r[0])] ^= 1                          # the end marker of record 1
        cases = [
            ("last AVL group cut after 14 records", framed(r[:54]), None,
             r"bias point 3 \(records 41 to 54\) has 5 carrier records, 11 expected"),
            ("one AVL group cut after 14 records, the level named", framed(r[:14]), "AVL",
             r"bias point 1 \(records 1 to 14\) has 5 carrier records, 11 expected"),
            ("a HOT file read as AVL", framed(r), "HOT", r"bias point 1 .* 11 carrier records, 13 expected"),
            ("NX = -1", framed(r[:4] + [with_counts(r[4], NX=-1)] + r[5:]), None,
             r"record 5 \(grid counts\): NX = -1 is not 1 to 521"),
            ("NX = 0", framed(r[:4] + [with_counts(r[4], NX=0)] + r[5:]), None, r"record 5 .*NX = 0"),
            ("NX one short of the abscissae", framed(r[:4] + [with_counts(r[4], NX=37)] + r[5:]), None,
             r"record 6 \(abscissae\) holds 304 bytes, 296 expected"),
            ("more silicon rows than rows", framed(r[:4] + [with_counts(r[4], NYSI=30)] + r[5:]), None,
             r"record 5 \(grid counts\): NYC = 20, NYSI = 30, NY = 29"),
            ("a short potential record", framed(r[:8] + [r[8][:-8]] + r[9:]), None,
             r"record 9 \(potential\) holds 8808 bytes, 8816 expected"),
            ("a group without its title", framed(r[1:]), None, r"record 1 \(title\) holds 33 bytes"),
            ("cut inside a length marker", cut_marker, None, r"record 60 at byte \d+: length"),
            ("cut inside the last record", framed(r)[:-100], None,
             r"record 60 at byte \d+: length \d+ reaches beyond the end of the file"),
            ("length markers that differ", bytes(differing), None, r"record 1 at byte 0: the length markers"),
        ]
        for what, data, model, message in cases:
            with self.subTest(what):
                path = self.damaged(data)
                with self.assertRaisesRegex(ValueError, "^" + re.escape(str(path)) + ": .*" + message):
                    read_result(path, model)

    def test_whole_files_read_with_their_level(self):
        self.assertEqual(len(read_result(self.damaged(framed(self.records)), "AVL")), 3)
        self.assertEqual(len(read_result(self.damaged(framed(self.records[:14])))), 1)   # a 2-D group

    def test_random_damage_is_refused_with_file_and_record(self):
        # Bytes changed, records dropped or repeated, files cut: whatever is read has the
        # shapes its counts give, anything else is a ValueError naming file and record.
        rng = random.Random(25)
        data = framed(self.records)
        for trial in range(300):
            damaged = bytearray(data)
            kind = trial % 3
            if kind == 0:
                for _ in range(rng.randint(1, 4)):
                    damaged[rng.randrange(len(damaged))] = rng.randrange(256)
            elif kind == 1:
                damaged = damaged[:rng.randrange(len(damaged))]
            else:
                r = list(self.records)
                k = rng.randrange(len(r))
                r[k:k + 1] = [] if rng.random() < 0.5 else [r[k], r[k]]
                damaged = framed(r)
            path = self.damaged(bytes(damaged))
            with self.subTest(trial=trial):
                try:
                    points = read_result(path)
                except ValueError as e:
                    self.assertRegex(str(e), "^" + re.escape(str(path)) + r": .*records? \d+")
                    continue
                for p in points:
                    self.assertEqual(p["potential"].shape, (p["NY"], p["NX"]))
                    self.assertEqual(p["electron_density"].shape, (p["NYC"], p["NX"]))


if __name__ == "__main__":
    unittest.main()
