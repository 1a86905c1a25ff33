"""Plots of a sweep (from STEM.csv) and maps of a bias point (from STEM.res)."""

import numpy as np

from kalotra.tables import drain_current, read_csv
from kalotra.result_file import read_result


def _pyplot():
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    return plt


def _stepped(values):
    return len(np.unique(values)) > 1


def _curves(table, inner, outer, values):
    """(label, x, y) of `values` per combination of the outer voltages, the points
    in sweep order, leaving out those without a value."""
    keys = list(zip(*(np.asarray(table[name]) for name in outer)))
    curves = []
    for key in dict.fromkeys(keys):
        rows = [k for k, other in enumerate(keys) if other == key]
        rows = [k for k in rows if not np.isnan(values[k])]
        if not rows:
            continue
        label = " ".join(f"{name[:2]}={v:.3g} V" for name, v in zip(outer, key))
        curves.append((label, np.asarray(table[inner])[rows], values[rows]))
    return curves


def _column(table, name):
    return np.asarray(table[name], dtype=float) if name in table else None


def _gate_capacitances(table):
    """[(name, values in F)] of C_GG and its parts when the table holds the gate's
    capacitance: C_GS + C_GD and C_GB from the gate's row, or, where only the
    gate's column was computed (BIAS JC=G), C_SG + C_DG and C_BG. None without."""
    gg = _column(table, "C_GG_F")
    if gg is None or np.all(np.isnan(gg)):
        return None
    gs, gd, gb = (_column(table, f"C_G{c}_F") for c in "SDB")
    if not np.all(np.isnan(gs)):
        return [("C_GG", gg), ("C_GS + C_GD", gs + gd), ("C_GB", gb)]
    sg, dg, bg = (_column(table, f"C_{c}G_F") for c in "SDB")
    return [("C_GG", gg), ("C_SG + C_DG", sg + dg), ("C_BG", bg)]


def _plot_cv(plt, table, parts):
    """C-V: C_GG and its parts against the gate voltage, per drain and bulk voltage."""
    fig, ax = plt.subplots(figsize=(6, 4.5))
    for name, values in parts:
        for label, x, y in _curves(table, "UG_V", ("UD_V", "UB_V"), values * 1e15):
            ax.plot(x, y, marker="o", label=f"{name}, {label}")
    ax.set_xlabel("gate voltage (V)")
    ax.set_ylabel("capacitance (fF)")
    ax.set_title("C-V")
    return fig, [ax]


def plot_sweep(csv_path, output):
    """Draws the sweep of STEM.csv into `output`: C-V (C_GG and its parts, one set
    of curves per drain and bulk voltage) when the table holds the gate's
    capacitance and the gate is stepped; else an Id-Vd family (one curve per
    gate and bulk voltage) when the drain is stepped, else Id-Vg on linear and
    logarithmic axes (one curve per drain and bulk voltage) when the gate is.
    Returns the figure."""
    table = read_csv(csv_path)
    plt = _pyplot()
    current = drain_current(table)
    parts = _gate_capacitances(table)
    if parts and _stepped(table["UG_V"]):
        fig, axes = _plot_cv(plt, table, parts)
    elif _stepped(table["UD_V"]):
        fig, ax = plt.subplots(figsize=(6, 4.5))
        for label, x, y in _curves(table, "UD_V", ("UG_V", "UB_V"), current):
            ax.plot(x, y, marker="o", label=label)
        ax.set_xlabel("drain voltage (V)")
        ax.set_ylabel("drain current (A)")
        ax.set_title("Id-Vd")
        axes = [ax]
    elif _stepped(table["UG_V"]):
        fig, axes = plt.subplots(1, 2, figsize=(11, 4.5))
        for label, x, y in _curves(table, "UG_V", ("UD_V", "UB_V"), current):
            axes[0].plot(x, y, marker="o", label=label)
            axes[1].semilogy(x, np.abs(y), marker="o", label=label)
        for ax, title in zip(axes, ("Id-Vg", "Id-Vg, logarithmic")):
            ax.set_xlabel("gate voltage (V)")
            ax.set_ylabel("drain current (A)")
            ax.set_title(title)
    else:
        raise ValueError(f"{csv_path}: neither the drain nor the gate voltage is stepped")
    for ax in axes:
        ax.grid(True, which="both", alpha=0.3)
        ax.legend(fontsize="small")
    fig.tight_layout()
    fig.savefig(output)
    return fig


FIELD_UNITS = {"potential": "V", "net_doping": "cm$^{-3}$", "generation": "cm$^{-3}$/s"}


def _unit(field):
    if field in FIELD_UNITS:
        return FIELD_UNITS[field]
    for part, unit in (("density", "cm$^{-3}$"), ("mobility", "cm$^2$/Vs"),
                       ("current", "A/cm$^2$"), ("temperature", "K")):
        if part in field:
            return unit
    return ""


def _junctions(plt, x, y, net_doping):
    """The lines where the net doping changes sign, as arrays of (x, y) points."""
    scratch = plt.figure()
    lines = scratch.add_subplot().contour(x, y, net_doping, levels=[0.0]).allsegs[0]
    plt.close(scratch)
    return [line for line in lines if len(line) > 1]


def map_field(res_path, field, point, output):
    """Draws a 2-D map of `field` (a record name of read_result, e.g. potential)
    of bias point `point` (1-based among the points written) into `output`, with
    the silicon surface and the source and drain junctions drawn. Returns the figure."""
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
    plt = _pyplot()
    fig, ax = plt.subplots(figsize=(7, 4.5))
    logarithmic = np.all(values > 0) and values.max() > 1e3 * values.min()
    shown = np.log10(values) if logarithmic else values
    mesh = ax.pcolormesh(x, rows, shown, shading="gouraud", cmap="viridis")
    bar = fig.colorbar(mesh, ax=ax)
    bar.set_label(("log10 " if logarithmic else "") + f"{field} ({_unit(field)})")
    ax.axhline(y[top], color="white", linewidth=1.5, label="silicon surface")
    if p["NY"] > top + p["NYSI"]:
        ax.axhline(y[top + p["NYSI"] - 1], color="white", linestyle="--", linewidth=1, label="buried insulator")
    for k, line in enumerate(_junctions(plt, x, y[top:top + p["NYSI"]], p["net_doping"])):
        ax.plot(line[:, 0], line[:, 1], color="red", linewidth=1.2,
                label="junctions" if k == 0 else "_junction")
    ax.set_xlim(x[0], x[-1])
    ax.set_ylim(rows[-1], rows[0])
    ax.set_xlabel("x (um)")
    ax.set_ylabel("depth (um)")
    ax.set_title(f"{field}, UG={p['UG']:.3g} V UD={p['UD']:.3g} V")
    ax.legend(fontsize="small", loc="lower right")
    fig.tight_layout()
    fig.savefig(output, dpi=120)
    return fig
