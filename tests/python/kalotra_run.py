"""Running the built program on a deck in a fresh directory, for the tests of
the files that users' tools read."""

import os
import pathlib
import shutil
import subprocess
import tempfile

SOURCE = pathlib.Path(os.environ.get("KALOTRA_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))
BINARY = os.environ.get("KALOTRA_BINARY", str(SOURCE / "build" / "kalotra"))
GFORTRAN = os.environ.get("KALOTRA_GFORTRAN") or shutil.which("gfortran")


def example(name, result_file=True):
    """The text of an example deck, with the result file asked for."""
    text = (SOURCE / "examples" / f"{name}.deck").read_text()
    if result_file:
        text = "\n".join("EN B=YES" if line.startswith("EN") else line for line in text.splitlines()) + "\n"
    return text


class Run:
    """One run of the program on `deck` (its text) as STEM.deck in a fresh directory."""

    def __init__(self, deck, stem="run", args=()):
        self.dir = pathlib.Path(tempfile.mkdtemp(prefix="kalotra-py-"))
        self.stem = stem
        (self.dir / f"{stem}.deck").write_text(deck)
        self.proc = subprocess.run([BINARY, *args, f"{stem}.deck"], cwd=self.dir,
                                   capture_output=True, text=True, timeout=600)
        if self.proc.returncode not in (0, 3):  # 3: the run ended, some bias points stopped
            raise RuntimeError(f"kalotra failed ({self.proc.returncode}): {self.proc.stderr}")

    def path(self, suffix):
        return self.dir / f"{self.stem}{suffix}"

    def cleanup(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def listing_values(path, label):
    """(value, rest of line) of every header-page line of the listing with this
    label: the label from position 21, '=' at position 41."""
    out = []
    for line in pathlib.Path(path).read_text().splitlines():
        if line[20:40].rstrip() == label and line[40:41] == "=":
            value, _, rest = line[42:].strip().partition(" ")
            out.append((float(value), rest.strip()))
    return out
