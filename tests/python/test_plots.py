"""The plot and map commands: the pictures are written and hold the curves asked for."""

import os
import subprocess
import sys
import unittest

import numpy as np

from kalotra import read_csv
from kalotra_run import SOURCE, Run, example

try:
    import matplotlib  # noqa: F401
    from kalotra.plots import map_field, plot_sweep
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


@unittest.skipUnless(matplotlib, "python3-matplotlib is needed for the plots")
class Plots(unittest.TestCase):
    def run_deck(self, deck, stem="run"):
        run = Run(deck, stem)
        self.addCleanup(run.cleanup)
        return run

    def test_sweeps_draw_one_curve_per_outer_value(self):
        # (what, STEP, axes, curves per axis, x of the first curve, y scales)
        cases = [
            ("gate sweep: Id-Vg linear and log", "DG=0.5 NG=3", 0.5, 2, 1, [0.5, 1.0, 1.5, 2.0],
             ["linear", "log"]),
            ("drain sweep at two gates: Id-Vd family", "DD=0.5 ND=2 DG=1 NG=1", 1.0, 1, 2,
             [0.1, 0.6, 1.1], ["linear"]),
        ]
        for what, step, ug, n_axes, n_curves, first_x, scales in cases:
            with self.subTest(what):
                run = self.run_deck(SWEEP.format(ug=ug, step=step))
                out = run.dir / "iv.svg"
                fig = plot_sweep(run.path(".csv"), out)
                self.assertTrue(out.read_text().lstrip().startswith("<?xml"))
                self.assertEqual(len(fig.axes), n_axes)
                for ax, scale in zip(fig.axes, scales):
                    self.assertEqual(ax.get_yscale(), scale)
                    self.assertEqual(len(ax.get_lines()), n_curves)
                    np.testing.assert_allclose(ax.get_lines()[0].get_xdata(), first_x, atol=1e-6)
                    self.assertTrue(np.all(np.asarray(ax.get_lines()[0].get_ydata()) > 0))

    def test_capacitances_draw_c_v(self):
        # (what, deck, title, curves and the table columns they add up, in fF)
        cv_deck = example("nmos_cv", result_file=False)
        gate_column = SWEEP.format(ug=0.5, step="DG=0.5 NG=3").replace("UG=0.5", "UG=0.5 VI=0.01")
        drain_sweep = SWEEP.format(ug=1.0, step="DD=0.5 ND=2").replace("UG=1.0", "UG=1.0 VI=0.01")
        cases = [
            ("all columns: the gate's row", cv_deck, "C-V",
             [("C_GG", ["C_GG_F"]), ("C_GS + C_GD", ["C_GS_F", "C_GD_F"]), ("C_GB", ["C_GB_F"])]),
            ("gate column only (JC=G)", gate_column, "C-V",
             [("C_GG", ["C_GG_F"]), ("C_SG + C_DG", ["C_SG_F", "C_DG_F"]), ("C_BG", ["C_BG_F"])]),
            ("drain sweep: the Id-Vd family all the same", drain_sweep, "Id-Vd", None),
        ]
        for what, deck, title, curves in cases:
            with self.subTest(what):
                run = self.run_deck(deck)
                out = run.dir / "cv.svg"
                fig = plot_sweep(run.path(".csv"), out)
                self.assertTrue(out.read_text().lstrip().startswith("<?xml"))
                ax, = fig.axes
                self.assertEqual(ax.get_title(), title)
                if curves is None:
                    continue
                table = read_csv(run.path(".csv"))
                lines = ax.get_lines()
                self.assertEqual([line.get_label().split(",")[0] for line in lines],
                                 [name for name, _ in curves])
                for line, (name, columns) in zip(lines, curves):
                    np.testing.assert_array_equal(line.get_xdata(), table["UG_V"])
                    expect = sum(np.asarray(table[c]) for c in columns) * 1e15
                    np.testing.assert_allclose(line.get_ydata(), expect, rtol=1e-12, err_msg=name)

    def test_single_point_cannot_be_plotted(self):
        run = self.run_deck(example("nmos_2d", result_file=False))
        with self.assertRaisesRegex(ValueError, "neither the drain nor the gate"):
            plot_sweep(run.path(".csv"), run.dir / "iv.svg")

    def test_map_draws_surface_and_junctions(self):
        for name, field in (("nmos_avl", "potential"), ("pmos_hot", "hole_density"),
                            ("soi_2d", "electron_current_lateral")):
            with self.subTest(name):
                run = self.run_deck(example(name))
                out = run.dir / "map.png"
                fig = map_field(run.path(".res"), field, 1, out)
                self.assertEqual(out.read_bytes()[:8], b"\x89PNG\r\n\x1a\n")
                ax = fig.axes[0]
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
