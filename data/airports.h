// Airports of the default database: a JSON array of airport objects (string
// fields "ident", "name", "latitude_deg", "longitude_deg", "elevation_ft",
// "gps_code", "local_code", "iata_code") becomes airport records.
#pragma once
#include "json.h"
#include "navengine.h"

#include <string>
#include <string_view>
#include <vector>

namespace mkdata {

// The record identifier of an airport object, at most 5 characters, upper case:
// "ident" when it fits, else the first of "gps_code", "local_code",
// "iata_code" that is non-empty and fits, else a code made from the ident
// (see compactIdent).
std::string airportId(const JsonValue& airport);

// A 5-character form of a long ident such as "CN-0003": the prefix before
// the first '-' (the country) followed by the last characters of the rest,
// "CN003"; without a '-' simply the last 5 characters.
std::string compactIdent(std::string_view ident);

// UTF-8 text as plain ASCII: accented Latin letters lose their accents
// ("Ísafjörður" -> "Isafjordur", "Æ" -> "AE"), typographic quotes and dashes
// become ' " -, control characters become spaces, anything else '?'.
std::string toAscii(std::string_view utf8);

// The record name: ASCII, cut to 30 characters, trailing blanks removed.
std::string recordName(std::string_view utf8);

// Converts every airport of ROOT (a JSON array) into a type 4 record. An
// entry without a usable position is left out with a line in WARNINGS.
// False (with ERROR) when ROOT is not an array.
bool airportsToItems(const JsonValue& root, std::vector<BglItem>& out,
                     std::vector<std::string>& warnings, std::string* error);

// Writes ITEMS as a cache file through the engine's navaid store (which is
// cleared first). The file appears complete or not at all.
bool writeDatabase(const std::vector<BglItem>& items, const std::string& path,
                   std::string* error);

}  // namespace mkdata
