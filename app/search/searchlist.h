// What the navaids database window lists and how: the two fills of its index
// list (what the map shows, or the navaids whose ident or name holds a
// text), the text of a row, the search through the rows and the sort.
//
// Texts of records are single-byte; upper and lower case are those of ASCII
// letters, other bytes stay as they are.
#pragma once
#include "navengine.h"
#include "navindexlist.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// What the map currently shows: its bounds in degrees (included) and the
// display switch of every navaid type, by type code. Runways are never
// listed, whatever their switch says.
struct MapFilter {
    double North = 90, South = -90, East = 180, West = -180;
    std::array<bool, 15> Shown{};
};

// True when RECORD passes FILTER: not a runway, its type shown, its position
// within the bounds, an ident of at least 2 characters that does not start
// with a character of code 32 or below.
bool PassesMapFilter(const BglItem& record, const MapFilter& filter);

// LIST emptied, then every navaid of the engine's array that passes FILTER,
// in array order. False when memory ran out (LIST holds what fitted).
bool FillFromMap(NavIndexList& list, const MapFilter& filter);

// LIST emptied, then every navaid of the engine's array, runways (and with
// LEAVEOUTATIS the ATIS stations) excepted, whose lower-cased ident or name
// contains QUERY (lower case), in array order. False when memory ran out.
bool FillFromQuery(NavIndexList& list, std::string_view query, bool leaveOutAtis);

// True when the lower-cased ident or name of RECORD contains LOWERTEXT.
bool RecordContains(const BglItem& record, std::string_view lowerText);

// The first list position from FROM on whose record contains LOWERTEXT, -1
// when there is none (positions beyond the list give -1 too).
int FindInList(const NavIndexList& list, int from, std::string_view lowerText);

// A text field up to its NUL or the end of its WIDTH bytes.
std::string FieldText(const char* field, size_t width);
std::string LowerAscii(std::string_view text);
std::string UpperAscii(std::string_view text);
// A letter upper-cased when it is the first character or follows a blank or
// one of ! " ' , . : ; ?, every other letter lower-cased.
std::string TitleCase(std::string_view text);

// Single-byte (Latin-1) record text as UTF-8, the form every shown text
// takes.
std::string Latin1ToUtf8(std::string_view text);

// The row of RECORD (UTF-8): the upper-cased ident, " @ ", the name in title
// case.
std::string RowText(const BglItem& record);

// The comparators of "Sort methods", in the order of its buttons.
enum class SortMethod { Name = 0, Id = 1, Kind = 2 };

// Sorts COUNT main-array indices with the shell sort (gaps 1, 4, 13, 40, ...
// up to COUNT, each pass an insertion sort with that gap, the gap then
// divided by 3; entries move while the comparator of METHOD says the left
// one is greater) over the engine's array. The result is the one the shell
// sort gives with CmpByName, CmpById or CmpByNav called on the records.
void SortIndexList(int32_t* indices, int count, SortMethod method);

// The same shell sort with comparator GREATER(a, b) (true when record a
// orders after record b) called on the indices themselves.
template <typename Greater>
void ShellSortIndices(int32_t* indices, int count, Greater greater) {
    int64_t gap = 1;
    while (3 * gap + 1 <= count) gap = 3 * gap + 1;
    for (; gap >= 1; gap /= 3) {
        for (int64_t i = gap; i < count; ++i) {
            const int32_t v = indices[i];
            int64_t j = i;
            while (j >= gap && greater(indices[j - gap], v)) {
                indices[j] = indices[j - gap];
                j -= gap;
            }
            indices[j] = v;
        }
    }
}
