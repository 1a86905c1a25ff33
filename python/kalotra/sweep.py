"""Parameter sweeps: python3 -m kalotra sweep make|run|collect ..."""
from __future__ import annotations

import argparse
import os
import signal
import sys
from pathlib import Path
from typing import List, Sequence, Tuple

from kalotra import sweep_engines
from kalotra.sweep_cases import (SweepError, cases_from_params, cases_from_table, is_complete,
                                 load_sweep, make_sweep, parse_param)
from kalotra.sweep_collect import collect
from kalotra.sweep_engines import check_program_options, progress_line, run_case


def parser() -> argparse.ArgumentParser:
    """The command line of the sweep tool."""
    p = argparse.ArgumentParser(prog="python3 -m kalotra sweep",
                                description="Runs the kalotra program on many decks made from one template.")
    sub = p.add_subparsers(dest="command", required=True)

    make = sub.add_parser("make", help="write one deck per case from a template")
    make.add_argument("template", help="deck with placeholders {NAME}")
    make.add_argument("--param", action="append", default=[], metavar="NAME=V1,V2,...",
                      help="values of a placeholder; the cases are the product of all lists")
    make.add_argument("--table", metavar="CASES.csv",
                      help="one case per row, the header names the placeholders")
    make.add_argument("--out", required=True, metavar="RUN", help="folder of the sweep")

    run = sub.add_parser("run", help="run the cases that are not complete",
                         usage="%(prog)s RUN [options] [-- PROGRAM OPTIONS]",
                         epilog="Options after -- go to the program in every case, e.g. -- --ramp --vtk fields.")
    run.add_argument("run", metavar="RUN")
    run.add_argument("--engine", choices=["local", "parallel", "slurm"], default="local")
    run.add_argument("-j", "--jobs", type=int, metavar="N",
                     help="cases at once (local: default the core count; slurm: the --array throttle)")
    run.add_argument("--kalotra", default="kalotra", metavar="PATH",
                     help="the program (default: kalotra on the PATH)")
    run.add_argument("--sshlogin", action="append", default=[], help="parallel: a host to run cases on")
    run.add_argument("--dry-run", action="store_true", help="slurm: only write RUN/sweep.sbatch")
    run.add_argument("--wait", action="store_true", help="slurm: wait until the job array has ended")
    run.add_argument("--sbatch", action="append", default=[], metavar="OPTION",
                     help="slurm: an option handed to sbatch, e.g. --sbatch=--partition=short")

    col = sub.add_parser("collect", help="write RUN/sweep.csv and list the failed cases")
    col.add_argument("run", metavar="RUN")

    case = sub.add_parser("case", help="run one case folder (used by the parallel and slurm engines)",
                          usage="%(prog)s FOLDER [--kalotra PATH] [-- PROGRAM OPTIONS]")
    case.add_argument("folder")
    case.add_argument("--kalotra", default="kalotra", metavar="PATH")
    return p


def do_make(args: argparse.Namespace) -> int:
    """Writes the decks of the cases from the --param lists or the --table."""
    if args.table and args.param:
        raise SweepError("give either --param lists or --table, not both")
    if not args.table and not args.param:
        raise SweepError("no cases: give --param NAME=V1,V2,... or --table CASES.csv")
    if args.table:
        names, cases, origins = cases_from_table(args.table)
    else:
        names, cases, origins = cases_from_params([parse_param(p) for p in args.param])
    count = make_sweep(args.template, names, cases, origins, args.out)
    print(f"wrote {count} cases into {args.out}")
    return 0


def do_run(args: argparse.Namespace) -> int:
    """Runs the cases that are not complete with the chosen engine."""
    if args.jobs is not None and args.jobs < 1:
        raise SweepError("-j needs a positive number")
    check_program_options(args.options)
    _, cases = load_sweep(args.run)
    kalotra = sweep_engines.find_program(args.kalotra)
    if args.engine == "local":
        return sweep_engines.run_local(cases, kalotra, args.jobs or os.cpu_count() or 1, args.options)
    if args.engine == "parallel":
        return sweep_engines.run_parallel(cases, kalotra, args.jobs, args.sshlogin, args.options)
    return sweep_engines.run_slurm(Path(args.run).resolve(), cases, kalotra, args.jobs,
                                   args.dry_run, args.wait, args.sbatch, args.options)


def do_case(args: argparse.Namespace) -> int:
    """Runs one case unless it is complete; exits with the program's status."""
    check_program_options(args.options)
    folder = Path(args.folder).resolve()
    _, cases = load_sweep(folder.parent)
    case = next((c for c in cases if c.folder == folder), None)
    if case is None:
        raise SweepError(f"{folder} is not a case of the sweep in {folder.parent}")
    if is_complete(case):
        print(f"{case.label()}: complete, skipped", flush=True)
        return 0
    ran = run_case(case, sweep_engines.find_program(args.kalotra), sweep_engines.Children(), args.options)
    print(progress_line(case, ran), flush=True)
    return 0 if ran is None else ran[0]


def split_program_options(argv: Sequence[str]) -> Tuple[List[str], List[str]]:
    """The tool's arguments and the program options after the first `--` of `run` or `case`."""
    argv = list(argv)
    if "--" not in argv or argv[0] not in ("run", "case"):
        return argv, []
    k = argv.index("--")
    return argv[:k], argv[k + 1:]


def interrupt(signum: int, frame: object) -> None:
    """A termination request ends the tool as Ctrl-C does, stopping the cases it runs."""
    raise KeyboardInterrupt


def main(argv: Sequence[str]) -> int:
    """Entry point of the sweep tool; returns the exit status."""
    argv, options = split_program_options(argv)
    args = parser().parse_args(argv)
    args.options = options
    signal.signal(signal.SIGTERM, interrupt)
    actions = {"make": do_make, "run": do_run, "collect": lambda a: collect(a.run), "case": do_case}
    try:
        return actions[args.command](args)
    except (SweepError, OSError) as e:
        print(f"sweep: {e}", file=sys.stderr)
        return 2
    except KeyboardInterrupt:
        return sweep_engines.INTERRUPTED


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
