// Fix and airway tables exchanged with other tools: the loaded FIX items,
// jet-route segments and victor-airway segments saved as quoted comma text,
// and such text (for fixes also a SquawkBox waypoint file) read into a new
// database file. No widgets: the main window's commands and `kvn fix-table`
// run the same code.
//
// A table line holds every field in double quotes, fields separated by a
// comma and a blank, numbers with four decimals:
//   FIX:          "Id", "Name", "lat", "lon"
//   jet route /
//   victor airway: "Id", "Name", "lat", "lon", "end lat", "end lon"
#pragma once
#include "navengine.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// ---- reading coordinates and fields ---------------------------------------

// Result codes of ReadCoordinateValue.
enum CoordinateResult : int {
    CoordAccepted = 0,
    CoordEmpty = 1,          // nothing left once the quotes are gone
    CoordBadDecimal = 2,     // decimal degrees that are no number
    CoordBadDegrees = 3,     // degrees field empty or no whole number
    CoordBadMinutes = 4,     // minutes (or seconds) field empty or unreadable
    CoordEmptySeconds = 5,   // degrees:minutes:seconds without seconds
    CoordTooManyFields = 6,  // more than two ":"
};

// Reads a coordinate in degrees from TEXT: decimal degrees ("47.45",
// "-122,3", "N47.45", "W122.3"), degrees:minutes ("N47:27") or
// degrees:minutes:seconds ("W122:18:00"). Double quotes are ignored; a first
// character N, E or + makes the value positive, S, W or - negative. Returns
// a CoordinateResult; VALUE is 0 unless the text was accepted. No range
// check is made.
int ReadCoordinateValue(std::string_view text, double& value);

// The fields of LINE: the pieces between SEPARATOR characters, a run of
// separators counting as one and leading separators skipped, so an empty
// piece is no field. The views point into LINE.
std::vector<std::string_view> SplitFields(std::string_view line, char separator);

// ---- table lines -----------------------------------------------------------

enum class TableImport { Fixes, SquawkBox, JetRoutes, VictorAirways };

// The item of one LINE of an import (blanks and control characters at the
// line's ends need not be removed); false when the line is skipped.
//   Fixes:     comma text, fields Id, Name, latitude, longitude.
//   SquawkBox: a waypoint file line "NAME LAT LON" (blanks between; a
//              longitude's "-" may follow the latitude directly); lines
//              starting with ";" are comments.
//   JetRoutes / VictorAirways: comma text, fields Id, Name, start
//              latitude, start longitude, end latitude, end longitude.
// Every coordinate must be accepted by ReadCoordinateValue. Id is cut to 5
// characters, Name to 30; quotes around Id and Name are dropped.
bool ItemFromTableLine(TableImport kind, std::string_view line, BglItem& out);

// The table line of a FIX (blanks at the ends of Id and Name trimmed; an
// empty Id takes the Name and an empty Name the Id) and of a jet-route or
// victor-airway segment, without the line end. A segment's end latitude is
// written as a latitude: the loaded database keeps a southern one as
// 360 + latitude.
std::string FixTableLine(const BglItem& fix);
std::string SegmentTableLine(const BglItem& segment);

// ---- the commands ----------------------------------------------------------

struct TableResult {
    enum Status {
        Written,
        NothingLoaded,  // FIX save: no FIX is loaded
        CantSave,       // the text file could not be created or written
        CantRead,       // the input file could not be read
        NoItems,        // the input yields no item: no database file written
        CantCreate,     // the database file could not be created or written
    } status = Written;
    int code = 0;       // the system error code of CantRead and CantCreate
    size_t items = 0;   // items written
    size_t lines = 0;   // lines read (imports)
};

// Writes the loaded FIX items, in the order of the FIX list, as a table at
// PATH. The file is replaced only when it was written completely.
TableResult SaveFixTable(const std::string& path);
// Writes every loaded item of TYPE (NAV_JRT or NAV_VAWY), in database order,
// as a table at PATH; no such item gives an empty file.
TableResult SaveAirwayTable(const std::string& path, int type);

// Reads the table or waypoint file INPATH and writes its items as a database
// file at OUTPATH (128-byte header, one 80-byte record per item). A line
// that yields no item is skipped, and so is a line longer than
// kMaxTableLine bytes. When no line yields an item nothing is written; an
// existing file at OUTPATH changes only when the new one is complete.
constexpr size_t kMaxTableLine = size_t(1) << 20;
TableResult ImportTable(TableImport kind, const std::string& inPath, const std::string& outPath);

// The text the main window shows for RESULT ("" for Written): PATH is the
// file of the command (the table saved, or the file read for CantRead and
// NoItems, or the database written for CantCreate). IsTableWarning tells
// which are shown as warnings rather than errors.
std::string TableMessage(const TableResult& result, const std::string& path);
bool IsTableWarning(const TableResult& result);
