/*
 * Builds the simulator's GPS "[flightplan]" text from plan items. flightPlanText takes the header
 * lines from the first item (departure) and the last item (destination), then writes one waypoint
 * line for every item, including those two. Each position is built by the latitude, longitude and
 * altitude helpers, which share degreesMinutes for the hemisphere-free part.
 */
#include "gpstext.h"

#include "numtext.h"

#include <cmath>
#include <cstring>

namespace gps {

namespace {

// "%d* %s'" with the whole degrees and the minutes to three decimals (the
// four-decimal text with its last digit dropped). Minutes that would print as
// 60 carry into the degrees.
std::string degreesMinutes(double value) {
    // The sign is dropped here; the caller adds N/S or E/W. For example, 47.9999999 gives
    // 59.999994 minutes, which prints as "60.0000", so the result becomes 48 degrees and "0.000".
    const double a = std::fabs(value);
    long long deg = (long long)a;
    std::string minutes = krv::fixed((a - double(deg)) * 60.0, 4);
    if (minutes == "60.0000") {
        ++deg;
        minutes = "0.0000";
    }
    // This cuts the fourth decimal rather than rounding to three, so 26.9996 prints as "26.999".
    minutes.pop_back();
    return krv::integer(deg) + "* " + minutes + "'";
}

}  // namespace

std::string trimmed(const char* text, size_t capacity) {
    // strnlen stops at capacity, so an Id or Name that fills its field without a NUL is still read
    // only within the field. Every byte up to 32 (space and control characters) is stripped from
    // the end only; leading blanks stay.
    size_t n = strnlen(text, capacity);
    while (n > 0 && static_cast<unsigned char>(text[n - 1]) <= 32) --n;
    return std::string(text, n);
}

std::string latitudeText(double lat) { return (lat >= 0 ? "N" : "S") + degreesMinutes(lat); }
std::string longitudeText(double lon) { return (lon >= 0 ? "E" : "W") + degreesMinutes(lon); }

// Long values are cut, not rounded: 1234567.891 becomes "1234567.89", and its first nine
// characters give "+1234567.8".
std::string altitudeText(double alt) { return "+" + krv::fixed(alt, 2).substr(0, 9); }

char typeLetter(int type) {
    switch (type) {
    case 4: return 'A';
    case 3: case 15: case 20: return 'V';
    case 1: case 16: case 21: return 'N';
    default: return 'I';
    }
}

// Since highest starts at 0, negative altitudes never count. Truncated values of 2e9 or more are
// skipped, so the result fits an int.
int cruisingAltitude(const std::vector<PlanItem>& items) {
    long long highest = 0;
    for (const PlanItem& p : items) {
        const double t = std::trunc(p.Alt);
        if (t > double(highest) && t < 2e9) highest = (long long)t;
    }
    // Rounds up to the next thousand: 4500 gives 5000, 3000 stays 3000, and 0 stays 0.
    if (highest % 1000 != 0) highest = (highest / 1000 + 1) * 1000;
    return int(highest);
}

std::string flightPlanText(const std::vector<PlanItem>& items) {
    // Needed because front() and back() of an empty vector would be undefined.
    if (items.empty()) return {};
    const PlanItem& d = items.front();
    const PlanItem& a = items.back();
    const std::string did = trimmed(d.Id, sizeof d.Id), aid = trimmed(a.Id, sizeof a.Id);
    auto place = [](const PlanItem& p) {
        return latitudeText(p.Lat) + ", " + longitudeText(p.Lon) + ", " + altitudeText(p.Alt);
    };
    std::string t;
    auto line = [&t](const std::string& s) { t += s + "\r\n"; };
    line("[flightplan]");
    line("title=" + did + " to " + aid);
    line("description=" + did + ", " + aid);
    line("type=IFR");
    line("routetype=0");
    line("cruising_altitude=" + krv::integer(cruisingAltitude(items)));
    line("departure_id=" + did + ", " + place(d));
    line("departure_position=0");
    line("destination_id=" + aid + ", " + place(a));
    line("departure_name=" + trimmed(d.Name, sizeof d.Name));
    line("destination_name=" + trimmed(a.Name, sizeof a.Name));
    // Numbering starts at 0. The departure and destination appear here again as the first and last
    // waypoints.
    for (size_t i = 0; i < items.size(); ++i) {
        const PlanItem& p = items[i];
        line("waypoint." + krv::integer((long long)i) + "=" + trimmed(p.Id, sizeof p.Id) + ", " +
             std::string(1, typeLetter(p.Type)) + ", " + place(p) + ",");
    }
    return t;
}

}  // namespace gps
