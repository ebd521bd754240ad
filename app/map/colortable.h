// The colour combinations table "Colors.Dbf" in the system folder: a dBase
// table with one record per named combination of the map's 26 colours. NAME
// is kept in upper case, the colours as numbers. Mind the two navaid fields:
// "ILS" holds the VOR colour and "VOR" the ILS colour, in every table ever
// written, so both saving and loading keep that order.
#pragma once
#include "colorset.h"

#include "dbftable.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char ColorTableFile[] = "Colors.Dbf";
inline constexpr size_t ColorNameLength = 60;

// The fields of a new table, in order: ACTIVE, NAME and the 26 colours.
const std::vector<krv::dbf::Field>& ColorTableFields();
// The field that holds each colour slot, in slot order.
extern const std::array<const char*, 26> ColorSlotFields;

// A combination's name as the table keeps it: blanks trimmed, letters in
// upper case (Latin-1 letters too), cut to 60 characters. NAME is Latin-1.
std::string ColorCombinationName(std::string_view name);

class ColorTable {
public:
    // Opens PATH, or creates it with ColorTableFields when there is no such
    // file. False when it cannot be read or created, holds no dBase table,
    // or lacks NAME or a colour field (errorText(), errorCode()); a file that
    // is there is never replaced then.
    bool open(const std::string& path);
    bool isOpen() const { return open_; }
    const std::string& path() const { return path_; }

    // NAME of every record in use, in file order.
    std::vector<std::string> names() const;
    // The first record in use with this name (compared as the table keeps
    // names), -1 when there is none.
    int find(std::string_view name) const;
    // The colours of RECORD into SET. A field that holds no number (blank or
    // overflowed) leaves its colour as it was.
    void load(int record, ColorSet& set) const;

    // Appends the combination NAME with the colours of SET, after marking
    // record REPLACE deleted when it is not -1, and writes the table. On a
    // failed write the table stays as the file holds it.
    bool store(std::string_view name, const ColorSet& set, int replace = -1);
    // Removes the records marked deleted and writes the table.
    bool pack();

    // The record count, deleted ones included, and the table itself.
    const krv::dbf::Table& table() const { return table_; }

    // What failed last: a text naming the file, and the system code (0 when
    // the file's contents were at fault).
    const std::string& errorText() const { return errorText_; }
    int errorCode() const { return errorCode_; }

private:
    bool write(krv::dbf::Table previous);
    bool fail(std::string text, int code);

    krv::dbf::Table table_;
    std::string path_;
    bool open_ = false;
    int nameField_ = -1;
    std::array<int, 26> slotField_{};
    std::string errorText_;
    int errorCode_ = 0;
};
