#include "dbftable.h"

#include <algorithm>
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
    return uint16_t(32 + 32 * fields.size() + 1);
}

uint16_t recordLength(const std::vector<Field>& fields) {
    unsigned n = 1;  // deletion flag
    for (const Field& f : fields) n += f.length;
    return uint16_t(n);
}

std::vector<uint8_t> headerBytes(const std::vector<Field>& fields, uint32_t records, Date date) {
    std::vector<uint8_t> out(headerLength(fields), 0);
    out[0] = 3;
    out[1] = uint8_t((date.year - 1900) & 0xFF);
    out[2] = uint8_t(date.month);
    out[3] = uint8_t(date.day);
    std::memcpy(&out[4], &records, 4);
    const uint16_t hl = headerLength(fields), rl = recordLength(fields);
    std::memcpy(&out[8], &hl, 2);
    std::memcpy(&out[10], &rl, 2);
    size_t at = 32;
    for (const Field& f : fields) {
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
        std::memcpy(dest + (width - value.size()), value.data(), value.size());
    } else {
        std::memcpy(dest, value.data(), std::min(width, value.size()));
    }
}

bool Writer::create(const std::string& path, std::vector<Field> fields, uint32_t records,
                    Date date, size_t bufferSize) {
    fields_ = std::move(fields);
    if (!file_.open(path, BufferedFile::Write, BufferedFile::CreateAlways, bufferSize))
        return false;
    const std::vector<uint8_t> header = headerBytes(fields_, records, date);
    record_.assign(recordLength(fields_), ' ');
    return file_.write(header.data(), header.size());
}

bool Writer::append(const std::vector<std::string>& values) {
    std::fill(record_.begin(), record_.end(), ' ');
    size_t at = 1;
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (i < values.size()) putField(&record_[at], fields_[i], values[i]);
        at += fields_[i].length;
    }
    return file_.write(record_.data(), record_.size());
}

bool Writer::finish() {
    const uint8_t end = 0x1A;
    bool ok = file_.write(&end, 1);
    return file_.close() && ok;
}

}  // namespace krv::dbf
