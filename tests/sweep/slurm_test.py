#!/usr/bin/python3
"""A sweep submitted as a job array to a one-node Slurm cluster started for the test.
Exits with 77 (skipped) where such a cluster cannot run."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from sweep_fixture import AWKWARD, HERE, STAND_IN, SweepTest, call

CLUSTER = HERE / "slurm_cluster.sh"


def missing():
    """Why a cluster cannot be started here, or an empty string."""
    absent = [p for p in ("munged", "slurmctld", "slurmd", "sbatch", "sinfo") if not shutil.which(p)]
    if absent:
        return "not installed: " + ", ".join(absent) + " (Debian packages slurm-wlm and munge)"
    if os.geteuid() != 0:
        return "the test cluster runs its daemons as root"
    return ""


class SlurmTest(SweepTest):

    @classmethod
    def setUpClass(cls):
        cluster = tempfile.mkdtemp(prefix="kalotra_slurm_")
        cls.addClassCleanup(shutil.rmtree, cluster, True)
        cls.addClassCleanup(subprocess.run, [CLUSTER, "stop", cluster], check=True)
        subprocess.run([CLUSTER, "start", cluster], check=True)
        os.environ["SLURM_CONF"] = os.path.join(cluster, "slurm.conf")

    def test_job_array_runs_every_case_once(self):
        self.make()
        status, out, err = call("run", self.run_dir, "--engine", "slurm", "--wait", "-j", 2,
                                "--kalotra", STAND_IN)
        self.assertEqual(status, 1, err)                        # some cases failed
        self.assertIn("submitted job array ", out)
        self.assertIn("[6/6] case_0006 L=1E-5 UG=2.5: fatal stop\n", out)
        self.assertEqual(self.runs(), [f"case_{n:04d}" for n in range(1, 7)])
        self.assertIn("case_0003 L=5E-5 UG=1: ok", (self.run_dir / "case_0003" / "slurm.out").read_text())
        self.check_collected()
        status, out, _ = call("run", self.run_dir, "--engine", "slurm", "--wait", "--kalotra", STAND_IN)
        self.assertIn("every case is complete: nothing to submit", out)

    def test_awkward_folder_names_reach_the_cluster_as_they_are(self):
        self.run_dir = self.dir / AWKWARD / "RUN"
        self.make("--param", "L=1E-4", "--param", "UG=1,2")
        status, out, err = call("run", self.run_dir, "--engine", "slurm", "--wait", "--kalotra", STAND_IN,
                                "--", "--ramp")
        self.assertEqual(status, 0, out + err)
        self.assertEqual(self.runs(), ["case_0001", "case_0002"])
        for case in ("case_0001", "case_0002"):
            self.assertIn(": ok (", (self.run_dir / case / "slurm.out").read_text())
            self.assertEqual((self.run_dir / case / "options.txt").read_text(), "--ramp\n")
        self.assertEqual(sorted(p.name for p in (self.dir / AWKWARD).iterdir()), ["RUN"])
        self.assertEqual(list(self.dir.rglob("INJECTED")), [])


if __name__ == "__main__":
    reason = missing()
    if reason:
        print(f"skipped: {reason}")
        sys.exit(77)
    unittest.main()
