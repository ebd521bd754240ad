// The loaded database written in the formats of other flight-simulation
// tools: a FltPln 4.0 database file (.fpd), the NavDash text files, the
// EFIS 98 text files and the SquawkBox data files. Each covers the whole
// database, type by type, through the engine's index lists.
//
// No widgets: the navaids database window and `kvn export` run the same
// functions and see the progress through ExportHooks. Every file is written
// beside its target and renamed over it once complete, so a failed or
// stopped export leaves no half-written file.
#pragma once
#include "navengine.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// What an export tells its caller while it runs.
struct ExportHooks {
    // A progress text ("Collecting runways - 12%", "Saving to ...").
    std::function<void(const std::string& caption)> Caption;
    // Lets pending work run (after every runway, between records); false
    // when the program is quitting, which stops the export.
    std::function<bool()> Pump;
    // A file that could not be written; the text has "\r" line breaks.
    std::function<void(const std::string& message)> Error;
    // Local time of the header lines of the EFIS 98 and SquawkBox files.
    std::tm When{};
};

enum class ExportOutcome {
    Written,  // every file written
    Failed,   // at least one file could not be written (Error was called)
    Stopped,  // Pump asked to stop; the file in progress was dropped
};

// ---- the runway ends list of the FltPln and NavDash exports ----

// The sort key of a runway ends entry, held in the entry: the airport name,
// a blank and the runway ident (as ExportFieldText gives them), zero bytes
// after its end. The texts hold no zero byte, so comparing the whole array
// in byte order compares the keys as texts.
struct RunwayEndsKey {
    static constexpr size_t kCapacity = 40;  // name 31, blank, ident 6, rounded up to whole words
    char Text[kCapacity] = {};
    uint8_t Size = 0;
    std::string_view View() const { return {Text, Size}; }
};

// A runway that belongs to an airport, with the ILS of each of its ends.
struct RunwayEndsEntry {
    double Lat = 0, Lon = 0;         // the runway's position, degrees
    int64_t RawLat = 0, RawLon = 0;  // the same in raw units
    int32_t Airport = -1;            // main-array index
    std::string Ident;               // runway ident, trailing blanks removed
    int32_t Heading = 0;             // degrees, rounded
    int32_t Length = 0;              // feet, rounded
    int32_t IlsStored = -1;          // main-array index of the ILS of each end, -1 for none
    int32_t IlsReciprocal = -1;
    RunwayEndsKey SortKey;           // airport name, a blank, runway ident
};

// Every runway of the runway index list that belongs to an airport (the
// first airport of the airport index list within 0.15 degrees in latitude and
// longitude and closer than 7000 m), sorted by SortKey in byte order (equal
// keys keep the list's order). False when HOOKS.Pump asked to stop.
bool CollectRunwayEnds(std::vector<RunwayEndsEntry>& out, const ExportHooks& hooks);

// ---- the exports ----

// FltPln 4.0 database file PATH.
ExportOutcome ExportFltPln(const std::string& path, const ExportHooks& hooks);
// The FltPln file from a runway ends list made beforehand (ExportFltPln
// collects it first).
ExportOutcome WriteFltPln(const std::string& path, const std::vector<RunwayEndsEntry>& ends,
                          const ExportHooks& hooks);

// "apt.txt", "nav.txt" and "fix.txt" in FOLDER; after a file that cannot be
// written the following ones are not written.
ExportOutcome ExportNavDash(const std::string& folder, const ExportHooks& hooks);
// "Krv_Airports.txt", "KRV_Ndb.txt", "Krv_Fixes.txt" and "Krv_Vor.txt".
ExportOutcome ExportEfis98(const std::string& folder, const ExportHooks& hooks);
// "Airports.dat", "Ndb.dat", "Fixes.dat" and "Vor.dat".
ExportOutcome ExportSquawkBox(const std::string& folder, const ExportHooks& hooks);

// ---- texts of the formats ----

// "Can't create %s\rWin32 Error code %d\r(%s)": PATH, CODE (errno) and the
// system's text for it.
std::string CantCreateText(const std::string& path, int code);

// round(latitude x 5000875 / 90) and round(longitude x 2^24 / 360).
int64_t RawLatitude(double lat);
int64_t RawLongitude(double lon);
// A blank before a number >= 0, nothing before a negative one.
std::string SignedNumber(int64_t n);
// VOR, ILS and ATIS: round(MHz x 100) - 10000; NDB: round(kHz x 10).
int64_t RadioCode(int type, double freq);
// A blank (north, east) or "-", then the whole degrees with 2 (latitude) or
// 3 (longitude) digits, ".", and the fraction in millionths with 6 digits.
std::string NavDashLatitude(double lat);
std::string NavDashLongitude(double lon);
// A blank or "-", then the absolute value with 6 decimals, "0"-padded on
// the left to 9 (latitude) or 10 (longitude) characters.
std::string EfisLatitude(double lat);
std::string EfisLongitude(double lon);
// The value with 6 decimals, blank-padded on the left to 10 (latitude) or
// 11 (longitude) characters.
std::string SquawkBoxLatitude(double lat);
std::string SquawkBoxLongitude(double lon);
// A runway ident in three characters for NavDash: "9" -> "09 ", "27" ->
// "27 ", "9L" -> "09L"; other idents stay as they are.
std::string NavDashRunwayIdent(std::string_view ident);
// A record text field as the files hold it: up to its NUL, control
// characters as blanks, trailing blanks removed.
std::string ExportFieldText(const char* field, size_t width);
