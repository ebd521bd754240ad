/*
 * Keeps a dBase table of named colour combinations in memory and mirrors every change to its file.
 * open loads or creates the table, checks that NAME and every colour field are there, and
 * remembers their field indexes. names, find and load then read records through those indexes.
 * store and pack change the in-memory table, then write it. If the write fails, the copy taken
 * before the change is put back, so memory and file agree. Names are stored and compared in the
 * form ColorCombinationName gives.
 */
#include "colortable.h"

#include "numtext.h"
#include "winpath.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>

const std::array<const char*, 26> ColorSlotFields = {
    "MAPCOAST", "GRID",    "VOR",     "ILS",       "APTZONE", "ATIS",  "IM",      "MM",    "OM",
    "FIXES",    "CENTERS", "GRID_T",  "VOR_T",     "ILS_T",   "ATIS_T", "CENTERS_T", "FIXES_T", "MAP_BACK",
    "NDB",      "NDB_T",   "APT_T",   "FPATH",     "FPLAN_T", "EARTH", "VAWY",    "JROUTE",
};

// Built once, on the first call; NAME's width follows ColorNameLength. Colour columns are later
// found by field name, so this column order (ILS before VOR, JROUTE before VAWY) need not match
// ColorSlotFields.
const std::vector<krv::dbf::Field>& ColorTableFields() {
    static const std::vector<krv::dbf::Field> fields = [] {
        std::vector<krv::dbf::Field> f = {{"ACTIVE", 'L', 1, 0}, {"NAME", 'C', uint8_t(ColorNameLength), 0}};
        for (const char* name : {"MAPCOAST", "GRID", "ILS", "VOR", "APTZONE", "ATIS", "IM", "MM", "OM", "FIXES",
                                 "CENTERS", "GRID_T", "VOR_T", "ILS_T", "ATIS_T", "CENTERS_T", "FIXES_T",
                                 "MAP_BACK", "NDB", "NDB_T", "APT_T", "FPATH", "FPLAN_T", "EARTH", "JROUTE", "VAWY"})
            f.push_back({name, 'N', 10, 0});
        return f;
    }();
    return fields;
}

std::string ColorCombinationName(std::string_view name) {
    std::string out(krv::TrimBlanks(name));
    for (char& ch : out) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // ASCII and Latin-1 small letters (not the division sign and ÿ, which
        // has no capital in Latin-1).
        if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) ch = char(c - 0x20);
    }
    // The cut comes after upper-casing and is followed by a second trim, since a cut at 60
    // characters can leave blanks at the end.
    if (out.size() > ColorNameLength) out.resize(ColorNameLength);
    return std::string(krv::TrimBlanks(out));
}

namespace {

// A colour field: a whole number from the int32 or uint32 range (colours
// with the top bit set are written unsigned, so that they fit ten places).
std::optional<TColor> colorNumber(std::string_view text) {
    // from_chars accepts no '+', so one leading plus is dropped here: "+5" reads as 5.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    long long v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Empty text, text with no digits, or any character after the number (a trailing blank too)
    // gives no colour.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // Negative values wrap through uint32_t, so -1 and 4294967295 give the same colour; 4294967296
    // is rejected.
    if (v < INT32_MIN || v > int64_t(UINT32_MAX)) return std::nullopt;
    return TColor(uint32_t(v));
}

}  // namespace

// Returns false so that callers can end with return fail(...).
bool ColorTable::fail(std::string text, int code) {
    errorText_ = std::move(text);
    errorCode_ = code;
    return false;
}

// Resets every member first, so after a failed open isOpen() is false and no table from an earlier
// open remains.
bool ColorTable::open(const std::string& path) {
    *this = ColorTable();
    path_ = path;
    krv::dbf::Table t;
    if (!t.load(path)) {
        // EBADMSG marks a file that exists but is no dBase table. Only ENOENT leads to creating a
        // new one.
        if (t.error() == EBADMSG) return fail(path + " is no dBase table: " + t.why(), 0);
        if (t.error() != ENOENT) return fail("Cannot read " + path, t.error());
        t = krv::dbf::Table(ColorTableFields());
        if (!t.save(path)) return fail("Cannot create " + path, t.error());
    }
    nameField_ = t.fieldIndex("NAME");
    // NAME must be a character field, since names are read and written as text.
    if (nameField_ < 0 || t.fields()[size_t(nameField_)].type != 'C')
        return fail(path + " is no color combinations table: it has no text field NAME", 0);
    for (size_t i = 0; i < slotField_.size(); ++i) {
        slotField_[i] = t.fieldIndex(ColorSlotFields[i]);
        if (slotField_[i] < 0)
            return fail(path + " is no color combinations table: it has no field " + ColorSlotFields[i], 0);
    }
    // The table is kept only once every field has been found.
    table_ = std::move(t);
    open_ = true;
    return true;
}

std::vector<std::string> ColorTable::names() const {
    std::vector<std::string> out;
    if (!open_) return out;
    for (size_t r = 0; r < table_.recordCount(); ++r)
        if (!table_.deleted(r)) out.emplace_back(table_.text(r, size_t(nameField_)));
    return out;
}

int ColorTable::find(std::string_view name) const {
    if (!open_) return -1;
    // Both the key and each stored name go through ColorCombinationName, so " abc" finds a record
    // stored as "ABC" or as "abc".
    const std::string key = ColorCombinationName(name);
    for (size_t r = 0; r < table_.recordCount(); ++r)
        if (!table_.deleted(r) && ColorCombinationName(table_.text(r, size_t(nameField_))) == key) return int(r);
    return -1;
}

void ColorTable::load(int record, ColorSet& set) const {
    // A closed table, or a record that is negative or past the end, changes nothing in SET.
    if (!open_ || record < 0 || size_t(record) >= table_.recordCount()) return;
    // Slot i reads the column found for ColorSlotFields[i] and writes through
    // ColorSlots[i].member.
    for (size_t i = 0; i < ColorSlots.size(); ++i)
        if (const auto c = colorNumber(table_.text(size_t(record), size_t(slotField_[i]))))
            set.*ColorSlots[i].member = *c;
}

bool ColorTable::store(std::string_view name, const ColorSet& set, int replace) {
    if (!open_) return fail("No color combinations table is open", 0);
    // A copy that write puts back if saving fails.
    krv::dbf::Table previous = table_;
    if (replace >= 0) table_.setDeleted(size_t(replace));
    // Fields other than NAME and the colours, ACTIVE among them, get empty text.
    std::vector<std::string> values(table_.fields().size());
    values[size_t(nameField_)] = ColorCombinationName(name);
    for (size_t i = 0; i < ColorSlots.size(); ++i)
        values[size_t(slotField_[i])] = krv::integer(uint32_t(set.*ColorSlots[i].member));
    table_.append(values);
    return write(std::move(previous));
}

bool ColorTable::pack() {
    if (!open_) return fail("No color combinations table is open", 0);
    krv::dbf::Table previous = table_;
    table_.pack();
    return write(std::move(previous));
}

bool ColorTable::write(krv::dbf::Table previous) {
    if (table_.save(path_)) return true;
    // The code is taken from the table whose save failed, before that table is replaced by the
    // copy.
    const int code = table_.error();
    table_ = std::move(previous);
    return fail("Cannot write " + path_, code);
}
