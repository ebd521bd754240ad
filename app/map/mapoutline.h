// Coastline outlines: the points of every "*.map" file of the system folder.
//
// A file is a sequence of 8-byte records, int32 latitude then int32
// longitude, little-endian, in units of 90 / 2^31 and 180 / 2^31 degrees;
// a (0, 0) record ends a polyline.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct MapPoint {
    int32_t lat = 0;
    int32_t lon = 0;
};

inline constexpr double MapLatUnit = 90.0 / 2147483648.0;   // degrees per raw unit
inline constexpr double MapLonUnit = 180.0 / 2147483648.0;

struct MapOutline {
    std::vector<MapPoint> MapPoints;
    bool MapLoaded = false;  // set once a file was read to its end

    // The points as unit vectors (MapView::LtoSe), for the round view; made
    // again whenever MapPoints was replaced or grew.
    struct Vec {
        double x, y, z;
    };
    const std::vector<Vec>& UnitVectors() const;

private:
    mutable std::vector<Vec> vectors_;
    mutable const MapPoint* vectorsOf_ = nullptr;
};

// Appends the whole records of DATA (SIZE bytes) to POINTS; a trailing
// partial record is left out. Returns the number of records appended.
size_t AppendMapRecords(const uint8_t* data, size_t size, std::vector<MapPoint>& points);

// Appends every record of the file at PATH to OUTLINE.MapPoints. True when
// the file was read to its end (MapLoaded is then set); false when it could
// not be opened or a read failed (what was read before stays).
bool LoadMap(const std::string& path, MapOutline& outline);

// Loads every file of FOLDER whose name ends in ".map" (any case), in name
// order, after reserving room for 90000 points. Returns the number of files
// read to their end.
int LoadMaps(const std::string& folder, MapOutline& outline);
