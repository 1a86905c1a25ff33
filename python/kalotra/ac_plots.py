"""Plots of the small-signal admittance table STEM_ac.csv (kalotra --ac): |Y_ij|
and C_GG(f) = Im Y_GG / (2 pi f) against frequency, one set per bias point, and
the transit frequency against the gate voltage when the table of bias points
beside it (STEM.csv) has it at several points."""

from pathlib import Path
from typing import TYPE_CHECKING, List, Optional

import numpy as np

from kalotra.backend import pyplot
from kalotra.listing import read_run_facts
from kalotra.tables import PathLike, read_csv

if TYPE_CHECKING:
    from matplotlib.axes import Axes
    from matplotlib.figure import Figure

CONTACTS = "GSDB"
AC_SUFFIX = "_ac.csv"


def is_ac_table(path: PathLike) -> bool:
    """Whether the file's header is that of an admittance table (STEM_ac.csv)."""
    with open(path, "rb") as f:
        return b",frequency_Hz," in f.readline()


def admittance(table, i: str, j: str) -> np.ndarray:
    """Y_ij (S) of every row as complex numbers, NaN where the table leaves it empty."""
    return np.asarray(table[f"Y_{i}{j}_RE_S"], dtype=float) + 1j * np.asarray(table[f"Y_{i}{j}_IM_S"], dtype=float)


def _point_label(table, rows) -> str:
    k = np.flatnonzero(rows)[0]
    return f"point {int(table['point'][k])}: UG={table['UG_V'][k]:.3g} UD={table['UD_V'][k]:.3g} V"


def _stem(ac_path: Path) -> Optional[str]:
    """STEM of STEM_ac.csv, or None for a file named otherwise."""
    name = ac_path.name
    return name[:-len(AC_SUFFIX)] if name.endswith(AC_SUFFIX) else None


def _bias_table(ac_path: Path):
    """The table of bias points beside the admittance table, when it exists and has FT_Hz."""
    stem = _stem(ac_path)
    if stem is None:
        return None
    beside = ac_path.with_name(stem + ".csv")
    if not beside.exists():
        return None
    table = read_csv(beside)
    return table if "FT_Hz" in table else None


def admittance_title(ac_path: Path, bias) -> str:
    """The deck's title from the listing beside the table (else the file's name)
    and the model level of the bias points."""
    facts = read_run_facts(ac_path.with_name((_stem(ac_path) or ac_path.stem) + ".lis"))
    head = facts.title if facts and facts.title else ac_path.name
    models = list(dict.fromkeys(str(m) for m in bias["model"])) if bias is not None and "model" in bias else []
    return f"{head}: small-signal admittance" + (f"\nMODEL={'/'.join(models)}" if models else "")


def draw_admittance(fig: "Figure", table, points, bias) -> List["Axes"]:
    """|Y_ij| (log-log) and C_GG(f) against frequency, one line style per point;
    f_T against UG when the bias table has it at several points."""
    f = np.asarray(table["frequency_Hz"], dtype=float)
    transit = None
    if bias is not None:
        ft = np.asarray(bias["FT_Hz"], dtype=float)
        if np.isfinite(ft).sum() > 1:
            transit = (np.asarray(bias["UG_V"], dtype=float), ft)
    axes = fig.subplots(1, 3 if transit else 2)
    styles = ["-", "--", ":", "-."]
    from matplotlib import colormaps
    colours = colormaps["tab20"]
    peak = 0.0  # the largest C_GG drawn (fF)
    for n, p in enumerate(points):
        rows = table["point"] == p
        style = styles[n % len(styles)]
        for k, (i, j) in enumerate((i, j) for i in CONTACTS for j in CONTACTS):
            y = np.abs(admittance(table, i, j)[rows])
            if np.isfinite(y).any() and (y > 0).any():
                axes[0].loglog(f[rows], y, style, color=colours(k), label=f"|Y_{i}{j}|" if n == 0 else None)
        cgg = admittance(table, "G", "G")[rows].imag / (2 * np.pi * f[rows])
        axes[1].semilogx(f[rows], cgg * 1e15, style, label=_point_label(table, rows))
        if np.isfinite(cgg).any():
            peak = max(peak, float(np.nanmax(cgg)) * 1e15)
    axes[0].set(xlabel="frequency (Hz)", ylabel="|Y| (S)", title="admittance")
    axes[1].set(xlabel="frequency (Hz)", ylabel="C_GG = Im Y_GG / ω (fF)", title="gate capacitance")
    if peak > 0.0:
        axes[1].set_ylim(0.0, 1.1 * peak)
    # Legends below the axes, off the data.
    axes[0].legend(fontsize="x-small", ncol=4, loc="upper center", bbox_to_anchor=(0.5, -0.15))
    axes[1].legend(fontsize="x-small", loc="upper center", bbox_to_anchor=(0.5, -0.15))
    if transit:
        ug, ft = transit
        ok = np.isfinite(ft)
        axes[2].semilogy(ug[ok], ft[ok], "o-")
        axes[2].set(xlabel="UG (V)", ylabel="f_T (Hz)", title="transit frequency")
    return list(axes)


def plot_admittance(csv_path: PathLike, output: Optional[PathLike] = None) -> "Figure":
    """Draws STEM_ac.csv (see draw_admittance); writes `output` when given;
    returns the figure."""
    plt = pyplot()
    csv_path = Path(csv_path)
    table = read_csv(csv_path)
    points = list(dict.fromkeys(int(p) for p in table["point"]))
    if not points:
        raise ValueError(f"{csv_path}: the table holds no bias point")
    bias = _bias_table(csv_path)
    fig = plt.figure(figsize=(13, 5.6), layout="constrained")
    axes = draw_admittance(fig, table, points, bias)
    for ax in axes:
        ax.grid(True, which="major", alpha=0.35)
    fig.suptitle(admittance_title(csv_path, bias))
    if output is not None:
        fig.savefig(output, dpi=120)
    return fig
