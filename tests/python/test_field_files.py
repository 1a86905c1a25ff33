"""The field files of --vtk read with the VTK library's own XML reader and
compared with the result file of the same run."""

import unittest
import xml.etree.ElementTree as ET

import numpy as np

from kalotra import read_result
from kalotra_run import Run, example

try:
    import vtk
    from vtk.util.numpy_support import vtk_to_numpy
except ImportError:  # pragma: no cover
    vtk = None


def read_vtr(path):
    """(x, y, {name: array shaped (NY, NX) or (NY, NX, 3)}) of a field file."""
    reader = vtk.vtkXMLRectilinearGridReader()
    reader.SetFileName(str(path))
    reader.Update()
    grid = reader.GetOutput()
    nx, ny, nz = grid.GetDimensions()
    assert nz == 1
    data = grid.GetPointData()
    fields = {}
    for k in range(data.GetNumberOfArrays()):
        a = vtk_to_numpy(data.GetArray(k))
        fields[data.GetArrayName(k)] = a.reshape((ny, nx) + a.shape[1:])
    x = vtk_to_numpy(grid.GetXCoordinates())
    y = vtk_to_numpy(grid.GetYCoordinates())
    return x, y, fields


def central_slopes(f, x, axis):
    """Difference quotients of f along axis: central inside, one-sided at the ends."""
    f = np.moveaxis(f, axis, 0)
    out = np.empty_like(f)
    n = len(x)
    for k in range(n):
        lo, hi = max(k - 1, 0), min(k + 1, n - 1)
        out[k] = (f[hi] - f[lo]) / (x[hi] - x[lo])
    return np.moveaxis(out, 0, axis)


@unittest.skipUnless(vtk, "python3-vtk9 is needed to read the field files")
class FieldFilesAgainstResultFile(unittest.TestCase):
    def check_point(self, vtr, p):
        x, y, f = read_vtr(vtr)
        NX, NY, NYC, NYSI, top = p["NX"], p["NY"], p["NYC"], p["NYSI"], p["JSURF"] - 1
        np.testing.assert_allclose(x, p["x"], rtol=1e-15)
        np.testing.assert_allclose(y, p["y"], rtol=1e-15)
        np.testing.assert_array_equal(f["Potential"], p["potential"])
        region = np.ones((NY, NX))
        region[:top] = 0
        region[top + NYSI:] = 2
        # The gate electrode: from the insulator's top face up, over the channel (0 ... L).
        gate_x = (p["x"] >= -1e-9) & (p["x"] <= p["length"] * 1e4 * (1 + 1e-6))
        gate_y = p["y"] <= -p["oxide_thickness"] * 1e4 * (1 - 1e-6)
        region[np.ix_(gate_y, gate_x)] = 3
        np.testing.assert_array_equal(f["Region"], region)
        silicon = slice(top, top + NYSI)
        carrier = slice(top, top + NYC)
        np.testing.assert_array_equal(f["NetDoping"][silicon], p["net_doping"])
        self.assertFalse(f["NetDoping"][f["Region"] != 1].any())
        # Field: -grad V in V/cm, from the result file's potential and coordinates.
        xc, yc = p["x"] * 1e-4, p["y"] * 1e-4
        np.testing.assert_allclose(f["ElectricField"][..., 0], -central_slopes(p["potential"], xc, 1),
                                   rtol=1e-12, atol=1e-9)
        np.testing.assert_allclose(f["ElectricField"][..., 1], -central_slopes(p["potential"], yc, 0),
                                   rtol=1e-12, atol=1e-9)
        carriers = ["electron", "hole"] if "hole_density" in p else \
            ["electron" if p["channel"] == "N" else "hole"]
        ut, ni = p["thermal_voltage"], p["intrinsic_density"]
        for c in carriers:
            name = c.capitalize()
            np.testing.assert_array_equal(f[f"{name}Density"][carrier], p[f"{c}_density"])
            self.assertFalse(f[f"{name}Density"][f["Region"] != 1].any())
            for kind, record in (("MobilityLateral", "mobility_lateral"),
                                 ("MobilityTransversal", "mobility_transversal")):
                np.testing.assert_array_equal(f[name + kind][carrier], p[f"{c}_{record}"])
            j = f[f"{name}CurrentDensity"][carrier]
            np.testing.assert_array_equal(j[..., 0], p[f"{c}_current_lateral"])
            np.testing.assert_array_equal(j[..., 1], p[f"{c}_current_transversal"])
            self.assertFalse(j[..., 2].any())
            # Quasi-Fermi level from potential and density: V -+ UT ln(c / ni).
            sign = -1.0 if c == "electron" else 1.0
            expect = p["potential"][carrier] + sign * ut * np.log(p[f"{c}_density"] / ni)
            np.testing.assert_allclose(f[f"{name}QuasiFermiLevel"][carrier], expect, rtol=0, atol=1e-9)
        if "generation" in p:
            np.testing.assert_array_equal(f["AvalancheGeneration"][carrier], p["generation"])
        for c in ("electron", "hole"):
            if f"{c}_temperature" in p:
                np.testing.assert_array_equal(f[f"{c.capitalize()}Temperature"][carrier],
                                              p[f"{c}_temperature"])

    def test_fields_and_collection_of_each_model(self):
        for name in ("nmos_2d", "soi_2d", "nmos_avl", "pmos_hot"):
            with self.subTest(name):
                run = Run(example(name), stem=name, args=("--vtk", "fields"))
                self.addCleanup(run.cleanup)
                points = read_result(run.path(".res"))
                entries = ET.parse(run.dir / "fields" / f"{name}.pvd").getroot().find("Collection")
                entries = list(entries)
                self.assertEqual(len(entries), len(points))
                for k, (entry, p) in enumerate(zip(entries, points), start=1):
                    self.assertEqual(entry.get("file"), f"{name}_{k:04d}.vtr")
                    self.assertEqual(int(entry.get("timestep")), k)
                    for v in ("US", "UG", "UD", "UB"):
                        self.assertEqual(float(entry.get(f"{v}_V")), p[v])
                    self.check_point(run.dir / "fields" / entry.get("file"), p)


if __name__ == "__main__":
    unittest.main()
