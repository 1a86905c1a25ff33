"""The table of a whole sweep (sweep.csv of `sweep collect`) read back: the leading
columns as cases.csv writes them, a refused case as one empty row, damage refused
naming the file and the line."""

import csv
import importlib.util
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import numpy as np

from kalotra.tables import is_sweep_table, read_csv, read_sweep_csv
from kalotra_run import BINARY, SOURCE

# L = 1E-9 cm is out of range: the second case is refused and leaves no bias point.
TEMPLATE = """SWEEP OF L = {L}
DEVICE C=N L={L} T=2E-6 W=1E-3
PROFILE NB=3E16 NS=1E20 TE=950 TI=1800
BIAS UD=0.1 UG=0.5
STEP DG=0.5 NG=1
OP GR=YES
OU NO=YES
EN
"""


class SweepTable(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = pathlib.Path(tempfile.mkdtemp(prefix="kalotra-sweep-table-"))
        cls.addClassCleanup(shutil.rmtree, cls.dir, ignore_errors=True)
        (cls.dir / "tmpl.deck").write_text(TEMPLATE)
        env = dict(os.environ, PYTHONPATH=str(SOURCE / "python"))
        for command, status in ((["make", "tmpl.deck", "--param", "L=1E-4,1E-9", "--out", "SW"], 0),
                                (["run", "SW", "-j", "2", "--kalotra", BINARY], 1), (["collect", "SW"], 1)):
            proc = subprocess.run([sys.executable, "-m", "kalotra", "sweep", *command], cwd=cls.dir, env=env,
                                  capture_output=True, text=True, timeout=600)
            assert proc.returncode == status, proc.stdout + proc.stderr
        cls.path = cls.dir / "SW" / "sweep.csv"
        cls.text = cls.path.read_text()

    def test_leading_columns_and_a_refused_case(self):
        with open(self.path, newline="") as f:
            rows = list(csv.DictReader(f))
        self.assertTrue(is_sweep_table(self.path))
        self.assertFalse(is_sweep_table(self.dir / "SW" / "case_0001" / "tmpl.csv"))
        table = read_sweep_csv(self.path)
        self.assertEqual(list(table), list(rows[0]))
        self.assertEqual(list(table["case"]), ["case_0001", "case_0001", "case_0002"])
        self.assertEqual(list(table["L"]), ["1E-4", "1E-4", "1E-9"])  # the texts of cases.csv
        self.assertEqual(list(table["exit_status"]), [0, 0, 1])
        np.testing.assert_array_equal(table["point"], [1, 2, np.nan])
        np.testing.assert_allclose(table["ID_2D_A"][:2], [float(r["ID_2D_A"]) for r in rows[:2]], rtol=0)
        self.assertTrue(np.isnan(table["UG_V"][2]))
        self.assertEqual(list(table["model"]), ["2-D", "2-D", ""])
        # A case's own table is still read by read_csv, and a sweep's table is not.
        self.assertEqual(list(read_csv(self.dir / "SW" / "case_0001" / "tmpl.csv")["point"]), [1, 2])
        with self.assertRaisesRegex(ValueError, "line 1: not the header of a table of bias points"):
            read_csv(self.path)

    def test_damage_is_named(self):
        lines = self.text.splitlines(keepends=True)
        header = lines[0]
        cases = [
            ("a number that is not one", self.text.replace(",2-D,", ",2-D,x", 1), r"line 2: ID_1D_A = 'x"),
            ("an exit status that is not an integer", header + lines[1].replace(",0,1,", ",ok,1,", 1),
             r"line 2: exit_status = 'ok' is not an integer"),
            ("a row short of fields", header + lines[1].replace(",", "", 1), r"line 2: \d+ fields, the header has"),
            ("no exit_status column", self.text.replace(",exit_status,", ",status_of_exit,", 1),
             r"line 1: not the header of a sweep's table"),
            ("no bias-point columns after it", "case,L,exit_status,x\ncase_1,1E-4,0,1\n",
             r"line 1: not the header of a table of bias points"),
            ("cut inside a row", self.text[:-5], r"line 4: the file is cut inside its last line"),
        ]
        for what, text, message in cases:
            with self.subTest(what):
                path = self.dir / "damaged.csv"
                path.write_text(text)
                with self.assertRaisesRegex(ValueError, "^" + re.escape(str(path)) + " " + message):
                    read_sweep_csv(path)

    @unittest.skipUnless(importlib.util.find_spec("matplotlib"), "python3-matplotlib is needed for the plots")
    def test_plot_leaves_out_the_refused_case(self):
        from kalotra.plots import plot_sweep
        fig = plot_sweep(self.path)
        for ax in fig.axes[:2]:
            self.assertEqual([line.get_label() for line in ax.get_lines()], ["L=1E-4"])


if __name__ == "__main__":
    unittest.main()
