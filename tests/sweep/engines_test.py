#!/usr/bin/python3
"""Running a sweep with the local pool and GNU parallel, resuming it, and the Slurm job script."""
import os
import shutil
import signal
import subprocess
import sys
import time
import unittest
from pathlib import Path
from unittest import mock

from kalotra.sweep_engines import array_ranges
from sweep_fixture import AWKWARD, STAND_IN, SweepTest, call, expected_rows, read_csv, skip_unless

CASES = [f"case_{n:04d}" for n in range(1, 7)]


def start_run(run_dir, *args):
    """The sweep tool started as a process of its own session, running the stand-in."""
    return subprocess.Popen([sys.executable, "-m", "kalotra.sweep", "run", str(run_dir),
                             "--kalotra", STAND_IN, *args],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                            start_new_session=True)


class LocalTest(SweepTest):

    def test_run_and_collect(self):
        self.make()
        status, out, err = call("run", self.run_dir, "-j", 3, "--kalotra", STAND_IN)
        self.assertEqual(status, 1, err)                   # some cases failed
        self.assertEqual(len(out.splitlines()), 6)
        self.assertIn("] case_0001 L=1E-4 UG=1: ok (", out)
        self.assertEqual(self.runs(), CASES)
        self.check_collected()

    def test_resume_runs_only_unfinished_cases(self):
        self.make()
        call("run", self.run_dir, "--kalotra", STAND_IN)
        (self.run_dir / "case_0001" / "status").write_text("exit_status=130\nseconds=1\n")  # interrupted
        table = self.run_dir / "case_0002" / "dev.csv"
        table.write_text(table.read_text()[:-20])                                           # cut table
        (self.run_dir / "case_0003" / "dev.csv").unlink()                                   # output lost
        (self.run_dir / "case_0004" / "status").unlink()                                    # runner killed
        (self.run_dir / "case_0006" / "stderr.txt").write_text(                             # full disk
            "kalotra: table dev.csv: No space left on device\n")
        self.log.unlink()
        status, out, _ = call("run", self.run_dir, "--kalotra", STAND_IN)
        self.assertIn("skipping 1 complete cases", out)                        # the refused deck
        self.assertEqual(self.runs(), [c for c in CASES if c != "case_0005"])
        self.check_collected()

    def test_concurrent_runs_run_each_case_once(self):
        # Two runs on one sweep: each case runs once, in one of them; the other waits for
        # it and leaves its console files alone.
        self.template.write_text(self.template.read_text() + "* SLEEP={SLEEP}\n")
        self.make("--param", "L=1E-4", "--param", "UG=0.5,1,1.5,2", "--param", "SLEEP=0.5")
        runs = [start_run(self.run_dir, "-j", "4") for _ in range(2)]
        outputs = [r.communicate(timeout=60) for r in runs]
        self.assertEqual([r.returncode for r in runs], [0, 0], outputs)
        self.assertEqual(self.busy(), [])
        self.assertEqual(self.runs(), CASES[:4])
        for case in CASES[:4]:
            self.assertEqual((self.run_dir / case / "stdout.txt").read_text(), "*KALOTRA* DONE\n")
            self.assertEqual((self.run_dir / case / "stderr.txt").read_text(), "")

    def test_a_resume_waits_for_the_programs_of_a_killed_run(self):
        self.template.write_text(self.template.read_text() + "* SLEEP={SLEEP}\n")
        self.make("--param", "L=1E-4", "--param", "UG=1,2", "--param", "SLEEP=1.5")
        runner = start_run(self.run_dir, "-j", "2")
        deadline = time.monotonic() + 30
        while len(self.runs()) < 2:                            # both programs started
            self.assertLess(time.monotonic(), deadline, "the programs did not start")
            time.sleep(0.05)
        runner.kill()                                          # the runner alone: its programs go on
        runner.communicate()
        status, out, err = call("run", self.run_dir, "--kalotra", STAND_IN)
        self.assertEqual(status, 0, out + err)
        self.assertIn("another run is running it; waiting", err)
        self.assertEqual(self.busy(), [])
        self.assertEqual(self.runs(), ["case_0001", "case_0001", "case_0002", "case_0002"])

    def test_program_options_reach_every_case(self):
        self.make("--param", "L=1E-4", "--param", "UG=1,2")
        status, out, err = call("run", self.run_dir, "--kalotra", STAND_IN, "--", "--ramp", "--vtk", "fields")
        self.assertEqual(status, 0, out + err)
        for case in CASES[:2]:
            self.assertEqual((self.run_dir / case / "options.txt").read_text(), "--ramp\n--vtk\nfields\n")
        for options, message in [(["-o", "out"], "-- -o: every case keeps its outputs in its own folder"),
                                 (["--csv=x.csv"], "-- --csv=x.csv: every case keeps"),
                                 (["--no-csv"], "-- --no-csv"),
                                 (["--vtk", "/tmp/fields"], "-- --vtk /tmp/fields: give a folder inside"),
                                 (["--vtk", "../fields"], "-- --vtk ../fields: give a folder inside")]:
            with self.subTest(options=options):
                status, _, err = call("run", self.run_dir, "--kalotra", STAND_IN, "--", *options)
                self.assertEqual(status, 2)
                self.assertIn(message, err)

    def test_case_list_cannot_point_outside_the_sweep(self):
        self.make()
        listing = (self.run_dir / "cases.csv").read_text()
        outside = sorted(p.name for p in self.dir.iterdir())
        for deck, message in [("../dev.deck", "the deck '../dev.deck' is not case_0001/STEM.deck"),
                              ("/tmp/dev.deck", "the deck '/tmp/dev.deck' is not"),
                              ("case_0001/../../dev.deck", "is not case_0001/STEM.deck"),
                              ("case_0002/dev.deck", "the deck 'case_0002/dev.deck' is not case_0001/"),
                              ("case_0001/sub/dev.deck", "is not case_0001/STEM.deck"),
                              ("case_0001/dev.lis", "is not case_0001/STEM.deck")]:
            with self.subTest(deck=deck):
                (self.run_dir / "cases.csv").write_text(listing.replace("case_0001/dev.deck", deck, 1))
                for command in (["run", self.run_dir, "--kalotra", STAND_IN], ["collect", self.run_dir]):
                    status, _, err = call(*command)
                    self.assertEqual(status, 2)
                    self.assertIn("cases.csv line 2: ", err)
                    self.assertIn(message, err)
        for name, message in [("../case_0001", "'../case_0001' is not a case name"),
                              ("case_1", "'case_1' is not a case name"),
                              ("case_0002", "line 3: case_0002 repeats a case")]:
            with self.subTest(name=name):
                edited = listing.replace("case_0001,case_0001/", f"{name},{name}/", 1)
                (self.run_dir / "cases.csv").write_text(edited)
                status, _, err = call("run", self.run_dir, "--kalotra", STAND_IN)
                self.assertEqual(status, 2)
                self.assertIn(message, err)
        self.assertEqual(sorted(p.name for p in self.dir.iterdir()), outside)
        self.assertEqual(self.runs(), [])

    def test_collect_reports_damaged_tables_and_writes_the_table_whole(self):
        self.make()
        call("run", self.run_dir, "--kalotra", STAND_IN)
        cut = self.run_dir / "case_0003" / "dev.csv"
        cut.write_text(cut.read_text()[:-12])                                   # cut inside a number
        extra = self.run_dir / "case_0004" / "dev.csv"
        extra.write_text(extra.read_text().replace("\n2,", ",1\n2,"))          # a field too many
        status, out, _ = call("collect", self.run_dir)
        self.assertEqual(status, 1)
        self.assertIn("5 failed cases", out)
        self.assertIn(f"case_0003 L=5E-5 UG=1: damaged table: {cut} line 3: the file is cut inside its "
                      f"last line (no line end); runs again on resume", out)
        self.assertIn(f"case_0004 L=5E-5 UG=2.5: some bias point stopped; damaged table: {extra} line 2: "
                      f"19 fields, the header has 18; runs again on resume", out)
        rows = read_csv(self.run_dir / "sweep.csv")
        self.assertEqual([(r["case"], r["point"]) for r in rows if r["case"] in ("case_0003", "case_0004")],
                         [("case_0003", ""), ("case_0004", "")])
        self.assertEqual(len(rows), 8)
        # A collection that fails on writing leaves the earlier table and nothing else.
        whole = (self.run_dir / "sweep.csv").read_bytes()
        with mock.patch("csv.DictWriter.writerows", side_effect=OSError(28, "No space left on device")):
            status, _, err = call("collect", self.run_dir)
        self.assertEqual((status, err.strip()), (2, "sweep: [Errno 28] No space left on device"))
        self.assertEqual((self.run_dir / "sweep.csv").read_bytes(), whole)
        self.assertFalse((self.run_dir / "sweep.csv.part").exists())

    def test_awkward_folder_names_run_as_they_are(self):
        self.run_dir = self.dir / AWKWARD / "RUN"
        self.make()
        status, _, err = call("run", self.run_dir, "-j", 3, "--kalotra", STAND_IN)
        self.assertEqual(status, 1, err)
        self.assertEqual(self.runs(), CASES)
        self.check_collected()

    def test_collect_keeps_columns_only_some_cases_have(self):
        self.make()
        call("run", self.run_dir, "--kalotra", STAND_IN)
        table = self.run_dir / "case_0003" / "dev.csv"
        lines = table.read_text().splitlines()
        extra = [lines[0] + ",CGG_F"] + [line + f",{k}E-15" for k, line in enumerate(lines[1:], 1)]
        table.write_text("\n".join(extra) + "\n")
        call("collect", self.run_dir)
        rows = read_csv(self.run_dir / "sweep.csv")
        self.assertEqual([(r["case"], r["point"], r["CGG_F"]) for r in rows if r["CGG_F"]],
                         [("case_0003", "1", "1E-15"), ("case_0003", "2", "2E-15")])
        self.assertEqual(len(rows), len(expected_rows()))

    def test_a_case_that_cannot_start_leaves_the_others_running(self):
        self.make()
        shutil.rmtree(self.run_dir / "case_0003")
        status, out, _ = call("run", self.run_dir, "-j", 2, "--kalotra", STAND_IN)
        self.assertEqual(status, 1)
        self.assertIn("case_0003 L=5E-5 UG=1: cannot run ", out)
        self.assertEqual(self.runs(), [c for c in CASES if c != "case_0003"])

    def test_missing_program_or_sweep(self):
        self.make()
        for what, args, message in [
            ("no program", ["run", self.run_dir, "--kalotra", self.dir / "none"], "is not found"),
            ("no sweep", ["run", self.dir, "--kalotra", STAND_IN], "holds no sweep (no cases.csv)"),
            ("no sweep to collect", ["collect", self.dir], "holds no sweep"),
        ]:
            with self.subTest(what):
                status, _, err = call(*args)
                self.assertEqual(status, 2)
                self.assertIn(message, err)


class InterruptTest(SweepTest):
    """Ctrl-C at the terminal (SIGINT to the whole process group) or SIGTERM to the tool
    alone ends the run at once; the cases it stopped run again next time."""

    def interrupt(self, engine, stop):
        sweep = subprocess.Popen([sys.executable, "-m", "kalotra.sweep", "run", self.run_dir, "-j", "4",
                                  "--engine", engine, "--kalotra", STAND_IN],
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                                 start_new_session=True)
        lines = [sweep.stdout.readline(), sweep.stdout.readline()]      # the two quick cases
        stop(sweep.pid)
        status = sweep.wait(timeout=30)
        sweep.stdout.close()
        return status, lines

    def test_interrupted_cases_run_again(self):
        stops = [("Ctrl-C", lambda pid: os.killpg(pid, signal.SIGINT)),
                 ("SIGTERM", lambda pid: os.kill(pid, signal.SIGTERM))]
        engines = ["local"] + (["parallel"] if shutil.which("parallel") else [])
        self.template.write_text(self.template.read_text() + "* SLEEP={SLEEP}\n")
        for engine in engines:
            for what, stop in stops:
                with self.subTest(engine=engine, signal=what):
                    shutil.rmtree(self.run_dir, True)
                    self.make("--param", "L=1E-4", "--param", "UG=1,2", "--param", "SLEEP=0,60")
                    status, lines = self.interrupt(engine, stop)
                    self.assertEqual(status, 130)
                    self.assertTrue(all("SLEEP=0: ok" in line for line in lines), lines)
                    _, out, _ = call("run", self.run_dir, "--kalotra", STAND_IN, "--engine", "slurm",
                                     "--dry-run")
                    self.assertIn("skipping 2 complete cases", out)
                    self.assertIn("--array=2,4\n", (self.run_dir / "sweep.sbatch").read_text())


@skip_unless("parallel")
class ParallelTest(SweepTest):

    def test_run_and_collect(self):
        self.make()
        status, out, err = call("run", self.run_dir, "--engine", "parallel", "-j", 3, "--kalotra", STAND_IN)
        self.assertEqual(status, 1, err)
        self.assertEqual(sorted(line.split()[1] for line in out.splitlines()), CASES)
        self.assertEqual(self.runs(), CASES)
        self.check_collected()

    def test_awkward_folder_names_and_options_reach_the_cases_as_they_are(self):
        # A folder name holding a newline, quotes and a command substitution runs nothing.
        for folder in (AWKWARD, "new\nline"):
            with self.subTest(folder=folder):
                self.run_dir = self.dir / folder / "RUN"
                self.log.unlink(missing_ok=True)
                self.make()
                status, _, err = call("run", self.run_dir, "--engine", "parallel", "-j", 3,
                                      "--kalotra", STAND_IN, "--", "--vtk", "f s;$(touch INJECTED)")
                self.assertEqual(status, 1, err)
                self.assertEqual(self.runs(), CASES)
                self.assertEqual((self.run_dir / "case_0001" / "options.txt").read_text(),
                                 "--vtk\nf s;$(touch INJECTED)\n")
                self.check_collected()
        self.assertEqual([p for p in self.dir.rglob("INJECTED")], [])
        self.assertFalse(Path("INJECTED").exists())


class SlurmScriptTest(SweepTest):

    def test_array_ranges(self):
        for numbers, expect in [([4], "4"), ([1, 2, 3, 5, 7, 8], "1-3,5,7-8"), ([2, 4, 6], "2,4,6")]:
            self.assertEqual(array_ranges(numbers), expect)

    def test_script_runs_the_task_named_by_slurm(self):
        self.make()
        status, out, _ = call("run", self.run_dir, "--engine", "slurm", "--dry-run", "-j", 2,
                              "--kalotra", STAND_IN, "--", "--ramp", "--vtk", "my fields")
        self.assertEqual(status, 0)
        script = (self.run_dir / "sweep.sbatch").read_text()
        self.assertIn("#SBATCH --array=1-6%2\n", script)
        self.assertIn(f'#SBATCH --output="{self.run_dir.resolve()}/case_%4a/slurm.out"\n', script)
        self.assertNotIn("PYTHONPATH", script)
        env = dict(os.environ, SLURM_ARRAY_TASK_ID="5")
        task = subprocess.run(["bash", self.run_dir / "sweep.sbatch"], env=env, capture_output=True, text=True)
        self.assertEqual(task.returncode, 1, task.stderr)               # the refused case
        self.assertTrue(task.stdout.startswith("case_0005 L=1E-5 UG=1: fatal stop ("), task.stdout)
        self.assertEqual(self.runs(), ["case_0005"])
        self.assertEqual((self.run_dir / "case_0005" / "options.txt").read_text(), "--ramp\n--vtk\nmy fields\n")

    def test_output_paths_are_quoted_for_sbatch(self):
        # sbatch reads an #SBATCH line as words with quotes and backslash escapes; Slurm
        # expands % patterns in the file name (%% is a %); a line end would end the line.
        self.run_dir = self.dir / AWKWARD / "RUN"
        self.make()
        call("run", self.run_dir, "--engine", "slurm", "--dry-run", "--kalotra", STAND_IN)
        script = (self.run_dir / "sweep.sbatch").read_text()
        folder = str(self.run_dir.resolve()).replace("%", "%%").replace('"', '\\"')
        self.assertIn(f'#SBATCH --output="{folder}/case_%4a/slurm.out"\n', script)
        env = dict(os.environ, SLURM_ARRAY_TASK_ID="1")
        task = subprocess.run(["bash", self.run_dir / "sweep.sbatch"], env=env, capture_output=True, text=True)
        self.assertEqual(task.returncode, 0, task.stderr)
        self.assertEqual(self.runs(), ["case_0001"])
        for folder in ("new\nline", "back\\slash"):
            with self.subTest(folder=folder):
                self.run_dir = self.dir / folder / "RUN"
                self.make()
                status, _, err = call("run", self.run_dir, "--engine", "slurm", "--dry-run", "--kalotra", STAND_IN)
                self.assertEqual(status, 2)
                self.assertIn("which a Slurm job script cannot name safely", err)
                self.assertFalse((self.run_dir / "sweep.sbatch").exists())


if __name__ == "__main__":
    unittest.main()
