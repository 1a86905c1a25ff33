"""The matplotlib backend of the plots and maps: Agg only where nothing can be
shown, so that an interactive session keeps its own."""

import os
import sys


def _has_display() -> bool:
    if sys.platform in ("darwin", "win32"):
        return True
    return bool(os.environ.get("DISPLAY") or os.environ.get("WAYLAND_DISPLAY"))


def pyplot():
    """matplotlib.pyplot; without a display, and unless the user or the session
    chose a backend (MPLBACKEND, pyplot already loaded), drawn with Agg."""
    import matplotlib
    if not _has_display() and not os.environ.get("MPLBACKEND") and "matplotlib.pyplot" not in sys.modules:
        matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    return plt
