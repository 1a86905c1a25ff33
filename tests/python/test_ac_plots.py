"""The admittance table of --ac read back and drawn: the readers take
STEM_ac.csv, and the plot holds the |Y_ij| of the table (all of one point, the
gate-drain two-port of several, coloured by the swept voltage), C_GG(f), whose
low-frequency value is the capacitance report's C_GG, and f_T against the swept
voltage as the table of bias points has it (a curve for each drain voltage when
the drain is stepped too), with no legend or colorbar on any axes or axis label."""

import unittest

import numpy as np

from kalotra import read_csv
from kalotra_run import Run

try:
    import matplotlib  # noqa: F401
    from kalotra.plots import plot_sweep
except ImportError:  # pragma: no cover
    matplotlib = None

NMOS = "DEVICE C=N L=5E-4 T=2E-6 W=1E-3\nPROFILE NB=1E16 NS=1E20 TE=950 TI=1800\n"
FILM = "DEVICE C=N L=1E-4 T=2E-6 W=1E-3 F=1E-5 B=1E-4 K=3.9\nPROFILE NB=1E16 NS=1E20 TE=950 TI=1800\n"
PMOS = "DEVICE C=P L=1E-4 T=2E-6 W=1E-3 G=P\nPROFILE NB=3E16 NS=1E20 TE=950 TI=1800\n"
END = "OP GR=YES\nOU NO=YES\nEN\n"
# name: (deck, the voltage that varies across the points)
CASES = {
    "gate sweep": ("AC GATE SWEEP\n" + NMOS + "BIAS UD=3 UG=1.5 JC=G VI=0.01\nSTEP DG=0.5 NG=2\n" + END, "UG_V"),
    "film, one point": ("AC FILM\n" + FILM + "BIAS UD=0.1 UG=2 VI=0.01\n" + END, None),
    "drain sweep": ("AC DRAIN SWEEP\n" + NMOS + "BIAS UD=0.5 UG=2 VI=0.01\nSTEP DD=0.5 ND=5\n" + END, "UD_V"),
    "p-channel gate sweep": ("AC P GATE SWEEP\n" + PMOS + "BIAS UD=-2 UG=0 VI=0.01\nSTEP DG=-0.5 NG=6\n" + END, "UG_V"),
    "gate and drain stepped": ("AC GATE AND DRAIN\n" + NMOS + "BIAS UD=1 UG=1.5 VI=0.01\nSTEP DG=0.5 NG=2 DD=1 ND=1\n"
                               + END, "UG_V"),
}
TWO_PORT = ("GG", "GD", "DG", "DD")


def magnitude(table, element, rows):
    return np.hypot(table[f"Y_{element}_RE_S"][rows], table[f"Y_{element}_IM_S"][rows])


class AdmittanceTable(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.runs = {name: Run(deck, args=("--ac", "1E5:1E12:3")) for name, (deck, _) in CASES.items()}

    @classmethod
    def tearDownClass(cls):
        for run in cls.runs.values():
            run.cleanup()

    def test_reader_takes_the_admittance_table(self):
        table = read_csv(self.runs["gate sweep"].path("_ac.csv"))
        self.assertEqual(len(table), 6 + 32)
        self.assertEqual(list(np.unique(table["point"])), [1, 2, 3])
        low = table["frequency_Hz"] < 1e8  # quasi-static: Re Y_DG = g_m > 0 in saturation
        self.assertTrue(np.all(table["Y_DG_RE_S"][low] > 0))

    def assert_admittance_lines(self, panel, capacitance, table, points, colours):
        """Each line of the |Y| panel is |Y_ij| of one point, each expected (element,
        point) drawn once: every non-empty element of a single point in its own
        colour, else the two-port in the colour of the point's C_GG line and a line
        style per element."""
        elements = [i + j for i in "GSDB" for j in "GSDB"] if len(points) == 1 else TWO_PORT
        expected = [(e, p) for p in points for e in elements  # in the order of drawing, for ties
                    if np.isfinite(magnitude(table, e, table["point"] == p)).all()]
        drawn = {}
        for line in panel.get_lines():
            match = [(e, p) for e, p in expected
                     if np.allclose(line.get_ydata(), magnitude(table, e, table["point"] == p), rtol=1e-12)]
            free = [key for key in match if key not in drawn]  # equal elements (reciprocity) take turns
            self.assertTrue(free)
            drawn[free[0]] = line
        self.assertEqual(set(drawn), set(expected))
        self.assertEqual(len(panel.get_lines()), len(expected))
        colour = {key: matplotlib.colors.to_hex(line.get_color()) for key, line in drawn.items()}
        if len(points) == 1:
            self.assertEqual(len(expected), 9)  # a film device: no B row or column
            self.assertEqual(len(set(colour.values())), len(expected))
            return
        point_colour = [matplotlib.colors.to_hex(line.get_color()) for line in capacitance.get_lines()]
        self.assertEqual(len(set(point_colour)), colours)  # one for each value of the swept voltage
        for (e, p) in expected:
            self.assertEqual(colour[e, p], point_colour[points.index(p)])
        styles = [{drawn[e, p].get_linestyle() for p in points} for e in elements]
        self.assertEqual([len(s) for s in styles], [1] * len(elements))
        self.assertEqual(len(set.union(*styles)), len(elements))

    def assert_transit_curves(self, panel, bias, swept):
        """f_T against the swept voltage: one curve of the table's values for each
        drain voltage, named in a legend when there are several."""
        has = np.isfinite(bias["FT_Hz"])
        drains = list(dict.fromkeys(bias["UD_V"][has])) if swept != "UD_V" else [None]
        lines = panel.get_lines()
        self.assertEqual(len(lines), len(drains))
        for line, ud in zip(lines, drains):
            rows = has & (bias["UD_V"] == ud) if ud is not None else has
            x, y = line.get_data()
            np.testing.assert_allclose(x, bias[swept][rows])
            np.testing.assert_allclose(y, bias["FT_Hz"][rows])
            if len(drains) > 1:
                self.assertEqual(line.get_label(), f"UD={ud:.3g} V")
        self.assertEqual(panel.get_legend() is not None, len(drains) > 1)
        self.assertEqual(panel.get_xlabel(), f"{swept[:-2]} (V)")

    def assert_nothing_covered(self, fig, panels):
        """Legends and colorbars clear of every panel's axes, tick labels, axis labels
        and title, and the panels keep most of the figure's height."""
        fig.canvas.draw()
        renderer = fig.canvas.get_renderer()
        keep_clear = [box for ax in panels for box in (ax.get_tightbbox(renderer, bbox_extra_artists=[]),
                                                        ax.xaxis.label.get_window_extent(renderer))]
        bars = [ax for ax in fig.axes if ax.get_label() == "<colorbar>"]
        keep_clear += [ax.get_tightbbox(renderer, bbox_extra_artists=[]) for ax in bars]
        legends = [ax.get_legend().get_window_extent(renderer) for ax in panels if ax.get_legend()]
        for legend in legends:
            self.assertFalse(any(legend.overlaps(box) for box in keep_clear))
        for bar in bars:
            box = bar.get_tightbbox(renderer, bbox_extra_artists=[])
            self.assertFalse(any(box.overlaps(ax.get_tightbbox(renderer, bbox_extra_artists=[])) for ax in panels))
        for ax in panels:
            self.assertGreater(ax.get_window_extent(renderer).height, 0.6 * fig.bbox.height)

    @unittest.skipIf(matplotlib is None, "matplotlib not installed")
    def test_plot_draws_the_table(self):
        for name, (_, swept) in CASES.items():
            with self.subTest(name):
                run = self.runs[name]
                fig = plot_sweep(run.path("_ac.csv"), run.dir / "ac.png")
                table, bias = read_csv(run.path("_ac.csv")), read_csv(run.path(".csv"))
                points = list(bias["point"])
                bars = [ax for ax in fig.axes if ax.get_label() == "<colorbar>"]
                panels = [ax for ax in fig.axes if ax not in bars]
                admittance, capacitance = panels[:2]
                low = [line.get_ydata()[0] * 1e-15 for line in capacitance.get_lines()]
                np.testing.assert_allclose(low, bias["C_GG_F"], rtol=1e-3)
                colours = len(np.unique(bias[swept])) if swept else len(points)
                self.assert_admittance_lines(admittance, capacitance, table, points, colours)
                if len(points) > 4:  # a colorbar of the swept voltage instead of a legend of the points
                    self.assertEqual([bar.get_ylabel() for bar in bars], [f"{swept[:-2]} (V)"])
                    np.testing.assert_allclose(bars[0].get_ylim(), (bias[swept].min(), bias[swept].max()))
                    stepped = len(np.unique(bias["UD_V"])) > 1 and swept != "UD_V"  # a legend of the drain curves
                    self.assertEqual(capacitance.get_legend() is not None, stepped)
                else:
                    self.assertEqual(bars, [])
                    self.assertEqual(capacitance.get_legend() is not None, len(points) > 1)
                if np.isfinite(bias["FT_Hz"]).sum() > 1:
                    self.assert_transit_curves(panels[2], bias, swept)
                self.assertEqual(len(panels), 3 if len(points) > 1 else 2)
                self.assertIn(f"{CASES[name][0].splitlines()[0]}: small-signal admittance", fig._suptitle.get_text())
                self.assertIn("MODEL=2-D", fig._suptitle.get_text())
                self.assert_nothing_covered(fig, panels)
                matplotlib.pyplot.close(fig)


if __name__ == "__main__":
    unittest.main()
