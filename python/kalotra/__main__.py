"""python3 -m kalotra plot STEM.csv -o iv.svg
python3 -m kalotra map STEM.res --field potential --point N -o map.png
python3 -m kalotra sweep ..."""

import argparse
import sys


def _plot(argv):
    parser = argparse.ArgumentParser(prog="python3 -m kalotra plot",
                                     description="Draws the C-V or I-V curves of a sweep from STEM.csv.")
    parser.add_argument("table", help="the table of bias points, STEM.csv")
    parser.add_argument("-o", "--output", default="iv.svg", help="picture file (default iv.svg)")
    args = parser.parse_args(argv)
    from kalotra.plots import plot_sweep
    plot_sweep(args.table, args.output)


def _map(argv):
    parser = argparse.ArgumentParser(prog="python3 -m kalotra map",
                                     description="Draws a field of one bias point from STEM.res.")
    parser.add_argument("result", help="the result file, STEM.res")
    parser.add_argument("--field", default="potential", help="record name (default potential)")
    parser.add_argument("--point", type=int, default=1, help="bias point among those written, from 1")
    parser.add_argument("-o", "--output", default="map.png", help="picture file (default map.png)")
    args = parser.parse_args(argv)
    from kalotra.plots import map_field
    map_field(args.result, args.field, args.point, args.output)


def _sweep(argv):
    from kalotra import sweep  # only here, so that plot and map do not load it
    return sweep.main(argv)


COMMANDS = {"plot": _plot, "map": _map, "sweep": _sweep}


def main(argv=None):
    argv = sys.argv[1:] if argv is None else list(argv)
    if not argv or argv[0] not in COMMANDS:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        status = COMMANDS[argv[0]](argv[1:])
    except (OSError, ValueError) as e:
        print(f"kalotra: {e}", file=sys.stderr)
        return 1
    return status or 0


if __name__ == "__main__":
    sys.exit(main())
