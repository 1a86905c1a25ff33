// VTK XML field files of the bias points and their collection file.
#include "exports/field_files.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "core/grid_record.h"
#include "core/scales.h"
#include "exports/number_text.h"
#include "io/replace_file.h"

namespace fs = std::filesystem;

namespace {

// One inline ASCII data array of doubles (or whole numbers as Int32).
void data_array(std::string& s, const std::string& name, int components, bool integer,
                const std::vector<double>& values) {
    s += "        <DataArray type=\"";
    s += integer ? "Int32" : "Float64";
    s += "\" Name=\"" + name + "\"";
    // The attribute is left out for one component, which is the VTK default.
    if (components > 1) s += " NumberOfComponents=\"" + std::to_string(components) + "\"";
    s += " format=\"ascii\">\n";
    for (std::size_t k = 0; k < values.size(); ++k) {
        // Rows hold six values: index 0, 6, 12 start one with the indent, and index 5, 11 or the
        // last value ends it. Eight values give a row of six and a row of two; an empty array
        // writes no row.
        s += k % 6 == 0 ? "          " : " ";
        s += integer ? std::to_string(static_cast<int>(values[k])) : number_text(values[k]);
        if (k % 6 == 5 || k + 1 == values.size()) s += '\n';
    }
    s += "        </DataArray>\n";
}

// The grid-line coordinates of one direction in micrometres.
std::vector<double> microns(const double* scaled, int n) {
    std::vector<double> v(n);
    // The factor 1e4 turns centimetres into micrometres, so scaled[k] * SCL.L0 has to be a length
    // in centimetres.
    for (int k = 0; k < n; ++k) v[k] = scaled[k] * SCL.L0 * 1e4;
    return v;
}

}  // namespace

void write_rectilinear_grid(const fs::path& path, const std::vector<NodeField>& fields) {
    // VTK extents are inclusive point indices from 0, so 66 lines in x give "0 65". The grid is
    // one plane in z, hence "0 0", and the single piece covers the whole extent.
    const std::string extent = "0 " + std::to_string(GRD.NX - 1) + " 0 " + std::to_string(GRD.NY - 1) + " 0 0";
    std::string s = "<?xml version=\"1.0\"?>\n"
                    "<VTKFile type=\"RectilinearGrid\" version=\"1.0\" byte_order=\"LittleEndian\">\n"
                    "  <RectilinearGrid WholeExtent=\"" + extent + "\">\n"
                    "    <Piece Extent=\"" + extent + "\">\n"
                    "      <PointData Scalars=\"Potential\" Vectors=\"ElectricField\">\n";
    // VTK reads point data with x varying fastest, so each field must hold its NX * NY nodes in
    // that order.
    for (const NodeField& f : fields) data_array(s, f.name, f.components, f.integer, f.values);
    s += "      </PointData>\n      <Coordinates>\n";
    // Lines are numbered from 1 here; microns() reads NX consecutive doubles from the address of
    // the first.
    data_array(s, "x_um", 1, false, microns(&GRD.X(1), GRD.NX));
    data_array(s, "y_um", 1, false, microns(&GRD.Y(1), GRD.NY));
    data_array(s, "z_um", 1, false, {0.0});
    s += "      </Coordinates>\n    </Piece>\n  </RectilinearGrid>\n</VTKFile>\n";
    replace_file("field file", path, s);
}

void write_collection(const fs::path& path, const std::vector<CollectionEntry>& entries) {
    std::string s = "<?xml version=\"1.0\"?>\n"
                    "<VTKFile type=\"Collection\" version=\"0.1\" byte_order=\"LittleEndian\">\n"
                    "  <Collection>\n";
    // The entries carry all points so far, because the file is rewritten whole each time.
    for (const CollectionEntry& e : entries) {
        const PointSummary& p = e.point;
        s += "    <DataSet timestep=\"" + std::to_string(p.point) + "\" group=\"\" part=\"0\" file=\"" +
             e.file + "\" US_V=\"" + number_text(p.US) + "\" UG_V=\"" + number_text(p.UG) +
             "\" UD_V=\"" + number_text(p.UD) + "\" UB_V=\"" + number_text(p.UB) + "\"/>\n";
    }
    s += "  </Collection>\n</VTKFile>\n";
    replace_file("field file", path, s);
}
