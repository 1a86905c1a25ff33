#!/usr/bin/python3
"""A sweep of the example 1 um transistor run by the program itself."""
import csv
import shutil
import subprocess
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "sweep"))
from sweep_fixture import KALOTRA, SweepTest, call, read_csv  # noqa: E402

EXAMPLE = Path(__file__).resolve().parents[2] / "examples" / "nmos_1um.deck"


@unittest.skipUnless(KALOTRA, "KALOTRA_BINARY names no program")
class ProgramSweepTest(SweepTest):

    def setUp(self):
        super().setUp()
        text = EXAMPLE.read_text().replace("L=1E-4", "L={L}").replace("UG=2", "UG={UG}")
        self.template = self.dir / "nmos_1um.deck"
        self.template.write_text(text)
        table = self.dir / "cases.csv"
        table.write_text("L,UG\n1E-4,2\n5E-5,1\n1E-7,2\n")     # the example, a shorter gate, refused
        self.make("--table", table)
        self.status, self.out, self.err = call("run", self.run_dir, "-j", 2, "--kalotra", KALOTRA)

    def direct_run(self):
        """The example deck run by the program on its own, in a folder of its own."""
        folder = self.dir / "direct"
        folder.mkdir()
        shutil.copy(EXAMPLE, folder)
        subprocess.run([KALOTRA, EXAMPLE.name], cwd=folder, check=True, capture_output=True)
        return folder / "nmos_1um"

    def test_cases_run_in_their_folders(self):
        case = self.run_dir / "case_0001"
        self.assertEqual((case / "nmos_1um.deck").read_bytes(), EXAMPLE.read_bytes())
        self.assertEqual((case / "stdout.txt").read_text(), "*KALOTRA* DONE\n")
        statuses = [(self.run_dir / c / "status").read_text().split()[0]
                    for c in ("case_0001", "case_0002", "case_0003")]
        self.assertEqual(statuses, ["exit_status=0", "exit_status=0", "exit_status=1"])
        self.assertEqual(self.status, 1, self.err)
        status, out, _ = call("collect", self.run_dir)
        # The first error line of a refused deck is the program's FILE:LINE:COLUMN message.
        self.assertIn("case_0003 L=1E-7 UG=2: fatal stop: nmos_1um.deck:5:12:", out)

    def test_collected_rows_are_the_program_table(self):
        direct = self.direct_run().with_suffix(".csv")
        status, out, _ = call("collect", self.run_dir)
        self.assertEqual(status, 1)
        self.assertIn("1 failed cases:\n", out)
        with open(direct, newline="") as f:
            expect = list(csv.DictReader(f))
        rows = [r for r in read_csv(self.run_dir / "sweep.csv") if r["case"] == "case_0001"]
        self.assertEqual([{k: r[k] for k in expect[0]} for r in rows], expect)
        self.assertEqual((rows[0]["L"], rows[0]["UG"], rows[0]["exit_status"]), ("1E-4", "2", "0"))


if __name__ == "__main__":
    unittest.main()
