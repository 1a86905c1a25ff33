"""Command line of the package: python3 -m kalotra COMMAND ..."""
import sys

USAGE = "usage: python3 -m kalotra sweep make|run|collect ...\n"


def main(argv):
    """Hands the command line to the tool it names."""
    if argv and argv[0] == "sweep":
        from kalotra import sweep
        return sweep.main(argv[1:])
    sys.stderr.write(USAGE)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
