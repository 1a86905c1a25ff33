"""What the plots take from a run's listing (STEM.lis): the deck's title, the
oxide capacitance and the gate's length and width."""

import re
from pathlib import Path
from typing import NamedTuple, Optional, Union

HEADER_VALUE = re.compile(r"^ {20}(?P<label>.{20})= +(?P<value>\S+)")
KEYWORD_VALUE = re.compile(r"(?<![A-Z0-9.])(?P<key>[A-Z])[A-Z]*\s*=\s*(?P<value>[-+0-9.E]+)")


class RunFacts(NamedTuple):
    """The title line of the deck; the oxide capacitance per area (F/cm²) and the
    gate length and width (cm), None where the listing does not tell."""
    title: str
    oxide_capacitance: Optional[float]
    length: Optional[float]
    width: Optional[float]

    def gate_capacitance(self) -> Optional[float]:
        """C_ox·W·L (F), the capacitance of the gate insulator over the channel."""
        if None in (self.oxide_capacitance, self.length, self.width):
            return None
        return self.oxide_capacitance * self.length * self.width


def _number(text: str) -> Optional[float]:
    try:
        return float(text)
    except ValueError:
        return None


def _device_keywords(lines):
    """{first letter: value} of the echoed DEVICE statement (the statement word
    is known by its first two letters)."""
    for line in lines:
        text = line[10:].lstrip() if line.startswith(" " * 10) else ""
        if text.startswith("DE"):
            return {m["key"]: _number(m["value"]) for m in KEYWORD_VALUE.finditer(text.split(None, 1)[-1])}
    return {}


def read_run_facts(path: Union[str, Path]) -> Optional[RunFacts]:
    """The facts of the listing at `path`, None when there is no listing."""
    try:
        lines = Path(path).read_text(encoding="latin-1").splitlines()
    except OSError:
        return None
    title = lines[2].strip() if len(lines) > 2 else ""
    first_page_end = next((k for k, line in enumerate(lines[3:], 3) if "PAGE" in line and "KALOTRA" in line),
                          len(lines))
    device = _device_keywords(lines[3:first_page_end])
    oxide = None
    for line in lines:
        m = HEADER_VALUE.match(line)
        if m and m["label"].strip() == "OXIDE CAPACITANCE":
            oxide = _number(m["value"])
            break
    return RunFacts(title, oxide, device.get("L"), device.get("W"))
