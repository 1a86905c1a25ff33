"""Maps of one bias point of the result file (STEM.res): a field over the
cross-section with the gate, the contacts, the surface and the junctions."""

from pathlib import Path
from typing import TYPE_CHECKING, List, NamedTuple, Optional, Tuple

import numpy as np

from kalotra.backend import pyplot
from kalotra.listing import read_run_facts
from kalotra.result_file import read_result
from kalotra.tables import PathLike, read_csv

if TYPE_CHECKING:
    from matplotlib.figure import Figure

FIELD_UNITS = {"potential": "V", "net_doping": "cm$^{-3}$", "generation": "cm$^{-3}$s$^{-1}$"}
LOG_DECADES = 10  # decades below the peak that a clipped logarithmic map shows


def _unit(field):
    if field in FIELD_UNITS:
        return FIELD_UNITS[field]
    for part, unit in (("density", "cm$^{-3}$"), ("mobility", "cm$^2$/Vs"),
                       ("current", "A/cm$^2$"), ("temperature", "K")):
        if part in field:
            return unit
    return ""


class Shown(NamedTuple):
    """A field as drawn: the values, the colour map, its limits, the colour-bar
    label, which end of the bar is clipped, and for a signed logarithm the
    decade at 0 (the bar's ticks then read as signed powers of ten)."""
    values: np.ndarray
    cmap: str
    limits: Tuple[Optional[float], Optional[float]]
    label: str
    extend: str
    signed_floor: Optional[int] = None


def _spans_decades(magnitude):
    positive = magnitude[magnitude > 0]
    return positive.size > 0 and positive.max() > 1e3 * positive.min()


def shown_field(field: str, values: np.ndarray) -> Shown:
    """How `field` is drawn. The net doping and the current densities, signed
    and spanning decades, as sign·(log10|v| − floor) around 0 on a diverging
    map, the floor LOG_DECADES − 2 decades below the peak; positive fields that
    span more than three decades (densities) as log10; the generation, and any
    field that is zero in places and else positive, as log10 down to
    LOG_DECADES below the peak, zero in the lowest colour; the rest (potential,
    temperatures, mobilities) as they are."""
    unit = _unit(field)
    magnitude = np.abs(values)
    if (field == "net_doping" or "current" in field) and np.any(values < 0) and _spans_decades(magnitude):
        floor = int(np.floor(np.log10(magnitude.max()))) - (LOG_DECADES - 2)
        signed = np.sign(values) * np.maximum(np.log10(np.maximum(magnitude, 10.0 ** floor)) - floor, 0.0)
        reach = float(np.abs(signed).max())
        name = "net doping $N_D - N_A$" if field == "net_doping" else field
        return Shown(signed, "RdBu_r", (-reach, reach), f"{name} ({unit}), signed logarithm", "neither", floor)
    if np.all(values > 0) and _spans_decades(magnitude):
        return Shown(np.log10(values), "viridis", (None, None), f"log$_{{10}}$ {field} ({unit})", "neither")
    if np.all(values >= 0) and _spans_decades(magnitude):
        floor = max(values.max() * 10.0 ** -LOG_DECADES, values[values > 0].min())
        return Shown(np.log10(np.maximum(values, floor)), "viridis", (np.log10(floor), None),
                     f"log$_{{10}}$ {field} ({unit})", "min")
    return Shown(values, "viridis", (None, None), f"{field} ({unit})", "neither")


def _signed_power_ticks(bar, floor):
    """Colour-bar ticks of a signed logarithm as the powers of ten they stand for."""
    from matplotlib.ticker import FuncFormatter, MaxNLocator
    bar.locator = MaxNLocator(nbins=9, integer=True, symmetric=True)

    def power(v, _):
        if abs(v) < 0.5:
            return f"$|v| < 10^{{{floor}}}$"
        return f"${'-' if v < 0 else ''}10^{{{int(round(abs(v))) + floor}}}$"
    bar.formatter = FuncFormatter(power)
    bar.update_ticks()


def _junctions(plt, x, y, net_doping):
    """The lines where the net doping changes sign, as arrays of (x, y) points."""
    scratch = plt.figure()
    lines = scratch.add_subplot().contour(x, y, net_doping, levels=[0.0]).allsegs[0]
    plt.close(scratch)
    return [line for line in lines if len(line) > 1]


def electrodes(p: dict) -> List[Tuple[str, float, float, float, float]]:
    """(name, x0, x1, y0, y1) in um of the gate and the contacts of bias point `p`
    of read_result: the gate over 0 ... L above the gate insulator, source and
    drain contacts over their columns above the silicon surface, and the bulk
    contact along the bottom row of a bulk device."""
    x, y = p["x"], p["y"]
    top, surface = y[0], y[p["JSURF"] - 1]
    out = [("gate", 0.0, p["length"] * 1e4, top, -p["oxide_thickness"] * 1e4),
           ("source", x[0], x[p["IXSC"] - 1], top, surface),
           ("drain", x[p["IXDC"] - 1], x[-1], top, surface)]
    if p["NY"] == p["JSURF"] - 1 + p["NYSI"]:
        thickness = 0.015 * (y[-1] - top)
        out.append(("bulk", x[0], x[-1], y[-1] - thickness, y[-1]))
    return out


def _model_of(res_path, p):
    """The model level of bias point `p`: from its records at AVL and HOT, else
    from the row of STEM.csv beside the result file with its voltages."""
    if "electron_temperature" in p:
        return "HOT"
    if "generation" in p:
        return "AVL"
    try:
        table = read_csv(Path(res_path).with_suffix(".csv"))
    except (OSError, ValueError):
        return ""
    same = np.ones(len(table["point"]), dtype=bool)
    for name in ("UG", "UD", "UB"):
        same &= np.isclose(np.asarray(table[f"{name}_V"], dtype=float), p[name], atol=1e-6)
    models = [m for m in np.asarray(table["model"], dtype=str)[same] if m]
    return models[0] if models else ""


def _map_title(res_path, p):
    facts = read_run_facts(Path(res_path).with_suffix(".lis"))
    title = facts.title if facts and facts.title else p["title"].strip()
    model = _model_of(res_path, p)
    return title + (f"\nMODEL={model}" if model else "")


def _draw_structure(ax, p, rows):
    """Gate, contacts and the insulators the field does not cover, over the map."""
    from matplotlib.patches import Rectangle
    x, y = p["x"], p["y"]
    width = x[-1] - x[0]
    if rows[0] > y[0]:
        ax.add_patch(Rectangle((x[0], y[0]), width, rows[0] - y[0], facecolor="0.85", edgecolor="none",
                               label="insulator", zorder=3))
    if rows[-1] < y[-1]:
        ax.add_patch(Rectangle((x[0], rows[-1]), width, y[-1] - rows[-1], facecolor="0.85", edgecolor="none",
                               label="insulator", zorder=3))
    for name, x0, x1, y0, y1 in electrodes(p):
        gate = name == "gate"
        ax.add_patch(Rectangle((x0, y0), x1 - x0, y1 - y0, facecolor="0.3" if gate else "goldenrod",
                               edgecolor="black", linewidth=0.8, zorder=4,
                               label="gate" if gate else "contacts"))


def map_field(res_path: PathLike, field: str, point: int, output: Optional[PathLike] = None) -> "Figure":
    """Draws a 2-D map of `field` (a record name of read_result, e.g. potential)
    of bias point `point` (1-based among the points written) with the gate, the
    contacts, the silicon surface, the buried insulator of a film device and the
    source and drain junctions, depth downwards over the rows the field covers
    and the gate above them; writes `output` when given; returns the figure."""
    plt = pyplot()
    points = read_result(res_path)
    if not 1 <= point <= len(points):
        raise ValueError(f"{res_path}: bias point {point} asked for, the file holds {len(points)}")
    p = points[point - 1]
    arrays = {k: v for k, v in p.items() if isinstance(v, np.ndarray) and v.ndim == 2}
    if field not in arrays:
        raise ValueError(f"{res_path}: no field {field!r}; there are {', '.join(sorted(arrays))}")
    values = arrays[field]
    x, y = p["x"], p["y"]
    top = p["JSURF"] - 1
    rows = y if values.shape[0] == p["NY"] else y[top:top + values.shape[0]]
    fig, ax = plt.subplots(figsize=(9, 5.5), layout="constrained")
    shown = shown_field(field, values)
    mesh = ax.pcolormesh(x, rows, shown.values, shading="gouraud", cmap=shown.cmap,
                         vmin=shown.limits[0], vmax=shown.limits[1])
    bar = fig.colorbar(mesh, ax=ax, extend=shown.extend)
    bar.set_label(shown.label)
    if shown.signed_floor is not None:
        _signed_power_ticks(bar, shown.signed_floor)
    ax.axhline(y[top], color="white", linewidth=1.5, label="silicon surface")
    if p["NY"] > top + p["NYSI"]:
        ax.axhline(y[top + p["NYSI"] - 1], color="white", linestyle="--", linewidth=1, label="buried insulator")
    junction_colour = "black" if shown.signed_floor is not None else "red"
    for k, line in enumerate(_junctions(plt, x, y[top:top + p["NYSI"]], p["net_doping"])):
        ax.plot(line[:, 0], line[:, 1], color=junction_colour, linewidth=1.2,
                label="junctions" if k == 0 else "_junction")
    _draw_structure(ax, p, rows)
    ax.set_xlim(x[0], x[-1])
    ax.set_ylim(max(rows[-1], y[top]), y[0])
    ax.set_xlabel("x (µm)")
    ax.set_ylabel("depth (µm)")
    ax.set_title(f"{field}, UG={p['UG'] + 0.0:.3g} V, UD={p['UD'] + 0.0:.3g} V, UB={p['UB'] + 0.0:.3g} V")
    handles, labels = ax.get_legend_handles_labels()
    unique = dict(zip(labels, handles))
    legend = ax.legend(list(unique.values()), list(unique), fontsize="small", loc="upper center",
                       bbox_to_anchor=(0.5, -0.13), ncol=4, borderaxespad=0.0)
    legend.get_frame().set_facecolor("0.75")
    fig.suptitle(_map_title(res_path, p))
    if output is not None:
        fig.savefig(output, dpi=120)
    return fig
