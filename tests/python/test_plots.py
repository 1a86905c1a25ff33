"""The plot and map commands: the pictures are written and hold what a report
needs, read back from the matplotlib figures (titles, axis labels, the data of
the curves, the electrodes), never from pixels."""

import csv
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

import numpy as np

from kalotra import read_csv, read_result
from kalotra_run import BINARY, SOURCE, Run, example

try:
    import matplotlib  # noqa: F401
    from kalotra.maps import map_field
    from kalotra.plots import plot_sweep
except ImportError:  # pragma: no cover
    matplotlib = None

SWEEP = """SWEEP
DEVICE C=N L=1E-4 T=2E-6 W=1E-3
PROFILE NB=3E16 NS=1E20 TE=950 TI=1800
BIAS UD=0.1 UG={ug}
STEP {step}
OP GR=YES
OU NO=YES
EN B=YES
"""

P_GATE_SWEEP = """P-CHANNEL GATE SWEEP
DEVICE C=P L=1E-4 T=2E-6 W=1E-3 G=P
PROFILE NB=3E16 NS=1E20 TE=950 TI=1800
BIAS UD=-0.1 UG=-0.5
STEP DG=-0.5 NG=2
OP GR=YES
OU NO=YES
EN
"""

# The avalanche current runs away at UD = 7 V: point 2 stops with code 4.
AVALANCHE_STOP = """AVALANCHE, THE SECOND POINT STOPS
DEVICE C=N L=1E-4 T=2E-6 W=1E-3
PROFILE NB=3E16 NS=1E20 TE=950 TI=1800
BIAS UD=4 UG=2
STEP DD=3 ND=1
OP MODEL=AVL
OU NO=YES
EN
"""

BODY_SWEEP = """THRESHOLD AGAINST BULK VOLTAGE
DEVICE C=N L=5E-4 T=2E-6 W=1E-3
PROFILE NB=5E16 NS=1E20 TE=950 TI=1800
BIAS UD=0.1 UB=0
STEP DB=-1 NB=2
OP MODEL=T
OU NO=YES
EN
"""

EPS0 = 8.8541878128e-14  # F/cm


def rows_of(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def line_labelled(ax, start):
    return [line for line in ax.get_lines() if line.get_label().startswith(start)]


def overlaps(a, b):
    return a.x0 < b.x1 and b.x0 < a.x1 and a.y0 < b.y1 and b.y0 < a.y1


@unittest.skipUnless(matplotlib, "python3-matplotlib is needed for the plots")
class Plots(unittest.TestCase):
    def run_deck(self, deck, stem="run"):
        run = Run(deck, stem)
        self.addCleanup(run.cleanup)
        return run

    def assert_legend_off_the_data(self, fig):
        fig.canvas.draw()
        legends = [ax.get_legend() for ax in fig.axes if ax.get_legend()]
        self.assertEqual(len(legends), 1)
        box = legends[0].get_window_extent()
        for ax in fig.axes:
            self.assertFalse(overlaps(box, ax.get_window_extent()), ax.get_title())

    def test_sweeps_draw_one_curve_per_outer_value(self):
        # (what, STEP, UG, axes, curves per axis, x of the first curve, y scales, linear unit)
        cases = [
            ("gate sweep: Id-Vg linear and log", "DG=0.5 NG=3", 0.5, 2, 1, [0.5, 1.0, 1.5, 2.0],
             ["linear", "log"], "µA"),
            ("drain sweep at two gates: Id-Vd family", "DD=0.5 ND=2 DG=1 NG=1", 2.0, 1, 2,
             [0.1, 0.6, 1.1], ["linear"], "mA"),
        ]
        for what, step, ug, n_axes, n_curves, first_x, scales, unit in cases:
            with self.subTest(what):
                run = self.run_deck(SWEEP.format(ug=ug, step=step))
                out = run.dir / "iv.svg"
                fig = plot_sweep(run.path(".csv"), out)
                self.assertTrue(out.read_text().lstrip().startswith("<?xml"))
                # The deck's title and the model level.
                self.assertEqual(fig._suptitle.get_text(), "SWEEP\nMODEL=2-D")
                axes = [ax for ax in fig.axes if ax.get_lines()]
                self.assertEqual(len(axes), n_axes)
                rows = rows_of(run.path(".csv"))
                current = np.array([float(r["ID_2D_A"]) for r in rows])
                for ax, scale in zip(axes, scales):
                    self.assertEqual(ax.get_yscale(), scale)
                    self.assertEqual(len(ax.get_lines()), n_curves)
                    np.testing.assert_allclose(ax.get_lines()[0].get_xdata(), first_x, atol=1e-6)
                    y = np.concatenate([line.get_ydata() for line in ax.get_lines()])
                    factor = {"linear": {"µA": 1e-6, "mA": 1e-3}[unit], "log": 1.0}[scale]
                    np.testing.assert_allclose(np.sort(y * factor), np.sort(current), rtol=1e-12)
                self.assertIn(f"({unit})", axes[0].get_ylabel())
                self.assert_legend_off_the_data(fig)

    def test_p_channel_log_panel_is_labelled_magnitude(self):
        run = self.run_deck(P_GATE_SWEEP)
        linear, log = plot_sweep(run.path(".csv")).axes
        self.assertIn("$|I_D|$", log.get_ylabel())
        self.assertNotIn("|", linear.get_ylabel())
        self.assertTrue(np.all(linear.get_lines()[0].get_ydata() < 0))
        self.assertTrue(np.all(log.get_lines()[0].get_ydata() > 0))
        n_run = self.run_deck(SWEEP.format(ug=0.5, step="DG=0.5 NG=1"))
        self.assertNotIn("|", plot_sweep(n_run.path(".csv")).axes[1].get_ylabel())

    def test_stopped_points_are_marked(self):
        run = self.run_deck(AVALANCHE_STOP)
        rows = rows_of(run.path(".csv"))
        stopped = [float(r["UD_V"]) for r in rows if r["status"] != "0"]
        self.assertEqual(len(stopped), 1, "the deck should stop at its second point")
        fig = plot_sweep(run.path(".csv"))
        ax, = fig.axes
        self.assertEqual(fig._suptitle.get_text(), "AVALANCHE, THE SECOND POINT STOPS\nMODEL=AVL")
        marks = [c for c in ax.collections if c.get_label().startswith("stopped point")]
        self.assertEqual(len(marks), 1)
        self.assertEqual(marks[0].get_label(), f"stopped point (stop code {rows[1]['status']})")
        np.testing.assert_allclose(marks[0].get_offsets()[:, 0], stopped)
        low, high = ax.get_xlim()
        self.assertLess(low, min(stopped))
        self.assertGreater(high, max(stopped))
        # The curve keeps the point as a gap, not as the diverged value.
        y = ax.get_lines()[0].get_ydata()
        self.assertEqual(list(np.isnan(y)), [r["status"] != "0" for r in rows])

    def test_breakdown_trace_draws_the_traced_branch_and_the_breakdown_voltage(self):
        # A drain sweep whose third point stayed stopped and the trace from its
        # second one (the shape of a run with --breakdown), written by hand.
        folder = Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, folder)
        head = ("point,US_V,UG_V,UD_V,UB_V,model,ID_1D_A,ID_2D_A,ID_AVL_A,IS_AVL_A,IB_AVL_A,"
                "ID_HOT_A,IS_HOT_A,IB_HOT_A,VT_V,iterations,status,message\n")
        points = [(5.0, 1.8e-3, 0, ""), (5.5, 2.3e-3, 0, ""), (6.0, 4.1e-3, 4, '"BREAKDOWN AT UD = 5.692 V"')]
        (folder / "run.csv").write_text(head + "".join(
            f"{k},0,2,{ud},0,AVL,1e-3,1e-3,{i},{-i},0,,,,,100,{status},{message}\n"
            for k, (ud, i, status, message) in enumerate(points, 1)))
        trace = [(0, 5.5, 2.34e-3, 0), (1, 5.64, 2.97e-3, 0), (2, 5.69, 4.08e-3, 0), (3, 5.63, 5.97e-3, 0),
                 (4, 5.38, 9.9e-3, 0), (5, 5.30, 9.0e-3, 2)]
        (folder / "run_breakdown.csv").write_text(
            "curve,step,US_V,UG_V,UB_V,UD_V,ID_A,IS_A,IB_A,iterations,status\n" + "".join(
                f"1,{k},0,2,0,{ud},{i},{-i},0,50,{status}\n" for k, ud, i, status in trace))
        for given in ("run_breakdown.csv", "run.csv"):
            with self.subTest(given):
                ax, = plot_sweep(folder / given).axes
                self.assertEqual(ax.get_yscale(), "log")
                points_line, traced = ax.get_lines()[0], ax.get_lines()[1]
                np.testing.assert_allclose(points_line.get_xdata(), [5.0, 5.5, 6.0])
                # The traced branch leaves out the failed last step.
                np.testing.assert_allclose(traced.get_xdata(), [t[1] for t in trace[:-1]])
                np.testing.assert_allclose(traced.get_ydata(), [t[2] for t in trace[:-1]])
                marked = [line for line in ax.get_lines() if line.get_label().startswith("breakdown")]
                self.assertEqual(len(marked), 1)
                self.assertEqual(list(marked[0].get_xdata()), [5.692, 5.692])
                self.assertIn("5.692 V", marked[0].get_label())
        (folder / "run_breakdown.csv").write_text("curve,step,UD_V\n1,0,5.5\n")
        with self.assertRaisesRegex(ValueError, "not the header of a breakdown trace"):
            plot_sweep(folder / "run.csv")

    def test_breakdown_plot_names_a_sweep_below_its_current_axis(self):
        # The axis shows the decades of the traced sweep (UG = 2 V); the sweep at
        # UG = -1 V, twelve decades below, keeps a legend entry that says so.
        folder = Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, folder)
        head = ("point,US_V,UG_V,UD_V,UB_V,model,ID_1D_A,ID_2D_A,ID_AVL_A,IS_AVL_A,IB_AVL_A,"
                "ID_HOT_A,IS_HOT_A,IB_HOT_A,VT_V,iterations,status,message\n")
        points = [(-1, 5.0, 1.5e-14), (-1, 5.5, 1.6e-14), (2, 5.0, 1.7e-3), (2, 5.5, 2.1e-3)]
        (folder / "run.csv").write_text(head + "".join(
            f"{k},0,{ug},{ud},0,AVL,0,0,{i},{-i},0,,,,,100,0,\n" for k, (ug, ud, i) in enumerate(points, 1)))
        (folder / "run_breakdown.csv").write_text(
            "curve,step,US_V,UG_V,UB_V,UD_V,ID_A,IS_A,IB_A,iterations,status\n"
            "2,0,0,2,0,5.5,2.1e-3,-2.1e-3,0,50,0\n2,1,0,2,0,5.6,2.6e-3,-2.6e-3,0,50,0\n")
        ax, = plot_sweep(folder / "run.csv").axes
        labels = [line.get_label() for line in ax.get_lines()]
        self.assertEqual(labels[:2], ["UG=-1 V (below 8.5E-04 A)", "UG=2 V"])

    def test_capacitances_draw_c_v(self):
        # (what, deck, title, curves and the table columns they add up, in fF)
        cv_deck = example("nmos_cv", result_file=False)
        gate_column = SWEEP.format(ug=0.5, step="DG=0.5 NG=3").replace("UG=0.5", "UG=0.5 VI=0.01")
        drain_sweep = SWEEP.format(ug=1.0, step="DD=0.5 ND=2").replace("UG=1.0", "UG=1.0 VI=0.01")
        cases = [
            ("all columns: the gate's row", cv_deck, "C-V",
             [("C_GG", ["C_GG_F"]), ("C_GS + C_GD", ["C_GS_F", "C_GD_F"]), ("C_GB", ["C_GB_F"])], 5e-4),
            ("gate column only (JC=G)", gate_column, "C-V",
             [("C_GG", ["C_GG_F"]), ("C_SG + C_DG", ["C_SG_F", "C_DG_F"]), ("C_BG", ["C_BG_F"])], 1e-4),
            ("drain sweep: the Id-Vd family all the same", drain_sweep, "Id-Vd", None, None),
        ]
        for what, deck, title, curves, length in cases:
            with self.subTest(what):
                run = self.run_deck(deck)
                out = run.dir / "cv.svg"
                fig = plot_sweep(run.path(".csv"), out)
                self.assertTrue(out.read_text().lstrip().startswith("<?xml"))
                ax, = fig.axes
                self.assertEqual(ax.get_title(), title)
                if curves is None:
                    continue
                self.assertEqual(ax.get_ylabel(), "capacitance (fF)")
                table = read_csv(run.path(".csv"))
                lines = [line for line in ax.get_lines() if line.get_label().startswith("C_")]
                self.assertEqual([line.get_label().split(",")[0] for line in lines],
                                 [name for name, _ in curves])
                for line, (name, columns) in zip(lines, curves):
                    np.testing.assert_array_equal(line.get_xdata(), table["UG_V"])
                    expect = sum(np.asarray(table[c]) for c in columns) * 1e15
                    np.testing.assert_allclose(line.get_ydata(), expect, rtol=1e-12, err_msg=name)
                # C_ox W L of a 20 nm oxide (permittivity 3.9), W = 10 um; the
                # listing prints C_ox to three digits.
                reference, = line_labelled(ax, "$C_{ox}")
                cox = 3.9 * EPS0 / 2e-6 * 1e-3 * length * 1e15
                self.assertAlmostEqual(reference.get_ydata()[0] / cox, 1.0, delta=5e-3)
                self.assert_legend_off_the_data(fig)

    def test_threshold_search_plots_vt_against_bulk_voltage(self):
        run = self.run_deck(BODY_SWEEP)
        rows = rows_of(run.path(".csv"))
        fig = plot_sweep(run.path(".csv"))
        ax, = fig.axes
        self.assertEqual(fig._suptitle.get_text(), "THRESHOLD AGAINST BULK VOLTAGE\nMODEL=T")
        self.assertIn("bulk voltage", ax.get_xlabel())
        self.assertIn("threshold voltage", ax.get_ylabel())
        line, = ax.get_lines()
        np.testing.assert_allclose(line.get_xdata(), [float(r["UB_V"]) for r in rows])
        np.testing.assert_allclose(line.get_ydata(), [float(r["VT_V"]) for r in rows])
        # The body effect: a more negative bulk raises the threshold of an n-channel device.
        self.assertTrue(np.all(np.diff(line.get_ydata()) > 0))

    def test_threshold_voltage_is_marked_on_id_vg(self):
        run = self.run_deck(SWEEP.format(ug=0.5, step="DG=0.5 NG=2"))
        rows = rows_of(run.path(".csv"))
        for row in rows:
            row["VT_V"] = "0.75"
        with open(run.path(".csv"), "w", newline="") as f:
            writer = csv.DictWriter(f, list(rows[0]))
            writer.writeheader()
            writer.writerows(rows)
        fig = plot_sweep(run.path(".csv"))
        for ax in fig.axes:
            marks = [line for line in ax.get_lines() if list(line.get_xdata()) == [0.75, 0.75]]
            self.assertEqual(len(marks), 1, ax.get_title())
        self.assertEqual(line_labelled(fig.axes[0], "$V_T$")[0].get_label(), "$V_T$ = 0.75 V")
        plain = self.run_deck(SWEEP.format(ug=0.5, step="DG=0.5 NG=2"))
        self.assertEqual(line_labelled(plot_sweep(plain.path(".csv")).axes[0], "$V_T$"), [])

    def test_sweep_table_draws_one_curve_per_case(self):
        run = self.run_deck(SWEEP.format(ug=0.5, step="DG=0.5 NG=2"))
        template = run.dir / "tmpl.deck"
        template.write_text(SWEEP.format(ug=0.5, step="DG=0.5 NG=2").replace("NB=3E16", "NB={NB}")
                            .replace("L=1E-4", "L={L}"))
        env = dict(os.environ, PYTHONPATH=str(SOURCE / "python"))
        for command in (["make", "tmpl.deck", "--param", "L=1E-4,5E-5", "--param", "NB=1E16,3E16", "--out", "SW"],
                        ["run", "SW", "-j", "2", "--kalotra", BINARY], ["collect", "SW"]):
            proc = subprocess.run([sys.executable, "-m", "kalotra", "sweep", *command], cwd=run.dir, env=env,
                                  capture_output=True, text=True, timeout=600)
            self.assertEqual(proc.returncode, 0, proc.stdout + proc.stderr)
        fig = plot_sweep(run.dir / "SW" / "sweep.csv")
        self.assertEqual(fig._suptitle.get_text(), "sweep SW: 4 cases of L, NB\nMODEL=2-D")
        rows = rows_of(run.dir / "SW" / "sweep.csv")
        for ax in fig.axes:
            labels = [line.get_label() for line in ax.get_lines()]
            self.assertEqual(labels, ["L=1E-4 NB=1E16", "L=1E-4 NB=3E16", "L=5E-5 NB=1E16", "L=5E-5 NB=3E16"])
        for line, case in zip(fig.axes[0].get_lines(), ["case_0001", "case_0002", "case_0003", "case_0004"]):
            np.testing.assert_allclose(line.get_xdata(), [float(r["UG_V"]) for r in rows if r["case"] == case])

    def test_tables_without_a_curve_are_refused(self):
        run = self.run_deck(example("nmos_2d", result_file=False))
        with self.assertRaisesRegex(ValueError, "neither the drain nor the gate"):
            plot_sweep(run.path(".csv"), run.dir / "iv.svg")
        # A refused deck leaves the header line alone.
        header_only = run.dir / "refused.csv"
        header_only.write_text(run.path(".csv").read_text().splitlines()[0] + "\n")
        with self.assertRaisesRegex(ValueError, "the table holds no bias point"):
            plot_sweep(header_only)
        self.assertFalse((run.dir / "iv.svg").exists())

    def test_map_draws_electrodes_surface_and_junctions(self):
        for name, field in (("nmos_avl", "potential"), ("pmos_hot", "hole_density"),
                            ("soi_2d", "electron_current_lateral")):
            with self.subTest(name):
                run = self.run_deck(example(name))
                out = run.dir / "map.png"
                fig = map_field(run.path(".res"), field, 1, out)
                self.assertEqual(out.read_bytes()[:8], b"\x89PNG\r\n\x1a\n")
                ax = fig.axes[0]
                self.assertTrue(fig._suptitle.get_text().startswith(run.path(".deck").read_text().splitlines()[0]))
                labels = [line.get_label() for line in ax.get_lines()]
                self.assertIn("silicon surface", labels)
                self.assertEqual("buried insulator" in labels, name == "soi_2d")
                surface = next(line for line in ax.get_lines() if line.get_label() == "silicon surface")
                self.assertEqual(surface.get_ydata()[0], 0.0)
                junctions = [line for line in ax.get_lines() if line.get_label() in ("junctions", "_junction")]
                # Source and drain junction, each from the surface down into the silicon.
                self.assertEqual(len(junctions), 2)
                for line in junctions:
                    depth = np.asarray(line.get_ydata())
                    self.assertLess(depth.min(), 0.01)
                    self.assertGreater(depth.max(), 0.05)
                # The gate over the channel, L = 1 um, above the 20 nm oxide; the
                # contacts at both ends of the surface, the bulk contact at the
                # bottom of a bulk device only.
                p = read_result(run.path(".res"))[0]
                patches = {}
                for patch in ax.patches:
                    patches.setdefault(patch.get_label(), []).append(patch.get_bbox())
                gate, = patches["gate"]
                np.testing.assert_allclose([gate.x0, gate.x1, gate.y1], [0.0, 1.0, -0.02], atol=1e-9)
                contacts = sorted(patches["contacts"], key=lambda b: (b.x0, b.y0))
                self.assertEqual(len(contacts), 2 if name == "soi_2d" else 3)
                self.assertEqual(contacts[0].x0, p["x"][0])
                self.assertEqual(contacts[-1].x1, p["x"][-1])
                for contact in contacts:
                    on_surface = contact.y1 == 0.0
                    self.assertTrue(on_surface or (name != "soi_2d" and contact.y1 == p["y"][-1]))
                self.assert_legend_off_the_data(fig)

    def test_map_scales(self):
        # (field, colour-bar label start, how the drawn values follow from the record)
        run = self.run_deck(example("nmos_avl"))
        p = read_result(run.path(".res"))[2]
        cases = [
            ("generation", "log$_{10}$ generation",
             lambda g: np.log10(np.maximum(g, max(g.max() * 1e-10, g[g > 0].min())))),
            ("electron_density", "log$_{10}$ electron_density", np.log10),
            ("potential", "potential", lambda v: v),
        ]
        for field, label, drawn in cases:
            with self.subTest(field):
                fig = map_field(run.path(".res"), field, 3)
                mesh = fig.axes[0].collections[0]
                self.assertTrue(fig.axes[1].get_ylabel().startswith(label), fig.axes[1].get_ylabel())
                np.testing.assert_allclose(np.ravel(mesh.get_array()), np.ravel(drawn(p[field])), rtol=1e-12)
        self.assertTrue(np.any(p["generation"] == 0), "the fixture needs points without generation")
        # The net doping as a signed logarithm: the sign of N_D - N_A, 0 only
        # below the floor, and one decade of |N| per unit.
        fig = map_field(run.path(".res"), "net_doping", 3)
        drawn = np.ravel(fig.axes[0].collections[0].get_array())
        doping = np.ravel(p["net_doping"])
        self.assertIn("signed logarithm", fig.axes[1].get_ylabel())
        self.assertTrue(np.all(np.sign(drawn[np.abs(doping) > 1e13]) == np.sign(doping[np.abs(doping) > 1e13])))
        substrate, contact = doping.argmin(), doping.argmax()
        self.assertAlmostEqual(drawn[contact] - abs(drawn[substrate]),
                               np.log10(doping[contact]) - np.log10(-doping[substrate]), places=9)

    def test_backend_is_agg_only_without_a_display(self):
        # The backends matplotlib.use is called with, when a plot is drawn.
        probe = ("import matplotlib; calls = []; matplotlib.use = lambda name, **k: calls.append(name); "
                 "from kalotra.backend import pyplot; pyplot(); print(calls)")
        base = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "MPLBACKEND")}
        cases = [("no display", {}, "['Agg']"), ("an X display", {"DISPLAY": ":0"}, "[]"),
                 ("a Wayland display", {"WAYLAND_DISPLAY": "wayland-0"}, "[]"),
                 ("the user's choice", {"MPLBACKEND": "svg"}, "[]")]
        for what, extra, calls in cases:
            with self.subTest(what):
                proc = subprocess.run([sys.executable, "-c", probe], env={**base, **extra},
                                      capture_output=True, text=True)
                self.assertEqual(proc.returncode, 0, proc.stderr)
                self.assertEqual(proc.stdout.strip(), calls)

    def test_command_line(self):
        run = self.run_deck(SWEEP.format(ug=0.5, step="DG=0.5 NG=2"), stem="gate")
        cv = Run(SWEEP.format(ug=0.5, step="DG=0.5 NG=2").replace("UG=0.5", "UG=0.5 VI=0.01"), "cv")
        self.addCleanup(cv.cleanup)
        env = dict(os.environ, PYTHONPATH=str(SOURCE / "python"))
        cases = [
            (["plot", "gate.csv", "-o", "iv.svg"], 0, "iv.svg"),
            (["plot", str(cv.path(".csv")), "-o", "cv.svg"], 0, "cv.svg"),
            (["map", "gate.res", "--field", "potential", "--point", "2", "-o", "map.png"], 0, "map.png"),
            (["map", "gate.res", "--point", "9", "-o", "none.png"], 1, None),
            (["map", "gate.res", "--field", "nonsense", "-o", "none.png"], 1, None),
            (["frobnicate"], 2, None),
        ]
        for args, status, written in cases:
            with self.subTest(args[0]):
                proc = subprocess.run([sys.executable, "-m", "kalotra", *args], cwd=run.dir, env=env,
                                      capture_output=True, text=True)
                self.assertEqual(proc.returncode, status, proc.stderr)
                if written:
                    self.assertGreater((run.dir / written).stat().st_size, 1000)
                if status == 1:
                    self.assertTrue(proc.stderr.startswith("kalotra: "), proc.stderr)
                    self.assertNotIn("Traceback", proc.stderr)


if __name__ == "__main__":
    unittest.main()
