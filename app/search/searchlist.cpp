#include "searchlist.h"

#include <cstring>
#include <memory>

namespace {

inline char lowerChar(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
inline char upperChar(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
inline bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// FIELD lower-cased into OUT (WIDTH bytes at most, up to the NUL); its length.
size_t lowerField(const char* field, size_t width, char* out) {
    size_t n = 0;
    for (; n < width && field[n]; ++n) out[n] = lowerChar(field[n]);
    return n;
}

}  // namespace

bool PassesMapFilter(const BglItem& r, const MapFilter& f) {
    const int16_t type = r.Type;
    if (type < 0 || type >= int16_t(f.Shown.size()) || type == NAV_RWY || !f.Shown[size_t(type)]) return false;
    const double lat = r.Lat, lon = r.Lon;
    if (!(lat >= f.South && lat <= f.North && lon >= f.West && lon <= f.East)) return false;
    return static_cast<unsigned char>(r.Id[0]) > 32 && r.Id[1] != 0;
}

bool FillFromMap(NavIndexList& list, const MapFilter& filter) {
    list.Clear();
    const BglItem* items = GetNavDatabasePtr();
    const int count = items ? GetBglItemsCount() : 0;
    // The switches by type, runways off; other type codes are never shown.
    bool shown[16] = {};
    bool any = false;
    for (size_t t = 0; t < filter.Shown.size(); ++t) any |= shown[t] = filter.Shown[t] && t != NAV_RWY;
    if (!any) return true;
    const double north = filter.North, south = filter.South, east = filter.East, west = filter.West;
    for (int i = 0; i < count; ++i) {
        const BglItem& r = items[i];
        const uint16_t type = uint16_t(r.Type);
        if (type > 15 || !shown[type]) continue;
        const double lat = r.Lat, lon = r.Lon;
        if (!(lat >= south && lat <= north && lon >= west && lon <= east)) continue;
        if (static_cast<unsigned char>(r.Id[0]) <= 32 || r.Id[1] == 0) continue;
        if (!list.Add(i)) return false;
    }
    return true;
}

bool RecordContains(const BglItem& r, std::string_view lowerText) {
    char buf[sizeof r.Name];
    const size_t idLen = lowerField(r.Id, sizeof r.Id, buf);
    if (std::string_view(buf, idLen).find(lowerText) != std::string_view::npos) return true;
    const size_t nameLen = lowerField(r.Name, sizeof r.Name, buf);
    return std::string_view(buf, nameLen).find(lowerText) != std::string_view::npos;
}

bool FillFromQuery(NavIndexList& list, std::string_view query, bool leaveOutAtis) {
    list.Clear();
    const BglItem* items = GetNavDatabasePtr();
    const int count = items ? GetBglItemsCount() : 0;
    for (int i = 0; i < count; ++i) {
        const BglItem& r = items[i];
        const int16_t type = r.Type;
        if (type == NAV_RWY || (leaveOutAtis && type == NAV_ATIS)) continue;
        if (RecordContains(r, query) && !list.Add(i)) return false;
    }
    return true;
}

int FindInList(const NavIndexList& list, int from, std::string_view lowerText) {
    const BglItem* items = GetNavDatabasePtr();
    const int itemCount = items ? GetBglItemsCount() : 0;
    for (int p = from < 0 ? 0 : from; p < list.Count(); ++p) {
        const int32_t i = list[p];
        if (i >= 0 && i < itemCount && RecordContains(items[i], lowerText)) return p;
    }
    return -1;
}

std::string FieldText(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

std::string LowerAscii(std::string_view text) {
    std::string s(text);
    for (char& c : s) c = lowerChar(c);
    return s;
}

std::string UpperAscii(std::string_view text) {
    std::string s(text);
    for (char& c : s) c = upperChar(c);
    return s;
}

std::string TitleCase(std::string_view text) {
    std::string s(text);
    for (size_t i = 0; i < s.size(); ++i) {
        if (!isLetter(s[i])) continue;
        const bool first = i == 0 || std::strchr(" !\"',.:;?", text[i - 1]) != nullptr;
        s[i] = first ? upperChar(s[i]) : lowerChar(s[i]);
    }
    return s;
}

std::string Latin1ToUtf8(std::string_view text) {
    std::string s;
    s.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            s += ch;
        } else {
            s += char(0xC0 | (c >> 6));
            s += char(0x80 | (c & 0x3F));
        }
    }
    return s;
}

std::string RowText(const BglItem& r) {
    return Latin1ToUtf8(UpperAscii(FieldText(r.Id, sizeof r.Id)) + " @ " + TitleCase(FieldText(r.Name, sizeof r.Name)));
}

// ---- the sort ------------------------------------------------------------------

namespace {

// An entry of the sort: the first 16 bytes of the compared text (bytes after
// its NUL zero, big-endian, so that comparing the numbers compares the bytes
// as unsigned characters) or the type code, and the main-array index. The
// keys give the comparator's answer without reading the record whenever they
// differ or hold the whole text, so the passes run over one compact array
// instead of records scattered through the database.
struct Entry {
    uint64_t k0, k1;
    int32_t index;
};

void textKey(const char* field, size_t width, Entry& e) {
    unsigned char bytes[16] = {};
    for (size_t i = 0; i < width && i < 16 && field[i]; ++i) bytes[i] = static_cast<unsigned char>(field[i]);
    e.k0 = e.k1 = 0;
    for (int i = 0; i < 8; ++i) {
        e.k0 = (e.k0 << 8) | bytes[i];
        e.k1 = (e.k1 << 8) | bytes[8 + i];
    }
}

// Greater for the keys of the ident and the type: they hold the whole value.
struct KeyGreater {
    bool operator()(const Entry& a, const Entry& b) const { return a.k0 != b.k0 ? a.k0 > b.k0 : a.k1 > b.k1; }
};

// Greater for names: equal keys whose 16th byte is not NUL belong to names
// longer than the keys; the engine's comparator decides those.
struct NameGreater {
    const BglItem* items;
    bool operator()(const Entry& a, const Entry& b) const {
        if (a.k0 != b.k0) return a.k0 > b.k0;
        if (a.k1 != b.k1) return a.k1 > b.k1;
        return (a.k1 & 0xFF) != 0 && CmpByName(items + a.index, items + b.index) > 0;
    }
};

template <typename Greater>
void shellSort(Entry* a, int64_t count, Greater greater) {
    int64_t gap = 1;
    while (3 * gap + 1 <= count) gap = 3 * gap + 1;
    for (; gap >= 1; gap /= 3) {
        for (int64_t i = gap; i < count; ++i) {
            const Entry v = a[i];
            int64_t j = i;
            while (j >= gap && greater(a[j - gap], v)) {
                a[j] = a[j - gap];
                j -= gap;
            }
            a[j] = v;
        }
    }
}

}  // namespace

void SortIndexList(int32_t* indices, int count, SortMethod method) {
    if (count < 2) return;
    const BglItem* items = GetNavDatabasePtr();
    if (!items) return;
    std::unique_ptr<Entry[]> entries(new Entry[size_t(count)]);
    for (int p = 0; p < count; ++p) {
        Entry& e = entries[size_t(p)];
        const BglItem& r = items[indices[p]];
        e.index = indices[p];
        switch (method) {
        case SortMethod::Name:
            textKey(r.Name, sizeof r.Name, e);
            break;
        case SortMethod::Id:
            textKey(r.Id, sizeof r.Id, e);
            break;
        case SortMethod::Kind: {
            const int16_t type = r.Type;
            // CmpByNav orders by the signed type code.
            e.k0 = uint64_t(int64_t(type) + 32768);
            e.k1 = 0;
            break;
        }
        }
    }
    if (method == SortMethod::Name)
        shellSort(entries.get(), count, NameGreater{items});
    else
        shellSort(entries.get(), count, KeyGreater{});
    for (int p = 0; p < count; ++p) indices[p] = entries[size_t(p)].index;
}
