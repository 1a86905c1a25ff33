"""The cases of a sweep: decks written from a template, and the state of their outputs."""
import csv
import itertools
import os
import re
import shutil
from dataclasses import dataclass
from pathlib import Path

PLACEHOLDER = re.compile(r"\{([A-Za-z_][A-Za-z0-9_]*)\}")
NAME = re.compile(r"[A-Za-z_][A-Za-z0-9_]*\Z")
SCANNED_COLUMNS = 72            # the program reads columns 1-72 of a deck line
RESERVED = ("case", "deck")     # leading columns of cases.csv
STATUS_FILE = "status"          # written by the runner after the program has exited
# Exit statuses after which a rerun would give the same outputs: ok, fatal stop, points stopped.
FINAL_STATUSES = (0, 1, 3)


class SweepError(Exception):
    """A mistake in the request or the sweep folder, reported as one line."""


@dataclass
class Case:
    """One deck of a sweep, in its own folder."""
    name: str
    number: int
    values: dict
    folder: Path
    stem: str

    @property
    def deck(self):
        return self.folder / (self.stem + ".deck")

    def output(self, suffix):
        """The output file of the program with the given suffix (".lis", ".ref", ".csv")."""
        return self.folder / (self.stem + suffix)

    def label(self):
        """The case name with its parameter values, for progress and summary lines."""
        return " ".join([self.name] + [f"{k}={v}" for k, v in self.values.items()])


def parse_param(text):
    """Splits `NAME=v1,v2,...` into the name and its list of values."""
    name, sep, values = text.partition("=")
    name = name.strip()
    if not sep or not NAME.match(name):
        raise SweepError(f"--param {text}: expected NAME=VALUE,VALUE,...")
    items = [v.strip() for v in values.split(",")]
    if not all(items):
        raise SweepError(f"--param {text}: empty value")
    return name, items


def cases_from_params(params):
    """The cartesian product of the --param lists, the last list varying fastest."""
    names = [name for name, _ in params]
    return names, [dict(zip(names, combo)) for combo in itertools.product(*(v for _, v in params))]


def cases_from_table(path):
    """One case per row of a CSV table whose header names the parameters."""
    try:
        with open(path, newline="", encoding="utf-8-sig") as f:
            rows = [(n, row) for n, row in enumerate(csv.reader(f), 1) if any(c.strip() for c in row)]
    except OSError as e:
        raise SweepError(f"cannot read the table {path}: {e.strerror}")
    if not rows:
        raise SweepError(f"{path}: the table is empty")
    names = [c.strip() for c in rows[0][1]]
    for name in names:
        if not NAME.match(name):
            raise SweepError(f"{path} line {rows[0][0]}: {name!r} is not a parameter name")
    cases = []
    for line, row in rows[1:]:
        if len(row) != len(names):
            raise SweepError(f"{path} line {line}: {len(row)} values for {len(names)} columns")
        cases.append(dict(zip(names, (c.strip() for c in row))))
    if not cases:
        raise SweepError(f"{path}: the table has no case rows")
    return names, cases


def check_names(names, template_names):
    """Refuses repeated, reserved or unused parameter names."""
    for name in names:
        if names.count(name) > 1:
            raise SweepError(f"parameter {name} given twice")
        if name in RESERVED:
            raise SweepError(f"{name!r} cannot be a parameter name")
        if name not in template_names:
            raise SweepError(f"parameter {name}: the template has no placeholder {{{name}}}")


def fill_template(lines, values, case_name):
    """The deck text of one case; a missing value or a line beyond the scanned columns is an error."""
    out = []
    for number, line in enumerate(lines, 1):
        if not PLACEHOLDER.search(line):
            out.append(line)
            continue
        missing = [n for n in PLACEHOLDER.findall(line) if n not in values]
        if missing:
            raise SweepError(f"{case_name}: line {number}: no value for {{{missing[0]}}}")
        filled = PLACEHOLDER.sub(lambda m: values[m.group(1)], line)
        width = len(filled.rstrip("\r"))
        if width > SCANNED_COLUMNS:
            raise SweepError(f"{case_name}: line {number} is {width} columns long, "
                             f"beyond the {SCANNED_COLUMNS} columns read: {filled.rstrip()}")
        out.append(filled)
    return "\n".join(out)


def case_name(number, count):
    return f"case_{number:0{case_width(count)}d}"


def case_width(count):
    """Digits of the case numbers: at least four."""
    return max(4, len(str(count)))


def make_sweep(template, names, cases, run):
    """Writes RUN/case_NNNN/STEM.deck for every case and RUN/cases.csv; returns the case count."""
    template, run = Path(template), Path(run)
    try:
        text = template.read_bytes().decode("latin-1")
    except OSError as e:
        raise SweepError(f"cannot read the template {template}: {e.strerror}")
    lines = text.split("\n")
    check_names(names, set(PLACEHOLDER.findall(text)))
    decks = [fill_template(lines, values, case_name(k, len(cases))) for k, values in enumerate(cases, 1)]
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


def load_sweep(run):
    """The cases listed in RUN/cases.csv."""
    run = Path(run).resolve()
    try:
        with open(run / "cases.csv", newline="", encoding="utf-8") as f:
            rows = list(csv.reader(f))
    except OSError:
        raise SweepError(f"{run} holds no sweep (no cases.csv); write one with `sweep make`")
    if not rows or rows[0][:2] != list(RESERVED):
        raise SweepError(f"{run / 'cases.csv'}: not a list of cases")
    names = rows[0][2:]
    cases = []
    for number, row in enumerate(rows[1:], 1):
        if len(row) != len(rows[0]):
            raise SweepError(f"{run / 'cases.csv'} line {number + 1}: {len(row)} values "
                             f"for {len(rows[0])} columns")
        deck = run / row[1]
        cases.append(Case(row[0], number, dict(zip(names, row[2:])), deck.parent, deck.stem))
    return names, cases


def read_status(case):
    """The exit status the runner recorded for the case, or None when it has not finished."""
    try:
        text = (case.folder / STATUS_FILE).read_text()
    except OSError:
        return None
    fields = dict(line.split("=", 1) for line in text.splitlines() if "=" in line)
    try:
        return int(fields["exit_status"])
    except (KeyError, ValueError):
        return None


def write_status(case, status, seconds):
    """Records the exit status of the program, atomically, once its outputs are written."""
    path = case.folder / STATUS_FILE
    part = path.with_name(STATUS_FILE + ".part")
    part.write_text(f"exit_status={status}\nseconds={seconds:.3f}\n")
    os.replace(part, path)


def is_complete(case):
    """The case ended with a final status and left the listing, the reference file and,
    unless it was refused, the table of its bias points."""
    status = read_status(case)
    if status not in FINAL_STATUSES:
        return False
    wanted = [".lis", ".ref"] + ([] if status == 1 else [".csv"])
    return all(case.output(s).is_file() for s in wanted)


def describe_status(status):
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
