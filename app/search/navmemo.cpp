/*
 * Builds the texts and the plan item that the navaids window derives from a BglItem record.
 * MemoLines picks a set of lines by the record's type; record texts go through FieldText and
 * Latin-1 to UTF-8 conversion, and positions through FormatLatLon. SearchPlanItem copies a record
 * into a zeroed PlanItem under the window's settings. PlanHoldsNavaid scans the engine's plan
 * through PlanGetCount and PlanGetItem, comparing idents and names as trimmed upper-case keys.
 */
#include "navmemo.h"

#include "searchlist.h"
#include "shell/coordtext.h"
#include "shell/textformat.h"

#include <cstring>

namespace {

std::string latText(double lat) { return FormatLatLon(CoordLatitude, lat); }
std::string lonText(double lon) { return FormatLatLon(CoordLongitude, lon); }

// The result stays 0 unless GetMagVarEx writes the variation.
double magVarAt(double lat, double lon) {
    double var = 0;
    GetMagVarEx(lat, lon, &var);
    return var;
}

// A record text without surrounding blanks, in upper case.
std::string matchKey(const char* field, size_t width) {
    // An all-blank or empty field gives the empty key; "  abc " gives "ABC". Once a non-blank
    // exists, find_last_not_of cannot fail.
    std::string s = UpperAscii(FieldText(field, width));
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::vector<std::string> MemoLines(const BglItem& r) {
    const double lat = r.Lat, lon = r.Lon;
    const int32_t alt = r.Alt;
    const double freq = r.Freq, range = r.Range;
    const std::string id = Latin1ToUtf8(UpperAscii(FieldText(r.Id, sizeof r.Id)));
    const std::string name = Latin1ToUtf8(UpperAscii(FieldText(r.Name, sizeof r.Name)));
    const std::string idLine = "Id: " + id, latLine = "Lat: " + latText(lat), lonLine = "Lon: " + lonText(lon);
    const std::string altLine = FormatText("Alt: %d ft", alt);
    const std::string rangeLine = FormatText("Range: %0.0f nm", range);
    // A lambda, so the variation is looked up only by the cases that show a MagVar line; airway
    // segments and unknown types never call it.
    auto magVarLine = [&] { return FormatText("MagVar: %0.2f", magVarAt(lat, lon)); };
    auto segment = [&](const char* kind) -> std::vector<std::string> {
        // Segment records carry their end point in the Course and Range fields, so those are read
        // as end latitude and longitude here.
        const double endLat = r.Course, endLon = r.Range;
        return {kind + id,
                "Intersection: " + name,
                "Start Lat: " + latText(lat),
                "Start Lon: " + lonText(lon),
                "End Lat: " + latText(endLat),
                "End Lon: " + lonText(endLon)};
    };
    // The ATIS case below keeps the name's own case, unlike the upper-cased name used elsewhere.
    switch (int(r.Type)) {
    case NAV_NDB:
        return {"Ndb " + name,  idLine,    latLine, lonLine, altLine, rangeLine,
                "Frequency: " + FormatText("%0.1f", freq), magVarLine()};
    case NAV_ILS:
        return {"Ils " + name, idLine,  latLine,   lonLine, "Frequency: " + FormatText("%0.2f", freq),
                altLine,       rangeLine, magVarLine()};
    case NAV_VOR:
        // The variation line ends with a line break of its own.
        return {"Vor " + name, idLine,  latLine,      lonLine, "Frequency: " + FormatText("%0.2f", freq),
                altLine,       rangeLine, magVarLine(), ""};
    case NAV_APT:
        return {"Airport " + name, idLine, latLine, lonLine, altLine, magVarLine()};
    case NAV_IM:
        return {"Inner Marker", latLine, lonLine, magVarLine()};
    case NAV_MM:
        return {"Middle Marker", latLine, lonLine, magVarLine()};
    case NAV_OM:
        return {"Outer Marker", latLine, lonLine, magVarLine()};
    case NAV_FIX:
        return {"Intersection " + name, idLine, latLine, lonLine, magVarLine()};
    case NAV_ATIS:
        return {"Atis Radio",
                "Name: " + Latin1ToUtf8(FieldText(r.Name, sizeof r.Name)),
                latLine,
                lonLine,
                "Frequency: " + FormatText("%0.2f", freq),
                magVarLine()};
    case NAV_JRT:
        return segment("JRoute Segment ");
    case NAV_VAWY:
        return segment("Victor Airway Segment ");
    default:
        return {};
    }
}

std::string RecordPaneText(int row, int count) {
    // Any count of 0 or below gives the empty text, whatever ROW is.
    return count > 0 ? FormatText("Rec. %d of %d", row, count) : std::string("0 items to display");
}

std::string SelectionPaneText(const BglItem& r) {
    const double lat = r.Lat, lon = r.Lon;
    return Latin1ToUtf8(FieldText(r.Id, sizeof r.Id)) + " @ " + Latin1ToUtf8(FieldText(r.Name, sizeof r.Name)) + " - " +
           FormatText("%0.2f", lat) + " / " + FormatText("%0.2f", lon);
}

bool CanBePlanItem(int type) { return type == NAV_NDB || type == NAV_VOR || type == NAV_APT || type == NAV_FIX; }

PlanItem SearchPlanItem(const BglItem& r, const PlanItemSettings& s) {
    PlanItem p;
    // Fields not set below stay 0, as do the bytes after the copied ident and name.
    std::memset(&p, 0, sizeof p);
    const int type = r.Type;
    p.Type = type;
    // strnlen stops at the record's NUL or after 5 (ident) or 30 (name) characters, whichever
    // comes first.
    std::memcpy(p.Id, r.Id, strnlen(r.Id, 5));
    std::memcpy(p.Name, r.Name, strnlen(r.Name, 30));
    p.Lat = r.Lat;
    p.Lon = r.Lon;
    const bool noRadio = type == NAV_APT || type == NAV_FIX;
    p.Freq = noRadio ? 0 : r.Freq;
    p.MagDev = noRadio ? 0 : r.MagDev;
    // With manual altitude on at 10000 ft, a VOR gets 10000 while an airport keeps its own
    // elevation.
    p.Alt = s.manualAltitude && type != NAV_APT ? s.manualAltitude_ft : r.Alt;
    p.Speed = s.manualSpeed ? s.manualSpeed_kt : 0;
    p.Course = r.Course;
    p.Range = r.Range;
    return p;
}

bool PlanHoldsNavaid(const BglItem& r) {
    const std::string id = matchKey(r.Id, sizeof r.Id), name = matchKey(r.Name, sizeof r.Name);
    // A linear scan over the whole plan; the first item whose trimmed upper-case ident and name
    // both match ends it.
    for (int i = 0; i < PlanGetCount(); ++i) {
        PlanItem p;
        PlanGetItem(&p, i);
        if (matchKey(p.Id, sizeof p.Id) == id && matchKey(p.Name, sizeof p.Name) == name) return true;
    }
    return false;
}
