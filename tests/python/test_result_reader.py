"""read_result against a gfortran program that reads the result file with
Fortran's own unformatted input, record by record."""

import pathlib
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


if __name__ == "__main__":
    unittest.main()
