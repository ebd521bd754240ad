// Runways, airports and ILS: which runways belong to an airport, which ILS
// serves each end of a runway, which airport a runway belongs to, and the
// ident of a runway's other end. The navaids database window lists the
// runways of an airport with these answers, and the data exports for other
// tools use the same ones. Positions are found through NavPositionIndex, so
// no answer walks a whole index list.
#pragma once
#include "navengine.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The ident of the other end of runway IDENT (trailing blanks ignored): the
// number before "L", "R" or "C" plus 18 when it is 18 or less, minus 18 above
// that, followed by the side letter swapped (L and R swap, C stays; the
// letter keeps its case). Empty for a helipad (an ident holding "H") and for
// an ident whose number part is no number.
std::string ReciprocalRunwayIdent(std::string_view ident);

// The ident as the runway list shows it: "9L/27R", or the ident alone when
// it has no reciprocal ("H1").
std::string RunwayListIdent(std::string_view ident);

// Absolute difference of two angles in degrees, taken modulo 360: 0..180.
double AngleDifference(double a, double b);

// Main-array indices of the runways of AIRPORT, in the order of the runway
// index list: latitude and longitude each less than 0.3 degrees from the
// airport's and a great-circle distance below 5000 m.
std::vector<int32_t> RunwaysOfAirport(const BglItem& airport);

// The ILS of each end of a runway, main-array indices or -1: First for the
// end whose heading is below 180 degrees, Second for the other.
struct RunwayIls {
    int32_t First = -1;
    int32_t Second = -1;
};

// The ILS of RUNWAY. An ILS serves it when its latitude and longitude lie
// within 0.5 degrees of the runway's, it is closer to the runway than the
// runway's length, and the course from the ILS to the runway differs by less
// than 5 degrees from the ILS course and from the runway heading or the
// opposite heading; the heading that matched (taken into 0..360) decides the
// end. ILS are tried in index-list order, a later one replacing an earlier
// one at the same end.
RunwayIls IlsOfRunway(const BglItem& runway);

// The same ILS by the end they serve rather than by list slot: Stored for the
// end as the record stores it (matched against its heading), Reciprocal for
// the other end (matched against the opposite heading).
struct RunwayEndIls {
    int32_t Stored = -1;
    int32_t Reciprocal = -1;
};
RunwayEndIls IlsOfRunwayEnds(const BglItem& runway);

// The main-array index of the airport RUNWAY belongs to, -1 for none: the
// first airport of the airport index list whose latitude and longitude each
// differ by less than 0.15 degrees from the runway's and which lies closer
// than 7000 m.
int32_t AirportOfRunway(const BglItem& runway);

// The airports and ILS around a box of runway positions, taken from the
// position index once, so that the runways inside the box (those of one
// one-degree cell, say) need no query each. AirportOf and IlsOf give the
// answers of AirportOfRunway and IlsOfRunwayEnds (which use it for a box of
// one point) for any runway whose position lies within the box; a runway
// without a finite position has neither an airport nor an ILS.
class RunwayNeighbourhood {
public:
    // Takes the airports, the ILS, or both, for runways at latitudes
    // LAT0..LAT1 and longitudes LON0..LON1 (degrees, included).
    void GatherAirports(double lat0, double lat1, double lon0, double lon1);
    void GatherIls(double lat0, double lat1, double lon0, double lon1);
    void Gather(double lat0, double lat1, double lon0, double lon1) {
        GatherAirports(lat0, lat1, lon0, lon1);
        GatherIls(lat0, lat1, lon0, lon1);
    }
    // Forgets them (a box holding no runway).
    void Clear() {
        airports_.clear();
        ils_.clear();
    }

    int32_t AirportOf(const BglItem& runway) const;
    RunwayEndIls IlsOf(const BglItem& runway) const;

private:
    // A record's position and course, copied out of the database.
    struct Place {
        double Lat, Lon, Course;
        int32_t Index;  // main array
    };
    static void take(int type, double lat0, double lat1, double lon0, double lon1, double reach,
                     std::vector<Place>& out);

    std::vector<Place> airports_, ils_;  // in index-list order
};

// One row of the runway list: "ID", "Length", "Width", "Hdg", "ILS".
struct RunwayRow {
    int32_t Index = -1;  // main-array index of the runway
    std::string Id, Length, Width, Heading, Ils;
};

// The ILS column: the frequency of each end with 2 decimals, "---" for an
// end without, separated by "/".
std::string IlsText(const RunwayIls& ils);

// The rows of the runways of AIRPORT.
std::vector<RunwayRow> RunwayRowsOfAirport(const BglItem& airport);
