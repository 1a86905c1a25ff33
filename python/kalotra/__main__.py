"""kalotra-py plot STEM.csv -o iv.svg
kalotra-py map STEM.res --field potential --point N -o map.png
kalotra-py sweep make|run|collect ...
kalotra-py --version
(python3 -m kalotra ... is the same command)"""

import argparse
import os
import sys
from typing import List, Optional, Sequence

import kalotra

# What to install for a module the plots import, per module name.
INSTALL = {
    "numpy": "python3-numpy (Debian) or pip install numpy",
    "matplotlib": "python3-matplotlib (Debian) or pip install 'kalotra[plots]'",
    "pandas": "python3-pandas (Debian) or pip install 'kalotra[tables]'",
}


def _program() -> str:
    """The name the tools were started by, for the usage lines."""
    name = os.path.basename(sys.argv[0]) if sys.argv and sys.argv[0] else ""
    return "python3 -m kalotra" if name in ("", "__main__.py", "-c") else name


def _plot(argv: List[str]) -> None:
    parser = argparse.ArgumentParser(prog=f"{_program()} plot",
                                     description="Draws the curves of a sweep from STEM.csv or sweep.csv.")
    parser.add_argument("table", help="the table of bias points, STEM.csv, or the sweep.csv of a sweep")
    parser.add_argument("-o", "--output", default="iv.svg", help="picture file (default iv.svg)")
    args = parser.parse_args(argv)
    from kalotra.plots import plot_sweep
    plot_sweep(args.table, args.output)


def _map(argv: List[str]) -> None:
    parser = argparse.ArgumentParser(prog=f"{_program()} map",
                                     description="Draws a field of one bias point from STEM.res.")
    parser.add_argument("result", help="the result file, STEM.res")
    parser.add_argument("--field", default="potential", help="record name (default potential)")
    parser.add_argument("--point", type=int, default=1, help="bias point among those written, from 1")
    parser.add_argument("-o", "--output", default="map.png", help="picture file (default map.png)")
    args = parser.parse_args(argv)
    from kalotra.maps import map_field
    map_field(args.result, args.field, args.point, args.output)


def _sweep(argv: List[str]) -> Optional[int]:
    from kalotra import sweep  # only here, so that plot and map do not load it
    return sweep.main(argv)


def _version(argv: List[str]) -> None:
    print(f"kalotra {kalotra.__version__}")


COMMANDS = {"plot": _plot, "map": _map, "sweep": _sweep, "--version": _version}


def main(argv: Optional[Sequence[str]] = None) -> int:
    """Runs one command of the tools; returns the exit status."""
    argv = sys.argv[1:] if argv is None else list(argv)
    if not argv or argv[0] not in COMMANDS:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        status = COMMANDS[argv[0]](argv[1:])
    except ModuleNotFoundError as e:
        module = (e.name or "").split(".")[0]
        if module not in INSTALL:
            raise
        print(f"kalotra: {argv[0]} needs the Python module {module}: install {INSTALL[module]}",
              file=sys.stderr)
        return 1
    except (OSError, ValueError) as e:
        print(f"kalotra: {e}", file=sys.stderr)
        return 1
    return status or 0


if __name__ == "__main__":
    sys.exit(main())
