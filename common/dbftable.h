// dBase III tables: a 32-byte header, 32-byte field descriptors ended by 0x0D,
// fixed-length records that start with a deletion flag, and 0x1A at the end.
#pragma once
#include "bufferedfile.h"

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

// Writes a table record by record through a buffered file.
class Writer {
public:
    // Creates PATH anew. False when the file cannot be created (error()).
    bool create(const std::string& path, std::vector<Field> fields, uint32_t records, Date date,
                size_t bufferSize = 65520);
    // One record: VALUES in field order, the deletion flag blank.
    bool append(const std::vector<std::string>& values);
    // Writes the end mark and closes.
    bool finish();
    // The system error code of the failed operation.
    int error() const { return file_.lastError(); }

private:
    BufferedFile file_;
    std::vector<Field> fields_;
    std::string record_;
};

}  // namespace krv::dbf
