"""The cases of a sweep: decks written from a template, and the state of their outputs."""
from __future__ import annotations

import csv
import io
import itertools
import os
import re
import shutil
import unicodedata
from dataclasses import dataclass
from pathlib import Path
from typing import Dict, List, Optional, Sequence, Tuple

from kalotra.tables import PathLike, read_rows

PLACEHOLDER = re.compile(r"\{([A-Za-z_][A-Za-z0-9_]*)\}")
NAME = re.compile(r"[A-Za-z_][A-Za-z0-9_]*\Z")
CASE_NAME = re.compile(r"case_([0-9]{4,})\Z")
SCANNED_COLUMNS = 72            # the program reads columns 1-72 of a deck line
RESERVED = ("case", "deck")     # leading columns of cases.csv
STATUS_FILE = "status"          # written by the runner after the program has exited
# Exit statuses after which a rerun gives the same outputs: ok and points stopped, and a
# fatal stop whose message blames the deck, its doping file or the program itself. Any
# other fatal stop (a file that could not be written, a full disk or TMPDIR) may pass.
FINAL_STATUSES = (0, 1, 3)
FINAL_STOP_MESSAGES = ("ERROR(S) ON INPUT FILE", "INPUT FILE EMPTY", "DOPING FILE EMPTY",
                       "INSUFFICIENT DATA ON DOPING FILE", "DOPING FILE FORMAT ERROR",
                       "FATAL INTERNAL ERROR")


class SweepError(Exception):
    """A mistake in the request or the sweep folder, reported as one line."""


@dataclass
class Case:
    """One deck of a sweep, in its own folder."""
    name: str
    number: int
    values: Dict[str, str]
    folder: Path
    stem: str

    @property
    def deck(self) -> Path:
        return self.folder / (self.stem + ".deck")

    def output(self, suffix: str) -> Path:
        """The output file of the program with the given suffix (".lis", ".ref", ".csv")."""
        return self.folder / (self.stem + suffix)

    def label(self) -> str:
        """The case name with its parameter values, for progress and summary lines."""
        return " ".join([self.name] + [f"{k}={v}" for k, v in self.values.items()])


def parse_param(text: str) -> Tuple[str, List[str]]:
    """Splits `NAME=v1,v2,...` into the name and its list of values."""
    name, sep, values = text.partition("=")
    name = name.strip()
    if not sep or not NAME.match(name):
        raise SweepError(f"--param {text}: expected NAME=VALUE,VALUE,...")
    items = [v.strip() for v in values.split(",")]
    if not all(items):
        raise SweepError(f"--param {text}: empty value")
    return name, items


def cases_from_params(params: Sequence[Tuple[str, List[str]]]) -> Tuple[List[str], List[Dict[str, str]], List[str]]:
    """The cartesian product of the --param lists, the last list varying fastest, and where
    each case comes from."""
    names = [name for name, _ in params]
    cases = [dict(zip(names, combo)) for combo in itertools.product(*(v for _, v in params))]
    return names, cases, ["--param"] * len(cases)


def cases_from_table(path: PathLike) -> Tuple[List[str], List[Dict[str, str]], List[str]]:
    """One case per row of a CSV table whose header names the parameters, and the line of
    the table each case comes from."""
    try:
        data = Path(path).read_bytes()
    except OSError as e:
        raise SweepError(f"cannot read the table {path}: {e.strerror}")
    try:
        reader = csv.reader(io.StringIO(data.decode("utf-8-sig"), newline=""))
        rows = [(reader.line_num, row) for row in reader if any(c.strip() for c in row)]
    except UnicodeDecodeError as e:
        line = data[:e.start].count(b"\n") + 1
        raise SweepError(f"{path} line {line}: not UTF-8 text")
    except csv.Error as e:
        raise SweepError(f"{path} line {reader.line_num}: {e}")
    if not rows:
        raise SweepError(f"{path}: the table is empty")
    names = [c.strip() for c in rows[0][1]]
    for name in names:
        if not NAME.match(name):
            raise SweepError(f"{path} line {rows[0][0]}: {name!r} is not a parameter name")
    cases, origins = [], []
    for line, row in rows[1:]:
        if len(row) != len(names):
            raise SweepError(f"{path} line {line}: {len(row)} values for {len(names)} columns")
        cases.append(dict(zip(names, (c.strip() for c in row))))
        origins.append(f"{path} line {line}")
    if not cases:
        raise SweepError(f"{path}: the table has no case rows")
    return names, cases, origins


def value_fault(value: str) -> str:
    """Why a value cannot stand in a deck line, or an empty string."""
    if not value:
        return "is empty"
    control = next((c for c in value if unicodedata.category(c) == "Cc"), None)
    if control is not None:
        return f"holds the control character U+{ord(control):04X}, which would change the deck's lines"
    try:
        value.encode("latin-1")
    except UnicodeEncodeError as e:
        return f"holds {value[e.start]!r}, which is not a Latin-1 character of a deck"
    return ""


def check_values(case: str, origin: str, values: Dict[str, str]) -> None:
    """Refuses a case whose values cannot be written into its deck as they are."""
    for name, value in values.items():
        fault = value_fault(value)
        if fault:
            raise SweepError(f"{case} ({origin}): the value {value!r} of {name} {fault}")


def check_names(names: List[str], template_names: set) -> None:
    """Refuses repeated, reserved or unused parameter names."""
    for name in names:
        if names.count(name) > 1:
            raise SweepError(f"parameter {name} given twice")
        if name in RESERVED:
            raise SweepError(f"{name!r} cannot be a parameter name")
        if name not in template_names:
            raise SweepError(f"parameter {name}: the template has no placeholder {{{name}}}")


def fill_template(lines: List[str], values: Dict[str, str], case: str, template: PathLike) -> str:
    """The deck text of one case; a missing value or a line beyond the scanned columns is an error."""
    out = []
    for number, line in enumerate(lines, 1):
        if not PLACEHOLDER.search(line):
            out.append(line)
            continue
        missing = [n for n in PLACEHOLDER.findall(line) if n not in values]
        if missing:
            raise SweepError(f"{case}: {template} line {number}: no value for {{{missing[0]}}}")
        filled = PLACEHOLDER.sub(lambda m: values[m.group(1)], line)
        width = len(filled.rstrip("\r"))
        if width > SCANNED_COLUMNS:
            raise SweepError(f"{case}: {template} line {number} is {width} columns long, "
                             f"beyond the {SCANNED_COLUMNS} columns read: {filled.rstrip()}")
        out.append(filled)
    return "\n".join(out)


def case_name(number: int, count: int) -> str:
    """The name of case `number` of `count`: case_0001, ..."""
    return f"case_{number:0{case_width(count)}d}"


def case_width(count: int) -> int:
    """Digits of the case numbers: at least four."""
    return max(4, len(str(count)))


def make_sweep(template: PathLike, names: List[str], cases: List[Dict[str, str]], origins: List[str],
               run: PathLike) -> int:
    """Writes RUN/case_NNNN/STEM.deck for every case and RUN/cases.csv; returns the case count."""
    template, run = Path(template), Path(run)
    try:
        text = template.read_bytes().decode("latin-1")
    except OSError as e:
        raise SweepError(f"cannot read the template {template}: {e.strerror}")
    lines = text.split("\n")
    check_names(names, set(PLACEHOLDER.findall(text)))
    stem_fault = value_fault(template.stem)
    if stem_fault:
        raise SweepError(f"the template's name {template.name!r} {stem_fault}")
    for k, (values, origin) in enumerate(zip(cases, origins), 1):
        check_values(case_name(k, len(cases)), origin, values)
    decks = [fill_template(lines, values, case_name(k, len(cases)), template)
             for k, values in enumerate(cases, 1)]
    if (run / "cases.csv").exists():
        raise SweepError(f"{run} already holds a sweep (cases.csv); choose another --out")
    stem = template.stem
    doping = template.with_suffix(".dop")
    for k, deck in enumerate(decks, 1):
        folder = run / case_name(k, len(cases))
        folder.mkdir(parents=True, exist_ok=True)
        (folder / STATUS_FILE).unlink(missing_ok=True)         # outputs of an older deck
        (folder / (stem + ".deck")).write_bytes(deck.encode("latin-1"))
        if doping.is_file():
            shutil.copyfile(doping, folder / (stem + ".dop"))
    with open(run / "cases.csv", "w", newline="", encoding="utf-8") as f:
        w = csv.writer(f)
        w.writerow(list(RESERVED) + names)
        for k, values in enumerate(cases, 1):
            name = case_name(k, len(cases))
            w.writerow([name, f"{name}/{stem}.deck"] + [values[n] for n in names])
    return len(cases)


def case_of_row(run: Path, line: int, row: List[str], names: List[str]) -> Case:
    """The case of a row of cases.csv, whose deck must be CASE/STEM.deck inside RUN."""
    where = f"{run / 'cases.csv'} line {line}"
    name, deck = row[0], row[1]
    number = CASE_NAME.match(name)
    if not number:
        raise SweepError(f"{where}: {name!r} is not a case name (case_0001, ...)")
    folder, sep, file = deck.partition("/")
    stem = file[:-len(".deck")] if file.endswith(".deck") else ""
    if folder != name or not sep or not stem or "/" in stem or value_fault(stem):
        raise SweepError(f"{where}: the deck {deck!r} is not {name}/STEM.deck inside the sweep")
    return Case(name, int(number.group(1)), dict(zip(names, row[2:])), run / name, stem)


def load_sweep(run: PathLike) -> Tuple[List[str], List[Case]]:
    """The cases listed in RUN/cases.csv, each in its own folder of RUN."""
    run = Path(run).resolve()
    try:
        with open(run / "cases.csv", newline="", encoding="utf-8") as f:
            rows = list(csv.reader(f))
    except OSError:
        raise SweepError(f"{run} holds no sweep (no cases.csv); write one with `sweep make`")
    except (UnicodeDecodeError, csv.Error) as e:
        raise SweepError(f"{run / 'cases.csv'}: not a list of cases ({e})")
    if not rows or rows[0][:2] != list(RESERVED):
        raise SweepError(f"{run / 'cases.csv'}: not a list of cases")
    names = rows[0][2:]
    cases = []
    for line, row in enumerate(rows[1:], 2):
        if len(row) != len(rows[0]):
            raise SweepError(f"{run / 'cases.csv'} line {line}: {len(row)} values "
                             f"for {len(rows[0])} columns")
        cases.append(case_of_row(run, line, row, names))
    seen = set()
    for line, case in enumerate(cases, 2):
        if len(case.name) != len(cases[0].name) or case.name in seen:
            raise SweepError(f"{run / 'cases.csv'} line {line}: {case.name} repeats a case "
                             f"or differs in width from {cases[0].name}")
        seen.add(case.name)
    return names, cases


def read_status(case: Case) -> Optional[int]:
    """The exit status the runner recorded for the case, or None when it has not finished."""
    try:
        text = (case.folder / STATUS_FILE).read_text()
    except (OSError, UnicodeDecodeError):
        return None
    fields = dict(line.split("=", 1) for line in text.splitlines() if "=" in line)
    try:
        return int(fields["exit_status"])
    except (KeyError, ValueError):
        return None


def write_status(case: Case, status: int, seconds: float) -> None:
    """Records the exit status of the program, atomically, once its outputs are written."""
    path = case.folder / STATUS_FILE
    part = path.with_name(STATUS_FILE + ".part")
    part.write_text(f"exit_status={status}\nseconds={seconds:.3f}\n")
    os.replace(part, path)


def final_stop(case: Case) -> bool:
    """The program's console says that its fatal stop would come again on a rerun."""
    try:
        with open(case.folder / "stderr.txt", encoding="latin-1") as f:
            return any(line.rstrip("\n") in FINAL_STOP_MESSAGES for line in f)
    except OSError:
        return False


def whole_table(case: Case) -> bool:
    """The case's table of bias points is there and not damaged."""
    try:
        read_rows(case.output(".csv"))
    except (OSError, ValueError):
        return False
    return True


def is_complete(case: Case) -> bool:
    """The case ended with a status a rerun would repeat and left the listing, the
    reference file and, unless it was refused, the whole table of its bias points."""
    status = read_status(case)
    if status not in FINAL_STATUSES or (status == 1 and not final_stop(case)):
        return False
    if not (case.output(".lis").is_file() and case.output(".ref").is_file()):
        return False
    return status == 1 or whole_table(case)


def describe_status(status: Optional[int]) -> str:
    """The meaning of an exit status of the program, in a few words."""
    if status is None:
        return "not run"
    words = {0: "ok", 1: "fatal stop", 2: "command-line or file error",
             3: "some bias point stopped"}
    if status in words:
        return words[status]
    if status > 128:
        return f"interrupted by signal {status - 128}"
    return f"exit status {status}"
