"""The table of bias points (STEM.csv) against the listing and the result file."""

import math
import random
import re
import unittest
from fractions import Fraction

import numpy as np

from kalotra import read_csv, read_result
from kalotra.tables import read_rows
from kalotra_run import Run, example, listing_values

HEADER = ("point,US_V,UG_V,UD_V,UB_V,model,ID_1D_A,ID_2D_A,ID_AVL_A,IS_AVL_A,IB_AVL_A,"
          "ID_HOT_A,IS_HOT_A,IB_HOT_A,VT_V,iterations,status,message")
CAPACITANCE_HEADER = ("C_GG_F,C_GS_F,C_GD_F,C_GB_F,C_SG_F,C_SS_F,C_SD_F,C_SB_F,"
                      "C_DG_F,C_DS_F,C_DD_F,C_DB_F,C_BG_F,C_BS_F,C_BD_F,C_BB_F,"
                      "G_GG_S,G_GS_S,G_GD_S,G_GB_S,G_SG_S,G_SS_S,G_SD_S,G_SB_S,"
                      "G_DG_S,G_DS_S,G_DD_S,G_DB_S,G_BG_S,G_BS_S,G_BD_S,G_BB_S")


def half_unit(value, digits):
    """Half a unit of the last of `digits` significant digits of a printed value."""
    return 0.0 if value == 0.0 else 0.5 * 10.0 ** (math.floor(math.log10(abs(value))) - digits + 1)


def capacity_report(path):
    """{(a, b): values, one per bias point} of the listing's lines CAPACITY  a/b,
    the element (a, b) of the capacitance matrix."""
    report = {}
    for a in "GSDB":
        for b in "GSDB":
            if a != b:
                values = [v for v, _ in listing_values(path, f"CAPACITY  {a}/{b}")]
                if values:
                    report[a, b] = values
    return report


def printed(value, digits):
    """Whether a listing value printed with `digits` significant digits (E) is the
    rounding of `full`: within half a unit of its last digit."""
    return lambda full: abs(full - value) <= half_unit(value, digits) * (1 + 1e-9)


SINGLE_HALF_UNIT = 2.0 ** -24  # half a unit in the last place of a single-precision number, relative
TERMINALS = ("US", "UG", "UD", "UB")


def bias_of_point(sweep, counts, k):
    """The deck's (start, step, steps taken) of each terminal at point k (0-based) of a
    sweep: drain innermost, then gate, then bulk; `counts` the values per terminal."""
    taken = {"US": 0, "UD": k % counts["UD"], "UG": k // counts["UD"] % counts["UG"],
             "UB": k // (counts["UD"] * counts["UG"])}
    return {u: (*sweep.get(u, ("0", "0")), taken[u]) for u in TERMINALS}


def nominal_text(start, step, taken):
    """The shortest text of start + taken·step, the deck's decimals, rounded to single precision."""
    exact = Fraction(start) + taken * Fraction(step)
    return np.format_float_positional(np.float32(exact), unique=True, trim="-")


def computed_slack(start, step, taken):
    """How far the computed bias may lie from the nominal one: the start and the step each
    rounded to single precision and stepped in double, the nominal value rounded once."""
    start, step = float(start), float(step)
    return SINGLE_HALF_UNIT * (abs(start) + taken * abs(step) + abs(start + taken * step))


class TableAgainstReports(unittest.TestCase):
    def check_voltages(self, run, points, sweep, counts):
        """The table's voltages are the nominal bias of each point as its shortest text, the
        result file's the computed ones, within single-precision rounding of them."""
        header, rows = read_rows(run.path(".csv"))
        self.assertEqual(len(rows), len(points))
        for k, (row, p) in enumerate(zip(rows, points)):
            for u, (start, step, taken) in bias_of_point(sweep, counts, k).items():
                text = row[header.index(f"{u}_V")]
                where = f"{u} of point {k + 1}: table {text}, result file {p[u]!r}"
                self.assertEqual(text, nominal_text(start, step, taken), where)
                self.assertLessEqual(abs(float(text) - p[u]), computed_slack(start, step, taken), where)


    def run_deck(self, deck, stem="run", args=()):
        run = Run(deck, stem, args)
        self.addCleanup(run.cleanup)
        return run

    def test_header_line_is_exact(self):
        run = self.run_deck(example("nmos_2d", result_file=False))
        self.assertEqual(run.path(".csv").read_text().splitlines()[0], HEADER)

    def test_currents_match_the_listing_and_the_result_file(self):
        # AVL: the result file holds the drain, source and bulk current of the
        # avalanche level exactly; HOT (p-channel) those of the temperature level.
        # The voltages are the nominal bias in the table, the computed one in the result file.
        cases = [("nmos_avl", "AVL", "ID_AVL_A", "IS_AVL_A", "IB_AVL_A", {"UD": ("3", "1"), "UG": ("2", "0")}, 3),
                 ("pmos_hot", "HOT", "ID_HOT_A", "IS_HOT_A", "IB_HOT_A", {"UD": ("-4", "0"), "UG": ("-2", "0")}, 1)]
        for name, level, d, s, b, sweep, drains in cases:
            with self.subTest(name):
                run = self.run_deck(example(name))
                table = read_csv(run.path(".csv"))
                points = read_result(run.path(".res"))
                self.assertEqual(len(points), len(table["point"]))
                self.assertTrue(all(m == level for m in table["model"]))
                self.check_voltages(run, points, sweep, {"UD": drains, "UG": 1})
                for k, p in enumerate(points):
                    for col, key in ((d, "ID"), (s, "IS"), (b, "IB")):
                        self.assertEqual(table[col][k], p[key], f"{col} of point {k + 1}")
                lis = run.path(".lis")
                drains = listing_values(lis, "DRAIN CURRENT")
                for col, tag in (("ID_1D_A", "1-D"), ("ID_2D_A", "2-D"), (d, level)):
                    values = [v for v, rest in drains if rest.endswith(f"MODEL={tag}")]
                    self.assertEqual(len(values), len(table[col]), col)
                    for v, full in zip(values, table[col]):
                        self.assertTrue(printed(v, 3)(full), f"{col}: listing {v}, table {full}")
                for label, col in (("SOURCE CURRENT", s), ("BULK CURRENT", b)):
                    values = [v for v, _ in listing_values(lis, label)][-len(points):]
                    for v, full in zip(values, table[col]):
                        self.assertTrue(printed(v, 3)(full), f"{col}: listing {v}, table {full}")

    def test_voltages_of_decimal_steps(self):
        # Steps of tenths: the computed bias is no longer the nominal one (0.2 V is
        # 0.20000000298... V there, the gate's 0.6 - 2 x 0.3 V not 0), the table's is.
        deck = example("nmos_2d").replace("BIAS UD=3 UG=2", "BIAS UD=0.1 UG=0.6\nSTEP DD=0.1 ND=1 DG=-0.3 NG=2")
        run = self.run_deck(deck)
        points = read_result(run.path(".res"))
        self.check_voltages(run, points, {"UD": ("0.1", "0.1"), "UG": ("0.6", "-0.3")}, {"UD": 2, "UG": 3})
        table = read_csv(run.path(".csv"))
        self.assertEqual(list(table["UD_V"]), [0.1, 0.2] * 3)
        self.assertEqual(list(table["UG_V"]), [0.6, 0.6, 0.3, 0.3, 0.0, 0.0])
        self.assertNotEqual(points[1]["UD"], 0.2)  # what an exact comparison would have refused

    def test_grid_columns_read_as_integers(self):
        run = self.run_deck(example("nmos_2d", result_file=False).replace("BIAS UD=3", "BIAS UD=0.1"),
                            args=("--refine", "2"))
        table = read_csv(run.path(".csv"))
        header, rows = read_rows(run.path(".csv"))
        for name in ("grid_NX", "grid_NY"):
            self.assertIsInstance(table[name], np.ndarray)
            self.assertEqual(table[name].dtype, int, name)
            self.assertEqual(list(table[name]), [int(row[header.index(name)]) for row in rows], name)

    def test_capacitances_match_the_listing(self):
        # (what, deck, BIAS line, its replacement, columns listed, columns computed,
        # rows present).
        # The listing prints the off-diagonal elements of the selected columns (zeros
        # where nothing was computed); the diagonal is the sum of its column there,
        # the charge being conserved.
        stopped = example("nmos_avl", result_file=False).replace("STEP DD=1 ND=2\n", "")
        cases = [
            ("bulk device, all columns, gate sweep", example("nmos_cv", result_file=False),
             "BIAS", "BIAS", "GSDB", "GSDB", "GSDB"),
            ("drain column only", example("nmos_2d", result_file=False),
             "BIAS UD=3 UG=2", "BIAS UD=3 UG=2 VI=0.01 JC=D", "D", "D", "GSDB"),
            ("film device: no substrate contact", example("soi_2d", result_file=False),
             "BIAS UD=0.1 UG=2", "BIAS UD=0.1 UG=2 VR=0.01 JC=A", "GSDB", "GSD", "GSD"),
            ("stopped point: nothing computed", stopped,
             "BIAS UD=3 UG=2", "BIAS UD=12 UG=1 VI=0.01 JC=A", "GSDB", "", ""),
        ]
        for what, deck, bias, with_report, listed, columns, rows in cases:
            with self.subTest(what):
                self.assertIn(bias, deck)
                run = self.run_deck(deck.replace(bias, with_report))
                lines = run.path(".csv").read_text().splitlines()
                self.assertEqual(lines[0], HEADER + "," + CAPACITANCE_HEADER)
                table = read_csv(run.path(".csv"))
                report = capacity_report(run.path(".lis"))
                self.assertEqual({b for _, b in report}, set(listed))
                for k in range(len(table["point"])):
                    for a in "GSDB":
                        for b in "GSDB":
                            full = table[f"C_{a}{b}_F"][k]
                            where = f"C_{a}{b} of point {k + 1}"
                            if a not in rows or b not in columns:
                                self.assertTrue(math.isnan(full), where)
                                self.assertTrue(math.isnan(table[f"G_{a}{b}_S"][k]), where)
                                if (a, b) in report:
                                    self.assertEqual(report[a, b][k], 0.0, where)
                            elif a != b:
                                v = report[a, b][k]
                                self.assertTrue(printed(v, 3)(full), f"{where}: listing {v}, table {full}")
                            else:
                                parts = [report[i, b][k] for i in "GSDB" if i != b]
                                slack = sum(half_unit(v, 3) for v in parts) + 1e-9 * abs(full)
                                self.assertLessEqual(abs(full - sum(parts)), slack, where)

    def test_threshold_run_reports_the_threshold(self):
        # The title of this deck contains "THRESHOLD VOLTAGE" too: only header lines count.
        run = self.run_deck(example("nmos_threshold", result_file=False))
        table = read_csv(run.path(".csv"))
        (vt, _), = listing_values(run.path(".lis"), "THRESHOLD VOLTAGE")
        self.assertEqual(list(table["model"]), ["T"])
        self.assertAlmostEqual(table["VT_V"][0], vt, delta=0.005 + 1e-12)
        self.assertTrue(math.isnan(table["ID_2D_A"][0]))

    def test_stopped_point_has_its_code_and_message(self):
        deck = example("nmos_avl", result_file=True).replace("BIAS UD=3 UG=2", "BIAS UD=12 UG=1")
        deck = deck.replace("STEP DD=1 ND=2\n", "")
        run = self.run_deck(deck)
        self.assertEqual(run.proc.returncode, 3)
        table = read_csv(run.path(".csv"))
        self.assertEqual(list(table["status"]), [4])
        self.assertEqual(table["message"][0], "ITERATION FOR THE DRAIN CURRENT SEEMS TO DIVERGE")
        self.assertGreater(table["iterations"][0], 0)
        self.assertFalse(run.path(".res").exists())  # a stopped point writes no result group

    def test_sweep_rows_follow_the_bias_loop(self):
        # Drain innermost, then gate: the voltages of the listing's header pages in order.
        deck = example("nmos_2d", result_file=False).replace("BIAS", "STEP DD=0.5 ND=1 DG=1 NG=1\nBIAS")
        run = self.run_deck(deck)
        table = read_csv(run.path(".csv"))
        gates = [v for v, _ in listing_values(run.path(".lis"), "GATE VOLTAGE")]
        drains = [v for v, _ in listing_values(run.path(".lis"), "DRAIN VOLTAGE")]
        self.assertEqual(list(table["point"]), [1, 2, 3, 4])
        self.assertEqual([round(v, 2) for v in table["UG_V"]], gates)
        self.assertEqual([round(v, 2) for v in table["UD_V"]], drains)


class DamagedTables(unittest.TestCase):
    """A table of four bias points, damaged: every fault is refused with a message naming
    the file and the line."""

    @classmethod
    def setUpClass(cls):
        deck = example("nmos_2d", result_file=False).replace("BIAS", "STEP DD=0.5 ND=1 DG=1 NG=1\nBIAS")
        run = Run(deck)
        cls.addClassCleanup(run.cleanup)
        cls.dir = run.dir
        cls.text = run.path(".csv").read_text()
        cls.lines = cls.text.splitlines(keepends=True)
        assert len(cls.lines) == 5, cls.text

    def damaged(self, text):
        path = self.dir / "damaged.csv"
        path.write_bytes(text if isinstance(text, bytes) else text.encode())
        return path

    def test_one_type_whatever_is_installed(self):
        table = read_csv(self.damaged(self.text))
        self.assertIs(type(table), dict)
        self.assertEqual(list(table), HEADER.split(","))
        self.assertTrue(all(isinstance(v, np.ndarray) and len(v) == 4 for v in table.values()))

    def test_faults_are_named(self):
        header, first = self.lines[0], self.lines[1]
        body = "".join(self.lines[1:])
        fields = first.rstrip("\n").split(",")

        def first_row_with(column, value):
            changed = list(fields)
            changed[HEADER.split(",").index(column)] = value
            return header + ",".join(changed) + "\n" + "".join(self.lines[2:])

        current = self.lines[-1].split(",")[7]                        # ID_2D_A of the last point
        cases = [
            ("cut inside the header", header[:40], r"line 1: the file is cut inside its header"),
            ("header alone, cut", header[:-1], r"line 1: the file is cut inside its header"),
            ("cut mid-number", self.text[:self.text.rindex(current) + 6], r"line 5: the file is cut inside"),
            ("a row with an extra field", header + first[:-1] + ",1\n", r"line 2: 19 fields, the header has 18"),
            ("a row short of fields", header + first.replace(",,", ",", 1), r"line 2: 17 fields"),
            ("a number that is not one", first_row_with("ID_2D_A", "0.00x9"), r"line 2: ID_2D_A = '0.00x9' is not"),
            ("a number Python reads", first_row_with("UD_V", "1_0"), r"line 2: UD_V = '1_0' is not a number"),
            ("an integer that is not one", first_row_with("point", "1.5"), r"line 2: point = '1.5'"),
            ("an empty integer", first_row_with("status", ""), r"line 2: status = '' is not an integer"),
            ("not UTF-8", (header + first).encode() + b"\xff\n", r"line 3: not UTF-8 text"),
            ("an unclosed quote", header + first[:-1] + '"\n', r"line \d+: "),
            ("empty", "", r": empty, no header line"),
            ("not a table", "a,b\n1,2\n", r"line 1: not the header of a table of bias points"),
            ("a repeated column", header[:-1] + ",point\n" + body.replace("\n", ",1\n"), r"line 1: column 19 is repeated"),
        ]
        for what, text, message in cases:
            with self.subTest(what):
                path = self.damaged(text)
                with self.assertRaisesRegex(ValueError, "^" + re.escape(str(path)) + " ?" + message):
                    read_csv(path)

    def test_random_damage_is_refused_with_file_and_line(self):
        # Characters changed, inserted or dropped and files cut: whatever is read has
        # whole columns, anything else is a ValueError naming the file and the line.
        rng = random.Random(13)
        alphabet = "0123456789.,-+eE\"\nx \r"
        for trial in range(500):
            text = list(self.text)
            for _ in range(rng.randint(1, 3)):
                k = rng.randrange(len(text))
                text[k:k + 1] = rng.choice([[], [rng.choice(alphabet)], [text[k], rng.choice(alphabet)]])
            if trial % 4 == 0:
                text = text[:rng.randrange(len(text))]
            path = self.damaged("".join(text))
            with self.subTest(trial=trial):
                try:
                    table = read_csv(path)
                except ValueError as e:
                    self.assertRegex(str(e), "^" + re.escape(str(path)) + r"(: empty| line \d+: )")
                    continue
                self.assertEqual(len({len(v) for v in table.values()}), 1)
                self.assertEqual(table["point"].dtype, int)


if __name__ == "__main__":
    unittest.main()
