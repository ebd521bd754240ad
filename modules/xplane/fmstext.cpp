/*
 * Writes and reads the line-based flight plan text laid out in the header. writePlan emits the
 * fixed header lines, the departure and destination lines, and one entry per item. Each entry's
 * numeric type comes from the item's store type and whether its fix is marked as named. readPlan
 * splits the text into blank-separated words line by line, passes over everything before NUMENR,
 * and turns each entry back into a zeroed PlanItem. Identifiers travel as single words, and type
 * 28 entries carry the plan's markers or fixes without a usable name.
 */
#include "fmstext.h"

#include "modsupport.h"
#include "numtext.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <sstream>

namespace fms {

namespace {

enum EntryType { kAirport = 1, kNdb = 2, kVor = 3, kFix = 11, kLatLon = 28 };

int entryType(int planType, bool named) {
    switch (modsupport::storeType(planType)) {
    case NAV_APT: return kAirport;
    case NAV_NDB: return kNdb;
    case NAV_VOR: return kVor;
    // A fix the caller did not mark as named goes out by position, as do markers and any type
    // without a store type.
    case NAV_FIX: return named ? kFix : kLatLon;
    default: return kLatLon;
    }
}

// The identifier as one word: blanks inside become '_'; an item without one
// is called after its position.
std::string identWord(const PlanItem& p) {
    std::string id = modsupport::field(p.Id, sizeof p.Id);
    while (!id.empty() && static_cast<unsigned char>(id.back()) <= 32) id.pop_back();
    // An item without an identifier is named after its position, for example "+47.500_-122.250"
    // for 47.5, -122.25; the '_' keeps it a single word.
    if (id.empty()) return (p.Lat >= 0 ? "+" : "") + krv::fixed(p.Lat, 3) + "_" + (p.Lon >= 0 ? "+" : "") + krv::fixed(p.Lon, 3);
    for (char& c : id)
        if (static_cast<unsigned char>(c) <= 32) c = '_';
    return id;
}

bool number(const std::string& word, double* out) {
    const char* first = word.data();
    // from_chars rejects a leading '+', so it is skipped here. Trailing characters, infinities and
    // NaN all fail.
    if (!word.empty() && word[0] == '+') ++first;
    const auto [end, ec] = std::from_chars(first, word.data() + word.size(), *out);
    return ec == std::errc() && end == word.data() + word.size() && std::isfinite(*out);
}

bool integer(const std::string& word, int* out) {
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), *out);
    return ec == std::errc() && end == word.data() + word.size();
}

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

}  // namespace

// The last two digits of the year, then the month: a year ending in 26 with month 12 gives 2612.
int cycleOf(int year, int month) { return (year % 100) * 100 + month; }

std::string writePlan(const std::vector<PlanItem>& items, const std::vector<bool>& named, int cycle) {
    std::string t;
    auto line = [&t](const std::string& s) { t += s + "\n"; };
    line("I");
    line("1100 Version");
    std::string c = krv::integer(cycle);
    while (c.size() < 4) c.insert(c.begin(), '0');
    line("CYCLE " + c);
    if (!items.empty()) {
        const PlanItem& first = items.front();
        const PlanItem& last = items.back();
        // The departure and destination lines use the airport keywords only when that end item is
        // an airport.
        line((first.Type == NAV_APT ? "ADEP " : "DEP ") + identWord(first));
        line((last.Type == NAV_APT ? "ADES " : "DES ") + identWord(last));
    }
    line("NUMENR " + krv::integer((long long)items.size()));
    for (size_t i = 0; i < items.size(); ++i) {
        const PlanItem& p = items[i];
        // NAMED may be shorter than ITEMS; any missing entry counts as unnamed.
        const bool fixNamed = i < named.size() && named[i];
        std::string via = "DRCT";
        // A one-item airport plan is reached by ADEP, because the first test wins.
        if (i == 0 && p.Type == NAV_APT) via = "ADEP";
        else if (i + 1 == items.size() && p.Type == NAV_APT) via = "ADES";
        line(krv::integer(entryType(p.Type, fixNamed)) + " " + identWord(p) + " " + via + " " +
             krv::fixed(p.Alt, 6) + " " + krv::fixed(p.Lat, 6) + " " + krv::fixed(p.Lon, 6));
    }
    return t;
}

bool readPlan(const std::string& text, std::vector<PlanItem>* items, std::string* error) {
    auto fail = [error](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    auto next = [&](std::vector<std::string>* w) {
        while (std::getline(in, line)) {
            ++lineNo;
            *w = words(line);
            if (!w->empty()) return true;
        }
        return false;
    };
    std::vector<std::string> w;
    if (!next(&w) || w.size() != 1 || (w[0] != "I" && w[0] != "A")) return fail("not an X-Plane flight plan");
    if (!next(&w) || w[0] != "1100") return fail("not a flight plan of version 1100");
    int count = -1;
    while (count < 0) {
        if (!next(&w)) return fail("no NUMENR line");
        if (w[0] == "NUMENR") {
            // NUMENR must carry exactly one non-negative integer.
            if (w.size() != 2 || !integer(w[1], &count) || count < 0)
                return fail("bad NUMENR at line " + std::to_string(lineNo));
        }
        // CYCLE, ADEP, DEP, ADES, DES, runways and procedures: the entries
        // carry everything the plan needs.
    }
    if (count == 0) return fail("the plan has no entries");
    items->clear();
    // Exactly COUNT entries are read; any lines after them are ignored.
    while (int(items->size()) < count) {
        if (!next(&w)) return fail("NUMENR announces " + std::to_string(count) + " entries, the file holds " +
                                   std::to_string(items->size()));
        const std::string where = " at line " + std::to_string(lineNo);
        int type = 0;
        double alt = 0, lat = 0, lon = 0;
        // An entry must have six words: type, identifier, how it is reached, altitude, latitude
        // and longitude. The third word is not checked.
        if (w.size() != 6 || !integer(w[0], &type) || !number(w[3], &alt) || !number(w[4], &lat) ||
            !number(w[5], &lon))
            return fail("an entry that cannot be read" + where);
        if (std::fabs(lat) > 90 || std::fabs(lon) > 180 || std::fabs(alt) > 1e6)
            return fail("a position or altitude out of range" + where);
        PlanItem p;
        // Zeroed so the name, the frequency and the unused identifier bytes start empty.
        std::memset(&p, 0, sizeof p);
        p.Lat = lat;
        p.Lon = lon;
        p.Alt = alt;
        const std::string& ident = w[1];
        // An identifier longer than the Id field is cut by copyText.
        modsupport::copyText(p.Id, sizeof p.Id, ident);
        switch (type) {
        case kAirport: p.Type = NAV_APT; break;
        case kNdb: p.Type = NAV_NDB; break;
        case kVor: p.Type = NAV_VOR; break;
        case kFix: p.Type = NAV_FIX; break;
        case kLatLon:
            // Markers keep their identifier and get a fixed name; other position entries become
            // fixes named after their position, like generated fixes.
            if (ident == "TOC") {
                p.Type = NAV_TOC;
                modsupport::copyText(p.Name, sizeof p.Name, "Top of climb");
            } else if (ident == "BOD") {
                p.Type = NAV_BOD;
                modsupport::copyText(p.Name, sizeof p.Name, "Beginning of descent");
            } else {
                p.Type = NAV_FIX;
                modsupport::copyText(p.Name, sizeof p.Name, krv::dmsText(lat) + ", " + krv::dmsText(lon));
            }
            break;
        default: return fail("an entry of unknown type " + w[0] + where);
        }
        items->push_back(p);
    }
    return true;
}

}  // namespace fms
