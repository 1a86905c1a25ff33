"""Reading and plotting the results of kalotra runs.

read_csv(path)     the table of bias points (STEM.csv)
read_result(path)  the binary result file (STEM.res), one dict per bias point

Parameter sweeps over many decks: kalotra-py sweep make|run|collect (kalotra.sweep).
"""

from typing import Any

__version__ = "4.0"  # the program's version, project(kalotra VERSION ...) of CMakeLists.txt
__all__ = ["read_csv", "read_result", "__version__"]


def __getattr__(name: str) -> Any:
    """Imports a reader on first use, so that the sweep tool needs only the standard library."""
    if name == "read_csv":
        from kalotra.tables import read_csv
        return read_csv
    if name == "read_result":
        from kalotra.result_file import read_result
        return read_result
    raise AttributeError(f"module 'kalotra' has no attribute {name!r}")
