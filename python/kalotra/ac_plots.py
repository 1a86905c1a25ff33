"""Plots of the small-signal admittance table STEM_ac.csv (kalotra --ac): |Y_ij|
and C_GG(f) = Im Y_GG / (2 pi f) against frequency, and the transit frequency
against the swept voltage when the table of bias points beside it (STEM.csv)
has it at several points. Several bias points are coloured by the voltage that
varies across them, from one sequential colormap."""

from pathlib import Path
from typing import TYPE_CHECKING, List, NamedTuple, Optional, Tuple

import numpy as np

from kalotra.backend import pyplot
from kalotra.listing import read_run_facts
from kalotra.tables import PathLike, read_csv

if TYPE_CHECKING:
    from matplotlib.axes import Axes
    from matplotlib.figure import Figure

CONTACTS = "GSDB"
AC_SUFFIX = "_ac.csv"
# The voltages that may colour the points, in the order they are chosen.
VOLTAGES = ("UG_V", "UD_V", "UB_V", "US_V")
# The line styles of the column contacts, the two-port elements and the curves, in turn.
LINE_STYLES = ("-", "--", ":", "-.")
# The two-port elements of gate and drain drawn for several points, in the order of their styles.
TWO_PORT = ("GG", "GD", "DG", "DD")
# Up to this many points are named in a legend; more get a colorbar.
LEGEND_POINTS = 4
LEGEND = dict(fontsize="x-small", loc="upper left", bbox_to_anchor=(1.02, 1.0), borderaxespad=0.0)


def is_ac_table(path: PathLike) -> bool:
    """Whether the file's header is that of an admittance table (STEM_ac.csv)."""
    with open(path, "rb") as f:
        return b",frequency_Hz," in f.readline()


def admittance(table, i: str, j: str) -> np.ndarray:
    """Y_ij (S) of every row as complex numbers, NaN where the table leaves it empty."""
    return np.asarray(table[f"Y_{i}{j}_RE_S"], dtype=float) + 1j * np.asarray(table[f"Y_{i}{j}_IM_S"], dtype=float)


class PointColours(NamedTuple):
    """The colour of every bias point: the value of the voltage that varies across
    the points (`column`, None for the point number), its colormap and norm."""
    column: Optional[str]
    values: dict
    cmap: object
    norm: object

    def of(self, point: int):
        """The RGBA colour of the point."""
        return self.cmap(self.norm(self.values[point]))

    def label(self) -> str:
        """The axis label of the colouring quantity."""
        return f"{self.column[:-2]} (V)" if self.column else "bias point"


def _first_rows(table, points) -> np.ndarray:
    """The row index of each point's first frequency."""
    return np.array([np.flatnonzero(table["point"] == p)[0] for p in points])


def varying_voltages(table, points) -> List[str]:
    """Those of UG, UD, UB, US (in this order) that differ between the points."""
    first = _first_rows(table, points)
    return [v for v in VOLTAGES if np.ptp(np.asarray(table[v], dtype=float)[first]) > 0]


def swept_voltage(table, points) -> Optional[str]:
    """The first of UG, UD, UB, US that differs between the points, or None."""
    return next(iter(varying_voltages(table, points)), None)


def point_colours(table, points) -> PointColours:
    """Points coloured by the swept voltage (else their number), viridis without its palest end."""
    from matplotlib import colormaps
    from matplotlib.colors import ListedColormap, Normalize
    column = swept_voltage(table, points)
    values = np.asarray(table[column], dtype=float)[_first_rows(table, points)] if column else np.array(points, float)
    cmap = ListedColormap(colormaps["viridis"](np.linspace(0.0, 0.88, 256)))
    low, high = values.min(), values.max()
    norm = Normalize(low, high) if high > low else Normalize(low - 1, low + 1)
    return PointColours(column, dict(zip(points, values)), cmap, norm)


def curve_names(table, points, colours: PointColours) -> dict:
    """The text of the stepped voltages other than the colouring one ('UD=1 V')
    for every point; empty when only one voltage varies."""
    first = _first_rows(table, points)
    outer = [v for v in varying_voltages(table, points) if v != colours.column]
    return {p: " ".join(f"{v[:-2]}={float(table[v][k]):.3g}" for v in outer) + " V" if outer else ""
            for p, k in zip(points, first)}


def fixed_bias(table, points) -> str:
    """The voltages that all points share, as 'US=0 UD=0.1 UB=0 V' (with the
    point's number for a single point; UB left out for a film device)."""
    first = _first_rows(table, points)
    film = not np.isfinite(admittance(table, "B", "B")).any()  # no bulk contact
    varying = varying_voltages(table, points)
    fixed = [c for c in ("US_V", "UG_V", "UD_V") + (() if film else ("UB_V",)) if c not in varying]
    head = f"point {points[0]}: " if len(points) == 1 else ""
    return head + " ".join(f"{c[:-2]}={table[c][first[0]]:.3g}" for c in fixed) + " V" if fixed else ""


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


def admittance_title(ac_path: Path, bias, fixed: str = "") -> str:
    """The deck's title from the listing beside the table (else the file's name),
    the model level of the bias points and the voltages they share."""
    facts = read_run_facts(ac_path.with_name((_stem(ac_path) or ac_path.stem) + ".lis"))
    head = facts.title if facts and facts.title else ac_path.name
    models = list(dict.fromkeys(str(m) for m in bias["model"])) if bias is not None and "model" in bias else []
    second = "   ".join(([f"MODEL={'/'.join(models)}"] if models else []) + ([fixed] if fixed else []))
    return f"{head}: small-signal admittance" + (f"\n{second}" if second else "")


def _draw_all_elements(ax: "Axes", f, table, rows) -> None:
    """Every non-empty |Y_ij| of one point, a distinct colour per element and a
    line style per column, so that elements equal by conservation both show."""
    from matplotlib import colormaps
    colours = colormaps["tab20"]
    for k, (i, j) in enumerate((i, j) for i in CONTACTS for j in CONTACTS):
        y = np.abs(admittance(table, i, j)[rows])
        if np.isfinite(y).any() and (y > 0).any():
            ax.loglog(f[rows], y, LINE_STYLES[CONTACTS.index(j)], color=colours(k), label=f"|Y_{i}{j}|")
    ax.legend(ncol=2 if len(ax.get_lines()) > 9 else 1, **LEGEND)


def _draw_two_port(ax: "Axes", f, table, points, colours: PointColours) -> None:
    """|Y_GG|, |Y_GD|, |Y_DG|, |Y_DD| of every point: a line style per element,
    the point's colour; a legend of the styles."""
    from matplotlib.lines import Line2D
    for p in points:
        rows = table["point"] == p
        for (i, j), style in zip(TWO_PORT, LINE_STYLES):
            ax.loglog(f[rows], np.abs(admittance(table, i, j)[rows]), style, color=colours.of(p), lw=1.2)
    styles = [Line2D([], [], ls=style, color="0.2", label=f"|Y_{e}|") for e, style in zip(TWO_PORT, LINE_STYLES)]
    ax.legend(handles=styles, **LEGEND)


def _draw_gate_capacitance(ax: "Axes", f, table, points, colours: PointColours, names: dict) -> None:
    """C_GG(f) in fF, one line per point in its colour and in the style of its
    curve; named in a legend for a few points, else the curves' styles are."""
    peak = 0.0
    for p in points:
        rows = table["point"] == p
        cgg = admittance(table, "G", "G")[rows].imag / (2 * np.pi * f[rows]) * 1e15
        label = f"point {p}" + (f": {colours.column[:-2]}={colours.values[p]:.3g} V" if colours.column else "")
        label += f" {names[p]}" if names[p] else ""
        ax.semilogx(f[rows], cgg, _curve_style(names[p], names), color=colours.of(p), label=label)
        if np.isfinite(cgg).any():
            peak = max(peak, float(np.nanmax(cgg)))
    if peak > 0.0:
        ax.set_ylim(0.0, 1.1 * peak)
    curves = list(dict.fromkeys(names.values()))
    if 1 < len(points) <= LEGEND_POINTS:
        ax.legend(**LEGEND)
    elif len(curves) > 1:
        from matplotlib.lines import Line2D
        ax.legend(handles=[Line2D([], [], ls=_curve_style(c, names), color="0.2", label=c) for c in curves], **LEGEND)


class Transit(NamedTuple):
    """The bias points that have f_T: the swept voltage (or the point number),
    f_T, and the point."""
    x: np.ndarray
    ft: np.ndarray
    points: np.ndarray


def _transit(bias, colours: PointColours) -> Optional[Transit]:
    """The points with f_T, when several have it (see Transit)."""
    if bias is None:
        return None
    ft = np.asarray(bias["FT_Hz"], dtype=float)
    ok = np.isfinite(ft)
    if ok.sum() < 2:
        return None
    x = np.asarray(bias[colours.column] if colours.column else bias["point"], dtype=float)
    return Transit(x[ok], ft[ok], np.asarray(bias["point"])[ok])


def _draw_transit(ax: "Axes", transit: Transit, colours: PointColours, names: dict) -> None:
    """f_T against the swept voltage, each point in its colour; one curve for
    each value of the other stepped voltages, in the line styles of C_GG."""
    curves = list(dict.fromkeys(names[int(p)] for p in transit.points))
    for name in curves:
        rows = np.array([names[int(p)] == name for p in transit.points])
        ax.semilogy(transit.x[rows], transit.ft[rows], _curve_style(name, names), color="0.6", lw=1.0, label=name)
    ax.scatter(transit.x, transit.ft, c=[colours.values.get(int(p), np.nan) for p in transit.points],
               cmap=colours.cmap, norm=colours.norm, zorder=3, s=24)
    ax.set(xlabel=colours.label(), ylabel="f_T (Hz)", title="transit frequency")
    if len(curves) > 1:
        ax.legend(**LEGEND)
    from matplotlib.ticker import LogFormatterSciNotation
    ax.yaxis.set_minor_formatter(LogFormatterSciNotation(labelOnlyBase=False, minor_thresholds=(2, 1)))


def _curve_style(name: str, names: dict) -> str:
    """The line style of the curve NAME among the curves of NAMES, in their order."""
    return LINE_STYLES[list(dict.fromkeys(names.values())).index(name) % len(LINE_STYLES)]


def draw_admittance(fig: "Figure", table, points, bias) -> List["Axes"]:
    """|Y_ij| (log-log) and C_GG(f) against frequency, and f_T against the swept
    voltage when the bias table has it at several points (a curve for each value
    of the other stepped voltages). One point: every
    non-empty element in its own colour. Several: the gate-drain two-port, a line
    style per element and a colour per point, with a colorbar of the swept voltage
    beside both panels for more than a few points."""
    f = np.asarray(table["frequency_Hz"], dtype=float)
    colours = point_colours(table, points)
    names = curve_names(table, points, colours)
    transit = _transit(bias, colours)
    axes = fig.subplots(1, 3 if transit else 2)
    if len(points) == 1:
        _draw_all_elements(axes[0], f, table, table["point"] == points[0])
    else:
        _draw_two_port(axes[0], f, table, points, colours)
    _draw_gate_capacitance(axes[1], f, table, points, colours, names)
    axes[0].set(xlabel="frequency (Hz)", ylabel="|Y| (S)", title="admittance")
    axes[1].set(xlabel="frequency (Hz)", ylabel="C_GG = Im Y_GG / ω (fF)", title="gate capacitance")
    if len(points) > LEGEND_POINTS:
        from matplotlib.cm import ScalarMappable
        fig.colorbar(ScalarMappable(colours.norm, colours.cmap), ax=list(axes[:2]), label=colours.label(),
                     pad=0.02, aspect=30)
    if transit:
        _draw_transit(axes[2], transit, colours, names)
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
    fig = plt.figure(figsize=(14, 5.2), layout="constrained")
    fig.get_layout_engine().set(wspace=0.04)  # the colorbar's label apart from the next panel's
    axes = draw_admittance(fig, table, points, bias)
    for ax in axes:
        ax.grid(True, which="major", alpha=0.35)
    fig.suptitle(admittance_title(csv_path, bias, fixed_bias(table, points)))
    if output is not None:
        fig.savefig(output, dpi=120)
    return fig
