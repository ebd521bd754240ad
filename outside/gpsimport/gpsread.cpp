/*
 * Parses GPS flight plan text in two passes. The first pass collects the keys of the [flightplan]
 * section into plain values and numbered waypoint values. The second turns each waypoint value
 * into a zeroed PlanItem. Waypoints are kept in a map keyed by number, so items come out in
 * numeric order whatever the file order. The departure_name and destination_name values then
 * rename the first and last items.
 */
#include "gpsread.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <map>
#include <sstream>

namespace gpsread {

namespace {

std::string trim(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    size_t b = 0;
    while (b < s.size() && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    return s.substr(b);
}

// Splits on every comma and trims each piece. "A,,B," gives four parts, the last one empty, and an
// empty string gives one empty part.
std::vector<std::string> splitCommas(const std::string& s) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : s) {
        if (c == ',') {
            parts.push_back(trim(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(trim(cur));
    return parts;
}

// Accepts an optional leading '+', which from_chars does not, and requires the whole string to be
// a number, so "" and "5 ft" fail.
bool toDouble(const std::string& s, double* out) {
    const char* b = s.data();
    const char* e = b + s.size();
    if (b != e && *b == '+') ++b;
    auto r = std::from_chars(b, e, *out);
    return r.ec == std::errc() && r.ptr == e;
}

// Only the first letter decides; any letter other than A, V or N gives NAV_FIX.
int typeOf(char letter) {
    switch (letter) {
    case 'A': return NAV_APT;
    case 'V': return NAV_VOR;
    case 'N': return NAV_NDB;
    default: return NAV_FIX;
    }
}

// Truncates to WIDTH - 1 bytes and zero-fills the rest, so the field always ends in a zero byte;
// WIDTH must be at least 1.
void copyField(char* dest, size_t width, const std::string& s) {
    std::memset(dest, 0, width);
    std::memcpy(dest, s.data(), std::min(s.size(), width - 1));
}

}  // namespace

bool parseCoordinate(const std::string& text, double* degrees) {
    // [NSEW]deg* min'
    if (text.size() < 4) return false;
    const char h = text[0];
    if (h != 'N' && h != 'S' && h != 'E' && h != 'W') return false;
    const size_t star = text.find('*');
    if (star == std::string::npos || text.back() != '\'') return false;
    // Degrees are the text between the hemisphere letter and '*', and minutes the text between '*'
    // and the closing quote. "N47* 26.940'" gives 47 + 26.94/60 = 47.449.
    double deg = 0, min = 0;
    if (!toDouble(trim(text.substr(1, star - 1)), &deg)) return false;
    if (!toDouble(trim(text.substr(star + 1, text.size() - star - 2)), &min)) return false;
    if (deg < 0 || min < 0 || min >= 60) return false;
    double v = deg + min / 60.0;
    // Latitudes above 90 and longitudes above 180 are rejected, and S and W values become
    // negative.
    if ((h == 'N' || h == 'S') ? v > 90 : v > 180) return false;
    *degrees = (h == 'S' || h == 'W') ? -v : v;
    return true;
}

bool parse(const std::string& text, std::vector<PlanItem>* items, std::string* error) {
    std::istringstream in(text);
    std::string line;
    bool inPlan = false, sawSection = false;
    std::map<std::string, std::string> values;
    std::map<int, std::string> waypoints;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == ';') continue;
        // Any section header ends the current section. Only an exact lower-case [flightplan]
        // starts one, and several such sections are read as one.
        if (line[0] == '[') {
            inPlan = line == "[flightplan]";
            sawSection = sawSection || inPlan;
            continue;
        }
        if (!inPlan) continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
        // The text after "waypoint." must be a whole non-negative number; a repeated number keeps
        // the last value.
        if (key.rfind("waypoint.", 0) == 0) {
            int n = -1;
            const std::string num = key.substr(9);
            auto r = std::from_chars(num.data(), num.data() + num.size(), n);
            if (r.ec != std::errc() || r.ptr != num.data() + num.size() || n < 0) {
                if (error) *error = "bad waypoint key: " + key;
                return false;
            }
            waypoints[n] = value;
        } else {
            values[key] = value;
        }
    }
    if (!sawSection) {
        if (error) *error = "no [flightplan] section";
        return false;
    }
    // ITEMS is cleared only once the section is known to exist, so a bad waypoint below leaves it
    // partly filled.
    items->clear();
    for (const auto& [n, value] : waypoints) {
        // ID, T, LAT, LON, ALT,
        std::vector<std::string> f = splitCommas(value);
        // A trailing comma adds an empty sixth field, which is dropped; after that exactly five
        // fields are required.
        if (f.size() >= 6 && f.back().empty()) f.pop_back();
        PlanItem p;
        std::memset(&p, 0, sizeof p);
        // The record is packed: the numbers are read into locals first.
        double lat = 0, lon = 0, alt = 0;
        if (f.size() != 5 || f[1].size() != 1 || !parseCoordinate(f[2], &lat) ||
            !parseCoordinate(f[3], &lon) || !toDouble(f[4], &alt)) {
            if (error) *error = "bad waypoint." + std::to_string(n);
            return false;
        }
        p.Lat = lat;
        p.Lon = lon;
        p.Alt = alt;
        p.Type = typeOf(f[1][0]);
        copyField(p.Id, sizeof p.Id, f[0]);
        copyField(p.Name, sizeof p.Name, f[0]);
        items->push_back(p);
    }
    if (!items->empty()) {
        auto nameOf = [&](const char* key) {
            auto it = values.find(key);
            return it == values.end() ? std::string() : it->second;
        };
        const std::string dep = nameOf("departure_name"), dest = nameOf("destination_name");
        if (!dep.empty()) copyField(items->front().Name, sizeof items->front().Name, dep);
        // The destination name is applied only when there are two or more items, so a single
        // waypoint keeps the departure name.
        if (!dest.empty() && items->size() > 1) copyField(items->back().Name, sizeof items->back().Name, dest);
    }
    return true;
}

}  // namespace gpsread
