// Field files for visualisation programs: one VTK XML rectilinear-grid file
// per bias point and a collection file that lists them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "exports/node_fields.h"
#include "results/point_summary.h"

// Writes `fields` on the current grid (coordinates in micrometres, x along the
// channel, y the depth from the silicon surface) to `path` as a VTK XML
// RectilinearGrid file, replacing it whole. Throws std::runtime_error naming
// the file and the reason on failure.
void write_rectilinear_grid(const std::filesystem::path& path, const std::vector<NodeField>& fields);

// One entry of the collection: the file of a bias point and its terminal values.
struct CollectionEntry {
    std::string file;  // name relative to the collection file
    PointSummary point;
};

// Writes the collection file (ParaView data) listing `entries` in order, each as
// a time step numbered by its bias point, with its terminal voltages; the file
// is replaced whole and a failure throws as above.
void write_collection(const std::filesystem::path& path, const std::vector<CollectionEntry>& entries);
