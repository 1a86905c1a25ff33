"""The Python package: its version is the program's, it installs with pip into a
venv and its command runs from any directory without PYTHONPATH, and a missing
numpy is one line that says what to install."""

import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import kalotra
from kalotra_run import SOURCE, Run

SWEEP = """GATE SWEEP FOR THE INSTALLED TOOLS
DEVICE C=N L=1E-4 T=2E-6 W=1E-3
PROFILE NB=3E16 NS=1E20 TE=950 TI=1800
BIAS UD=0.1 UG=0.5
STEP DG=0.5 NG=2
OP GR=YES
OU NO=YES
EN
"""


def program_version():
    """The version of project(kalotra VERSION ...) in CMakeLists.txt."""
    text = (SOURCE / "CMakeLists.txt").read_text()
    return re.search(r"project\(kalotra\s+VERSION\s+([0-9.]+)", text).group(1)


def without_pythonpath():
    return {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}


def has_modules(*names):
    try:
        for name in names:
            __import__(name)
    except ImportError:
        return False
    return True


class Package(unittest.TestCase):
    def test_version_is_the_programs(self):
        self.assertEqual(kalotra.__version__, program_version())
        proc = subprocess.run([sys.executable, "-m", "kalotra", "--version"],
                              capture_output=True, text=True)
        self.assertEqual(proc.stdout, f"kalotra {program_version()}\n")

    def test_missing_module_is_one_line(self):
        # A module made unimportable; the plot and map commands say what to install.
        hide = ("import sys; sys.modules[sys.argv[1]] = None; from kalotra.__main__ import main; "
                "sys.exit(main(sys.argv[2:]))")
        for module, package in (("numpy", "python3-numpy"), ("matplotlib", "python3-matplotlib")):
            for command in (["plot", "run.csv"], ["map", "run.res"]):
                with self.subTest(module=module, command=command[0]):
                    proc = subprocess.run([sys.executable, "-c", hide, module, *command],
                                          capture_output=True, text=True)
                    self.assertEqual(proc.returncode, 1)
                    self.assertEqual(len(proc.stderr.splitlines()), 1, proc.stderr)
                    self.assertIn(f"needs the Python module {module}: install {package}", proc.stderr)

    @unittest.skipUnless(has_modules("venv", "ensurepip", "setuptools", "wheel"),
                         "python3-venv, python3-setuptools and python3-wheel are needed to install the package")
    def test_pip_installs_into_a_venv(self):
        work = pathlib.Path(tempfile.mkdtemp(prefix="kalotra-venv-"))
        self.addCleanup(shutil.rmtree, work, ignore_errors=True)
        # A copy of the package, so that the in-tree build leaves the source alone.
        shutil.copytree(SOURCE / "python", work / "src", ignore=shutil.ignore_patterns("__pycache__", "build", "*.egg-info"))
        env = without_pythonpath()
        venv = work / "venv"
        steps = [[sys.executable, "-m", "venv", "--system-site-packages", str(venv)],
                 [str(venv / "bin" / "pip"), "install", "--quiet", "--no-build-isolation", "--no-index",
                  str(work / "src")]]
        for step in steps:
            proc = subprocess.run(step, capture_output=True, text=True, env=env, cwd=work, timeout=600)
            self.assertEqual(proc.returncode, 0, proc.stderr)
        shutil.rmtree(work / "src")  # the installed copy must not need its source

        probe = "import importlib.metadata as m, kalotra; print(m.version('kalotra'), kalotra.__file__)"
        proc = subprocess.run([str(venv / "bin" / "python"), "-c", probe], capture_output=True,
                              text=True, env=env, cwd=work)
        version, location = proc.stdout.split()
        self.assertEqual(version, program_version())
        self.assertTrue(location.startswith(str(venv)), location)

        run = Run(SWEEP, "gate")
        self.addCleanup(run.cleanup)
        (work / "template.deck").write_text(SWEEP.replace("UD=0.1", "UD={UD}"))
        tool = str(venv / "bin" / "kalotra-py")
        cases = [([tool, "--version"], "kalotra " + program_version()),
                 ([tool, "sweep", "make", "template.deck", "--param", "UD=0.1,0.2", "--out", "sw"],
                  "sw/cases.csv")]
        if has_modules("matplotlib"):
            cases.append(([tool, "plot", str(run.path(".csv")), "-o", "iv.svg"], "iv.svg"))
        for command, result in cases:
            with self.subTest(command[1]):
                proc = subprocess.run(command, capture_output=True, text=True, env=env, cwd=work)
                self.assertEqual(proc.returncode, 0, proc.stderr)
                if command[1] == "--version":
                    self.assertEqual(proc.stdout.strip(), result)
                else:
                    self.assertGreater((work / result).stat().st_size, 0)

if __name__ == "__main__":
    unittest.main()
