// dBase III tables: a 32-byte header, 32-byte field descriptors ended by 0x0D,
// fixed-length records that start with a deletion flag, and 0x1A at the end.
#pragma once
#include "bufferedfile.h"
#include "wholefile.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace krv::dbf {

struct Field {
    std::string name;  // at most 10 characters
    char type;         // 'C' text, 'N' number, 'L' logical, 'D' date
    uint8_t length;
    uint8_t decimals;
};

struct Date {
    int year;   // e.g. 2001
    int month;  // 1..12
    int day;    // 1..31
};

// Today's local date.
Date today();

// Header length and record length of a table with these fields.
uint16_t headerLength(const std::vector<Field>& fields);
uint16_t recordLength(const std::vector<Field>& fields);

// The header and descriptors (ending in 0x0D) of a table.
std::vector<uint8_t> headerBytes(const std::vector<Field>& fields, uint32_t records, Date date);

// Puts VALUE into a field of the record: numbers right-aligned, everything
// else left-aligned, the rest blank. A number too long for its field fills
// the field with '*', as dBase itself shows an overflow.
void putField(char* dest, const Field& field, std::string_view value);

// Writes a table record by record through a buffered file, whole: the table
// takes the place of PATH only when finish() succeeds, and a failed or
// unfinished table leaves an earlier file of that name as it was.
class Writer {
public:
    // Starts PATH anew. False when the file cannot be created (error()).
    bool create(const std::string& path, std::vector<Field> fields, uint32_t records, Date date,
                size_t bufferSize = 65520);
    // One record: VALUES in field order, the deletion flag blank.
    bool append(const std::vector<std::string>& values);
    // Writes the end mark and puts the table in place; false when any write
    // failed (the old file stays then).
    bool finish();
    // The system error code of the failed operation.
    int error() const;

private:
    bool put(const void* data, size_t size);

    WholeFile whole_;
    BufferedFile file_;
    std::vector<Field> fields_;
    std::string record_;
};

// ---- whole tables in memory: reading, deletion marks, pack ----

// A table as a file holds it: the header bytes as they stand (so fields and
// flags of other writers come back unchanged), the fields read from them, and
// the records, each with its deletion flag ('*' deleted, ' ' in use).
class Table {
public:
    Table() = default;
    // A new table with FIELDS and no records.
    explicit Table(std::vector<Field> fields);

    // Reads a table from SIZE bytes at DATA. The header must hold its field
    // descriptors ended by 0x0D within its stated length, and the record
    // length must be the flag byte plus the fields. Records are read up to
    // the count in the header, as far as the data holds whole records; what
    // follows (the end mark) is ignored. False with a reason in WHY when the
    // bytes are no table; the table is left empty then.
    bool parse(const uint8_t* data, size_t size, std::string* why = nullptr);
    // The whole file: header (with the record count and DATE), records, 0x1A;
    // empty for a table that was never made or read.
    std::vector<uint8_t> bytes(Date date) const;

    // Reads PATH. False with error(): the system code, or EBADMSG when the
    // file is no table (why() tells more).
    bool load(const std::string& path);
    // Replaces PATH by the table, written whole (WholeFile), dated DATE, so
    // a failed write leaves the old file. False with error().
    bool save(const std::string& path, Date date = today());
    int error() const { return error_; }
    const std::string& why() const { return why_; }

    const std::vector<Field>& fields() const { return fields_; }
    // The index of the field NAME (case-insensitive), -1 when there is none.
    int fieldIndex(std::string_view name) const;

    // Records, deleted ones included.
    size_t recordCount() const { return records_.size(); }
    bool deleted(size_t record) const;
    void setDeleted(size_t record, bool deleted = true);
    // The bytes of a field as stored, and the same without leading and
    // trailing blanks.
    std::string_view raw(size_t record, size_t field) const;
    std::string_view text(size_t record, size_t field) const;

    // Appends a record in use: VALUES in field order (putField), missing ones
    // blank.
    void append(const std::vector<std::string>& values);
    // Removes the records marked deleted; returns how many went.
    size_t pack();

private:
    std::vector<uint8_t> header_;   // header and descriptors as read (or made)
    std::vector<Field> fields_;
    std::vector<size_t> offsets_;   // of each field in a record
    size_t recordLength_ = 1;
    std::vector<std::string> records_;
    int error_ = 0;
    std::string why_;
};

}  // namespace krv::dbf
