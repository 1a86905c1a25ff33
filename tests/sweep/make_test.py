#!/usr/bin/python3
"""Writing the decks of a sweep from a template."""
import subprocess
import sys
import unittest

from sweep_fixture import STAND_IN, SweepTest, call, read_csv


def params_with(extra):
    """Values for both placeholders of the template and one more parameter."""
    return ["--param", "L=1E-4", "--param", "UG=1", "--param", extra]


class MakeTest(SweepTest):

    def test_product_of_the_param_lists(self):
        self.make()
        cases = read_csv(self.run_dir / "cases.csv")
        self.assertEqual([(c["case"], c["deck"], c["L"], c["UG"]) for c in cases], [
            ("case_0001", "case_0001/dev.deck", "1E-4", "1"),
            ("case_0002", "case_0002/dev.deck", "1E-4", "2.5"),
            ("case_0003", "case_0003/dev.deck", "5E-5", "1"),
            ("case_0004", "case_0004/dev.deck", "5E-5", "2.5"),
            ("case_0005", "case_0005/dev.deck", "1E-5", "1"),
            ("case_0006", "case_0006/dev.deck", "1E-5", "2.5"),
        ])
        self.assertEqual((self.run_dir / "case_0004" / "dev.deck").read_text(),
                         "STAND-IN SWEEP L=5E-5\nDEVICE C=N L=5E-5 W=1E-3 T=2E-6\n"
                         "BIAS UD=0.1 UG=2.5\nSTEP DG=1 NG=1\nEN\n")

    def test_table_rows_keep_line_ends_and_doping_file(self):
        self.template.write_bytes(b"T {L}\r\nDEVICE L={L}\r\nEN\r\n")
        self.template.with_suffix(".dop").write_bytes(b"\x08\x00\x00\x00doping")
        table = self.dir / "cases.csv"
        table.write_text("L\n1E-4\n\n2E-5\n")
        self.make("--table", table)
        self.assertEqual((self.run_dir / "case_0002" / "dev.deck").read_bytes(),
                         b"T 2E-5\r\nDEVICE L=2E-5\r\nEN\r\n")
        self.assertEqual((self.run_dir / "case_0001" / "dev.dop").read_bytes(), b"\x08\x00\x00\x00doping")
        self.assertEqual(len(read_csv(self.run_dir / "cases.csv")), 2)

    def test_refused_requests_name_the_fault_and_write_nothing(self):
        # Line 2 is "DEVICE C=N L=" + value + " W=1E-3 T=2E-6": 72 columns with 45 digits, 73 with 46.
        tables = {"short row": b"L,UG\n1E-4,1\n2E-4\n",
                  "new statement": b'L,UG\n1E-4,1\n2E-4,"1\nOP MODEL=AVL"\n',
                  "empty cell": b"L,UG\n1E-4,1\n2E-4, \n",
                  "not UTF-8": b"L,UG\n1E-4,1\n2E-4,\xb5\n"}
        t = {what: self.dir / f"t{k}.csv" for k, what in enumerate(tables)}
        for what, text in tables.items():
            t[what].write_bytes(text)
        cases = [
            ("placeholder without a value", ["--param", "L=1E-4"],
             f"case_0001: {self.template} line 3: no value for {{UG}}"),
            ("line beyond column 72", ["--param", f"L={'1' * 45},{'1' * 46}", "--param", "UG=1"],
             f"case_0002: {self.template} line 2 is 73 columns long, beyond the 72 columns read"),
            ("unknown name", params_with("TOX=1"), "parameter TOX: the template has no placeholder {TOX}"),
            ("name given twice", params_with("L=2"), "parameter L given twice"),
            ("empty value", ["--param", "L=1,,2", "--param", "UG=1"], "--param L=1,,2: empty value"),
            ("no name", ["--param", "=1"], "--param =1: expected NAME=VALUE"),
            ("both table and params", ["--table", t["short row"], "--param", "L=1"], "either --param lists or --table"),
            ("short table row", ["--table", t["short row"]], f"{t['short row']} line 3: 1 values for 2 columns"),
            ("a new statement in a --param value", ["--param", "L=1E-4", "--param", "UG=1,2\nOP MODEL=AVL"],
             "case_0002 (--param): the value '2\\nOP MODEL=AVL' of UG holds the control character U+000A"),
            ("a new statement in a table cell", ["--table", t["new statement"]],
             f"case_0002 ({t['new statement']} line 4): the value '1\\nOP MODEL=AVL' of UG holds the "
             f"control character U+000A"),
            ("a tab", ["--param", "L=1E-4", "--param", "UG=1\t2"], "the value '1\\t2' of UG holds the control "
             "character U+0009"),
            ("a carriage return", ["--param", "L=1E\r-4", "--param", "UG=1"], "U+000D"),
            ("not Latin-1", ["--param", "L=1E-4", "--param", "UG=1\u20ac"],
             "case_0001 (--param): the value '1\u20ac' of UG holds '\u20ac', which is not a Latin-1 character"),
            ("an empty cell", ["--table", t["empty cell"]],
             f"case_0002 ({t['empty cell']} line 3): the value '' of UG is empty"),
            ("a table that is not UTF-8", ["--table", t["not UTF-8"]], f"{t['not UTF-8']} line 3: not UTF-8 text"),
        ]
        for what, args, message in cases:
            with self.subTest(what):
                status, out, err = call("make", self.template, *args, "--out", self.run_dir)
                self.assertEqual(status, 2)
                self.assertIn(message, err)
                self.assertFalse(self.run_dir.exists())

    def test_a_template_whose_name_starts_with_a_dash(self):
        template = self.dir / "-dev.deck"
        template.write_text(self.template.read_text())
        status, _, err = call("make", template, "--param", "L=1E-4", "--param", "UG=1", "--out", self.run_dir)
        self.assertEqual(status, 0, err)
        status, out, err = call("run", self.run_dir, "--kalotra", STAND_IN)
        self.assertEqual(status, 0, out + err)
        self.assertTrue((self.run_dir / "case_0001" / "-dev.csv").is_file())

    def test_an_existing_sweep_is_not_overwritten(self):
        self.make()
        status, _, err = call("make", self.template, "--param", "L=1", "--param", "UG=1", "--out", self.run_dir)
        self.assertEqual(status, 2)
        self.assertIn("already holds a sweep", err)
        self.assertEqual(len(read_csv(self.run_dir / "cases.csv")), 6)

    def test_new_decks_in_old_case_folders_run_again(self):
        self.make()
        call("run", self.run_dir, "--kalotra", STAND_IN)
        (self.run_dir / "cases.csv").unlink()
        self.make("--param", "L=2E-4", "--param", "UG=1")
        self.log.unlink()
        call("run", self.run_dir, "--kalotra", STAND_IN)
        self.assertEqual(self.runs(), ["case_0001"])
        first = read_csv(self.run_dir / "case_0001" / "dev.csv")[0]
        self.assertAlmostEqual(float(first["ID_2D_A"]), 1 / 2e-4 * 1e-6, delta=1e-12)  # the new L


class StandardLibraryTest(unittest.TestCase):

    def test_the_tool_loads_only_standard_modules(self):
        # A cluster node may lack numpy and the plotting packages: block them and list what loads
        # (without the site hooks, which load packages of their own).
        probe = ("import sys\n"
                 "for m in ('numpy', 'pandas', 'matplotlib', 'vtk'): sys.modules[m] = None\n"
                 "import kalotra.sweep, kalotra.__main__\n"
                 "from kalotra import sweep_cases, sweep_collect, sweep_engines\n"
                 "names = {m.split('.')[0] for m, module in sys.modules.items() if module}\n"
                 "print(sorted(names - set(sys.stdlib_module_names) - {'kalotra', '__main__'}))\n")
        done = subprocess.run([sys.executable, "-S", "-c", probe], capture_output=True, text=True)
        self.assertEqual((done.stdout, done.stderr), ("[]\n", ""))


if __name__ == "__main__":
    unittest.main()
