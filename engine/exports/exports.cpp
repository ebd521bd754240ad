// Whole-database and selected-row exports: a quoted comma file and a dBase III
// table.
#include "navengine.h"

#include "dbftable.h"
#include "numtext.h"
#include "wholefile.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Indexed by record type: types 0, 11 and 12, and any type outside 0..14, all export as "DUM".
const char* const kTypeNames[] = {"DUM", "NDB", "ILS", "VOR", "APT", "IM",  "MM",  "OM",
                                  "RWY", "FIX", "ATIS", "DUM", "DUM", "JRT", "VAWY"};

const char* typeName(int type) {
    return type >= 0 && type <= 14 ? kTypeNames[type] : "DUM";
}

// Text of a fixed field with trailing blanks and control characters removed.
std::string trimmed(const char* text, size_t capacity) {
    // strnlen stops at the field's capacity, so a field that fills its array without a terminator
    // is still read safely; every trailing byte of 32 or below (blank or control) is then dropped.
    size_t n = strnlen(text, capacity);
    while (n > 0 && static_cast<unsigned char>(text[n - 1]) <= 32) --n;
    return std::string(text, n);
}

std::string frequencyText(const BglItem& r) {
    // Only NDB (one decimal) and ILS, VOR and ATIS (two decimals) export their frequency; every
    // other type writes "0" whatever Freq holds.
    if (r.Type == NAV_NDB) return krv::fixed(r.Freq, 1);
    if (r.Type == NAV_ILS || r.Type == NAV_VOR || r.Type == NAV_ATIS) return krv::fixed(r.Freq, 2);
    return "0";
}

std::string commaLine(const BglItem& r) {
    const std::string name = trimmed(r.Name, sizeof r.Name);
    std::string id = trimmed(r.Id, sizeof r.Id);
    // An empty Id falls back to the first four characters of the trimmed name, trimmed again: "Big
    // Sky" gives "Big ", then "Big", which is upper-cased below to "BIG".
    if (id.empty()) id = trimmed(name.substr(0, 4).c_str(), 5);
    for (char& c : id) c = char(std::toupper(static_cast<unsigned char>(c)));
    // The order must match kCommaHeader, column for column.
    const std::string fields[] = {typeName(r.Type),         krv::fixed(r.Lat, 4),
                                  krv::fixed(r.Lon, 4),     krv::integer(r.Alt),
                                  frequencyText(r),         id,
                                  name,                     krv::fixed(r.MagDev, 2),
                                  krv::fixed(r.Course, 2),  krv::fixed(r.Range, 2)};
    std::string line;
    for (const std::string& f : fields) {
        if (!line.empty()) line += ',';
        line += '"';
        line += f;
        line += '"';
    }
    line += "\r\n";
    return line;
}

const char kCommaHeader[] =
    "\"Type\",\"Lat\",\"Lon\",\"Alt\",\"Freq\",\"Id\",\"Name\",\"Mag. Dev.\",\"Course\",\"Range\"\r\n";

// Writes the comma file: the header when asked, then the line of every index
// that NEXT yields. 1 on success, 0 when the file cannot be created or written.
template <typename Next>
int writeCommaFile(const char* path, bool header, int count, Next next) {
    if (!path) return 0;
    krv::WholeFile out(path);
    std::FILE* f = out.stream();
    if (!f) return 0;
    // If writing the header fails, ok is false and no record is written.
    bool ok = !header || std::fputs(kCommaHeader, f) >= 0;
    const BglItem* items = GetNavDatabasePtr();
    for (int i = 0; ok && i < count; ++i) {
        const std::string line = commaLine(items[next(i)]);
        ok = std::fwrite(line.data(), 1, line.size(), f) == line.size();
    }
    // A failed write is reported to the file with errno before commit, and commit's result alone
    // decides the return value.
    if (!ok) out.fail(errno);
    ok = out.commit();
    return ok ? 1 : 0;
}

const std::vector<krv::dbf::Field>& dbfFields() {
    static const std::vector<krv::dbf::Field> fields = {
        {"ACTIVE", 'L', 1, 0},    {"TYPE", 'N', 8, 0},   {"LAT", 'N', 14, 6},
        {"LON", 'N', 14, 6},      {"ALT", 'N', 10, 0},   {"FREQ", 'N', 10, 4},
        {"ID", 'C', 6, 0},        {"NAME", 'C', 32, 0},  {"MAGDEV", 'N', 14, 6},
        {"APPROACH", 'N', 14, 6}, {"RANGE", 'N', 14, 6}, {"FLAGS", 'N', 10, 0},
        {"GS", 'N', 10, 0}};
    return fields;
}

int errorCode(const krv::dbf::Writer& w) { return w.error() ? w.error() : EIO; }

}  // namespace

extern "C" {

KRV_API int KRV_STDCALL ExportToCommaFile(const char* path, const int32_t* indexList, int header,
                                          int count) {
    // A positive count with no list is refused; a count of 0 or less writes only the header, if
    // one is asked for.
    if (count > 0 && !indexList) return 0;
    return writeCommaFile(path, header != 0, count, [indexList](int i) { return indexList[i]; });
}

KRV_API int KRV_STDCALL ExportFile(const char* path) {
    return writeCommaFile(path, true, GetBglItemsCount(), [](int i) { return i; });
}

KRV_API int KRV_STDCALL SaveToDbfFile(const char* path) {
    if (!path) return -1;
    const int n = GetBglItemsCount();
    krv::dbf::Writer w;
    // The record count is fixed before any row is written; errorCode falls back to EIO when the
    // writer has no code of its own.
    if (!w.create(path, dbfFields(), uint32_t(n), krv::dbf::today())) return errorCode(w);
    const BglItem* items = GetNavDatabasePtr();
    std::vector<std::string> v(13);
    // The vector is reused for every row; ACTIVE is always true, so it is set once here.
    v[0] = std::string(1, 'T');
    for (int i = 0; i < n; ++i) {
        const BglItem& r = items[i];
        v[1] = krv::integer(r.Type);
        v[2] = krv::fixed(r.Lat, 6);
        v[3] = krv::fixed(r.Lon, 6);
        v[4] = krv::integer(r.Alt);
        v[5] = krv::fixed(r.Freq, 4);
        // Id and Name are cut only at their terminator or capacity, with no trimming or
        // upper-casing, unlike the comma file.
        v[6] = std::string(r.Id, strnlen(r.Id, sizeof r.Id));
        v[7] = std::string(r.Name, strnlen(r.Name, sizeof r.Name));
        v[8] = krv::fixed(r.MagDev, 6);
        v[9] = krv::fixed(r.Course, 6);
        v[10] = krv::fixed(r.Range, 6);
        v[11] = krv::integer(r.Flags);
        v[12] = krv::integer(r.Gs);
        if (!w.append(v)) {
            // The code is read before finish, so the append's error is the one returned.
            const int code = errorCode(w);
            w.finish();
            return code;
        }
    }
    if (!w.finish()) return errorCode(w);
    // Returns 0 on success, -1 for a null path and an error code otherwise, unlike the comma
    // exports, which return 1 or 0.
    return 0;
}

}  // extern "C"
