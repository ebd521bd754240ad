/*
 * Checks the conversion of an airport list in JSON into navigation items. It covers how a
 * five-character identifier is chosen and how names are cut to ASCII of at most 30 characters. A
 * whole list becomes items, with warnings for entries that cannot be used, and is written as a
 * database file. The engine's cache functions then read that file back and must return the same
 * values. The airport helper gives every field as a string, so the converter has to read numbers
 * from text as well.
 */
#include "datatest.h"
#include "airports.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using datatest::parse;
using mkdata::JsonValue;

namespace {
// An airport object as the airport list writes it: every field a string.
std::string airport(const std::string& ident, const std::string& gps, const std::string& name,
                    const std::string& lat, const std::string& lon, const std::string& elev,
                    const std::string& local = "", const std::string& iata = "") {
    return "{\"id\": \"1\", \"ident\": \"" + ident + "\", \"type\": \"medium_airport\", \"name\": \"" +
           name + "\", \"latitude_deg\": \"" + lat + "\", \"longitude_deg\": \"" + lon +
           "\", \"elevation_ft\": \"" + elev + "\", \"gps_code\": \"" + gps +
           "\", \"iata_code\": \"" + iata + "\", \"local_code\": \"" + local + "\"}";
}

}  // namespace

TEST(Airports, IdentifierRule) {
    const struct {
        const char *ident, *gps, *local, *iata, *id;
    } cases[] = {
        {"KSEA", "KSEA", "SEA", "SEA", "KSEA"},   // the ident when it fits
        {"5A8", "PAXX", "", "", "5A8"},
        {"ABCDE", "", "", "", "ABCDE"},           // exactly 5 fits
        {"rjns", "RJNS", "", "", "RJNS"},         // identifiers are upper case
        {"AF-0005", "OAKS", "", "KHT", "OAKS"},   // too long: the GPS code
        {"AF-0005", "OAKS12", "KH1", "KHT", "KH1"},  // GPS code too long: local code
        {"BZ-CZH", "", "", "CZH", "CZH"},         // then the IATA code
        {"CN-0003", "", "", "", "CN003"},         // then country + end of the number
        {"TJ-UT45", "", "", "", "TJT45"},
        {"RU-12345", "", "TOOLONG", "", "RU345"},
        {"ABCDEFG", "", "", "", "CDEFG"},         // no country prefix: last 5
    };
    // A code is used only when every earlier one is empty or longer than five characters. For
    // "RU-12345" the local code "TOOLONG" is skipped, leaving the country "RU" and the last three
    // digits "345". "CN-0003" likewise becomes "CN003".
    for (const auto& c : cases) {
        const JsonValue a = parse(airport(c.ident, c.gps, "X", "1", "1", "0", c.local, c.iata));
        EXPECT_EQ(mkdata::airportId(a), c.id) << c.ident;
    }
}

TEST(Airports, NamesBecomeAsciiOfAtMost30Characters) {
    const struct {
        const char *in, *out;
    } cases[] = {
        {"Seattle\xE2\x80\x93Tacoma International Airport", "Seattle-Tacoma International A"},
        {"\xC3\x8Dsafj\xC3\xB6r\xC3\xB0ur Airport", "Isafjordur Airport"},
        {"\xC5\x81\xC3\xB3""d\xC5\xBA Airport", "Lodz Airport"},
        {"\xC3\x86r\xC3\xB8 \xC3\x9F \xC8\x9A", "AEro ss T"},
        {"Chinggis Khaan Int\xE2\x80\x99l", "Chinggis Khaan Int'l"},
        {"\xE6\x9D\xB1\xE4\xBA\xAC Airport", "?? Airport"},      // no Latin form
        {"Bad \xC3 byte\x01", "Bad ? byte"},                       // malformed UTF-8, control
        {"Exactly thirty characters long", "Exactly thirty characters long"},
        {"Twenty-seven characters       Tail", "Twenty-seven characters"},  // cut, blanks trimmed
        {"Aeroporto Internacional de Goi\xC3\xA2nia", "Aeroporto Internacional de Goi"},
    };
    // Names are cut to 30 characters before trailing blanks are trimmed. "Twenty-seven characters"
    // plus seven blanks fills exactly 30, so "Tail" is dropped and the blanks are then removed.
    // The Seattle name ends at the "A" of "Airport" for the same count.
    for (const auto& c : cases) EXPECT_EQ(mkdata::recordName(c.in), c.out) << c.in;
}

TEST(Airports, ConversionAndDatabaseFile) {
    const std::string json =
        "[" + airport("KSEA", "KSEA", "Seattle\\u2013Tacoma International Airport", "47.449162",
                      "-122.311134", "433") +
        "," + airport("AF-0005", "OAKS", "Khost International Airport", "33.284605", "69.80734", "") +
        "," + airport("LDZ1", "", "Below Sea", "-33.5", "151.25", "-12.5") +
        "," + airport("XBAD", "", "No position", "", "10", "5") +
        "," + airport("XOUT", "", "Out of range", "91", "10", "5") +
        "," + airport("XELV", "", "Odd elevation", "10", "10", "high") + "]";
    std::vector<BglItem> items;
    std::vector<std::string> warnings;
    std::string error;
    ASSERT_TRUE(mkdata::airportsToItems(parse(json), items, warnings, &error)) << error;
    // Of the six entries, XBAD (no latitude) and XOUT (latitude 91) are left out with a warning
    // each. XELV keeps its place, with elevation 0 and the third warning, while OAKS's empty
    // elevation becomes 0 without one.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(warnings.size(), 3u);  // two left out, one elevation replaced

    EXPECT_EQ(int(items[0].Type), NAV_APT);
    EXPECT_STREQ(items[0].Id, "KSEA");
    EXPECT_STREQ(items[0].Name, "Seattle-Tacoma International A");
    EXPECT_DOUBLE_EQ(items[0].Lat, 47.449162);
    EXPECT_DOUBLE_EQ(items[0].Lon, -122.311134);
    EXPECT_EQ(int(items[0].Alt), 433);
    EXPECT_STREQ(items[1].Id, "OAKS");
    EXPECT_EQ(int(items[1].Alt), 0);    // empty elevation
    EXPECT_EQ(int(items[2].Alt), -12);  // rounded to nearest, halves to even
    EXPECT_STREQ(items[3].Id, "XELV");
    EXPECT_EQ(int(items[3].Alt), 0);

    // A top-level object where an array is expected is refused.
    EXPECT_FALSE(mkdata::airportsToItems(parse("{\"a\": 1}"), items, warnings, &error));

    // Written through the engine and read back the same.
    ASSERT_TRUE(mkdata::airportsToItems(parse(json), items, warnings, &error));
    krvtest::TempDir dir;
    const std::string path = dir.file("sysdefs.kvd");
    ASSERT_TRUE(mkdata::writeDatabase(items, path, &error)) << error;
    // The database file is a 128-byte header followed by 80 bytes per item.
    EXPECT_EQ(krvtest::readFile(path).size(), 128u + 80u * items.size());
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    // The engine's item array has to be set up before CacheReadFromFile can fill it; FreeBglArray
    // releases it afterwards.
    ASSERT_TRUE(InitBglArray(16));
    ASSERT_EQ(CacheReadFromFile(path.c_str()), 1);
    ASSERT_EQ(GetBglItemsCount(), int(items.size()));
    for (size_t i = 0; i < items.size(); ++i) {
        BglItem back;
        GetBglItem(&back, int(i));
        EXPECT_EQ(int(back.Type), NAV_APT);
        EXPECT_STREQ(back.Id, items[i].Id);
        EXPECT_STREQ(back.Name, items[i].Name);
        EXPECT_EQ(int(back.Alt), int(items[i].Alt));
        // The tolerances allow positions to come back slightly different from the doubles that
        // were written.
        EXPECT_NEAR(back.Lat, items[i].Lat, 2e-5);
        EXPECT_NEAR(back.Lon, items[i].Lon, 3e-5);
    }
    FreeBglArray();

    // A folder that cannot be written is reported and leaves nothing behind.
    EXPECT_FALSE(mkdata::writeDatabase(items, dir.file("missing/sysdefs.kvd"), &error));
    // A failed write must also explain itself in error.
    EXPECT_FALSE(error.empty());
}
