// The map's view model: centre, zoom, the flat (equirectangular) and round
// (orthographic) projections, the conversions between latitude/longitude and
// canvas pixels, and the great-circle helpers the map draws with.
//
// Degrees throughout, north and east positive. The main window owns one
// MapView (inside its MapScene, mappaint.h); the view operations here change
// the state only — the caller updates the location bar and repaints.
#pragma once
#include "maplabels.h"

#include <cstdint>
#include <string>

class MapView {
public:
    // ---- state ----
    bool FlatView = true;
    double CenterLat = 0, CenterLon = 0;
    // Flat window: north/south latitude, west/east longitude.
    double MapTop = 90, MapBottom = -90, MapLeft = -180, MapRight = 180;
    int32_t ZoomLevel = 1;      // 1..14
    int32_t Magnification = 1;  // 2^(ZoomLevel-1)
    // Round view: globe radius as a fraction of half the canvas width and
    // height; kept > 0.
    double Convx = 1, Convy = 1;
    int32_t OrgX = 0, OrgY = 0;  // added to every projected point
    int32_t CanvasWidth = 0, CanvasHeight = 0;
    double RotMatrix[3][3] = {};
    bool MatrixValid = false;
    int32_t SymbolSize = 0;
    int32_t SymbolTransition = 6;
    bool LargeSymbols = false;
    double LastBearing = 0;     // initial true course of the last gcDist
    LabelPlacer LabelRects;     // rectangles taken during the current paint

    static constexpr int32_t MaxZoomLevel = 14;
    // Sphere of gcDist and MetresToPixels: one degree of arc is 111130.5556 m.
    static constexpr double EarthRadius = 6367311.808277459;
    static constexpr double MetresPerDegree = 111130.5556;

    // ---- conversions ----
    // Canvas point of (LON, LAT); true when the point is visible. Hidden
    // points still get coordinates. Coordinates are held within +-2^30.
    bool LtoC(int32_t& x, int32_t& y, double lon, double lat);
    // LtoC of the point whose LtoSe vector is (X, Y, Z), for callers that
    // keep the vectors of many points (both projections).
    bool LtoCSe(int32_t& x, int32_t& y, double lon, double lat, double X, double Y, double Z);
    // Geographic point under canvas point (X, Y); false off the globe (round
    // view) or on an empty canvas.
    bool CtoL(int32_t x, int32_t y, double& lon, double& lat);
    // Unit vector of (LON, LAT): X = cos(lat)sin(lon), Y = sin(lat), Z = cos(lat)cos(lon).
    static void LtoSe(double lon, double lat, double& X, double& Y, double& Z);
    // Latitude/longitude of the unit vector (X, Y, Z).
    static void CtoSe(double& lat, double& lon, double X, double Y, double Z);
    // Latitude/longitude and length of any vector (X, Y, Z); a zero vector
    // gives NaN for both angles.
    static void SeToL(double& lat, double& lon, double& radius, double X, double Y, double Z);
    // Midpoint of the great circle between two points (NaN for antipodes).
    static void GcMidpoint(double& lat, double& lon, double lat1, double lon1, double lat2,
                           double lon2);
    // Folds a latitude beyond a pole back (longitude + 180), then brings the
    // longitude into [-180, 180].
    static void Fixup(double& lon, double& lat);
    // Great-circle distance in metres; sets LastBearing.
    double gcDist(double lat1, double lon1, double lat2, double lon2);
    // Pixels for a distance in metres at the current scale (truncated).
    int32_t MetresToPixels(double metres) const;
    // Rotation matrix of the round view from the centre; sets MatrixValid.
    void Mcalc();

    // ---- view operations ----
    // Scale and flat window for a canvas of WIDTH x HEIGHT, keeping the flat
    // window's midpoint (which becomes the centre in the flat view).
    void Size(int32_t width, int32_t height);
    // Centres the view on (LAT, LON), keeping the flat window's span.
    void CenterAt(double lat, double lon);
    // One level closer. At the last level shows "Maximum zoom factor
    // reached", changes nothing and returns false.
    bool ZoomIn();
    // One level back; false (nothing changes) at level 1.
    bool ZoomOut();
    // The whole world at level 1.
    void ZoomAll();
    // Flat or round projection, re-derived for the current canvas size.
    void SetFlatView(bool flat);

    // The status bar text of the centre (and, flat, the window size in nm).
    std::string LocationBarText() const;

    // Midpoint of the flat window.
    double FlatMidLat() const { return (MapTop + MapBottom) / 2; }
    double FlatMidLon() const { return (MapLeft + MapRight) / 2; }

private:
    // Shifts the flat window (span kept) so its midpoint is (LAT, LON).
    void shiftFlatTo(double lat, double lon);
};
