/*
 * Builds, reads and writes dBase III tables. Writer streams a new table through a BufferedFile
 * into a WholeFile, so the result replaces the target only on commit. Table holds a whole file in
 * memory: the header bytes as read, the fields parsed from them, their offsets in a record, and
 * each record as a string whose byte 0 is the deletion flag. Both share headerBytes, recordLength
 * and putField, so a record is laid out the same way in either path.
 */
#include "dbftable.h"

#include "winpath.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace krv::dbf {

Date today() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return Date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

uint16_t headerLength(const std::vector<Field>& fields) {
    // 32 header bytes, 32 per field, and 1 for the 0x0D terminator: three fields give 129.
    return uint16_t(32 + 32 * fields.size() + 1);
}

uint16_t recordLength(const std::vector<Field>& fields) {
    // The sum is cut to 16 bits on return.
    unsigned n = 1;  // deletion flag
    for (const Field& f : fields) n += f.length;
    return uint16_t(n);
}

std::vector<uint8_t> headerBytes(const std::vector<Field>& fields, uint32_t records, Date date) {
    std::vector<uint8_t> out(headerLength(fields), 0);
    out[0] = 3;
    // The year is stored as an offset from 1900 in one byte.
    out[1] = uint8_t((date.year - 1900) & 0xFF);
    out[2] = uint8_t(date.month);
    out[3] = uint8_t(date.day);
    // The count and lengths are copied in host byte order.
    std::memcpy(&out[4], &records, 4);
    const uint16_t hl = headerLength(fields), rl = recordLength(fields);
    std::memcpy(&out[8], &hl, 2);
    std::memcpy(&out[10], &rl, 2);
    size_t at = 32;
    for (const Field& f : fields) {
        // Names are cut to 10 bytes; the zero-filled buffer ends shorter names and leaves byte 10
        // zero.
        std::memcpy(&out[at], f.name.data(), std::min<size_t>(f.name.size(), 10));
        out[at + 11] = uint8_t(f.type);
        out[at + 16] = f.length;
        out[at + 17] = f.decimals;
        at += 32;
    }
    out[at] = 0x0D;
    return out;
}

void putField(char* dest, const Field& field, std::string_view value) {
    const size_t width = field.length;
    std::memset(dest, ' ', width);
    if (field.type == 'N') {
        if (value.size() > width) {
            std::memset(dest, '*', width);
            return;
        }
        // A number field of width 5 holding "42" becomes "   42"; "123456" becomes "*****".
        std::memcpy(dest + (width - value.size()), value.data(), value.size());
    } else {
        std::memcpy(dest, value.data(), std::min(width, value.size()));
    }
}

bool Writer::create(const std::string& path, std::vector<Field> fields, uint32_t records,
                    Date date, size_t bufferSize) {
    fields_ = std::move(fields);
    if (!whole_.open(path)) return false;
    // OpenExisting does not create the file, so the temporary file named by whole_ must already
    // exist. Failures are passed to whole_ so that commit does not put the table in place.
    if (!file_.open(whole_.tempPath(), BufferedFile::Write, BufferedFile::OpenExisting, bufferSize)) {
        whole_.fail(file_.lastError());
        return false;
    }
    const std::vector<uint8_t> header = headerBytes(fields_, records, date);
    record_.assign(recordLength(fields_), ' ');
    // The record count given here is written into the header as it is, so it must match the number
    // of records appended before finish.
    return put(header.data(), header.size());
}

bool Writer::put(const void* data, size_t size) {
    if (file_.write(data, size)) return true;
    whole_.fail(file_.lastError());
    return false;
}

bool Writer::append(const std::vector<std::string>& values) {
    // Blanking the whole record each time keeps the deletion flag at byte 0 blank and empties
    // fields with no value. Values beyond the fields are ignored.
    std::fill(record_.begin(), record_.end(), ' ');
    size_t at = 1;
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (i < values.size()) putField(&record_[at], fields_[i], values[i]);
        at += fields_[i].length;
    }
    return put(record_.data(), record_.size());
}

bool Writer::finish() {
    const uint8_t end = 0x1A;
    // A failed put has already been passed to whole_.fail, so commit's result covers it.
    put(&end, 1);
    if (!file_.close()) whole_.fail(file_.lastError());
    return whole_.commit();
}

int Writer::error() const {
    // The WholeFile's code comes first; the buffered file's code is used only when the WholeFile
    // has none.
    if (whole_.error()) return whole_.error();
    return file_.lastError();
}

// ---- Table ----

namespace {

// Little-endian decoding that does not depend on host byte order.
uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

uint32_t u32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

constexpr char kDeleted = '*';

}  // namespace

Table::Table(std::vector<Field> fields) {
    header_ = headerBytes(fields, 0, today());
    fields_ = std::move(fields);
    for (const Field& f : fields_) {
        // recordLength_ starts at 1, so the first field follows the deletion flag.
        offsets_.push_back(recordLength_);
        recordLength_ += f.length;
    }
}

bool Table::parse(const uint8_t* data, size_t size, std::string* why) {
    *this = Table();
    auto fail = [&](const char* reason) {
        *this = Table();
        if (why) *why = reason;
        return false;
    };
    if (!data || size < 32) return fail("shorter than a table header");
    const size_t headerLength = u16(data + 8), recordLength = u16(data + 10);
    const size_t count = u32(data + 4);
    // At least 33 bytes: the 32-byte header plus the 0x0D.
    if (headerLength < 33 || headerLength > size) return fail("header length outside the file");
    size_t at = 32;
    std::vector<Field> fields;
    std::vector<size_t> offsets;
    size_t length = 1;
    while (at < headerLength && data[at] != 0x0D) {
        if (at + 32 > headerLength) return fail("field descriptors not ended within the header");
        const uint8_t* d = data + at;
        const char* name = reinterpret_cast<const char*>(d);
        // The name is read from up to 11 bytes and ends at the first zero byte.
        Field f{std::string(name, strnlen(name, 11)), char(d[11]), d[16], d[17]};
        offsets.push_back(length);
        length += f.length;
        fields.push_back(std::move(f));
        at += 32;
    }
    // The loop also ends when it reaches the stated header length; reaching it means no 0x0D was
    // found.
    if (at >= headerLength) return fail("field descriptors not ended within the header");
    if (fields.empty()) return fail("no fields");
    // length starts at 1, so this check also makes recordLength at least 1 before it is used as a
    // divisor below.
    if (length != recordLength) return fail("record length does not match the fields");

    header_.assign(data, data + headerLength);
    fields_ = std::move(fields);
    offsets_ = std::move(offsets);
    recordLength_ = recordLength;
    // Only whole records count: with a header length of 129, a record length of 21 and 193 bytes,
    // (193-129)/21 = 3 records are read, even if the header says 5.
    const size_t whole = std::min(count, (size - headerLength) / recordLength);
    records_.reserve(whole);
    for (size_t i = 0; i < whole; ++i) {
        const char* r = reinterpret_cast<const char*>(data + headerLength + i * recordLength);
        records_.emplace_back(r, recordLength);
    }
    return true;
}

std::vector<uint8_t> Table::bytes(Date date) const {
    // A default Table has an empty header_, and a failed parse leaves one.
    if (header_.size() < 33) return {};  // no table (a failed parse)
    std::vector<uint8_t> out = header_;
    out[1] = uint8_t((date.year - 1900) & 0xFF);
    out[2] = uint8_t(date.month);
    out[3] = uint8_t(date.day);
    const uint32_t count = uint32_t(records_.size());
    std::memcpy(&out[4], &count, 4);
    out.reserve(out.size() + records_.size() * recordLength_ + 1);
    // Header fields other than the date and the count, including those of other writers, are
    // written back as read.
    for (const std::string& r : records_) out.insert(out.end(), r.begin(), r.end());
    out.push_back(0x1A);
    return out;
}

bool Table::load(const std::string& path) {
    std::string data;
    FileStamp stamp;
    int err = 0;
    why_.clear();
    if (!ReadWholeFile(path, data, stamp, err)) {
        error_ = err;
        return false;
    }
    std::string why;
    if (!parse(reinterpret_cast<const uint8_t*>(data.data()), data.size(), &why)) {
        // EBADMSG marks bytes that are not a table, as opposed to a system error from reading.
        error_ = EBADMSG;
        why_ = std::move(why);
        return false;
    }
    error_ = 0;
    return true;
}

bool Table::save(const std::string& path, Date date) {
    const std::vector<uint8_t> data = bytes(date);
    // EINVAL is what remains when there are no bytes to write.
    int err = EINVAL;
    if (data.empty() || !WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), err)) {
        error_ = err;
        return false;
    }
    error_ = 0;
    return true;
}

int Table::fieldIndex(std::string_view name) const {
    for (size_t i = 0; i < fields_.size(); ++i)
        if (EqualNoCase(fields_[i].name, name)) return int(i);
    return -1;
}

// Indexes out of range read as not deleted and are ignored by setDeleted.
bool Table::deleted(size_t record) const { return record < records_.size() && records_[record][0] == kDeleted; }

void Table::setDeleted(size_t record, bool deleted) {
    if (record < records_.size()) records_[record][0] = deleted ? kDeleted : ' ';
}

std::string_view Table::raw(size_t record, size_t field) const {
    if (record >= records_.size() || field >= fields_.size()) return {};
    return std::string_view(records_[record]).substr(offsets_[field], fields_[field].length);
}

std::string_view Table::text(size_t record, size_t field) const {
    std::string_view v = raw(record, field);
    // NUL counts as blank as well as space.
    const auto blank = [](char c) { return c == ' ' || c == '\0'; };
    while (!v.empty() && blank(v.front())) v.remove_prefix(1);
    while (!v.empty() && blank(v.back())) v.remove_suffix(1);
    return v;
}

void Table::append(const std::vector<std::string>& values) {
    std::string record(recordLength_, ' ');
    for (size_t i = 0; i < fields_.size() && i < values.size(); ++i)
        putField(&record[offsets_[i]], fields_[i], values[i]);
    records_.push_back(std::move(record));
}

size_t Table::pack() {
    const size_t before = records_.size();
    // Removal keeps the order of the remaining records.
    std::erase_if(records_, [](const std::string& r) { return r[0] == kDeleted; });
    return before - records_.size();
}

}  // namespace krv::dbf
