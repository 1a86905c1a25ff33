"""The admittance table of --ac read back and drawn: the readers take
STEM_ac.csv, and the plot holds C_GG(f), whose low-frequency value is the
capacitance report's C_GG, and f_T against the gate voltage as the table of
bias points has it."""

import unittest

import numpy as np

from kalotra import read_csv
from kalotra_run import Run

try:
    import matplotlib  # noqa: F401
    from kalotra.plots import plot_sweep
except ImportError:  # pragma: no cover
    matplotlib = None

GATE_SWEEP = """AC GATE SWEEP
DEVICE C=N L=5E-4 T=2E-6 W=1E-3
PROFILE NB=1E16 NS=1E20 TE=950 TI=1800
BIAS UD=3 UG=1.5 JC=G VI=0.01
STEP DG=0.5 NG=2
OP GR=YES
OU NO=YES
EN
"""


class AdmittanceTable(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.ac_run = Run(GATE_SWEEP, args=("--ac", "1E5:1E12:3"))

    @classmethod
    def tearDownClass(cls):
        cls.ac_run.cleanup()

    def test_reader_takes_the_admittance_table(self):
        table = read_csv(self.ac_run.path("_ac.csv"))
        self.assertEqual(len(table), 6 + 32)
        self.assertEqual(list(np.unique(table["point"])), [1, 2, 3])
        low = table["frequency_Hz"] < 1e8  # quasi-static: Re Y_DG = g_m > 0 in saturation
        self.assertTrue(np.all(table["Y_DG_RE_S"][low] > 0))

    @unittest.skipIf(matplotlib is None, "matplotlib not installed")
    def test_plot_draws_gate_capacitance_and_transit_frequency(self):
        fig = plot_sweep(self.ac_run.path("_ac.csv"), self.ac_run.dir / "ac.svg")
        self.assertTrue((self.ac_run.dir / "ac.svg").stat().st_size > 0)
        admittance, capacitance, transit = fig.axes
        bias = read_csv(self.ac_run.path(".csv"))
        low = [line.get_ydata()[0] * 1e-15 for line in capacitance.get_lines()]
        np.testing.assert_allclose(low, bias["C_GG_F"], rtol=1e-3)
        ug, ft = transit.get_lines()[0].get_data()
        np.testing.assert_allclose(ug, bias["UG_V"])
        np.testing.assert_allclose(ft, bias["FT_Hz"])
        self.assertEqual(len(admittance.get_lines()), 3 * 16)
        self.assertIn("AC GATE SWEEP", fig._suptitle.get_text())
        self.assertIn("MODEL=2-D", fig._suptitle.get_text())
        fig.canvas.draw()
        renderer = fig.canvas.get_renderer()
        for ax in (admittance, capacitance):  # legends off the data
            self.assertFalse(ax.get_legend().get_window_extent(renderer).overlaps(ax.get_window_extent(renderer)))


if __name__ == "__main__":
    unittest.main()
