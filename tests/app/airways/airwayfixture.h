// Shared pieces of the fix and route import tests: a simulator folder and an
// output folder of the test's own, the scenery written by the test-scenery
// generator, and readers of the import's files that know only their formats.
#pragma once
#include "../scanner/scanfixture.h"

#include "bglscan.h"
#include "scenerygen.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace airwaytest {

using namespace krvtest;
using scantest::Record;
using scantest::Report;

// ---- positions in the units of the files ----
// Degrees of waypoint units, as the import converts them.
inline double latOf(int32_t metres) { return metres / 111130.5555555556; }
inline double lonOf(int32_t units) { return units * 180.0 / 2147483647.0; }
// Raw units of a database record (nearest, halves to even).
inline int32_t recordLat(double degrees) { return int32_t(std::nearbyint(degrees / 90.0 * 5000875.0)); }
inline int32_t recordLon(double degrees) { return int32_t(std::nearbyint(degrees * 16777216.0 / 360.0)); }

// Metres of one degree of latitude on the import's sphere.
constexpr double kMetresPerDegree = 6367311.808277459 * 3.14159265358979323846 / 180.0;

// A waypoint given in degrees, stored in waypoint units.
inline WaypointEntry waypoint(const std::string& key, double lat, double lon) {
    return {waypointLatitude(lat), waypointLongitude(lon), key};
}

// The lines of a text file whose lines end with CR LF; a last line without
// its end counts as a line too (and fails the CR LF expectation).
inline std::vector<std::string> crlfLines(const std::string& path) {
    const std::string text = readText(path);
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        out.push_back(text.substr(start, end - start));
    if (start < text.size()) out.push_back(text.substr(start) + "<no CR LF>");
    return out;
}

// "NAME lat lon lat lon" of a leg between two waypoints, as printf writes it.
inline std::string legLine(const std::string& name, const WaypointEntry& from, const WaypointEntry& to) {
    char buf[200];
    std::snprintf(buf, sizeof buf, "%s %.4f %.4f %.4f %.4f", name.c_str(), latOf(from.lat), lonOf(from.lon),
                  latOf(to.lat), lonOf(to.lon));
    return buf;
}

// A simulator folder and the folder the import writes below.
class ImportRig {
public:
    TempDir sim, out;
    TBglScanObject scanner;
    std::vector<Report> reports;

    ImportRig() {
        scanner.ImportSimFolder = sim.path().string();
        scanner.ImportFolder = out.path().string();
        scanner.OnBglErrorEvent = [this](TBglScanObject*, uint32_t code, const std::string& text) {
            reports.push_back({code, text});
        };
    }
    // Writes BYTES as RELATIVE below the simulator folder; returns the host path.
    std::string put(const std::string& relative, const Bytes& bytes) const {
        const fs::path p = sim.path() / relative;
        fs::create_directories(p.parent_path());
        writeFile(p.string(), bytes);
        return p.string();
    }
    std::string put(const std::string& relative, const std::vector<AirwaySection>& sections) const {
        SceneryBuilder b;
        b.airways = sections;
        return put(relative, b.build());
    }
    AirwayImportResult run() { return scanner.BuildAirwayNetwork(); }

    // An output file by its relative name (the folder case as written).
    std::string file(const std::string& relative) const { return scanner.AirwayFilePath(relative); }
    bool exists(const std::string& relative) const { return fs::exists(file(relative)); }
    std::vector<Record> records(const std::string& relative) const { return scantest::readRecords(file(relative)); }
    std::vector<std::string> lines(const std::string& relative) const { return crlfLines(file(relative)); }
};

// The lower-cased host path, as the file list holds it.
inline std::string lowered(std::string path) {
    for (char& c : path)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return path;
}

}  // namespace airwaytest
