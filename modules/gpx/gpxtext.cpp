/*
 * Converts between engine plan items and GPX 1.1 text. writeRoute renders each item as an <rtept>:
 * Latin-1 record texts are widened to UTF-8 and escaped, feet become metres, and the route is
 * named after its first and last identifiers. readRoute parses with QXmlStreamReader, collects
 * points through readPoint and maps each to a PlanItem through planItem, turning elevations back
 * into feet. The type word table links item types to the text in <desc> and <type>. typeWord and
 * typeOfWord undo each other for every table word and for the TYPE-number form.
 */
#include "gpxtext.h"

#include "modsupport.h"
#include "numtext.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

#include <cmath>
#include <cstring>

namespace gpx {

namespace {

// Feet to metres on writing (<ele> is Alt times this), metres to feet on reading (divided by it).
constexpr double kFeetToMetres = 0.3048;

// Indexed by item type: the word at position T is written for type T, and a null slot makes
// typeWord fall back to the TYPE-number form.
const char* const kWords[] = {"DUM", "NDB", "ILS", "VOR", "APT", "IM", "MM", "OM", "RWY", "FIX",
                              "ATIS", "TOC", "BOD", "JRT", "VAWY", "SID_VOR", "SID_NDB", "SID_FIX",
                              nullptr, nullptr, "STAR_VOR", "STAR_NDB", "STAR_FIX"};
constexpr int kWordCount = int(sizeof kWords / sizeof kWords[0]);

// Text for XML character data and attribute values: markup characters as
// entities, control characters (which XML 1.0 cannot carry) as blanks.
std::string escaped(const std::string& utf8) {
    std::string out;
    for (char c : utf8) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        // Works byte by byte on UTF-8: the bytes of multi-byte characters are 0x80 or higher, so
        // they pass unchanged, and only single-byte controls are blanked.
        default: out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
        }
    }
    return out;
}

// Record field to GPX text: up to WIDTH bytes or the first NUL, trailing blanks and control bytes
// dropped, Latin-1 widened to UTF-8, then escaped.
std::string recordText(const char* text, size_t width) {
    std::string s = modsupport::field(text, width);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.pop_back();
    return escaped(modsupport::latin1ToUtf8(s));
}

// Maps any longitude into [-180, 180): 190 gives fmod(370, 360) = 10, so -170; -190 gives
// fmod(-10, 360) = -10, raised to 350, so 170; exactly 180 becomes -180. The fmod remainder keeps
// the sign of its dividend, hence the correction for negatives.
double normalLongitude(double lon) {
    if (lon >= -180 && lon < 180) return lon;
    double l = std::fmod(lon + 180.0, 360.0);
    if (l < 0) l += 360.0;
    return l - 180.0;
}

// GPX texts arrive as UTF-8 while record fields hold Latin-1, so surrounding whitespace is trimmed
// and characters outside Latin-1 become '?'.
std::string latin1(const QString& s) { return modsupport::utf8ToLatin1(s.trimmed().toStdString()); }

// One point as read from GPX, with elevation in metres; hasEle tells an absent <ele> apart from an
// elevation of zero.
struct Point {
    double lat = 0, lon = 0, ele = 0;
    bool hasEle = false;
    std::string name, cmt, desc, type;
};

// One <wpt> or <rtept>, the reader on its start tag; false for a point
// without a valid position.
bool readPoint(QXmlStreamReader& xml, Point* p) {
    bool okLat = false, okLon = false;
    const auto attrs = xml.attributes();
    p->lat = attrs.value("lat").toString().trimmed().toDouble(&okLat);
    p->lon = attrs.value("lon").toString().trimmed().toDouble(&okLon);
    // Validity is settled before the children are read, but the loop below still runs, so the
    // reader ends on the point's end tag whatever the outcome. Longitudes up to 360 in magnitude
    // are accepted here.
    const bool valid = okLat && okLon && std::isfinite(p->lat) && std::isfinite(p->lon) &&
                       std::fabs(p->lat) <= 90 && std::fabs(p->lon) <= 360;
    while (xml.readNextStartElement()) {
        const QStringView name = xml.name();
        if (name == u"ele") {
            bool ok = false;
            const double v = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed().toDouble(&ok);
            // An elevation that does not parse, is not finite or reaches a million metres is
            // ignored and leaves hasEle false.
            if (ok && std::isfinite(v) && std::fabs(v) < 1e6) p->ele = v, p->hasEle = true;
        } else if (name == u"name") {
            p->name = latin1(xml.readElementText(QXmlStreamReader::SkipChildElements));
        } else if (name == u"cmt") {
            p->cmt = latin1(xml.readElementText(QXmlStreamReader::SkipChildElements));
        } else if (name == u"desc") {
            p->desc = latin1(xml.readElementText(QXmlStreamReader::SkipChildElements));
        } else if (name == u"type") {
            p->type = latin1(xml.readElementText(QXmlStreamReader::SkipChildElements));
        } else {
            // Unknown children are skipped whole, so the next readNextStartElement sees a sibling
            // rather than a nested element.
            xml.skipCurrentElement();
        }
    }
    return valid;
}

PlanItem planItem(const Point& p) {
    PlanItem item;
    // Zeroing the whole record leaves Freq, Alt and the unused text bytes at zero when the GPX
    // lacks them.
    std::memset(&item, 0, sizeof item);
    item.Lat = p.lat;
    item.Lon = p.lon;
    // Metres to feet, rounded to hundredths: 100 m gives 328.0839..., times 100 is 32808.39,
    // rounded to 32808, so 328.08 ft.
    if (p.hasEle) item.Alt = std::round(p.ele / kFeetToMetres * 100.0) / 100.0;
    // "VOR 116.800": the type word, then the frequency where there is one.
    std::string word = p.desc, freq;
    if (const size_t blank = p.desc.find(' '); blank != std::string::npos) {
        word = p.desc.substr(0, blank);
        freq = p.desc.substr(blank + 1);
    }
    int type = typeOfWord(word);
    // When the first word of <desc> is no type word, the type comes from <type> and the rest of
    // <desc> is not taken as a frequency; a point with neither becomes a fix.
    if (type < 0) type = typeOfWord(p.type), freq.clear();
    if (type < 0) type = NAV_FIX;
    item.Type = type;
    if (!freq.empty()) {
        bool ok = false;
        const double f = QString::fromStdString(freq).toDouble(&ok);
        if (ok && std::isfinite(f)) item.Freq = f;
    }
    modsupport::copyText(item.Id, sizeof item.Id, p.name);
    std::string name = p.cmt;
    // A fix with no <cmt> is named after its position, the same text the store's generated fixes
    // carry.
    if (name.empty() && type == NAV_FIX) name = krv::dmsText(p.lat) + ", " + krv::dmsText(p.lon);
    modsupport::copyText(item.Name, sizeof item.Name, name);
    return item;
}

}  // namespace

std::string typeWord(int type) {
    // typeWord(18) finds a null slot and gives "TYPE18", which typeOfWord turns back into 18.
    if (type >= 0 && type < kWordCount && kWords[type]) return kWords[type];
    return "TYPE" + krv::integer(type);
}

int typeOfWord(const std::string& word) {
    for (int t = 0; t < kWordCount; ++t)
        if (kWords[t] && word == kWords[t]) return t;
    // Only "TYPE" followed by one to seven decimal digits matches, and the value must stay below
    // 100000.
    if (word.size() > 4 && word.size() < 12 && word.compare(0, 4, "TYPE") == 0) {
        int v = 0;
        for (size_t i = 4; i < word.size(); ++i) {
            if (word[i] < '0' || word[i] > '9') return -1;
            v = v * 10 + (word[i] - '0');
        }
        return v < 100000 ? v : -1;
    }
    return -1;
}

std::string writeRoute(const std::vector<PlanItem>& items) {
    std::string title;
    // An empty plan gives an empty route name.
    if (!items.empty())
        title = recordText(items.front().Id, sizeof items.front().Id) + " to " +
                recordText(items.back().Id, sizeof items.back().Id);
    std::string t;
    t += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    t += "<gpx version=\"1.1\" creator=\"Korvane\" xmlns=\"http://www.topografix.com/GPX/1/1\"";
    t += " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"";
    t += " xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd\">\n";
    t += "  <metadata>\n    <name>" + title + "</name>\n  </metadata>\n";
    t += "  <rte>\n    <name>" + title + "</name>\n";
    for (const PlanItem& p : items) {
        // Coordinates are written with nine decimals; the longitude is normalised first because
        // GPX allows only -180 to 180.
        t += "    <rtept lat=\"" + krv::fixed(p.Lat, 9) + "\" lon=\"" + krv::fixed(normalLongitude(p.Lon), 9) + "\">\n";
        t += "      <ele>" + krv::fixed(p.Alt * kFeetToMetres, 4) + "</ele>\n";
        t += "      <name>" + recordText(p.Id, sizeof p.Id) + "</name>\n";
        const std::string name = recordText(p.Name, sizeof p.Name);
        // <cmt> is left out for an item without a name rather than written empty.
        if (!name.empty()) t += "      <cmt>" + name + "</cmt>\n";
        const std::string word = typeWord(p.Type);
        // A zero frequency means none, so <desc> holds the bare word, which planItem reads back
        // with no frequency.
        t += "      <desc>" + word + (p.Freq != 0 ? " " + krv::fixed(p.Freq, 3) : "") + "</desc>\n";
        t += "      <type>" + word + "</type>\n";
        t += "    </rtept>\n";
    }
    t += "  </rte>\n</gpx>\n";
    return t;
}

bool readRoute(const std::string& text, std::vector<PlanItem>* items, std::string* error) {
    auto fail = [error](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    // fromRawData does not copy, so TEXT must outlive the reader; it does, since the reader is
    // local to this call.
    QXmlStreamReader xml(QByteArray::fromRawData(text.data(), qsizetype(text.size())));
    // The root element must be gpx. A reader error at this point means the text is not XML at all.
    if (!xml.readNextStartElement() || xml.name() != u"gpx") {
        if (xml.hasError()) return fail("not an XML document: " + xml.errorString().toStdString());
        return fail("not a GPX document");
    }
    std::vector<Point> route, waypoints;
    bool routeRead = false;
    while (xml.readNextStartElement()) {
        const QStringView name = xml.name();
        // Only the first <rte> is read; any later one falls through to the skip branch.
        if (name == u"rte" && !routeRead) {
            routeRead = true;
            while (xml.readNextStartElement()) {
                if (xml.name() == u"rtept") {
                    Point p;
                    // One bad point fails the whole document and leaves ITEMS as it was.
                    if (!readPoint(xml, &p))
                        return fail("a route point without a valid position at line " +
                                    std::to_string(xml.lineNumber()));
                    route.push_back(std::move(p));
                } else {
                    xml.skipCurrentElement();
                }
            }
        } else if (name == u"wpt") {
            Point p;
            if (!readPoint(xml, &p))
                return fail("a waypoint without a valid position at line " + std::to_string(xml.lineNumber()));
            waypoints.push_back(std::move(p));
        } else {
            xml.skipCurrentElement();
        }
    }
    // readNextStartElement also returns false on a parse error, so the end of the loop does not by
    // itself mean the document was complete.
    if (xml.hasError())
        return fail("broken XML at line " + std::to_string(xml.lineNumber()) + ": " + xml.errorString().toStdString());
    // Waypoints are collected throughout but are used only when the first route held no point.
    const std::vector<Point>& points = route.empty() ? waypoints : route;
    if (points.empty()) return fail("the document holds no route and no waypoint");
    // ITEMS is replaced only once the whole document has been read.
    items->clear();
    for (const Point& p : points) items->push_back(planItem(p));
    return true;
}

}  // namespace gpx
