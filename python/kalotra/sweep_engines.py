"""Running the cases of a sweep: one case, a local pool, GNU parallel, a Slurm job array."""
from __future__ import annotations

import contextlib
import fcntl
import os
import shlex
import shutil
import signal
import subprocess
import sys
import threading
import time
import unicodedata
from concurrent.futures import ThreadPoolExecutor, as_completed
from pathlib import Path
from typing import Iterator, List, Optional, Sequence, Tuple

from kalotra.sweep_cases import (Case, SweepError, describe_status, is_complete, read_status,
                                 write_status, STATUS_FILE)

INTERRUPTED = 130
LOCK_FILE = "lock"              # held by the run of a case and the program it started
LOCK_POLL_SECONDS = 0.1
# Program options that move or drop the outputs the sweep looks for in each case folder.
OUTPUT_OPTIONS = ("-o", "--listing", "--reference", "--result", "--csv", "--no-csv")


def find_program(kalotra: str) -> str:
    """The absolute path of the program, looked up on the PATH when given by name."""
    found = shutil.which(kalotra)
    if found is None:
        raise SweepError(f"the program {kalotra} is not found or not executable (--kalotra PATH)")
    return str(Path(found).resolve())


def check_program_options(options: Sequence[str]) -> None:
    """Refuses options after `--` that would put a case's outputs out of its folder."""
    for k, option in enumerate(options):
        if option.split("=", 1)[0] in OUTPUT_OPTIONS:
            raise SweepError(f"-- {option}: every case keeps its outputs in its own folder; "
                             f"options that move or drop them cannot be given")
        if option == "--vtk" and k + 1 < len(options):
            folder = Path(options[k + 1])
            if folder.is_absolute() or ".." in folder.parts:
                raise SweepError(f"-- --vtk {folder}: give a folder inside each case folder "
                                 f"(a relative path without ..), not one that all cases share")


class Children:
    """The program processes of a run; once stopped, it terminates them and starts no more."""

    def __init__(self) -> None:
        self.lock = threading.Lock()
        self.running: set = set()
        self.stopped = False

    def start(self, argv: List[str], **options) -> subprocess.Popen:
        """Starts a program process unless the run was stopped."""
        with self.lock:
            if self.stopped:
                raise SweepError("interrupted before it started")
            child = subprocess.Popen(argv, **options)
            self.running.add(child)
            return child

    def wait(self, child: subprocess.Popen) -> int:
        """The exit status of a program process, once it has ended."""
        status = child.wait()
        with self.lock:
            self.running.discard(child)
        return status

    def stop(self) -> None:
        """Terminates the running program processes and refuses new ones."""
        with self.lock:
            self.stopped = True
            for child in self.running:
                child.terminate()


@contextlib.contextmanager
def case_lock(case: Case, children: Children) -> Iterator[int]:
    """Holds the case's lock file, waiting while another run (or a program that a killed
    run left behind) holds it; yields the descriptor, which the program inherits."""
    fd = os.open(case.folder / LOCK_FILE, os.O_RDWR | os.O_CREAT | os.O_CLOEXEC, 0o644)
    try:
        waiting = False
        while True:
            try:
                fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
                break
            except BlockingIOError:
                if children.stopped:
                    raise SweepError("interrupted before it started")
                if not waiting:
                    print(f"{case.label()}: another run is running it; waiting", file=sys.stderr, flush=True)
                    waiting = True
                time.sleep(LOCK_POLL_SECONDS)
        yield fd
    finally:
        os.close(fd)


def deck_argument(case: Case) -> str:
    """The deck as the program's argument, never read as an option."""
    name = case.deck.name
    return f"./{name}" if name.startswith("-") else name


def run_case(case: Case, kalotra: str, children: Children,
             options: Sequence[str] = ()) -> Optional[Tuple[int, float]]:
    """Runs the program with `options` on the deck of the case in its folder, with the
    console kept in stdout.txt and stderr.txt, holding the case's lock; records and returns
    the exit status and the seconds taken, or None when another run completed the case."""
    try:
        with case_lock(case, children) as lock:
            if is_complete(case):
                return None
            start = time.monotonic()
            (case.folder / STATUS_FILE).unlink(missing_ok=True)
            with open(case.folder / "stdout.txt", "wb") as out, open(case.folder / "stderr.txt", "wb") as err:
                child = children.start([kalotra, *options, deck_argument(case)], cwd=case.folder,
                                       stdout=out, stderr=err, stdin=subprocess.DEVNULL, pass_fds=(lock,))
                status = children.wait(child)
            seconds = time.monotonic() - start
            status = 128 - status if status < 0 else status     # killed by a signal
            write_status(case, status, seconds)
    except OSError as e:
        raise SweepError(f"cannot run {kalotra} in {case.folder}: {e.strerror}")
    return status, seconds


def progress_line(case: Case, outcome: Optional[Tuple[int, float]]) -> str:
    """The line of a finished case: its label, how it ended and how long it took."""
    if outcome is None:
        return f"{case.label()}: complete, run by another sweep"
    status, seconds = outcome
    return f"{case.label()}: {describe_status(status)} ({seconds:.2f} s)"


def pending_cases(cases: List[Case]) -> List[Case]:
    """The cases still to run, after a line saying how many complete ones are skipped."""
    pending = [c for c in cases if not is_complete(c)]
    if len(pending) < len(cases):
        print(f"skipping {len(cases) - len(pending)} complete cases", flush=True)
    return pending


def outcome(cases: List[Case]) -> int:
    """Exit status of a run: 0 when every case ended ok, 1 otherwise."""
    return 0 if all(read_status(c) == 0 and is_complete(c) for c in cases) else 1


def run_local(cases: List[Case], kalotra: str, jobs: int, options: Sequence[str] = ()) -> int:
    """Runs the pending cases in a pool of `jobs` processes."""
    pending = pending_cases(cases)
    children = Children()
    pool = ThreadPoolExecutor(max_workers=jobs)
    try:
        futures = {pool.submit(run_case, c, kalotra, children, options): c for c in pending}
        for k, future in enumerate(as_completed(futures), 1):
            try:
                line = progress_line(futures[future], future.result())
            except SweepError as e:
                line = f"{futures[future].label()}: {e}"
            print(f"[{k}/{len(pending)}] {line}", flush=True)
    except KeyboardInterrupt:
        children.stop()
        pool.shutdown(cancel_futures=True)
        print("interrupted: run the same command again to resume", file=sys.stderr)
        return INTERRUPTED
    pool.shutdown()
    return outcome(cases)


def case_command(kalotra: str, folder: str, options: Sequence[str]) -> str:
    """The shell command that runs one case folder, on any host where the kalotra package
    is installed (or on PYTHONPATH) and the paths are the same."""
    words = [sys.executable, "-m", "kalotra.sweep", "case"]
    tail = ["--kalotra", kalotra] + (["--", *options] if options else [])
    return " ".join([*map(shlex.quote, words), folder, *map(shlex.quote, tail)])


def run_parallel(cases: List[Case], kalotra: str, jobs: Optional[int], sshlogins: Sequence[str],
                 options: Sequence[str] = ()) -> int:
    """Runs the pending cases with GNU parallel, on this machine or the --sshlogin hosts;
    the case folders go to it NUL-terminated and it quotes them for the shell."""
    pending = pending_cases(cases)
    if shutil.which("parallel") is None:
        raise SweepError("GNU parallel is not installed (the Debian package is `parallel`)")
    command = ["parallel", "--will-cite", "--null"]
    if jobs:
        command += ["-j", str(jobs)]
    for login in sshlogins:
        command += ["--sshlogin", login]
    if sshlogins and "PYTHONPATH" in os.environ:
        command += ["--env", "PYTHONPATH"]
    command.append(case_command(kalotra, "{}", options))
    child = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        child.stdin.write("".join(f"{c.folder}\0" for c in pending))
        child.stdin.close()
        for k, line in enumerate(child.stdout, 1):
            print(f"[{k}/{len(pending)}] {line.rstrip()}", flush=True)
        child.wait()
    except KeyboardInterrupt:
        child.send_signal(signal.SIGINT)          # parallel stops its jobs
        child.wait()
        print("interrupted: run the same command again to resume", file=sys.stderr)
        return INTERRUPTED
    return outcome(cases)


def array_ranges(numbers: Sequence[int]) -> str:
    """Slurm's --array list of the case numbers: 1-3,5,7-9."""
    parts: List[List[int]] = []
    for n in numbers:
        if parts and parts[-1][1] == n - 1:
            parts[-1][1] = n
        else:
            parts.append([n, n])
    return ",".join(str(a) if a == b else f"{a}-{b}" for a, b in parts)


def sbatch_pattern(folder: str, pattern: str) -> str:
    """The file-name pattern `pattern` in `folder` as one argument of an #SBATCH line: in
    double quotes, with `"` escaped for sbatch and `%` of the folder doubled for Slurm's
    patterns. A control character cannot stand in such a line and a backslash turns the
    patterns off: a folder holding one is refused."""
    bad = next((c for c in folder if c == "\\" or unicodedata.category(c) == "Cc"), None)
    if bad is not None:
        raise SweepError(f"the sweep folder {folder!r} holds {bad!r}, which a Slurm job script "
                         f"cannot name safely; move the sweep to a plain path")
    return '"' + folder.replace("%", "%%").replace('"', '\\"') + "/" + pattern + '"'


def sbatch_script(run: Path, cases: List[Case], pending: List[Case], kalotra: str, jobs: Optional[int],
                  options: Sequence[str] = ()) -> str:
    """The job array with one task per pending case, at most `jobs` running at once."""
    width = len(cases[0].name) - len("case_")
    array = array_ranges([c.number for c in pending]) + (f"%{jobs}" if jobs else "")
    output = sbatch_pattern(str(run), f"case_%{width}a/slurm.out")
    case_folder = shlex.quote(str(run)) + f'/"$(printf \'case_%0{width}d\' "$SLURM_ARRAY_TASK_ID")"'
    return ("#!/bin/bash\n"
            "#SBATCH --job-name=kalotra-sweep\n"
            f"#SBATCH --array={array}\n"
            "#SBATCH --ntasks=1\n"
            "#SBATCH --cpus-per-task=1\n"
            f"#SBATCH --output={output}\n"
            "# Task N runs case N of the sweep.\n"
            f"exec {case_command(kalotra, case_folder, options)}\n")


def run_slurm(run: Path, cases: List[Case], kalotra: str, jobs: Optional[int], dry_run: bool, wait: bool,
              sbatch_args: Sequence[str], options: Sequence[str] = ()) -> int:
    """Writes RUN/sweep.sbatch for the pending cases and submits it with sbatch."""
    pending = pending_cases(cases)
    if not pending:
        print("every case is complete: nothing to submit")
        return outcome(cases)
    script = Path(run) / "sweep.sbatch"
    script.write_text(sbatch_script(Path(run), cases, pending, kalotra, jobs, options))
    if dry_run:
        print(f"wrote {script} ({len(pending)} tasks)")
        return 0
    if shutil.which("sbatch") is None:
        raise SweepError("sbatch is not found on the PATH; --dry-run only writes " + str(script))
    command = ["sbatch", "--parsable"] + (["--wait"] if wait else []) + list(sbatch_args) + [str(script)]
    submitted = subprocess.run(command, stdout=subprocess.PIPE, text=True)
    job = submitted.stdout.strip().split(";")[0]
    if not job:
        raise SweepError(f"sbatch refused {script} (exit status {submitted.returncode})")
    print(f"submitted job array {job}: {len(pending)} tasks of {script}", flush=True)
    if not wait:
        return 0
    for k, case in enumerate(pending, 1):
        print(f"[{k}/{len(pending)}] {case.label()}: {describe_status(read_status(case))}")
    return outcome(cases)
