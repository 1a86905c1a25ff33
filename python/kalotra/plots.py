"""Plots of a sweep (from STEM.csv or the sweep.csv of a sweep); the maps of a
bias point are in kalotra.maps.

Every kind of table has one drawing function; PLOT_KINDS lists them in the
order they are tried, each with the test of the table that selects it. A new
kind of plot is a function `draw(figure, sweep)` and an entry there."""

from pathlib import Path
from typing import TYPE_CHECKING, Callable, Dict, List, NamedTuple, Optional, Sequence, Tuple, Union

import numpy as np

from kalotra.backend import pyplot
from kalotra.listing import RunFacts, read_run_facts
from kalotra.tables import (SWEEP_LEAD, SWEEP_STATUS, drain_current, is_breakdown_table, is_sweep_table,
                            read_breakdown_csv, read_csv, read_sweep_csv)

if TYPE_CHECKING:
    from matplotlib.axes import Axes
    from matplotlib.figure import Figure

PathLike = Union[str, Path]
SI_PREFIXES = ((1.0, ""), (1e-3, "m"), (1e-6, "µ"), (1e-9, "n"), (1e-12, "p"), (1e-15, "f"), (1e-18, "a"))
STOPPED_LABEL = "stopped point"


def si_unit(values: np.ndarray, unit: str) -> Tuple[float, str]:
    """(factor, unit with SI prefix) that brings the largest magnitude of `values`
    into [1, 1000): e.g. (1e-3, 'mA') for currents up to 0.23 A."""
    finite = np.abs(values[np.isfinite(values)])
    peak = finite.max() if finite.size else 1.0
    for factor, prefix in SI_PREFIXES:
        if peak >= factor:
            return factor, prefix + unit
    return SI_PREFIXES[-1][0], SI_PREFIXES[-1][1] + unit


class Sweep(NamedTuple):
    """A table of bias points as the plots see it: the columns, its path, the
    drain current (NaN at stopped points), whether each row is a bias point
    that stopped, the case of each row (one case for a single run) and the
    facts of each case's listing."""
    table: Dict[str, np.ndarray]
    path: Path
    current: np.ndarray
    stopped: np.ndarray
    cases: np.ndarray
    case_labels: Dict[str, str]
    facts: Dict[str, Optional[RunFacts]]

    def column(self, name: str) -> Optional[np.ndarray]:
        return np.asarray(self.table[name], dtype=float) if name in self.table else None

    def stepped(self, name: str) -> bool:
        """Whether the voltage `name` takes more than one value within a case."""
        values = self.column(name)
        return any(len(np.unique(values[self.cases == c])) > 1 for c in self.case_labels)

    def is_sweep_of_cases(self) -> bool:
        return SWEEP_LEAD in self.table

    def models(self) -> List[str]:
        """The model levels of the table's rows, in the order they come."""
        return [m for m in dict.fromkeys(str(m) for m in self.table.get("model", ())) if m]


def _sweep_parameters(table):
    """The parameter names of a sweep's table: its columns between case and exit_status."""
    names = list(table)
    if SWEEP_LEAD not in names:
        return []
    return names[names.index(SWEEP_LEAD) + 1:names.index(SWEEP_STATUS)]


def _cases(csv_path, table, cases):
    """{case: (label, listing)}: for a single run one case '' with the listing
    beside STEM.csv; for a sweep's table each case labelled with its parameters
    and the listing in its folder beside the table."""
    if SWEEP_LEAD not in table:
        return {"": ("", csv_path.with_suffix(".lis"))}
    params = _sweep_parameters(table)
    out = {}
    for k, case in enumerate(cases):
        if case not in out:
            listings = sorted((csv_path.parent / case).glob("*.lis"))
            out[case] = (" ".join(f"{p}={table[p][k]}" for p in params), listings[0] if listings else None)
    return out


def read_sweep(csv_path: PathLike) -> Sweep:
    """Reads STEM.csv or a sweep's sweep.csv for the plots; rows of a sweep's
    table without a bias point (a refused or failed case) are left out."""
    csv_path = Path(csv_path)
    table = read_sweep_csv(csv_path) if is_sweep_table(csv_path) else read_csv(csv_path)
    rows = np.isfinite(np.asarray(table["point"], dtype=float))
    table = {name: values[rows] for name, values in table.items()}
    cases = np.asarray(table[SWEEP_LEAD], dtype=str) if SWEEP_LEAD in table else np.full(rows.sum(), "")
    status = np.asarray(table["status"], dtype=float)
    listed = _cases(csv_path, table, cases)
    labels = {case: label for case, (label, _) in listed.items()}
    facts = {case: read_run_facts(listing) if listing else None for case, (_, listing) in listed.items()}
    return Sweep(table, csv_path, drain_current(table), status != 0, cases, labels, facts)


class Curve(NamedTuple):
    """The rows of one curve, in sweep order, its legend label and its case."""
    label: str
    rows: np.ndarray
    case: str


def _voltage_text(name, value):
    return f"{name[:2]}={value + 0.0:.3g} V"  # + 0.0: -0 prints as 0


def curves(sweep: Sweep, outer: Sequence[str]) -> List[Curve]:
    """One curve per case and combination of the `outer` voltages, labelled by
    the case's parameters and those outer voltages that change."""
    varying = [name for name in outer if len(np.unique(sweep.column(name))) > 1]
    keys = list(zip(sweep.cases, *(sweep.column(name) for name in outer)))
    out = []
    for key in dict.fromkeys(keys):
        rows = np.array([k for k, other in enumerate(keys) if other == key])
        values = dict(zip(outer, key[1:]))
        parts = [sweep.case_labels[key[0]]] + [_voltage_text(n, values[n]) for n in varying]
        label = ", ".join(p for p in parts if p) or ", ".join(_voltage_text(n, values[n]) for n in outer)
        out.append(Curve(label, rows, key[0]))
    return out


def _mark_stopped(ax, sweep, x_name):
    """A cross at the foot of the axes at the swept voltage of every stopped
    point, one legend entry per stop code; the voltage axis covers them."""
    x_all = sweep.column(x_name)
    codes = np.asarray(sweep.table["status"], dtype=float)
    for code in np.unique(codes[sweep.stopped]):
        x = x_all[sweep.stopped & (codes == code)]
        ax.scatter(x, np.full(x.size, 0.03), transform=ax.get_xaxis_transform(), marker="x",
                   color="red", s=50, zorder=5, clip_on=False, label=f"{STOPPED_LABEL} (stop code {code:g})")
    if np.any(sweep.stopped):
        lo, hi = np.nanmin(x_all), np.nanmax(x_all)
        margin = 0.05 * (hi - lo) if hi > lo else 0.5
        ax.set_xlim(lo - margin, hi + margin)


def _draw_family(ax, sweep, x_name, outer, y, log=False):
    """The curves of `y` against `x_name`, broken at stopped points; returns the
    colour of each curve."""
    colours = []
    for curve in curves(sweep, outer):
        x = sweep.column(x_name)[curve.rows]
        draw = ax.semilogy if log else ax.plot
        line, = draw(x, y[curve.rows], marker="o", markersize=4, label=curve.label)
        colours.append((curve, line.get_color()))
    _mark_stopped(ax, sweep, x_name)
    return colours


def _current_axis(sweep):
    """(factor, y label) of the linear drain-current axes."""
    factor, unit = si_unit(sweep.current, "A")
    return factor, f"drain current $I_D$ ({unit})"


def _log_label(sweep):
    negative = np.nanmax(sweep.current) <= 0 if np.any(np.isfinite(sweep.current)) else False
    return "$|I_D|$ (A)" if negative else "drain current $I_D$ (A)"


def draw_id_vg(fig: "Figure", sweep: Sweep) -> List["Axes"]:
    """Id-Vg on linear and logarithmic axes, one curve per case, drain and bulk
    voltage; the threshold voltage of a curve marked where the table has it."""
    axes = fig.subplots(1, 2)
    factor, label = _current_axis(sweep)
    colours = _draw_family(axes[0], sweep, "UG_V", ("UD_V", "UB_V"), sweep.current / factor)
    _draw_family(axes[1], sweep, "UG_V", ("UD_V", "UB_V"), np.abs(sweep.current), log=True)
    vt = sweep.column("VT_V")
    for curve, colour in colours if vt is not None else ():
        known = vt[curve.rows][np.isfinite(vt[curve.rows])]
        for ax in axes if known.size else ():
            ax.axvline(known[0], color=colour, linestyle=":", linewidth=1.2,
                       label=f"$V_T$ = {known[0]:.3g} V" if ax is axes[0] else "_vt")
    for ax, title, ylabel in zip(axes, ("Id-Vg", "Id-Vg, logarithmic"), (label, _log_label(sweep))):
        ax.set_xlabel("gate voltage $U_G$ (V)")
        ax.set_ylabel(ylabel)
        ax.set_title(title)
    return list(axes)


def draw_id_vd(fig: "Figure", sweep: Sweep) -> List["Axes"]:
    """An Id-Vd family: one curve per case, gate and bulk voltage."""
    ax = fig.subplots()
    factor, label = _current_axis(sweep)
    _draw_family(ax, sweep, "UD_V", ("UG_V", "UB_V"), sweep.current / factor)
    ax.set_xlabel("drain voltage $U_D$ (V)")
    ax.set_ylabel(label)
    ax.set_title("Id-Vd")
    return [ax]


def gate_capacitances(sweep: Sweep) -> Optional[List[Tuple[str, np.ndarray]]]:
    """[(name, values in F)] of C_GG and its parts when the table holds the gate's
    capacitance: C_GS + C_GD and C_GB from the gate's row, or, where only the
    gate's column was computed (BIAS JC=G), C_SG + C_DG and C_BG. None without."""
    gg = sweep.column("C_GG_F")
    if gg is None or np.all(np.isnan(gg)):
        return None
    gs, gd, gb = (sweep.column(f"C_G{c}_F") for c in "SDB")
    if not np.all(np.isnan(gs)):
        return [("C_GG", gg), ("C_GS + C_GD", gs + gd), ("C_GB", gb)]
    sg, dg, bg = (sweep.column(f"C_{c}G_F") for c in "SDB")
    return [("C_GG", gg), ("C_SG + C_DG", sg + dg), ("C_BG", bg)]


CURVE_STYLES = (("-", "o"), ("--", "s"), (":", "^"), ("-.", "v"), ((0, (5, 1, 1, 1)), "D"))


def draw_cv(fig: "Figure", sweep: Sweep) -> List["Axes"]:
    """C-V: C_GG and its parts against the gate voltage, one colour per part and
    one line style per case, drain and bulk voltage, with C_ox·W·L of each
    case's listing as a dashed black reference line under the curves."""
    ax = fig.subplots()
    parts = gate_capacitances(sweep)
    factor, unit = si_unit(np.concatenate([values for _, values in parts]), "F")
    family = curves(sweep, ("UD_V", "UB_V"))
    style = {curve.label: CURVE_STYLES[k % len(CURVE_STYLES)] for k, curve in enumerate(family)}
    for k, (name, values) in enumerate(parts):
        for curve in family:
            linestyle, marker = style[curve.label]
            ax.plot(sweep.column("UG_V")[curve.rows], values[curve.rows] / factor, color=f"C{k}",
                    linestyle=linestyle, marker=marker, markersize=4, label=f"{name}, {curve.label}")
    _mark_stopped(ax, sweep, "UG_V")
    for case, facts in sweep.facts.items():
        cox = facts.gate_capacitance() if facts else None
        if cox is not None and case in sweep.cases:
            ax.axhline(cox / factor, color="black", linestyle=(0, (5, 3)), linewidth=1, zorder=1.5,
                       label=f"$C_{{ox}} W L$ = {cox / factor:.3g} {unit}" + (f", {sweep.case_labels[case]}" if case else ""))
    ax.set_xlabel("gate voltage $U_G$ (V)")
    ax.set_ylabel(f"capacitance ({unit})")
    ax.set_title("C-V")
    return [ax]


def draw_threshold(fig: "Figure", sweep: Sweep) -> List["Axes"]:
    """MODEL=T: the threshold voltage against the bulk voltage (or the drain
    voltage where only that is stepped), one curve per case and other voltage."""
    ax = fig.subplots()
    x_name, other = ("UB_V", "UD_V") if sweep.stepped("UB_V") else ("UD_V", "UB_V")
    vt = np.where(sweep.stopped, np.nan, sweep.column("VT_V"))
    _draw_family(ax, sweep, x_name, (other,), vt)
    ax.set_xlabel({"UB_V": "bulk voltage $U_B$ (V)", "UD_V": "drain voltage $U_D$ (V)"}[x_name])
    ax.set_ylabel("threshold voltage $V_T$ (V)")
    ax.set_title("threshold voltage")
    return [ax]


BREAKDOWN_ENDING = "_breakdown.csv"


def breakdown_beside(sweep: Sweep) -> Optional[Path]:
    """STEM_breakdown.csv beside the STEM.csv of a single run, if there is one."""
    path = sweep.path.with_name(sweep.path.stem + BREAKDOWN_ENDING)
    return path if not sweep.is_sweep_of_cases() and path.is_file() else None


def breakdown_voltage(message: str) -> Optional[float]:
    """X of a table message "BREAKDOWN AT UD = X V", else None."""
    head = "BREAKDOWN AT UD = "
    return float(message[len(head):].split()[0]) if message.startswith(head) else None


def _name_curves_below(ax, bottom):
    """Says in the legend which curves lie wholly below the current axis."""
    for line in ax.get_lines():
        y = np.asarray(line.get_ydata(), dtype=float)
        if y.size and np.all(~np.isfinite(y) | (y < bottom)) and not line.get_label().startswith("_"):
            line.set_label(f"{line.get_label()} (below {bottom:.1E} A)")


def draw_breakdown(fig: "Figure", sweep: Sweep) -> List["Axes"]:
    """|ID| against UD on a log current axis: the voltage-controlled points of each
    drain sweep, its traced branch from STEM_breakdown.csv in the same colour, and
    the breakdown voltage that the table's message of a stopped point names."""
    ax = fig.subplots()
    families = _draw_family(ax, sweep, "UD_V", ("UG_V", "UB_V"), np.abs(sweep.current), log=True)
    trace = read_breakdown_csv(breakdown_beside(sweep))
    messages = np.asarray(sweep.table.get("message", np.array([], dtype=object)), dtype=str)
    traced_currents = []
    for number, (curve, colour) in enumerate(families, start=1):
        rows = (trace["curve"] == number) & (trace["status"] == 0)
        if np.any(rows):
            traced_currents += [np.abs(trace["ID_A"][rows]), np.abs(sweep.current[curve.rows])]
            ax.semilogy(trace["UD_V"][rows], np.abs(trace["ID_A"][rows]), color=colour, linestyle="--",
                        marker=".", label=f"traced, {curve.label}")
        found = [v for v in map(breakdown_voltage, messages[curve.rows]) if v is not None]
        if found:
            ax.axvline(found[0], color=colour, linestyle=":", linewidth=1.2,
                       label=f"breakdown $U_D$ = {found[0]:.3f} V")
    if traced_currents:  # the decades of the traced sweeps, not those of sweeps far below
        bottom = 0.5 * np.nanmin(np.concatenate(traced_currents))
        ax.set_ylim(bottom=bottom)
        _name_curves_below(ax, bottom)
    ax.set_xlabel("drain voltage $U_D$ (V); on the traced branch as the device sees it")
    ax.set_ylabel(_log_label(sweep))
    ax.set_title("Id-Vd past the avalanche limit")
    return [ax]


def _is_threshold_search(sweep):
    return "T" in sweep.models() and (sweep.stepped("UB_V") or sweep.stepped("UD_V"))


# (test of the table, drawing function), tried in this order.
PLOT_KINDS: List[Tuple[Callable[[Sweep], bool], Callable[["Figure", Sweep], List["Axes"]]]] = [
    (lambda s: breakdown_beside(s) is not None, draw_breakdown),
    (_is_threshold_search, draw_threshold),
    (lambda s: gate_capacitances(s) is not None and s.stepped("UG_V"), draw_cv),
    (lambda s: s.stepped("UD_V"), draw_id_vd),
    (lambda s: s.stepped("UG_V"), draw_id_vg),
]


def figure_title(sweep: Sweep) -> str:
    """The deck's title (for a sweep's table: the folder and its parameters) and the model level."""
    if sweep.is_sweep_of_cases():
        params = ", ".join(_sweep_parameters(sweep.table))
        head = f"sweep {sweep.path.parent.name}: {len(sweep.case_labels)} cases of {params}"
    else:
        facts = sweep.facts.get("")
        head = facts.title if facts and facts.title else sweep.path.stem
    models = sweep.models()
    return head + (f"\nMODEL={'/'.join(models)}" if models else "")


def _legend_beside(axes):
    """One legend of all the axes' entries to the right of the last axes, off the data."""
    entries = {}
    for ax in axes:
        for handle, label in zip(*ax.get_legend_handles_labels()):
            entries.setdefault(label, handle)
    if entries:
        axes[-1].legend(list(entries.values()), list(entries), loc="upper left", bbox_to_anchor=(1.02, 1.0),
                        borderaxespad=0.0, fontsize="small")


def plot_sweep(csv_path: PathLike, output: Optional[PathLike] = None) -> "Figure":
    """Draws the sweep of STEM.csv (or of a sweep's sweep.csv, one curve per case)
    with the first kind of PLOT_KINDS that fits the table: the threshold voltage
    of MODEL=T against the stepped bulk (or drain) voltage; C-V when the table
    holds the gate's capacitance and the gate is stepped; an Id-Vd family when
    the drain is stepped; else Id-Vg on linear and logarithmic axes when the gate
    is. Stopped points are marked with a cross at the foot of the axes. A run's
    breakdown trace (STEM_breakdown.csv, given or beside STEM.csv) draws |ID|
    against UD with the traced branch instead. The admittance table
    STEM_ac.csv of --ac is drawn by kalotra.ac_plots. Writes `output` when
    given; returns the figure."""
    plt = pyplot()
    from kalotra.ac_plots import is_ac_table, plot_admittance
    if is_ac_table(csv_path):  # STEM_ac.csv of kalotra --ac
        return plot_admittance(csv_path, output)
    if is_breakdown_table(csv_path):
        csv_path = Path(csv_path).with_name(Path(csv_path).name[:-len(BREAKDOWN_ENDING)] + ".csv")
    sweep = read_sweep(csv_path)
    if not sweep.current.size:
        raise ValueError(f"{csv_path}: the table holds no bias point")
    draw = next((draw for fits, draw in PLOT_KINDS if fits(sweep)), None)
    if draw is None:
        raise ValueError(f"{csv_path}: neither the drain nor the gate voltage is stepped")
    fig = plt.figure(figsize=(8.5, 4.8), layout="constrained")
    axes = draw(fig, sweep)
    fig.set_figwidth(8.5 + 3.5 * (len(axes) - 1))
    for ax in axes:
        ax.grid(True, which="major", alpha=0.35)
        ax.grid(True, which="minor", alpha=0.1)
    _legend_beside(axes)
    fig.suptitle(figure_title(sweep))
    if output is not None:
        fig.savefig(output, dpi=120)
    return fig
