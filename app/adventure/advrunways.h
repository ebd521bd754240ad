// The runways of an adventure: the runways of the navigation database that
// lie at the departure and arrival airports (the proposals), the other end of
// a runway, the ILS of an arrival runway and the approach altitude its glide
// slope suggests, and the lists of installed runways (unique identifiers).
//
// Angles here are compared as plain differences of their values, without
// taking them modulo 360: an ILS with course 359 does not serve a runway
// with heading 1. The database window's runway list (search/runways.h)
// compares them around the circle; its position index is shared.
#pragma once
#include "advfiles.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace adv {

// Radius of the sphere of the runway distances, metres.
inline constexpr double kRunwayEarthRadius = 6367311.808277459;
// A runway proposal lies closer than this to its airport, metres.
inline constexpr double kProposalReach = 7000.0;
// The defaults of an arrival runway's approach.
inline constexpr const char* kDefaultApproachDistance = "18";
inline constexpr const char* kDefaultApproachAltitude = "6500";
// The ILS type of an arrival runway without an ILS.
inline constexpr const char* kNoIls = "NO ILS";

// Haversine distance in metres between two points (degrees).
double RunwayDistance(double lat1, double lon1, double lat2, double lon2);
// Initial great-circle bearing from the first point to the second, 0..360.
double RunwayBearing(double lat1, double lon1, double lat2, double lon2);

// A runway record of the database as the proposal lists show it.
struct RunwayProposal {
    std::string id;  // the record's Id
    int heading = 0;
    int length = 0;  // feet
    double lat = 0, lon = 0;
    bool operator==(const RunwayProposal&) const = default;
};
// The proposal list columns "ID", "Hdg", "Length", "Lat", "Lon".
std::vector<std::string> ProposalColumns(const RunwayProposal& p);

struct RunwayProposals {
    std::vector<RunwayProposal> departure, arrival;
};
// The runways of the loaded database near the departure point (DEP) and the
// arrival point (ARR): latitude and longitude both less than 0.5 degrees
// from one of the points, and closer than 7000 m to the departure point
// (departure list) or else to the arrival point (arrival list). In the
// order of the runway index list.
RunwayProposals ProposeRunways(double depLat, double depLon, double arrLat, double arrLon);

// The identifier as a list keeps it: upper case, at most 3 characters,
// trailing blanks removed.
std::string RunwayId(std::string_view id);
// The identifier of the other end: the number before "R" (else "L", else
// "C") turned by 18 (n - 18 above 18, n + 18 otherwise) and the letter
// swapped (R and L swap, C stays); without a letter only the number turns.
// Empty when there is no number to turn (a helipad "H1").
std::string OppositeRunwayId(std::string_view id);
// The heading of the other end: h - 180 above 180, h + 180 otherwise (180
// gives 360).
int OppositeHeading(int heading);
// The other end of RUNWAY: identifier and heading turned, the rest kept.
// Empty when the identifier has no other end.
std::optional<RunwayEntry> OppositeRunway(const RunwayEntry& runway);

// The name of an ILS record's Flags value; "NO ILS" for a value without one.
std::string IlsTypeName(int flags);
// Every ILS type name, "NO ILS" first.
std::vector<std::string> IlsTypeNames();

// What the ILS search found for a runway.
struct RunwayIlsMatch {
    bool found = false;
    std::string freq;                 // 2 decimals
    std::string type = kNoIls;
    int glideSlope = 0;
};
// The search radius of a runway of LENGTH feet: half its length plus 80 m.
double IlsSearchRadius(double lengthFeet);
// The ILS of the runway at (LAT, LON) with HEADING and LENGTH (feet) in the
// loaded database: an ILS record within 1 degree in latitude and longitude,
// closer than the search radius, whose course differs by less than 5
// degrees from the heading and from the bearing from the runway to the ILS.
// The last match in index-list order wins.
RunwayIlsMatch FindRunwayIls(double lat, double lon, double heading, double lengthFeet);
// The same for an installed runway (its texts read as numbers, 0 when not).
RunwayIlsMatch FindRunwayIls(const RunwayEntry& runway);
// RUNWAY with the ILS of MATCH.
void ApplyIls(RunwayEntry& runway, const RunwayIlsMatch& match);

// The approach altitude (feet) suggested by glide slope GS (raw units,
// radians * 131072) at DISTANCE nautical miles from a runway at ELEVATION
// feet: the height on the glide slope less 10 ft, raised to a multiple of
// 500, plus 500.
int SuggestedApproachAltitude(int gs, double distanceNm, int elevation);

// An arrival runway with "18" / "6500" where its approach distance and
// altitude are empty or "0".
void ApplyApproachDefaults(RunwayEntry& runway);

// An installed runway built from a proposal list row: its identifier,
// heading, length, latitude and longitude ("," in coordinates taken as ".").
RunwayEntry RunwayFromProposal(const std::vector<std::string>& columns);

// Why a runway could not go into a list.
enum class RunwayRefusal { None, Exists };
// Adds RUNWAY (identifier made a list identifier) at the end of LIST;
// refused when the identifier is already there.
RunwayRefusal AddRunway(std::vector<RunwayEntry>& list, RunwayEntry runway);
// Replaces entry INDEX by RUNWAY; refused when another entry has its
// identifier.
RunwayRefusal ReplaceRunway(std::vector<RunwayEntry>& list, size_t index, RunwayEntry runway);

// A latitude or longitude as a runway stores it: 6 decimals, "." as point.
std::string CoordinateText(double degrees);

// A text read as a number, 0 when it is none.
double RunwayNumber(const std::string& text);

}  // namespace adv
