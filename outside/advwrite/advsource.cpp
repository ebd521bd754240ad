/*
 * Builds the adventure source text from three inputs: the adventure record, the engine's plan
 * store (read through PlanGetCount and PlanGetItem) and the settings file named in the record,
 * opened as a krv::Profile. SourceText writes the statements in a fixed order. It opens with
 * ADVENTURE and TARGET, then writes the options, the pilot, the stations, the limits, the runways,
 * the waypoints, the alternate, the weather, the SAY texts and the includes, and closes with END.
 * The small helpers turn free text into the language's words or quoted texts. WriteSource writes
 * that text to a file.
 */
#include "advsource.h"

#include "kvweather.h"
#include "profile.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace advwrite {
namespace {

// A fixed text field of the record: up to its NUL, never past its width.
template <size_t N>
std::string field(const char (&f)[N]) {
    // strnlen stops at N, so a field that fills its whole width with no NUL still gives N
    // characters and never reads past the array.
    return std::string(f, strnlen(f, N));
}

// Text that is all blanks, or empty, comes back empty; "  27L \r" becomes "27L".
std::string trim(std::string s) {
    const char* blanks = " \t\r\n";
    const size_t b = s.find_first_not_of(blanks);
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

// A quoted text of the language: inner quotes doubled.
std::string quoted(const std::string& text) {
    // Line breaks become blanks because the compiler reads one statement per line; a"b comes out
    // as "a""b".
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        if (c == '\r' || c == '\n') c = ' ';
        out += c;
    }
    return out + "\"";
}

// Uses the same character set as the compiler's word check, so whatever passes here is read back
// as one unquoted word.
bool isWord(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.')) return false;
    return true;
}

// A value the user typed, written as a word when it is one; anything else
// goes in quotes, so the compiler points at it instead of misreading the line.
std::string value(const std::string& text) {
    // An empty value fails isWord and is written as "", which keeps the statement's argument count
    // intact; "27L" stays bare, while "Runway 27" is quoted.
    const std::string t = trim(text);
    return isWord(t) ? t : quoted(t);
}

// Fixed decimals with no exponent: 51.5 with 6 decimals gives "51.500000", which passes the
// compiler's number check.
std::string number(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// The SID and STAR variants collapse onto their base kind; any type not listed is written as
// POINT.
const char* kindOf(int type) {
    switch (type) {
        case NAV_NDB: case NAV_SID_NDB: case NAV_STAR_NDB: return "NDB";
        case NAV_VOR: case NAV_SID_VOR: case NAV_STAR_VOR: return "VOR";
        case NAV_APT: return "AIRPORT";
        case NAV_FIX: case NAV_SID_FIX: case NAV_STAR_FIX: return "FIX";
        case NAV_TOC: return "TOC";
        case NAV_BOD: return "BOD";
        default: return "POINT";
    }
}

// Each comma-separated part is trimmed; empty text gives no parts, and getline drops a trailing
// empty part after a final comma.
std::vector<std::string> csv(const std::string& text) {
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, ',')) out.push_back(trim(part));
    return out;
}

// An index past the end gives an empty string, so a short runway line still produces every
// argument, either as "" or as a default.
std::string at(const std::vector<std::string>& v, size_t i) { return i < v.size() ? v[i] : std::string(); }

// The values of SECTION in key order ("0", "1", ... or "MOD_0", ...).
std::vector<std::string> numberedValues(krv::Profile& ini, const char* section, const char* prefix) {
    // Stops at the first key that is missing, so a gap in the numbering ends the list; a key that
    // is present but blank is skipped without ending it.
    std::vector<std::string> out;
    for (int i = 0;; ++i) {
        auto v = ini.getString(section, std::string(prefix) + std::to_string(i));
        if (!v) break;
        if (!trim(*v).empty()) out.push_back(*v);
    }
    return out;
}

void writeWeather(std::ostream& o, const char* phase, const uint8_t* block) {
    KvWeatherBlock w;
    // The bytes are copied into a typed object instead of casting the byte pointer; a block that
    // IsKvWeather rejects writes nothing.
    std::memcpy(&w, block, sizeof w);
    if (!IsKvWeather(w)) return;
    const int cover = w.cloudCover;
    // A cover outside 0..4 is written as CLEAR rather than indexing past kKvCloudWords.
    const char* cloud = cover >= 0 && cover <= 4 ? kKvCloudWords[cover] : "CLEAR";
    o << "WEATHER " << phase << ' ' << w.windDir << ' ' << w.windSpeed << ' ' << w.gust << ' ' << w.visibility << ' '
      << cloud << ' ' << w.cloudBase << ' ' << w.temperature << ' ' << w.pressure << "\n";
}

void station(std::ostream& o, const char* role, const std::string& freq, const std::string& name) {
    const std::string f = trim(freq);
    // An untouched frequency mask holds blanks and the point only.
    if (f.empty() || f == ".") return;
    // The name is always quoted, because station names such as "EGLL Tower" hold blanks.
    o << "STATION " << role << ' ' << value(f) << ' ' << quoted(name) << "\n";
}

}  // namespace

std::string SourceText(const AdventureRecord& r, Style style, const std::string& moduleName) {
    std::ostringstream o;
    const int32_t flags = r.Flags;
    std::vector<PlanItem> plan;
    // The whole plan is read first, so the first and last entries can name the departure and
    // arrival; with an empty plan both names are empty and the title becomes " to ".
    for (int i = 0, n = PlanGetCount(); i < n; ++i) {
        PlanItem item;
        PlanGetItem(&item, i);
        plan.push_back(item);
    }
    const std::string dep = plan.empty() ? std::string() : field(plan.front().Id);
    const std::string arr = plan.empty() ? std::string() : field(plan.back().Id);

    o << "; Adventure source written by the Korvane write module " << moduleName << "\n";
    o << "ADVENTURE " << quoted(dep + " to " + arr) << "\n";
    static const char* targets[] = {"FS95", "FS98", "FS2000", "FS2002"};
    const int format = r.OutputFormat;
    // OutputFormat 0..3 picks the target; any other value falls back to FS98.
    o << "TARGET " << (format >= 0 && format <= 3 ? targets[format] : "FS98") << "\n";
    o << "STYLE " << (style == Style::Radar ? "RADAR" : "TOWER") << "\n";

    static const struct { int32_t bit; const char* name; } options[] = {
        {ADV_FLAG_HASH_SOUND, "HASH_SOUND"},       {ADV_FLAG_SPEED_LIMIT, "SPEED_LIMIT"},
        {ADV_FLAG_TEXT_ON, "TEXT"},                {ADV_FLAG_SPEECH_ON, "VOICE"},
        {ADV_FLAG_APPROACH_ONLY, "APPROACH_ONLY"}, {ADV_FLAG_RADAR_DEPARTURE, "RADAR_DEPARTURE"},
        {ADV_FLAG_RADAR_APPROACH, "RADAR_APPROACH"}, {ADV_FLAG_DEBUG, "DEBUG"},
        {ADV_FLAG_RADAR_ALTITUDE, "ALTITUDE_CALLS"}, {ADV_FLAG_POSITION_AIRCRAFT, "POSITION_AIRCRAFT"},
        {ADV_FLAG_FLY_SID, "FLY_SID"},             {ADV_FLAG_FLY_STAR, "FLY_STAR"},
    };
    // Every option is written as 1 or 0 on every run, so the source states each flag explicitly.
    for (const auto& opt : options) o << "OPTION " << opt.name << ' ' << ((flags & opt.bit) ? 1 : 0) << "\n";
    o << "OPTION CONTROLLER_RATE " << r.ControllerRate << "\n";
    o << "OPTION CHATTER_RATE " << r.ChatterRate << "\n";
    o << "OPTION WEATHER_CHANGES " << r.WeatherConditions << "\n";
    o << "OPTION BUFFER " << r.BufferSize << "\n";

    o << "PILOT " << quoted(field(r.AircraftId)) << ' ' << quoted(field(r.CallsignWav)) << ' '
      << quoted(field(r.CallsignName)) << "\n";
    // Departure-side stations take the first plan entry's id as their name and arrival-side
    // stations take the last entry's id.
    station(o, "CLEARANCE", field(r.ClearanceFreq), dep + " Clearance");
    station(o, "GROUND", field(r.GroundFreq), dep + " Ground");
    station(o, "TOWER", field(r.TowerFreq), dep + " Tower");
    station(o, "DEPARTURE", field(r.DepartureFreq), dep + " Departure");
    station(o, "ATIS", field(r.AtisDepFreq), dep + " Information");
    station(o, "FSS", field(r.FssFreq), "Flight Service");
    station(o, "CENTER", field(r.InflightAtcFreq), field(r.InflightAtcName) + " " + field(r.InflightAtcId));
    station(o, "ARR_ATIS", field(r.AtisArrFreq), arr + " Information");
    station(o, "APPROACH", field(r.ApproachFreq), arr + " Approach");
    station(o, "ARR_TOWER", field(r.ArrTowerFreq), arr + " Tower");
    station(o, "ARR_GROUND", field(r.ArrGroundFreq), arr + " Ground");
    if (style == Style::Radar) {
        // The radar style hands the pilot over on the spare frequencies too.
        station(o, "SPARE", field(r.SpareFreq1), field(r.SpareText));
        station(o, "SPARE", field(r.SpareFreq2), field(r.SpareText));
    }

    o << "LIMITS DEPARTURE " << r.DepMinAlt << ' ' << r.DepMaxAlt << "\n";
    o << "LIMITS ARRIVAL " << r.ArrMinAlt << ' ' << r.ArrMaxAlt << "\n";
    o << "MISSED " << r.MissedApproachAlt << "\n";
    o << "SPEEDS " << r.MinApproachSpeed << ' ' << r.MaxApproachSpeed << "\n";
    o << "TOLERANCE " << r.MaxHeadingDeviation << ' ' << r.MaxSpeedDeviation << ' ' << r.MaxAltitudeDeviation << "\n";
    o << "RELIABILITY " << int(r.Reliability) << "\n";
    // SITUATION needs both the flag and a file name; CHATTER needs only the name.
    if ((flags & ADV_FLAG_USE_STN) && !field(r.SituationFile).empty())
        o << "SITUATION " << quoted(field(r.SituationFile)) << "\n";
    if (!field(r.ChatterFile).empty()) o << "CHATTER " << quoted(field(r.ChatterFile)) << "\n";

    krv::Profile ini(field(r.SettingsFile));
    // Each DEPARTURE_RWY value is a comma list; only its first five fields are used, and missing
    // fields become "".
    for (const std::string& v : numberedValues(ini, "DEPARTURE_RWY", "")) {
        const auto f = csv(v);
        o << "DEPARTURE_RUNWAY " << value(at(f, 0)) << ' ' << value(at(f, 1)) << ' ' << value(at(f, 2)) << ' '
          << value(at(f, 3)) << ' ' << value(at(f, 4)) << "\n";
    }
    for (const std::string& v : numberedValues(ini, "ARRIVAL_RWY", "")) {
        const auto f = csv(v);
        // A blank field 7 is written as "-" (which the compiler accepts in place of a frequency),
        // a blank field 8 as NONE, and a blank field 9 as 0.
        const std::string ils = trim(at(f, 7));
        const std::string gs = trim(at(f, 9)).empty() ? "0" : at(f, 9);
        o << "ARRIVAL_RUNWAY " << value(at(f, 0)) << ' ' << value(at(f, 1)) << ' ' << value(at(f, 2)) << ' '
          << value(at(f, 3)) << ' ' << value(at(f, 4)) << ' ' << value(at(f, 5)) << ' ' << value(at(f, 6)) << ' '
          << (ils.empty() ? "-" : value(ils)) << ' ' << (trim(at(f, 8)).empty() ? "NONE" : value(at(f, 8))) << ' '
          << value(gs) << "\n";
    }

    const bool tocBod = flags & ADV_FLAG_TOC_BOD;
    for (const PlanItem& item : plan) {
        const int type = item.Type;
        // TOC and BOD entries are left out unless ADV_FLAG_TOC_BOD is set.
        if (!tocBod && (type == NAV_TOC || type == NAV_BOD)) continue;
        std::string id = field(item.Id);
        // An entry with no id takes its kind word, so WAYPOINT always has a word in its first
        // argument.
        if (id.empty()) id = kindOf(type);
        o << "WAYPOINT " << value(id) << ' ' << kindOf(type) << ' ' << number(item.Lat, 6) << ' '
          << number(item.Lon, 6) << ' ' << std::lround(item.Alt) << "\n";
        // Only the tower style writes a position report, and only for points other than the
        // airport, TOC and BOD.
        if (style == Style::Tower && type != NAV_APT && type != NAV_TOC && type != NAV_BOD)
            o << "SAY ENROUTE " << quoted("Report passing " + id) << "\n";
    }

    const std::string altId = trim(ini.readString("Alternate", "Id"));
    if (!altId.empty()) {
        // The stored integers are scaled before being written with six decimals; for example a Lat
        // of 5000875 gives 90.000000, and a Lon of 8388608 gives 180.000000.
        const double lat = ini.readInt("Alternate", "Lat", 0) * 90.0 / 5000875.0;
        const double lon = ini.readInt("Alternate", "Lon", 0) * 360.0 / 16777216.0;
        o << "ALTERNATE " << value(altId) << ' ' << quoted(ini.readString("Alternate", "Name")) << ' '
          << number(lat, 6) << ' ' << number(lon, 6) << ' ' << ini.readInt("Alternate", "Alt", 0) << "\n";
    }

    if (flags & ADV_FLAG_EXPORT_WEATHER) {
        writeWeather(o, "DEPARTURE", r.DepWeather);
        writeWeather(o, "ENROUTE", r.EnrouteWeather);
        writeWeather(o, "ARRIVAL", r.ArrWeather);
    }
    if (style == Style::Radar) {
        // The radar texts use the record's altitudes; for example a DepMaxAlt of 5000 gives "Radar
        // contact, climb and maintain 5000".
        o << "SAY DEPARTURE " << quoted("Radar contact, climb and maintain " + std::to_string(r.DepMaxAlt)) << "\n";
        o << "SAY ARRIVAL " << quoted("Descend and maintain " + std::to_string(r.ArrMinAlt) + ", vectors to final")
          << "\n";
    } else {
        o << "SAY DEPARTURE " << quoted("Cleared for take-off") << "\n";
        o << "SAY ARRIVAL " << quoted("Cleared to land") << "\n";
    }
    // Add-ons come from MOD_0, MOD_1, ... in the MODULES section, in order.
    for (const std::string& addOn : numberedValues(ini, "MODULES", "MOD_")) o << "INCLUDE " << quoted(addOn) << "\n";
    o << "END\n";
    return o.str();
}

int WriteSource(const char* fileName, const AdventureRecord& record, Style style, const std::string& moduleName) {
    // A null name fails before any text is built.
    if (!fileName) return ADV_FAILED;
    const std::string text = SourceText(record, style, moduleName);
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    // The stream state is checked after close, so a failed open, write or flush all give
    // ADV_FAILED.
    return out ? ADV_WRITTEN : ADV_FAILED;
}

}  // namespace advwrite
