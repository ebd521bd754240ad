// What the layer tests share: scenes set up as a paint sets them, a colour
// set whose slots all differ, a small database with every navaid kind, a
// plan, control centres written to the centre library's file, and painting
// into the recording canvas or an image.
#pragma once
#include "canvasrecorder.h"
#include "maptest.h"
#include "navitems.h"
#include "testsupport.h"

#include "craftdlg.h"
#include "layerdraw.h"
#include "maplayers.h"
#include "mappaint.h"
#include "settings.h"
#include "settingskey.h"

#include <cstring>
#include <string>
#include <vector>

namespace maptest {

// Every slot its own colour, none of them a colour the layers use by name
// (red, blue, silver, grey, black, the surface colours); a white background.
inline ColorSet distinctColors() {
    ColorSet c;
    auto* slot = reinterpret_cast<TColor*>(&c);
    for (int i = 0; i < 26; ++i) slot[i] = TColor((100 + 3 * i) | (200 - 5 * i) << 8 | (20 + 7 * i) << 16);
    c.MapBackGroundColor = clWhite;
    return c;
}

inline QColor q(TColor c) { return ToQColor(c); }

// A scene of a WIDTH x HEIGHT canvas at ZOOM around (LAT, LON) with the
// distinct colours, nothing switched on, ready for a layer to be called as
// the pipeline calls it.
inline MapScene makeScene(bool flat, int zoom, double lat, double lon, int width = 800, int height = 600) {
    MapScene s;
    s.FirstPaint = false;
    s.colors = distinctColors();
    setView(s.view, flat, width, height, zoom, lat, lon);
    s.view.SymbolSize = width / 40;
    s.view.LabelRects.Reset(0, 0, width, height);
    return s;
}

// Sets the symbol size for LARGE symbols, as a paint does.
inline void setLarge(MapScene& s, bool large) {
    s.view.LargeSymbols = large;
    s.view.SymbolSize = large ? s.view.CanvasWidth / 15 : s.view.CanvasWidth / 40;
}

inline void allNavaidLayers(MapToggles& t, bool on) {
    t.ShowVor = t.ShowIls = t.ShowNdb = t.ShowAirports = t.ShowAtis = on;
    t.ShowIm = t.ShowMm = t.ShowOm = t.ShowFixes = t.ShowCenters = t.ShowZones = on;
    t.ShowJRoutes = t.ShowVAwys = on;
}

inline BglItem withFreq(BglItem b, double freq) {
    b.Freq = freq;
    return b;
}

// A segment record of an airway (type 13 or 14) named ID.
inline BglItem segment(int type, const char* id, double lat1, double lon1, double lat2, double lon2) {
    BglItem b = krvtest::navaid(type, id, lat1, lon1);
    b.Course = lat2;
    b.Range = lon2;
    return b;
}

// A runway at (LAT, LON): surface CODE, heading, length and width in feet.
inline BglItem runway(const char* id, double lat, double lon, double code, double heading, double length,
                      double width) {
    BglItem b = krvtest::navaid(NAV_RWY, id, lat, lon);
    b.Freq = code;
    b.Course = heading;
    b.Range = length;
    b.MagDev = width;
    return b;
}

inline BglItem ils(const char* id, double lat, double lon, double freq, double course) {
    BglItem b = withFreq(krvtest::navaid(NAV_ILS, id, lat, lon), freq);
    b.Course = course;
    return b;
}

// One of every kind around (LAT, LON), within a tenth of a degree or so.
inline std::vector<BglItem> everyKind(double lat, double lon) {
    return {
        withFreq(krvtest::navaid(NAV_VOR, "VAB", lat + 0.05, lon - 0.08, "VICTOR ALPHA"), 114.5),
        withFreq(krvtest::navaid(NAV_NDB, "NB", lat - 0.06, lon + 0.07, "NOVEMBER BRAVO"), 350),
        ils("IZZ", lat - 0.02, lon - 0.03, 110.3, 140),
        krvtest::navaid(NAV_APT, "LSZZ", lat, lon, "ZED FIELD"),
        runway("14", lat + 0.004, lon - 0.004, 0, 140, 10000, 150),
        krvtest::navaid(NAV_FIX, "FIXAB", lat + 0.08, lon + 0.06),
        withFreq(krvtest::navaid(NAV_ATIS, "ATZ", lat + 0.01, lon + 0.02), 128.5),
        krvtest::navaid(NAV_IM, "IM", lat - 0.005, lon - 0.006),
        krvtest::navaid(NAV_MM, "MM", lat - 0.01, lon - 0.012),
        krvtest::navaid(NAV_OM, "OM", lat - 0.03, lon - 0.036),
        segment(NAV_JRT, "J55", lat - 0.12, lon - 0.12, lat + 0.12, lon + 0.1),
        segment(NAV_VAWY, "V12", lat + 0.1, lon - 0.15, lat - 0.1, lon + 0.14),
    };
}

// Replaces the engine's plan with ITEMS.
inline void setPlan(const std::vector<PlanItem>& items) {
    static bool created = false;
    if (!created) PlanCreate();
    created = true;
    PlanClear();
    for (const PlanItem& p : items) PlanAddItem(&p);
}

inline PlanItem planItem(int type, const char* id, double lat, double lon, double freq, double legDist,
                         double heading, const char* name = nullptr) {
    PlanItem p = krvtest::planItem(type, id, lat, lon, 0, name);
    p.Freq = freq;
    p.LegDist = legDist;
    p.Heading = heading;
    return p;
}

// Writes ENTRIES as the centre library's file into FOLDER, makes FOLDER the
// program's system folder and has the library read it.
inline void setCentres(const std::string& folder, const std::vector<BglItem>& entries) {
    std::vector<uint8_t> bytes = {'K', 'V', 'C', 'C'};
    for (uint32_t v : {1u, uint32_t(entries.size()), uint32_t(sizeof(BglItem))})
        for (int b = 0; b < 4; ++b) bytes.push_back(uint8_t(v >> (8 * b)));
    for (const BglItem& e : entries) {
        const auto* p = reinterpret_cast<const uint8_t*>(&e);
        bytes.insert(bytes.end(), p, p + sizeof e);
    }
    krvtest::writeFile(folder + "/CENTERS.KVC", bytes);
    krv::Settings settings(krvtest::settingsDir());
    settings.writeString(krv::SettingsKey, "ProgramPath", folder);
    OpenCenterDatabase();
}

inline BglItem centre(const char* id, double lat, double lon, double freq, double range, int32_t flags) {
    BglItem b = withFreq(krvtest::navaid(NAV_DUM, id, lat, lon), freq);
    b.Range = range;
    b.Flags = flags;
    return b;
}

inline PaintTarget target(const MapView& v) {
    PaintTarget t;
    t.width = v.CanvasWidth;
    t.height = v.CanvasHeight;
    return t;
}

// The whole paint, recorded.
inline void record(MapScene& s, RecordingCanvas& canvas) {
    QPainter p(&canvas);
    DrawMapPaint(s, p, target(s.view));
}

// The whole paint, as pixels.
inline QImage picture(MapScene& s) {
    QImage img(s.view.CanvasWidth, s.view.CanvasHeight, QImage::Format_RGB32);
    QPainter p(&img);
    DrawMapPaint(s, p, target(s.view));
    return img;
}

}  // namespace maptest
