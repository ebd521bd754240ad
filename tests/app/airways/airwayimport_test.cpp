// The whole fix and route import (BuildAirwayNetwork) over a simulator folder
// written by the test-scenery generator, its files read back by their formats.
#include "airwayfixture.h"

#include "cachegen.h"
#include "magvardb.h"
#include "navengine.h"

#include <algorithm>
#include <map>
#include <random>

using namespace airwaytest;
using Outcome = AirwayImportResult::Outcome;

namespace {

const double k100km = 100000 / kMetresPerDegree;  // degrees of latitude
// A, B, C and FAR share longitude 20, so the distance between any two of them comes from latitude
// alone.
const WaypointEntry A = waypoint("K1AAAAA", 10, 20);
const WaypointEntry B = waypoint("K1BBBBB", 10 + k100km, 20);
const WaypointEntry C = waypoint("K1CCCCC", 10 + 2 * k100km, 20);
// 35 steps of k100km put FAR near 41.49 N. Every leg from A or B to FAR is longer than the 3,000
// km that jet route records accept.
const WaypointEntry FAR = waypoint("K1FAR", 10 + 35 * k100km, 20);  // 3,500 km north of A

// A JRT or VAWY record from FROM to TO as the import writes it.
Record legRecord(int type, const std::string& route, const WaypointEntry& from, const WaypointEntry& to) {
    // Value-initialised, so fields not set below compare as zero. describe() reads only the fields
    // set here.
    Record r{};
    r.type = type;
    r.lat = recordLat(latOf(from.lat));
    r.lon = recordLon(lonOf(from.lon));
    // Only the first five characters of the route name become the record's id, so "J123456" gives
    // "J1234".
    r.id = route.substr(0, 5);
    r.name = to.key;
    // -1 here is the value the import is expected to write in this field for every leg record.
    r.at64 = -1;
    // The end of the leg is stored as record units of the degrees the waypoint units convert to.
    // The record's own lat and lon hold the start.
    r.at68 = recordLat(latOf(to.lat));
    r.at72 = recordLon(lonOf(to.lon));
    return r;
}

// The fields of a leg record that carry its meaning.
std::string describe(const Record& r) {
    // Only these fields go into the string, so course and range are not compared by the first
    // test. A mismatch prints as readable text rather than raw bytes.
    return std::to_string(r.type) + " " + r.id + " " + std::to_string(r.lat) + "," + std::to_string(r.lon) + " -> " +
           r.name + " " + std::to_string(r.at68) + "," + std::to_string(r.at72) + " tag " + std::to_string(r.at64);
}
// Turns a whole file's records into strings, so EXPECT_EQ reports which leg differs and in what
// field.
std::vector<std::string> describe(const std::vector<Record>& records) {
    std::vector<std::string> out;
    for (const Record& r : records) out.push_back(describe(r));
    return out;
}

// Two ends of one expected leg, used both for lines of the leg text and for records of the
// database file.
struct Leg {
    WaypointEntry from, to;
};

// Each case writes one route over the waypoints A, B, C and FAR and checks the leg text, the
// database records and the leg count of its kind. It also checks that the other kind's files hold
// nothing.
TEST(AirwayImport, LegsOfJetRoutesAndVictorAirways) {
    // A key that no waypoint section holds. Its position never matters, because the lookup fails.
    const WaypointEntry unknown{0, 0, "K1NONE"};
    // Same position as A but a lower-case key. The lookup upper-cases, so it still finds A, and
    // the expected lines and records use A's key.
    WaypointEntry lower = A;
    lower.key = "k1aaaaa";  // found under the upper-cased key
    struct Case {
        const char* what;
        bool jet;
        std::string name;
        std::vector<WaypointEntry> route;
        std::vector<Leg> legLines;  // lines of the leg text, in order
        std::vector<Leg> records;   // records of the database file, in order
    };
    // In the jet cases a leg that is too long or of 0 m is still printed as text but gives no
    // record, and the start does not move. In the victor cases every leg gives a record, and its
    // end starts the next.
    const Case cases[] = {
        {"three keys 100 km apart", true, "J1", {A, B, C}, {{A, B}, {B, C}}, {{A, B}, {B, C}}},
        {"a 3,500 km leg: text only, the start stays", true, "J2", {A, FAR, B}, {{A, FAR}, {A, B}}, {{A, B}}},
        {"an unknown key moves nothing", true, "J3", {A, unknown, B}, {{A, B}}, {{A, B}}},
        {"the second key unknown: the first known one starts", true, "J4", {unknown, A, B, C},
         {{A, B}, {B, C}}, {{A, B}, {B, C}}},
        {"a leg of 0 m: text only", true, "J5", {A, A, B}, {{A, A}, {A, B}}, {{A, B}}},
        {"keys of any case", true, "J6", {lower, B}, {{A, B}}, {{A, B}}},
        {"nothing known", true, "J7", {unknown, unknown}, {}, {}},
        {"victor airways: every leg, the end starts the next", false, "V1", {A, FAR, B},
         {{A, FAR}, {FAR, B}}, {{A, FAR}, {FAR, B}}},
        {"victor airways pass over unknown keys", false, "V2", {A, unknown, B}, {{A, B}}, {{A, B}}},
        {"a name longer than five characters", true, "J123456", {A, B}, {{A, B}}, {{A, B}}},
    };
    // Each case gets a fresh rig with its own folders, so no output of an earlier case can be read
    // back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImportRig rig;
        std::vector<std::string> keys;
        for (const WaypointEntry& w : c.route) keys.push_back(w.key);
        // The waypoints go first, in the same file as the route. c.jet picks which generator
        // section the keys go into.
        rig.put("Scenery/World/scenery/nav.bgl",
                {waypointSection({A, B, C, FAR}), c.jet ? jetRoute(c.name, keys) : victorAirway(c.name, keys)});
        const AirwayImportResult r = rig.run();
        ASSERT_EQ(r.outcome, Outcome::Imported) << r.message;

        std::vector<std::string> expectedLines;
        for (const Leg& l : c.legLines) expectedLines.push_back(legLine(c.name, l.from, l.to));
        std::vector<Record> expectedRecords;
        // The record type follows the kind, NAV_JRT or NAV_VAWY, and the name is the case's full
        // name. legRecord cuts the name to five characters.
        for (const Leg& l : c.records)
            expectedRecords.push_back(legRecord(c.jet ? NAV_JRT : NAV_VAWY, c.name, l.from, l.to));
        const char* legsFile = c.jet ? airwayfiles::JetLegs : airwayfiles::VictorLegs;
        const char* cacheFile = c.jet ? airwayfiles::JetCache : airwayfiles::VictorCache;
        EXPECT_EQ(rig.lines(legsFile), expectedLines);
        EXPECT_EQ(describe(rig.records(cacheFile)), describe(expectedRecords));
        // The result's leg count for the case's kind equals the records written, not the text
        // lines. In J2 that is one record against two lines.
        EXPECT_EQ(c.jet ? r.jetLegs : r.victorLegs, expectedRecords.size());
        // The other kind's files are written empty.
        EXPECT_TRUE(rig.lines(c.jet ? airwayfiles::VictorLegs : airwayfiles::JetLegs).empty());
        // The other kind's database file reads back with no records.
        EXPECT_TRUE(rig.records(c.jet ? airwayfiles::VictorCache : airwayfiles::JetCache).empty());
        // Exactly 128 bytes: the database header alone, with no records after it.
        EXPECT_EQ(fs::file_size(rig.file(c.jet ? airwayfiles::VictorCache : airwayfiles::JetCache)), 128u);
    }
}

// Three files are shaped so only two are listed: nav.bgl, routes.bgl, and plain.bgl without the
// extended header. A non-scenery text file is added as well. The test checks the counts in the
// result and that every output file exists.
TEST(AirwayImport, WritesEveryFileFromSeveralSceneryFiles) {
    ImportRig rig;
    // Waypoints in one file, routes in another that comes first in the
    // walk: the routes find waypoints of any file.
    const std::string nav = rig.put("Scenery/World/scenery/nav.bgl", {waypointSection({A, B, C})});
    // Scenery/Apt is walked before Scenery/World, so the routes are read before the waypoints they
    // name. Legs are built only after all files are read.
    const std::string routes = rig.put("Scenery/Apt/routes.bgl",
                                       {jetRoute("J1", {"K1AAAAA", "K1BBBBB"}),
                                        victorAirway("V 1", {"K1CCCCC", "K1BBBBB", "K1AAAAA"})});
    // Holds an NDB but no waypoint section. It is expected to be left out of the list and of the
    // counts.
    SceneryBuilder plain;  // no extended header: not listed, not read
    plain.ndbs.resize(1);
    rig.put("Scenery/Apt/plain.bgl", plain.build());
    // 200 bytes of 'x' under a .txt name. It must not be listed or read.
    rig.put("Scenery/Apt/readme.txt", Bytes(200, 'x'));

    const AirwayImportResult r = rig.run();
    ASSERT_EQ(r.outcome, Outcome::Imported) << r.message;
    // Only nav.bgl and routes.bgl count as read files.
    EXPECT_EQ(r.files, 2u);
    EXPECT_EQ(r.waypoints, 3u);
    EXPECT_EQ(r.jetRoutes, 1u);
    EXPECT_EQ(r.victorAirways, 1u);
    EXPECT_EQ(r.jetLegs, 1u);
    EXPECT_EQ(r.victorLegs, 2u);

    // Subfolders before the files of their folder, names in order, paths
    // lower-cased.
    EXPECT_EQ(rig.lines(airwayfiles::FileList), (std::vector<std::string>{lowered(routes), lowered(nav)}));
    // The jet list line is the route name followed by its keys as written, separated by single
    // blanks.
    EXPECT_EQ(rig.lines(airwayfiles::JetList), (std::vector<std::string>{"J1 K1AAAAA K1BBBBB"}));
    // The blank in "V 1" becomes an underscore, so the name stays one token of the line.
    EXPECT_EQ(rig.lines(airwayfiles::VictorList), (std::vector<std::string>{"V_1 K1CCCCC K1BBBBB K1AAAAA"}));
    EXPECT_EQ(rig.lines(airwayfiles::VictorLegs),
              (std::vector<std::string>{legLine("V_1", C, B), legLine("V_1", B, A)}));
    // A, B and C give three fix records; no key repeats.
    EXPECT_EQ(rig.records(airwayfiles::Waypoints).size(), 3u);
    // Every file where its relative name says; database files begin with
    // the database header.
    for (const char* f : {airwayfiles::FileList, airwayfiles::JetCache, airwayfiles::JetLegs,
                          airwayfiles::VictorCache, airwayfiles::VictorLegs, airwayfiles::Waypoints,
                          airwayfiles::JetList, airwayfiles::VictorList})
        EXPECT_TRUE(rig.exists(f)) << f;
    // Only these three files are database files and are checked for the header. The others are CR
    // LF text.
    for (const char* f : {airwayfiles::JetCache, airwayfiles::VictorCache, airwayfiles::Waypoints}) {
        const Bytes bytes = readFile(rig.file(f));
        ASSERT_GE(bytes.size(), 128u);
        // After the 128-byte header the length must be a whole number of 80-byte records.
        EXPECT_EQ((bytes.size() - 128) % 80, 0u);
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 128), cacheHeader()) << f;
    }
    // No temporary file is left.
    for (const auto& e : fs::recursive_directory_iterator(rig.out.path()))
        EXPECT_NE(e.path().filename().string().front(), '.') << e.path();
}

// Fix records of two files where the second stores a key of the first again in another case. Each
// fix's magnetic variation is checked against GetMagVar at the fix's own position.
TEST(AirwayImport, FixItemsOfTheWaypoints) {
    // The engine's variation table gives the fixes' variation.
    InitMvTable(65160);
    for (int lon = 0; lon < 360; ++lon)
        for (int lat = -90; lat <= 90; ++lat) {
            // The value wraps into 16 bits. It only has to differ between grid points, so each fix
            // gets a variation other than zero.
            const uint16_t v = uint16_t(lat * 100 + lon * 7);
            AddMvItem(&v, lat, lon);
        }
    ImportRig rig;
    // The ident is the five characters after the two-character region "K1".
    const WaypointEntry k1 = waypoint("K1ABCDE", 47.5, -122.25);
    const WaypointEntry k2 = waypoint("K2XYZ", -33.9, 151.2);
    // The lookup upper-cases, so this key matches "K2XYZ" and replaces it with its own spelling
    // and position.
    const WaypointEntry k2again = waypoint("k2xyz", -33.8, 151.3);
    rig.put("Scenery/a/nav.bgl", {waypointSection({k1, k2})});
    rig.put("Scenery/b/nav.bgl", {waypointSection({k2again})});
    ASSERT_EQ(rig.run().outcome, Outcome::Imported);

    const std::vector<Record> fixes = rig.records(airwayfiles::Waypoints);
    // Two fixes, not three: the repeated key does not add a record.
    ASSERT_EQ(fixes.size(), 2u);
    struct Expected {
        WaypointEntry w;
        const char* id;
        const char* name;
    };
    // The key read again replaces the first record in its place; the fix
    // takes the key as the scenery spells it.
    const Expected expected[] = {{k1, "ABCDE", "K1.ABCDE"}, {k2again, "xyz", "k2.xyz"}};
    // expected[] is in table order: K1 first, and k2 in the place K2XYZ took first.
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const Record& f = fixes[i];
        // Degrees from the waypoint's units. The same conversion feeds recordLat/recordLon and
        // GetMagVar, so rounding matches the import's.
        const double lat = latOf(expected[i].w.lat), lon = lonOf(expected[i].w.lon);
        const double magVar = GetMagVar(lat, lon);
        // A zero variation would leave the magdev check unable to tell a missing lookup from a
        // right one.
        ASSERT_NE(magVar, 0.0);
        EXPECT_EQ(f.type, NAV_FIX);
        EXPECT_EQ(f.lat, recordLat(lat));
        EXPECT_EQ(f.lon, recordLon(lon));
        EXPECT_EQ(f.id, expected[i].id);
        EXPECT_EQ(f.name, expected[i].name);
        // Degrees scaled so 360 is 65535, rounded, then taken through int32 and uint32 to 16 bits.
        // A negative variation wraps: -1 degree gives -182, stored as 65354.
        EXPECT_EQ(f.magdev, uint16_t(uint32_t(int32_t(std::nearbyint(magVar / 360.0 * 65535.0)))));
        EXPECT_EQ(f.course, 0);
        EXPECT_EQ(f.range, 0);
        EXPECT_EQ(f.at64, -1);
        EXPECT_EQ(f.alt, 0);
        EXPECT_EQ(f.freq, 0u);
    }
    // The variation table is global. Freeing it keeps this test's values out of later tests.
    FreeMvTable();
}

// ---- every byte of a network of many files ----------------------------------------------

// The import's files for a network read from many scenery files, worked out
// here the plain way from what the generator was given: the waypoint table
// as a list searched by upper-cased key, the numbers through printf and the
// records through the test's own record writer.
struct NetworkModel {
    // One waypoint of the model: key as the output spells it, and position already in degrees.
    struct Point {
        std::string key;  // as the scenery spells it, blanks replaced
        double lat, lon;
    };
    // In first-read order. A key read again overwrites its entry in place, so the order never
    // changes.
    std::vector<Point> points;
    // Lines of the jet and victor list files, in the order the files are read.
    std::vector<std::string> jetList, victorList;

    // Blanks become underscores so a key or name stays one token when the list line is split
    // again.
    static std::string underscores(std::string s) {
        for (char& c : s)
            if (c == ' ') c = '_';
        return s;
    }
    static std::string upper(std::string s) {
        for (char& c : s)
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        return s;
    }
    // The key up to its first NUL, at most 7 characters. "K1AB\0xyz" gives "K1AB".
    static std::string field(const std::string& key) { return key.substr(0, std::min(key.find('\0'), size_t(7))); }
    // A text field of a record: trailing characters 0..32 cut, the first kept.
    static std::string trimmed(std::string s) {
        while (s.size() > 1 && static_cast<unsigned char>(s.back()) <= 32) s.pop_back();
        // One character is always kept, so a field of only control characters does not become
        // empty.
        return s;
    }
    // Same scaling as the magdev check above: degrees to a 16-bit word where 360 is 65535,
    // negatives wrapped.
    static uint16_t angleWord(double degrees) {
        return uint16_t(uint32_t(int32_t(std::nearbyint(degrees / 360.0 * 65535.0))));
    }
    // Four decimals through snprintf, so rounding of values near a half goes exactly as printf's
    // does.
    static std::string fixed4(double v) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.4f", v);
        return buf;
    }

    // Indexes points by upper-cased key, which makes lookups and repeated storing ignore case.
    std::map<std::string, size_t> byKey;  // upper-cased key: index in points

    // Returns null for a key stored in no file read so far. The pointer stays valid only while
    // points is not grown.
    const Point* find(const std::string& key) const {
        const auto at = byKey.find(upper(key));
        return at == byKey.end() ? nullptr : &points[at->second];
    }
    // Reads one file's sections in order. Waypoint sections fill the table; any other section adds
    // one line to a list.
    void read(const std::vector<AirwaySection>& sections) {
        for (const AirwaySection& s : sections) {
            // Kind 6 sections hold waypoints. Kind 7 lines go to victorList and every other kind
            // to jetList.
            if (s.kind == 6) {
                for (const WaypointEntry& w : s.waypoints) {
                    const Point p{underscores(field(w.key)), latOf(w.lat), lonOf(w.lon)};
                    // emplace stores the new index only when the upper-cased key is new. Otherwise
                    // the old entry is overwritten in its place with the later spelling and
                    // position.
                    const auto [at, stored] = byKey.emplace(upper(p.key), points.size());
                    if (stored)
                        points.push_back(p);
                    else
                        points[at->second] = p;
                }
                continue;
            }
            // The name up to its first NUL. A blank in it becomes an underscore, but a tab stays
            // and splits the line again in legs().
            std::string line = underscores(s.name.substr(0, s.name.find('\0')));
            // An empty name is written as "_", so the line still begins with a name token.
            if (line.empty()) line = "_";
            // Keys as stored, even ones no waypoint holds. Unknown keys are dropped only when legs
            // are built.
            for (const std::string& k : s.keys) line += " " + underscores(field(k));
            (s.kind == 7 ? victorList : jetList).push_back(line);
        }
    }

    // The leg text and the database file of LIST.
    void legs(const std::vector<std::string>& list, int type, std::vector<std::string>& text, Bytes& cache) const {
        // The database file starts with the header even when no leg is written.
        cache = cacheHeader();
        for (const std::string& line : list) {
            std::vector<std::string> tokens;
            std::string t;
            // A blank is appended so the last token is flushed. Runs of blanks or tabs give no
            // empty tokens.
            for (char c : line + " ") {
                if (c == ' ' || c == '\t') {
                    if (!t.empty()) tokens.push_back(t);
                    t.clear();
                } else {
                    t += c;
                }
            }
            // No start until the first key that is found, so leading unknown keys are skipped.
            const Point* start = nullptr;
            // tokens[0] is the route name. Keys start at index 1, and each unknown key is passed
            // over without moving the start.
            for (size_t i = 1; i < tokens.size(); ++i) {
                const Point* stop = find(tokens[i]);
                if (!stop) continue;
                if (!start) {
                    start = stop;
                    continue;
                }
                // Every leg between two known keys is printed, even one whose record is dropped
                // below.
                text.push_back(tokens[0] + " " + fixed4(start->lat) + " " + fixed4(start->lon) + " " +
                               fixed4(stop->lat) + " " + fixed4(stop->lon));
                // Only jet legs are filtered by length; victor legs always give a record.
                if (type == NAV_JRT) {
                    const double d = GreatCircleDistance({start->lat, start->lon}, {stop->lat, stop->lon});
                    // Legs of 0 m, of 3,000 km or more, or with a NaN distance give no record. The
                    // continue also skips start = stop, so the next leg starts at the same point.
                    if (!(d > 0 && d < 3000000.0)) continue;
                }
                RawRecord r;
                r.type = type;
                r.lat = recordLat(start->lat);
                r.lon = recordLon(start->lon);
                // Five characters of the name, then trailing characters up to 32 cut; "J37_EXT"
                // gives "J37_E".
                r.id = trimmed(tokens[0].substr(0, 5));
                r.name = trimmed(stop->key);
                // Course holds the end's latitude scaled as an angle, and range its longitude
                // rounded to whole degrees.
                r.course = angleWord(stop->lat);
                r.range = int32_t(std::nearbyint(stop->lon));
                r.at68 = recordLat(stop->lat);
                r.at72 = recordLon(stop->lon);
                appendRecord(cache, r);
                // The end becomes the next start only after a record is written.
                start = stop;
            }
        }
    }
    // One NAV_FIX record for each point, in table order, with its variation from the current
    // table.
    Bytes fixes() const {
        Bytes cache = cacheHeader();
        for (const Point& p : points) {
            RawRecord r;
            r.type = NAV_FIX;
            r.lat = recordLat(p.lat);
            r.lon = recordLon(p.lon);
            // The ident is up to five characters after the two-character region, "K1ABCDE" gives
            // "ABCDE".
            r.id = trimmed(p.key.substr(2, 5));
            // Region, ".", rest, cut to 12 characters: "K1ABCDE" gives "K1.ABCDE".
            r.name = trimmed((p.key.substr(0, 2) + "." + p.key.substr(2)).substr(0, 12));
            r.magdev = angleWord(GetMagVar(p.lat, p.lon));
            appendRecord(cache, r);
        }
        return cache;
    }
};

// Every line ends with CR LF, the last one too. No lines gives no bytes.
Bytes crlfText(const std::vector<std::string>& lines) {
    Bytes b;
    for (const std::string& l : lines) {
        b.insert(b.end(), l.begin(), l.end());
        b.push_back('\r');
        b.push_back('\n');
    }
    return b;
}

// Longitude units whose degrees lie within 1e-6 of a half of the fourth
// decimal: the leg text's numbers that printf rounds with the most care.
// (No latitude comes that close: its units are 9/1000175 degrees.)
std::vector<int32_t> longitudesNextToAHalf(int32_t from, size_t count) {
    std::vector<int32_t> out;
    // Stops after count hits or 20,000,000 units, about 1.68 degrees. The caller's .at() throws if
    // fewer were found.
    for (int32_t u = from; out.size() < count && u < from + 20000000; ++u) {
        const double scaled = std::fabs(lonOf(u)) * 10000.0;
        // scaled is the longitude in units of the fourth decimal. Its fraction must lie within
        // 1e-6 of 0.5.
        if (std::fabs(scaled - std::floor(scaled) - 0.5) < 1e-6) out.push_back(u);
    }
    return out;
}

// Builds a network of 3000 waypoints and 401 routes over 24 files. NetworkModel works out every
// output file from the same inputs, and each must match byte for byte.
TEST(AirwayImport, EveryByteOfANetworkOfManyFiles) {
    // The same 360 by 181 grid as above, with another wrapping formula, so variations differ
    // between fixes.
    InitMvTable(65160);
    for (int lon = 0; lon < 360; ++lon)
        for (int lat = -90; lat <= 90; ++lat) {
            const uint16_t v = uint16_t(lat * 331 + lon * 97);
            AddMvItem(&v, lat, lon);
        }
    // A fixed seed, so every run builds the same network and a failure can be repeated.
    std::mt19937 rng(20261214);
    auto pick = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

    // Waypoints in clusters of a few degrees (legs shorter than 3,000 km),
    // some anywhere the units reach, some next to a half of the last decimal;
    // keys of 3 to 7 characters, some with blanks, lower case or a control
    // character at the end, some stored again in a later file.
    std::vector<WaypointEntry> all;
    // -899500000 units lie near -75.4 degrees. The three longitudes found there go to the first
    // three waypoints.
    const std::vector<int32_t> halfLons = longitudesNextToAHalf(-899500000, 3);
    for (int i = 0; i < 3000; ++i) {
        // A letter A-Z, a digit, then 1 to 5 characters, so keys are 3 to 7 long, all at least the
        // length the import requires.
        std::string key = {letters[pick(0, 25)], char('0' + pick(0, 9))};
        const int length = pick(1, 5);
        for (int j = 0; j < length; ++j) key += letters[pick(0, 61)];
        // Index 2 is a blank, which the output must turn into an underscore.
        if (i % 97 == 0) key[2] = ' ';
        // A control character at the end is added only while the key stays within 7 characters. It
        // is cut from record fields but kept in list lines.
        if (i % 89 == 0 && key.size() < 7) key += '\x1f';
        WaypointEntry w;
        w.key = key;
        // Every 50th waypoint takes raw random units anywhere, so legs to it are mostly far and
        // are dropped from jet records.
        if (i % 50 == 0) {
            w.lat = int32_t(rng());
            w.lon = int32_t(rng());
        } else {
            // Cluster i%23 spans 4 by 4 degrees, from -70 + 6c latitude and -175 + 15c longitude.
            // Cluster 22 reaches 66 N and 159 E.
            const int cluster = i % 23;
            w.lat = waypointLatitude(-70 + cluster * 6 + std::uniform_real_distribution<double>(0, 4)(rng));
            w.lon = waypointLongitude(-175 + cluster * 15 + std::uniform_real_distribution<double>(0, 4)(rng));
        }
        // Replaces the longitude of waypoints 0, 1 and 2, whatever their cluster.
        if (i < 3) w.lon = halfLons.at(size_t(i));
        // A waypoint at exactly 0,0 would stop the import, so it is moved by one unit.
        if (w.lat == 0 && w.lon == 0) w.lon = 1;
        all.push_back(w);
    }
    // Routes through the keys of one cluster, with unknown keys, repeated
    // keys (legs of 0 m), keys in another case and far waypoints among them.
    std::vector<AirwaySection> routes;
    // 400 routes, odd r as jet routes, even r as victor airways, each with 1 to 25 keys.
    for (int r = 0; r < 400; ++r) {
        std::vector<std::string> keys;
        // Each key is chosen from the same cluster as the route, so most jet legs stay under 3,000
        // km.
        const int cluster = r % 23, length = pick(1, 25);
        for (int k = 0; k < length; ++k) {
            const int choice = pick(0, 39);
            std::string key = choice == 0   ? std::string("ZZNONE")
                              : choice == 1 ? all[size_t(pick(0, 59)) * 50].key
                                            : all[size_t(pick(0, 129)) * 23 + size_t(cluster)].key;
            // Repeats the previous key, which gives a leg of 0 m.
            if (choice == 2 && !keys.empty()) key = keys.back();
            // Upper-case form of a key, found only because the lookup ignores case.
            if (choice == 3) key = NetworkModel::upper(key);
            keys.push_back(key);
        }
        // The J or V prefix follows r % 2, as does the kind chosen below.
        std::string name = (r % 2 ? "J" : "V") + std::to_string(r);
        // Adds a blank that becomes "_". Later rules can replace the name: r = 0 meets all three
        // and ends as a tab name.
        if (r % 37 == 0) name += " EXT";
        if (r % 41 == 0) name = "";
        // The tab stays in the list line but splits it when legs are built, so only "J" names
        // those legs.
        if (r % 43 == 0) name = "J\t" + std::to_string(r);
        routes.push_back(r % 2 ? jetRoute(name, keys) : victorAirway(name, keys));
    }
    // A victor airway through the three half-longitude waypoints and back, so all four of their
    // longitudes are printed in its leg text.
    routes.push_back(victorAirway("VHALF", {all[0].key, all[1].key, all[2].key, all[0].key}));

    // Spread over 24 files in 8 folders; the last ones store some keys again.
    ImportRig rig;
    // Lower-cased host path of each file with its sections, so the model can read them in the
    // order the import lists them.
    std::vector<std::pair<std::string, std::vector<AirwaySection>>> files;
    // f % 8 picks the folder, so Area0 to Area7 hold three files each.
    for (int f = 0; f < 24; ++f) {
        std::vector<AirwaySection> sections;
        // An equal share of the waypoints, 125 per file, each waypoint in exactly one file.
        std::vector<WaypointEntry> w(all.begin() + long(all.size() * size_t(f) / 24),
                                     all.begin() + long(all.size() * size_t(f + 1) / 24));
        // The last four files store 40 keys again, about 1000 units north, half upper-cased. They
        // move points already read without adding entries.
        if (f >= 20)
            for (int k = 0; k < 40; ++k) {
                WaypointEntry again = all[size_t(pick(0, 2999))];
                again.lat += 1000;
                if (k % 2) again.key = NetworkModel::upper(again.key);
                w.push_back(again);
            }
        sections.push_back(waypointSection(w));
        // An equal slice of the 401 routes, so some routes name waypoints of later files.
        for (size_t r = routes.size() * size_t(f) / 24; r < routes.size() * size_t(f + 1) / 24; ++r)
            sections.push_back(routes[r]);
        SceneryBuilder b;
        b.airways = sections;
        // Random padding moves the sections to other offsets in each file.
        b.padding = size_t(pick(0, 9000));
        const std::string relative = "Scenery/Area" + std::to_string(f % 8) + "/scenery/f" + std::to_string(f) + ".bgl";
        const std::string path = rig.put(relative, b.build());
        // The path is lowered to match the file list's spelling.
        files.emplace_back(lowered(path), sections);
    }
    const AirwayImportResult result = rig.run();
    ASSERT_EQ(result.outcome, Outcome::Imported) << result.message;

    // The files in the order of the file list.
    const std::vector<std::string> listed = rig.lines(airwayfiles::FileList);
    // Every one of the 24 files is listed.
    ASSERT_EQ(listed.size(), files.size());
    NetworkModel model;
    // The model reads in the listed order, because a later key replaces an earlier one in its
    // place.
    for (const std::string& path : listed) {
        const auto f = std::find_if(files.begin(), files.end(), [&](const auto& e) { return e.first == path; });
        ASSERT_NE(f, files.end()) << path;
        model.read(f->second);
    }
    std::vector<std::string> jetText, victorText;
    Bytes jetCache, victorCache;
    // Legs are built after all files are read, over the final table.
    model.legs(model.jetList, NAV_JRT, jetText, jetCache);
    model.legs(model.victorList, NAV_VAWY, victorText, victorCache);
    // The network has what each rule needs.
    ASSERT_GT(jetText.size(), (jetCache.size() - 128) / 80 + 50);  // long and empty legs
    // Over 2000 victor records, so a fault in their bytes shows up somewhere.
    ASSERT_GT(victorCache.size(), 128u + 80 * 2000);
    // The count of distinct keys, after the repeats in the last four files.
    EXPECT_EQ(result.waypoints, model.points.size());
    EXPECT_EQ(result.jetLegs, (jetCache.size() - 128) / 80);
    EXPECT_EQ(result.victorLegs, (victorCache.size() - 128) / 80);

    // Compares sizes first for a short message, then the bytes with EXPECT_TRUE so a failure does
    // not print whole files.
    const auto same = [&](const char* relative, const Bytes& expected) {
        const Bytes got = readFile(rig.file(relative));
        EXPECT_EQ(got.size(), expected.size()) << relative;
        EXPECT_TRUE(got == expected) << relative;
    };
    same(airwayfiles::JetLegs, crlfText(jetText));
    same(airwayfiles::JetCache, jetCache);
    same(airwayfiles::VictorLegs, crlfText(victorText));
    same(airwayfiles::VictorCache, victorCache);
    same(airwayfiles::Waypoints, model.fixes());
    same(airwayfiles::JetList, crlfText(model.jetList));
    same(airwayfiles::VictorList, crlfText(model.victorList));
    FreeMvTable();
}

// Each shape is cut to many lengths and damaged in its size fields. Every version goes through the
// import and through OpenSceneryFile with ReadWaypointsAndRoutes, and fixes, route lines and
// report texts must agree.
TEST(AirwayImport, CutAndDamagedFilesAreReadAsOpenSceneryFileShowsThem) {
    // The import reads a plain file's header and its section chain without
    // mapping it. Files cut after every byte of their chain, and with
    // damaged sizes, are read as ReadWaypointsAndRoutes reads them through
    // OpenSceneryFile: the same waypoints, route lines and reports. The
    // chain lies within the first bytes read with the header, beyond them,
    // or starts within them and runs beyond; the files are cut on every
    // byte around 512 and 4096 too.
    std::vector<WaypointEntry> many;
    // 150 waypoints 0.01 degrees apart make a section long enough to run past the first bytes read
    // with the header.
    for (int i = 0; i < 150; ++i) many.push_back(waypoint("K2W" + std::to_string(1000 + i), 1 + i * 0.01, 2));
    struct Shape {
        size_t padding;
        std::vector<AirwaySection> sections;
        size_t cutStep, lastCuts;  // every cutStep-th cut of the chain, every one of its last bytes
    };
    const std::vector<AirwaySection> small = {waypointSection({A, B}), victorAirway("V1", {"K1AAAAA", "K1BBBBB"}),
                                              jetRoute("J1", {"K1BBBBB", "K1AAAAA"})};
    const std::vector<AirwaySection> large = {waypointSection(many), jetRoute("J2", {"K2W1000", "K2W1149"})};
    // Padding 6000 with every cut, no padding with every 13th cut, and the large section with
    // every 1000th cut plus the last 80 bytes.
    const Shape shapes[] = {{6000, small, 1, 0}, {0, small, 13, 0}, {0, large, 1000, 80}};
    for (const Shape& shape : shapes) {
        SceneryBuilder b;
        b.airways = shape.sections;
        b.padding = shape.padding;
        SceneryLayout layout;
        const Bytes whole = b.build(&layout);
        std::vector<Bytes> files;
        std::vector<size_t> cuts;
        // Sizes from two bytes before the first section up to the whole file, plus every size from
        // 508 to 516 and from 4092 to 4100.
        for (size_t size = layout.airwaySections[0] - 2; size <= whole.size(); ++size)
            if ((size - layout.airwaySections[0] + 2) % shape.cutStep == 0 || whole.size() - size < shape.lastCuts ||
                (size >= 508 && size <= 516) || (size >= 4092 && size <= 4100))
                cuts.push_back(size);
        // Each cut is a prefix of the whole file.
        for (const size_t size : cuts) files.emplace_back(whole.begin(), whole.begin() + long(size));
        // Two damaged copies for each section: its size word at offset 4 set first to the file's
        // length, then to 0xFFFFFFF0.
        for (const uint32_t section : layout.airwaySections) {
            Bytes f = whole;
            // The section starts inside the file, so a size equal to the whole length always runs
            // past its end.
            put32(f, section + 4, uint32_t(f.size()));  // a section size past the end
            files.push_back(f);
            put32(f, section + 4, 0xFFFFFFF0u);  // a negative one
            files.push_back(f);
        }
        // The word at 0xA4 set to the file's length, two bytes short of it, near the top of the
        // range, zero and 0x20.
        for (const uint32_t chain : {uint32_t(whole.size()), uint32_t(whole.size() - 2), 0xFFFFFF00u, 0u, 0x20u}) {
            Bytes f = whole;
            put32(f, 0xA4, chain);
            files.push_back(f);
        }
        // One rig for all versions. Each one overwrites the same path, and reports are cleared
        // first.
        ImportRig rig;
        for (const Bytes& f : files) {
            SCOPED_TRACE(testing::Message() << "padding " << shape.padding << ", size " << f.size());
            rig.reports.clear();
            const std::string path = rig.put("Scenery/a/nav.bgl", f);
            const AirwayImportResult r = rig.run();
            ASSERT_EQ(r.outcome, Outcome::Imported) << r.message;

            // A second scan object reads the same file mapped, as a reference.
            TBglScanObject mapped;
            std::vector<std::string> reports;
            mapped.OnBglErrorEvent = [&](TBglScanObject*, uint32_t, const std::string& text) {
                reports.push_back(text);
            };
            // Registered under the lowered path, so its reports name the file as the import's do.
            mapped.SetFileToRead(lowered(path), path);
            TWaypointTable table;
            RouteList jet, victor;
            ASSERT_EQ(mapped.OpenSceneryFile(), 0);
            ASSERT_TRUE(mapped.IsMapped());
            mapped.ReadWaypointsAndRoutes(table, jet, victor);
            // Resets the reference object's scan state after the read.
            mapped.ResetScanState();

            std::vector<std::string> expectedFixes, fixes;
            // Expected fix names from the reference table: region, ".", the rest. Keys here are
            // short enough that the 12-character cut never applies.
            for (size_t i = 0; i < table.Count(); ++i) {
                const std::string key = table.At(i).Key;
                expectedFixes.push_back(key.substr(0, 2) + "." + key.substr(2));
            }
            for (const Record& fix : rig.records(airwayfiles::Waypoints)) fixes.push_back(fix.name);
            // Fix names only, in table order: the same keys read, in the same order.
            EXPECT_EQ(fixes, expectedFixes);
            EXPECT_EQ(rig.lines(airwayfiles::JetList), jet);
            EXPECT_EQ(rig.lines(airwayfiles::VictorList), victor);
            std::vector<std::string> got;
            for (const Report& report : rig.reports) got.push_back(report.text);
            EXPECT_EQ(got, reports);
        }
    }
}

// File b is compressed and padded to carry the marker, between plain files a and c. Its waypoints
// must join the table in b's turn, and its A must move the first A.
TEST(AirwayImport, AFileReadThroughTheDecompressionLibraryKeepsItsPlaceInTheTable) {
    // A compressed file is listed when its own bytes carry the extended
    // marker (a short stream, the marker after it); it is read through the
    // library, in its turn among the plain files: a key stored again there
    // takes the later record and keeps its first place.
    ImportRig rig;
    WaypointEntry movedA = A;
    // 5000 units off A's latitude, so the first fix's position shows which record won.
    movedA.lat += 5000;
    rig.put("Scenery/a/nav.bgl", {waypointSection({A})});
    SceneryBuilder b;
    b.airways = {waypointSection({B, movedA})};
    const std::string packed = (rig.sim.path() / "Scenery/b/nav.bgl").string();
    fs::create_directories(fs::path(packed).parent_path());
    // Packed by the bglzip program from the distribution folder into the simulator folder.
    ASSERT_TRUE(writeCompressed((distDir() / "bglzip").string(), packed, b.build()));
    Bytes bytes = readFile(packed);
    // The stream must end before 0x76, or the marker written below would overwrite it.
    ASSERT_LE(bytes.size(), 0x76u) << "the compressed stream runs into the marker";
    // Zero-filled to 0x100 bytes so the marker word lies inside the file.
    bytes.resize(0x100, 0);
    put32(bytes, 0x76, 0x87654321);
    writeFile(packed, bytes);
    rig.put("Scenery/c/nav.bgl", {waypointSection({C})});

    const AirwayImportResult r = rig.run();
    ASSERT_EQ(r.outcome, Outcome::Imported) << r.message;
    EXPECT_EQ(rig.lines(airwayfiles::FileList).size(), 3u);
    EXPECT_TRUE(rig.reports.empty());
    // Names alone say the order; positions say which record each fix took.
    const std::vector<Record> fixes = rig.records(airwayfiles::Waypoints);
    std::vector<std::string> names;
    for (const Record& f : fixes) names.push_back(f.name);
    // A stays first though b stored it again; B follows from b and C from c.
    EXPECT_EQ(names, (std::vector<std::string>{"K1.AAAAA", "K1.BBBBB", "K1.CCCCC"}));
    ASSERT_EQ(fixes.size(), 3u);
    // The first fix has the position of the compressed file's A.
    EXPECT_EQ(fixes[0].lat, recordLat(latOf(movedA.lat)));
}

// Fix records of keys of 3 to 11 characters go straight to SaveWaypointTable, with no scenery.
// Each record's ident and name are checked against the cutting rules.
TEST(AirwayImport, FixItemsOfKeysOfEveryLength) {
    // SaveWaypointTable with keys of 3 to 11 characters (the table's most;
    // the scenery's keys have at most 7): Id the ident after the region (at
    // most 5), Name the key with "." after the region (at most 12).
    ImportRig rig;
    TWaypointTable table;
    const std::string key = "K1ABCDEFGHI";
    // Keys "K1A" to "K1ABCDEFGHI", nine entries, each at latitude n and longitude -n, so each
    // record can be told apart.
    for (size_t n = 3; n <= key.size(); ++n) table.Add(key.substr(0, n), double(n), -double(n));
    rig.scanner.SaveWaypointTable(table);
    const std::vector<Record> fixes = rig.records(airwayfiles::Waypoints);
    // 11 - 2 = 9 fixes.
    ASSERT_EQ(fixes.size(), key.size() - 2);
    for (size_t n = 3; n <= key.size(); ++n) {
        SCOPED_TRACE(n);
        const Record& f = fixes[n - 3];
        // n = 3 gives "A"; n = 7 and longer give "ABCDE".
        EXPECT_EQ(f.id, key.substr(2, std::min<size_t>(5, n - 2)));
        // At n = 11 "K1.ABCDEFGHI" is exactly 12 characters, so the cut leaves every name whole.
        EXPECT_EQ(f.name, ("K1." + key.substr(2, n - 2)).substr(0, 12));
        EXPECT_EQ(f.lat, recordLat(double(n)));
        EXPECT_EQ(f.lon, recordLon(-double(n)));
    }
}

// Three poisoned files sit in the WorldLC folder, the Seasons folder, and a worldlc.bgl file. The
// list must hold only the World file.
TEST(AirwayImport, FoldersOfWorldlcAndSeasonsAreNeverRead) {
    ImportRig rig;
    const std::string nav = rig.put("Scenery/World/scenery/nav.bgl", {waypointSection({A, B})});
    // Each of these would stop the import if it were read.
    const std::vector<AirwaySection> poison = {waypointSection({waypoint("K1", 1, 1)})};
    // The two-character key "K1" stops any import that reads it.
    rig.put("Scenery/WorldLC/scenery/lc.bgl", poison);
    rig.put("Scenery/worldlc.bgl", poison);
    rig.put("Scenery/Seasons/s.bgl", poison);
    const AirwayImportResult r = rig.run();
    ASSERT_EQ(r.outcome, Outcome::Imported) << r.message;
    // Exactly one listed file; skipped files are not even listed.
    EXPECT_EQ(rig.lines(airwayfiles::FileList), (std::vector<std::string>{lowered(nav)}));
    EXPECT_EQ(r.waypoints, 2u);
}

// Each case adds a bad.bgl after a good file. Three cases must stop the import with a message
// naming the file and leave earlier outputs alone. Two must let it go on.
TEST(AirwayImport, KeysThatCannotBeAWaypointsEndTheImport) {
    struct Case {
        const char* what;
        AirwaySection section;
        const char* message;  // "" : the import goes on
    };
    // A too-short key stops the import in waypoints and victor airways but not in jet routes. 0N
    // 0E stops it, 0N 1E does not.
    const Case cases[] = {
        {"a waypoint key of two characters", waypointSection({waypoint("K1", 5, 5)}),
         "Import stopped: the waypoint key \"K1\" is too short, file: "},
        {"a waypoint key of no characters", waypointSection({waypoint("", 5, 5)}),
         "Import stopped: the waypoint key \"\" is too short, file: "},
        {"a waypoint at 0N 0E", waypointSection({WaypointEntry{0, 0, "K1ZERO"}}),
         "Import stopped: the waypoint \"K1ZERO\" lies at 0N 0E, file: "},
        {"a victor airway key of two characters", victorAirway("V 9", {"K1AAAAA", "K1"}),
         "Import stopped: the waypoint key \"K1\" of victor airway \"V_9\" is too short, file: "},
        {"a jet route key of two characters", jetRoute("J9", {"K1AAAAA", "K1"}), ""},
        {"a waypoint at 0N 1E", waypointSection({waypoint("K1ONE", 0, 1)}), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImportRig rig;
        rig.put("Scenery/a/good.bgl", {waypointSection({A, B})});
        // Scenery/b comes after Scenery/a, so the good file is read first.
        const std::string bad = rig.put("Scenery/b/bad.bgl", {c.section});
        // Files of an earlier import stay as they were when this one stops.
        fs::create_directories(rig.out.path() / "database");
        // Marks an earlier import's file, to show a stopped import does not overwrite it.
        writeText((rig.out.path() / airwayfiles::JetCache).string(), "earlier");
        const AirwayImportResult r = rig.run();
        // An empty message means the import is expected to finish.
        if (!*c.message) {
            EXPECT_EQ(r.outcome, Outcome::Imported) << r.message;
            continue;
        }
        EXPECT_EQ(r.outcome, Outcome::Failed);
        // The message ends with the bad file's lowered path.
        EXPECT_EQ(r.message, c.message + lowered(bad));
        // The file list was written before the files were read.
        EXPECT_EQ(rig.lines(airwayfiles::FileList).size(), 2u);
        // The earlier file still holds its text.
        EXPECT_EQ(readText(rig.file(airwayfiles::JetCache)), "earlier");
        for (const char* f : {airwayfiles::JetLegs, airwayfiles::VictorCache, airwayfiles::VictorLegs,
                              airwayfiles::Waypoints, airwayfiles::JetList, airwayfiles::VictorList})
            EXPECT_FALSE(rig.exists(f)) << f;
    }
}

// File b's first section is read, its second one runs past the end, and the file after it is still
// read.
TEST(AirwayImport, DamagedFileIsReadAsFarAsItGoes) {
    ImportRig rig;
    rig.put("Scenery/a/first.bgl", {waypointSection({A})});
    SceneryBuilder b;
    b.airways = {waypointSection({B}), waypointSection({C})};
    SceneryLayout layout;
    Bytes damaged = b.build(&layout);
    // The second section's size equals the file's length, so the section runs past the end and C
    // is never read.
    put32(damaged, layout.airwaySections[1] + 4, uint32_t(damaged.size()));  // runs past the end
    const std::string path = rig.put("Scenery/b/damaged.bgl", damaged);
    rig.put("Scenery/c/last.bgl", {waypointSection({FAR}), jetRoute("J1", {"K1AAAAA", "K1BBBBB", "K1CCCCC"})});

    const AirwayImportResult r = rig.run();
    ASSERT_EQ(r.outcome, Outcome::Imported) << r.message;
    // One report only, for the damaged file.
    ASSERT_EQ(rig.reports.size(), 1u);
    EXPECT_EQ(rig.reports[0].text, "Damaged scenery data: the waypoint and airway section runs past the end of "
                                   "the file, file: " + lowered(path));
    std::vector<std::string> fixes;
    for (const Record& f : rig.records(airwayfiles::Waypoints)) fixes.push_back(f.name);
    // B is kept from the damaged file's first section; C is missing, FAR comes from the last file.
    EXPECT_EQ(fixes, (std::vector<std::string>{"K1.AAAAA", "K1.BBBBB", "K1.FAR"}));
    // C is unknown, so J1 has only the leg A to B. 100 km is under the jet limit.
    EXPECT_EQ(rig.lines(airwayfiles::JetLegs), (std::vector<std::string>{legLine("J1", A, B)}));
}

// Folders named SYSTEM and DataBase, and a WAYPOINTS.KVD file, exist before the run. The import
// must write into them, in whatever case they have, and add no second folder or file.
TEST(AirwayImport, OutputFoldersAreMatchedWithoutRegardToCase) {
    ImportRig rig;
    rig.put("Scenery/a/nav.bgl", {waypointSection({A, B}), jetRoute("J1", {"K1AAAAA", "K1BBBBB"})});
    // Folders in upper and mixed case; the import must reuse them.
    fs::create_directories(rig.out.path() / "SYSTEM");
    fs::create_directories(rig.out.path() / "DataBase");
    // An earlier file under an upper-case name must be overwritten, not joined by a lower-case
    // one.
    writeText((rig.out.path() / "DataBase" / "WAYPOINTS.KVD").string(), "earlier");
    ASSERT_EQ(rig.run().outcome, Outcome::Imported);
    std::vector<std::string> entries;
    for (const auto& e : fs::recursive_directory_iterator(rig.out.path()))
        entries.push_back(fs::relative(e.path(), rig.out.path()).string());
    // Sorted by bytes, so upper-case names come before lower-case: "DataBase/WAYPOINTS.KVD" before
    // "DataBase/jroutes.kvd".
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"DataBase", "DataBase/WAYPOINTS.KVD", "DataBase/jroutes.kvd",
                                                 "DataBase/vroutes.kvd", "SYSTEM", "SYSTEM/awyfiles.txt",
                                                 "SYSTEM/jroutes.rt", "SYSTEM/jroutes.txt", "SYSTEM/vroutes.rt",
                                                 "SYSTEM/vroutes.txt"}));
    // The upper-case file now holds the two fixes, not the earlier text.
    EXPECT_EQ(scantest::readRecords((rig.out.path() / "DataBase" / "WAYPOINTS.KVD").string()).size(), 2u);
}

// Event order of one run: a find for each folder walked, a scan for each file read, then three
// save events in a fixed order.
TEST(AirwayImport, ProgressEvents) {
    ImportRig rig;
    const std::string nav = rig.put("Scenery/a/nav.bgl", {waypointSection({A})});
    std::vector<std::string> events;
    rig.scanner.OnBglFindEvent = [&](TBglScanObject*, const std::string& t) { events.push_back("find " + t); };
    rig.scanner.OnWayPointScanEvent = [&](TBglScanObject*, const std::string& t) { events.push_back("scan " + t); };
    rig.scanner.OnWayPointSaveEvent = [&](TBglScanObject*, const std::string& t) { events.push_back("save " + t); };
    // The handlers are set before the run, so every event is recorded.
    ASSERT_EQ(rig.run().outcome, Outcome::Imported);
    const std::string simFolder = rig.sim.path().string();
    // Find events carry host paths as written; scan events carry the lowered path.
    EXPECT_EQ(events, (std::vector<std::string>{
                          "find " + simFolder, "find " + simFolder + "/Scenery", "find " + simFolder + "/Scenery/a",
                          "scan " + lowered(nav), "save Computing J-Routes", "save Computing Victor Airways",
                          "save Saving waypoints to " + rig.file(airwayfiles::Waypoints)}));
}

// Five files: one plain, one damaged, one mapped by another object, one that stops the import, and
// a damaged one after it. Events must interleave per file, and nothing of the fifth file must
// appear.
TEST(AirwayImport, ReportsAndAStopComeAtTheirFilesTurn) {
    // Each file's reports follow its own "scan" event, whenever the import
    // reads it; a key that stops the import stops it at its file's turn,
    // and nothing of the files after it is reported.
    ImportRig rig;
    SceneryBuilder b;
    b.airways = {waypointSection({B}), waypointSection({C})};
    SceneryLayout layout;
    Bytes damaged = b.build(&layout);
    // Same damage as in DamagedFileIsReadAsFarAsItGoes: the second section runs past the end.
    put32(damaged, layout.airwaySections[1] + 4, uint32_t(damaged.size()));
    const std::string a = rig.put("Scenery/a/nav.bgl", {waypointSection({A})});
    const std::string bad = rig.put("Scenery/b/nav.bgl", damaged);
    const std::string held = rig.put("Scenery/c/nav.bgl", {waypointSection({C})});
    // "K1" is too short, so the import stops at this file.
    const std::string stop = rig.put("Scenery/d/nav.bgl", {waypointSection({waypoint("K1", 1, 1)})});
    // Damaged like file b, but never read, so it gives no report.
    const std::string after = rig.put("Scenery/e/nav.bgl", damaged);
    // Another scan object holds the mapping of the third file meanwhile.
    TBglScanObject other;
    // Opened by another object before the run, so the import's attempt to map it fails with the
    // report below.
    other.SetFileToRead(lowered(held), held);
    ASSERT_EQ(other.OpenSceneryFile(), 0);

    std::vector<std::string> events;
    rig.scanner.OnWayPointScanEvent = [&](TBglScanObject*, const std::string& t) { events.push_back("scan " + t); };
    rig.scanner.OnBglErrorEvent = [&](TBglScanObject*, uint32_t code, const std::string& t) {
        events.push_back(std::to_string(code) + " " + t);
    };
    const AirwayImportResult r = rig.run();
    // Closed only after the run, so the mapping was held throughout.
    other.CloseSceneryFile();
    EXPECT_EQ(r.outcome, Outcome::Failed);
    EXPECT_EQ(r.message, "Import stopped: the waypoint key \"K1\" is too short, file: " + lowered(stop));
    // Each report follows its file's scan event. Nothing follows the stop: the fifth file is
    // neither scanned nor reported.
    EXPECT_EQ(events, (std::vector<std::string>{
                          "scan " + lowered(a), "scan " + lowered(bad),
                          "0 Damaged scenery data: the waypoint and airway section runs past the end of the file, "
                          "file: " + lowered(bad),
                          "scan " + lowered(held),
                          "183 (CreateFileMapping) Object already exists, file: " + lowered(held),
                          "scan " + lowered(stop)}));
    // All five are listed, because the list is written before any file is read.
    EXPECT_EQ(rig.lines(airwayfiles::FileList),
              (std::vector<std::string>{lowered(a), lowered(bad), lowered(held), lowered(stop), lowered(after)}));
}

// A missing simulator folder must fail the import before anything is created in the output folder.
TEST(AirwayImport, SimulatorFolderThatIsNotThereWritesNothing) {
    ImportRig rig;
    // A path below the test's own folder that does not exist.
    rig.scanner.ImportSimFolder = (rig.sim.path() / "missing").string();
    const AirwayImportResult r = rig.run();
    EXPECT_EQ(r.outcome, Outcome::Failed);
    EXPECT_EQ(r.message, "The simulator folder " + rig.scanner.ImportSimFolder + " cannot be found");
    // Not even a folder is created in the output folder.
    EXPECT_TRUE(fs::is_empty(rig.out.path()));
}

// A folder in place of the victor database file makes its write fail. Files written before stay,
// files after are never written, and no dot-named file is left.
TEST(AirwayImport, AFileThatCannotBeWrittenStopsTheImportAndKeepsTheOthers) {
    ImportRig rig;
    rig.put("Scenery/a/nav.bgl", {waypointSection({A, B}), jetRoute("J1", {"K1AAAAA", "K1BBBBB"})});
    // A folder where the victor airways' database file should go.
    fs::create_directories(rig.out.path() / airwayfiles::VictorCache / "in-the-way");
    // The failure must name the path that could not be written.
    const AirwayImportResult r = rig.run();
    EXPECT_EQ(r.outcome, Outcome::Failed);
    EXPECT_NE(r.message.find(rig.file(airwayfiles::VictorCache)), std::string::npos) << r.message;
    // The jet database file and leg text are written before the victor database file, so they are
    // complete.
    EXPECT_EQ(rig.records(airwayfiles::JetCache).size(), 1u);  // written before
    EXPECT_EQ(rig.lines(airwayfiles::JetLegs).size(), 1u);
    // These come after the failed file and are never written.
    for (const char* f : {airwayfiles::VictorLegs, airwayfiles::Waypoints, airwayfiles::JetList})
        EXPECT_FALSE(rig.exists(f)) << f;
    // No name starting with "." is left anywhere in the output folder, even after the failed
    // write.
    for (const auto& e : fs::recursive_directory_iterator(rig.out.path()))
        EXPECT_NE(e.path().filename().string().front(), '.') << e.path();
}

}  // namespace
