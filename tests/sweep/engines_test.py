#!/usr/bin/python3
"""Running a sweep with the local pool and GNU parallel, resuming it, and the Slurm job script."""
import os
import shutil
import signal
import subprocess
import sys
import unittest

from kalotra.sweep_engines import array_ranges
from sweep_fixture import STAND_IN, SweepTest, call, expected_rows, read_csv, skip_unless

CASES = [f"case_{n:04d}" for n in range(1, 7)]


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
        (self.run_dir / "case_0003" / "dev.csv").unlink()                                   # output lost
        (self.run_dir / "case_0004" / "status").unlink()                                    # runner killed
        self.log.unlink()
        status, out, _ = call("run", self.run_dir, "--kalotra", STAND_IN)
        self.assertIn("skipping 3 complete cases", out)
        self.assertEqual(self.runs(), ["case_0001", "case_0003", "case_0004"])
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


class SlurmScriptTest(SweepTest):

    def test_array_ranges(self):
        for numbers, expect in [([4], "4"), ([1, 2, 3, 5, 7, 8], "1-3,5,7-8"), ([2, 4, 6], "2,4,6")]:
            self.assertEqual(array_ranges(numbers), expect)

    def test_script_runs_the_task_named_by_slurm(self):
        self.make()
        status, out, _ = call("run", self.run_dir, "--engine", "slurm", "--dry-run", "-j", 2,
                              "--kalotra", STAND_IN)
        self.assertEqual(status, 0)
        script = (self.run_dir / "sweep.sbatch").read_text()
        self.assertIn("#SBATCH --array=1-6%2\n", script)
        self.assertIn(f"#SBATCH --output={self.run_dir.resolve()}/case_%4a/slurm.out\n", script)
        env = dict(os.environ, SLURM_ARRAY_TASK_ID="5")
        task = subprocess.run(["bash", self.run_dir / "sweep.sbatch"], env=env, capture_output=True, text=True)
        self.assertEqual(task.returncode, 1, task.stderr)               # the refused case
        self.assertTrue(task.stdout.startswith("case_0005 L=1E-5 UG=1: fatal stop ("), task.stdout)
        self.assertEqual(self.runs(), ["case_0005"])


if __name__ == "__main__":
    unittest.main()
