"""Running the cases of a sweep: one case, a local pool, GNU parallel, a Slurm job array."""
import shlex
import shutil
import signal
import subprocess
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor, as_completed
from pathlib import Path

from kalotra.sweep_cases import (SweepError, case_width, describe_status, is_complete,
                                 read_status, write_status, STATUS_FILE)

PACKAGE_ROOT = Path(__file__).resolve().parent.parent
INTERRUPTED = 130


def find_program(kalotra):
    """The absolute path of the program, looked up on the PATH when given by name."""
    found = shutil.which(kalotra)
    if found is None:
        raise SweepError(f"the program {kalotra} is not found or not executable (--kalotra PATH)")
    return str(Path(found).resolve())


class Children:
    """The program processes of a run; once stopped, it terminates them and starts no more."""

    def __init__(self):
        self.lock = threading.Lock()
        self.running = set()
        self.stopped = False

    def start(self, argv, **options):
        with self.lock:
            if self.stopped:
                raise SweepError("interrupted before it started")
            child = subprocess.Popen(argv, **options)
            self.running.add(child)
            return child

    def wait(self, child):
        status = child.wait()
        with self.lock:
            self.running.discard(child)
        return status

    def stop(self):
        with self.lock:
            self.stopped = True
            for child in self.running:
                child.terminate()


def run_case(case, kalotra, children):
    """Runs the program on the deck of the case in its folder, with the console kept in
    stdout.txt and stderr.txt; records and returns the exit status and the seconds taken."""
    start = time.monotonic()
    try:
        (case.folder / STATUS_FILE).unlink(missing_ok=True)
        with open(case.folder / "stdout.txt", "wb") as out, open(case.folder / "stderr.txt", "wb") as err:
            child = children.start([kalotra, case.deck.name], cwd=case.folder, stdout=out, stderr=err,
                                   stdin=subprocess.DEVNULL)
            status = children.wait(child)
        seconds = time.monotonic() - start
        status = 128 - status if status < 0 else status     # killed by a signal
        write_status(case, status, seconds)
    except OSError as e:
        raise SweepError(f"cannot run {kalotra} in {case.folder}: {e.strerror}")
    return status, seconds


def progress_line(case, status, seconds):
    return f"{case.label()}: {describe_status(status)} ({seconds:.2f} s)"


def pending_cases(cases):
    """The cases still to run, after a line saying how many complete ones are skipped."""
    pending = [c for c in cases if not is_complete(c)]
    if len(pending) < len(cases):
        print(f"skipping {len(cases) - len(pending)} complete cases", flush=True)
    return pending


def outcome(cases):
    """Exit status of a run: 0 when every case ended ok, 1 otherwise."""
    return 0 if all(read_status(c) == 0 and is_complete(c) for c in cases) else 1


def run_local(cases, kalotra, jobs):
    """Runs the pending cases in a pool of `jobs` processes."""
    pending = pending_cases(cases)
    children = Children()
    pool = ThreadPoolExecutor(max_workers=jobs)
    try:
        futures = {pool.submit(run_case, c, kalotra, children): c for c in pending}
        for k, future in enumerate(as_completed(futures), 1):
            try:
                line = progress_line(futures[future], *future.result())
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


def case_command(kalotra):
    """The shell command that runs one case folder given after it, on any host sharing the paths."""
    return (f"env PYTHONPATH={shlex.quote(str(PACKAGE_ROOT))} {shlex.quote(sys.executable)} "
            f"-m kalotra.sweep case --kalotra {shlex.quote(kalotra)}")


def run_parallel(cases, kalotra, jobs, sshlogins):
    """Runs the pending cases with GNU parallel, on this machine or the --sshlogin hosts."""
    pending = pending_cases(cases)
    if shutil.which("parallel") is None:
        raise SweepError("GNU parallel is not installed (the Debian package is `parallel`)")
    command = ["parallel", "--will-cite"]
    if jobs:
        command += ["-j", str(jobs)]
    for login in sshlogins:
        command += ["--sshlogin", login]
    command.append(case_command(kalotra))
    child = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        child.stdin.write("".join(f"{c.folder}\n" for c in pending))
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


def array_ranges(numbers):
    """Slurm's --array list of the case numbers: 1-3,5,7-9."""
    parts = []
    for n in numbers:
        if parts and parts[-1][1] == n - 1:
            parts[-1][1] = n
        else:
            parts.append([n, n])
    return ",".join(str(a) if a == b else f"{a}-{b}" for a, b in parts)


def sbatch_script(run, cases, pending, kalotra, jobs):
    """The job array with one task per pending case, at most `jobs` running at once."""
    width = case_width(len(cases))
    array = array_ranges([c.number for c in pending]) + (f"%{jobs}" if jobs else "")
    case_folder = shlex.quote(str(run)) + f'/"$(printf \'case_%0{width}d\' "$SLURM_ARRAY_TASK_ID")"'
    return ("#!/bin/bash\n"
            "#SBATCH --job-name=kalotra-sweep\n"
            f"#SBATCH --array={array}\n"
            "#SBATCH --ntasks=1\n"
            "#SBATCH --cpus-per-task=1\n"
            f"#SBATCH --output={run}/case_%{width}a/slurm.out\n"
            "# Task N runs case N of the sweep.\n"
            f"exec {case_command(kalotra)} {case_folder}\n")


def run_slurm(run, cases, kalotra, jobs, dry_run, wait, sbatch_args):
    """Writes RUN/sweep.sbatch for the pending cases and submits it with sbatch."""
    pending = pending_cases(cases)
    if not pending:
        print("every case is complete: nothing to submit")
        return outcome(cases)
    script = Path(run) / "sweep.sbatch"
    script.write_text(sbatch_script(Path(run), cases, pending, kalotra, jobs))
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
