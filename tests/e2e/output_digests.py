#!/usr/bin/python3
"""Digests of the outputs of every example deck, for the byte-identity test.

Usage: output_digests.py KALOTRA_BINARY > tests/e2e/output_digests.txt

Runs each deck of examples/ as it stands (listing and reference file) and the
decks named in RESULT_DECKS once more with EN B=YES (result file), masks the
date stamps and the elapsed seconds, and prints one line per file: its name
and the 64-bit FNV-1a digest of its masked bytes.
"""
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

RESULT_DECKS = ["nmos_2d", "nmos_avl", "pmos_hot", "soi_2d"]
DATE = re.compile(rb"\d\d/\d\d/\d\d  \d\d\.\d\d\.\d\d")
SECONDS = re.compile(rb"^ *\d+\.\d{3}$")


def mask(name, data):
    data = DATE.sub(b"##/##/##  ##.##.##", data)
    if not name.endswith(".ref"):
        return data
    lines = data.split(b"\n")
    for k, line in enumerate(lines):
        if SECONDS.match(line[1:10]) and len(line) >= 10:
            lines[k] = line[:1] + b"#" * 9 + line[10:]
    return b"\n".join(lines)


def fnv1a(data):
    h = 0xCBF29CE484222325
    for b in data:
        h = ((h ^ b) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return h


def run(binary, examples, stem, work, result):
    for f in examples.glob(stem + ".*"):
        shutil.copy(f, work)
    deck = work / (stem + ".deck")
    if result:
        text = deck.read_text()
        deck.write_text(re.sub(r"(?m)^EN.*$", "EN B=YES", text))
    subprocess.run([binary, deck.name], cwd=work, capture_output=True)
    exts = [".res"] if result else [".lis", ".ref"]
    return [(stem + e, work / (stem + e)) for e in exts]


def main():
    binary = str(pathlib.Path(sys.argv[1]).resolve())
    examples = pathlib.Path(__file__).resolve().parents[2] / "examples"
    jobs = [(d.stem, False) for d in sorted(examples.glob("*.deck"))]
    jobs += [(s, True) for s in RESULT_DECKS]
    for stem, result in jobs:
        with tempfile.TemporaryDirectory() as tmp:
            for name, path in run(binary, examples, stem, pathlib.Path(tmp), result):
                print(f"{name} {fnv1a(mask(name, path.read_bytes())):016x}")


main()
