"""Shared pieces of the sweep tests: the tool called in-process, a small sweep run by a
stand-in program, and the table its collection must give."""
import contextlib
import csv
import io
import os
import shutil
import tempfile
import unittest
from pathlib import Path

from kalotra import sweep

HERE = Path(__file__).resolve().parent
STAND_IN = str(HERE / "stand_in_kalotra.py")
KALOTRA = os.environ.get("KALOTRA_BINARY", "")

# Two gate voltages per case (UG and UG + 1); the stand-in refuses L=1E-5 and stops UG > 3.
TEMPLATE = """STAND-IN SWEEP L={L}
DEVICE C=N L={L} W=1E-3 T=2E-6
BIAS UD=0.1 UG={UG}
STEP DG=1 NG=1
EN
"""
PARAMS = ["--param", "L=1E-4,5E-5,1E-5", "--param", "UG=1,2.5"]
# A folder name that a shell would split, expand or run, with Slurm's pattern character and
# sbatch's comment sign.
AWKWARD = "a b'c\"d$(touch INJECTED);e%x%%y#z"


def call(*argv):
    """Runs the sweep tool in this process: (exit status, standard output, standard error)."""
    out, err = io.StringIO(), io.StringIO()
    with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
        status = sweep.main([str(a) for a in argv])
    return status, out.getvalue(), err.getvalue()


def read_csv(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def expected_rows():
    """The rows of sweep.csv for the small sweep, worked out from its cases by hand."""
    rows = []
    for n, (length, gate) in enumerate([(l, g) for l in (1e-4, 5e-5, 1e-5) for g in (1, 2.5)], 1):
        if length < 2e-5:
            rows.append((f"case_{n:04d}", "1", "", None))
            continue
        status = "3" if gate + 1 > 3 else "0"
        rows += [(f"case_{n:04d}", status, str(p), ug / length * 1e-6)
                 for p, ug in ((1, gate), (2, gate + 1))]
    return rows


class SweepTest(unittest.TestCase):
    """A test in a fresh folder holding the stand-in template."""

    def setUp(self):
        self.dir = Path(tempfile.mkdtemp(prefix="kalotra_sweep_"))
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.template = self.dir / "dev.deck"
        self.template.write_text(TEMPLATE)
        self.run_dir = self.dir / "RUN"
        self.log = self.dir / "runs.log"
        os.environ["STAND_IN_LOG"] = str(self.log)

    def make(self, *args):
        status, out, err = call("make", self.template, *(args or PARAMS), "--out", self.run_dir)
        self.assertEqual(status, 0, err)

    def log_lines(self):
        return self.log.read_text().splitlines() if self.log.exists() else []

    def runs(self):
        """The case folders the stand-in ran in, sorted."""
        return sorted(line for line in self.log_lines() if not line.endswith(" busy"))

    def busy(self):
        """The case folders where the stand-in found its listing held by another run."""
        return sorted(line.split()[0] for line in self.log_lines() if line.endswith(" busy"))

    def check_collected(self):
        """Collects the sweep and compares sweep.csv with the hand-worked rows."""
        status, out, err = call("collect", self.run_dir)
        self.assertEqual(status, 1, "the refused and stopped cases count as failed")
        self.assertIn("4 failed cases", out)
        self.assertIn("case_0002 L=1E-4 UG=2.5: some bias point stopped: point 2: NO CONVERGENCE", out)
        self.assertIn("case_0005 L=1E-5 UG=1: fatal stop: ERROR(S) ON INPUT FILE", out)
        rows = read_csv(self.run_dir / "sweep.csv")
        self.assertEqual(list(rows[0])[:4], ["case", "L", "UG", "exit_status"])
        got = [(r["case"], r["exit_status"], r["point"]) for r in rows]
        self.assertEqual(got, [e[:3] for e in expected_rows()])
        for row, (*_, current) in zip(rows, expected_rows()):
            if current is not None:
                self.assertAlmostEqual(float(row["ID_2D_A"]) / current, 1, delta=1e-6)  # 7 digits printed


def skip_unless(program):
    return unittest.skipUnless(shutil.which(program), f"{program} is not installed")
