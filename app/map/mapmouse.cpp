/*
 * Helpers for the map's mouse tools: the rubber-band line drawn as a great circle, the text shown
 * for a measured drag, the nearest shown navaid to a point, and turning a navaid record into a
 * flight-plan item or finding plan items that match one. RubberBandLines and MeasureText work
 * through the view's projection and distance routines. NearestNavaid admits only types whose
 * toggles NearestCounts reports as on.
 */
#include "mapmouse.h"

#include "shell/textformat.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

std::vector<QPolygon> RubberBandLines(MapView& view, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    std::vector<QPolygon> lines;
    if (x1 == x2 && y1 == y2) return lines;
    double lon1, lat1, lon2, lat2;
    // If either end does not map to a longitude and latitude, nothing is drawn.
    if (!view.CtoL(x1, y1, lon1, lat1) || !view.CtoL(x2, y2, lon2, lat2)) return lines;
    double ax, ay, az, bx, by, bz;
    // Both ends become 3D points; interpolating the straight chord between them and converting
    // back gives points along the great circle.
    MapView::LtoSe(lon1, lat1, ax, ay, az);
    MapView::LtoSe(lon2, lat2, bx, by, bz);
    const double dx = double(x2) - x1, dy = double(y2) - y1;
    // About one point per 3 pixels of screen length: a 300-pixel drag gives n = 100 and 99
    // interior points after the start.
    const int n = int(std::trunc(std::sqrt(dx * dx + dy * dy))) / 3;
    QPolygon line;
    line << QPoint(x1, y1);
    double lastLon = lon1;
    for (int i = 1; i < n; ++i) {
        const double f = double(i) / n;
        double lat, lon, r;
        MapView::SeToL(lat, lon, r, ax + f * (bx - ax), ay + f * (by - ay), az + f * (bz - az));
        // Points whose conversion back is not finite are skipped.
        if (!std::isfinite(lat) || !std::isfinite(lon)) continue;
        int32_t x, y;
        view.LtoC(x, y, lon, lat);
        // On the flat view a jump of over 100 degrees of longitude means the path crossed the
        // map's edge, so the polyline is split there rather than drawn across the whole map.
        if (view.FlatView && std::fabs(lon - lastLon) > 100) {
            if (line.size() > 1) lines.push_back(line);
            line.clear();
        }
        line << QPoint(x, y);
        lastLon = lon;
    }
    if (line.size() > 1) lines.push_back(line);
    return lines;
}

std::string MeasureText(MapView& view, double lat1, double lon1, double lat2, double lon2) {
    const double d = view.gcDist(lat1, lon1, lat2, lon2);
    // LastBearing is read right after gcDist, so the two calls must stay in this order.
    const double course = view.LastBearing;
    double variation = 0;
    GetMagVarEx(lat1, lon1, &variation);
    // The variation is added to the true course and wrapped into 0..360, e.g. 350 + 15 = 365
    // becomes 5.
    double magnetic = course + variation;
    if (magnetic > 360) magnetic -= 360;
    if (magnetic < 0) magnetic += 360;
    // The distance is divided by 1852, the metres in a nautical mile.
    return FormatText("(%8.6f, %8.6f) to (%8.6f, %8.6f), %10.1f nm,  %1.1f degrees (%1.1f magnetic)", lat1, lon1,
                      lat2, lon2, d / 1852, course, magnetic);
}

bool NearestCounts(int type, NearestFor kind, const MapToggles& t) {
    switch (type) {
    case NAV_NDB: return t.ShowNdb;
    case NAV_VOR: return t.ShowVor;
    case NAV_APT: return t.ShowAirports;
    case NAV_FIX: return t.ShowFixes;
    default: break;
    }
    // Plan lookups consider only NDBs, VORs, airports and fixes; the other types count only for
    // other kinds of lookup.
    if (kind == NearestFor::Plan) return false;
    switch (type) {
    case NAV_ILS: return t.ShowIls;
    case NAV_IM: return t.ShowIm;
    case NAV_MM: return t.ShowMm;
    case NAV_OM: return t.ShowOm;
    case NAV_JRT: return t.ShowJRoutes;
    case NAV_VAWY: return t.ShowVAwys;
    default: return false;
    }
}

int NearestNavaid(MapView& view, const MapToggles& toggles, double lat, double lon, NearestFor kind) {
    const BglItem* db = GetNavDatabasePtr();
    const int n = GetBglItemsCount();
    if (!db) return -1;
    int best = -1;
    // Only navaids closer than this starting distance qualify; -1 comes back when the database is
    // absent or nothing shown is closer.
    double bestDist = 10001750;
    for (int i = 0; i < n; ++i) {
        if (!NearestCounts(db[i].Type, kind, toggles)) continue;
        const double d = view.gcDist(db[i].Lat, db[i].Lon, lat, lon);
        if (d < bestDist) {
            bestDist = d;
            best = i;
        }
    }
    return best;
}

PlanItem PlanItemOfNavaid(const BglItem& r, const NewItemSettings& s) {
    PlanItem p;
    // Zeroing first leaves unused name bytes and any fields not set below at zero.
    std::memset(&p, 0, sizeof p);
    std::memcpy(p.Id, r.Id, strnlen(r.Id, 5));
    std::memcpy(p.Name, r.Name, strnlen(r.Name, 30));
    p.Lat = r.Lat;
    p.Lon = r.Lon;
    p.Type = r.Type;
    // Only NDB and VOR items keep a frequency, and airports never take the manual altitude.
    p.Freq = r.Type == NAV_NDB || r.Type == NAV_VOR ? r.Freq : 0;
    p.Alt = s.manualAltitude && r.Type != NAV_APT ? s.manualAltitude_ft : r.Alt;
    p.Speed = s.manualSpeed ? s.manualSpeed_kt : 0;
    p.MagDev = r.MagDev;
    return p;
}

namespace {

// A record text without surrounding blanks, in upper case.
std::string matchKey(const char* field, size_t size) {
    // The field need not be null-terminated; strnlen stops at its size.
    std::string s(field, strnlen(field, size));
    const auto blank = [](unsigned char c) { return c == ' '; };
    while (!s.empty() && blank(s.back())) s.pop_back();
    s.erase(s.begin(), std::find_if_not(s.begin(), s.end(), blank));
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// Returns, in plan order, the indices of plan items whose Id and Name equal the record's after
// trimming spaces and upper-casing; empty when none match.
std::vector<int> PlanItemsLike(const BglItem& record) {
    const std::string id = matchKey(record.Id, sizeof record.Id);
    const std::string name = matchKey(record.Name, sizeof record.Name);
    std::vector<int> out;
    for (int i = 0; i < PlanGetCount(); ++i) {
        PlanItem p;
        PlanGetItem(&p, i);
        if (matchKey(p.Id, sizeof p.Id) == id && matchKey(p.Name, sizeof p.Name) == name) out.push_back(i);
    }
    return out;
}
