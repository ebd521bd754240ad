/*
 * Helpers shared by the plan import and export modules: fixed-width record texts, the module
 * record's defaults, a folder remembered in each module's INI file, whole-file reading and
 * writing, Latin-1/UTF-8 conversion, and navaid store lookups. An import runs through
 * importPlanFile: the file is read and parsed by the module's parser, each item is completed
 * through a StoreIndex, and the engine's plan is replaced. StoreIndex builds its identifier index
 * once at construction but reads the records again through GetBglItem on each lookup.
 */
#include "modsupport.h"

#include "navengine.h"
#include "numtext.h"
#include "profile.h"
#include "settings.h"
#include "wholefile.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace modsupport {

namespace {
// Largest plan replacePlan accepts; a larger one is refused before the plan is cleared.
constexpr int kPlanCapacity = 800;
}

void copyText(char* dest, size_t width, const std::string& text) {
    std::memset(dest, 0, width);
    // WIDTH must be at least 1: at most WIDTH-1 bytes are copied, so the field always ends in NUL.
    // "ABCDE" copied into a 4-byte field stores "ABC".
    std::memcpy(dest, text.data(), text.size() < width ? text.size() : width - 1);
}

// strnlen stops at WIDTH, so a field with no NUL gives all WIDTH bytes without reading past the
// field.
std::string field(const char* text, size_t width) { return std::string(text, strnlen(text, width)); }

void describe(FplModuleInfo* info, const char* description, const char* version, const char* ext,
              const char* filter, const std::string& folder) {
    copyText(info->Description, sizeof info->Description, description);
    copyText(info->Version, sizeof info->Version, version);
    copyText(info->Folder, sizeof info->Folder, folder);
    copyText(info->DefaultFileName, sizeof info->DefaultFileName, "");
    copyText(info->DefaultExt, sizeof info->DefaultExt, ext);
    // -1 means no limit on plan length; Size is left for the host to set.
    info->MaxLegs = -1;
    copyText(info->Filter, sizeof info->Filter, filter);
    info->TextSize = FPL_TEXT_SIZE;
    info->Flags = 0;
}

std::string rememberedFolder(const char* iniName) {
    krv::Profile ini((krv::Settings::DefaultFolder() / iniName).string());
    std::string folder = ini.readString("DIR", "LASTDIR", "");
    // A remembered folder too long for the 512-byte Folder field is dropped rather than cut into a
    // different path.
    if (folder.size() >= FPL_TEXT_SIZE) folder.clear();
    return folder;
}

void rememberFolder(const char* iniName, const FplModuleInfo* info) {
    krv::Profile ini((krv::Settings::DefaultFolder() / iniName).string());
    ini.writeString("DIR", "LASTDIR", field(info->Folder, sizeof info->Folder));
}

bool readWholeFile(const char* path, std::string* out, size_t limit) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    out->clear();
    char buf[65536];
    bool ok = true;
    for (;;) {
        const size_t n = std::fread(buf, 1, sizeof buf, f);
        out->append(buf, n);
        // The limit is checked after each append, so the text can hold up to one buffer more than
        // LIMIT before the read fails.
        if (out->size() > limit) {
            ok = false;
            break;
        }
        // A short read marks the end of the file or an error, and ferror tells the two apart. A
        // file whose size is a multiple of the buffer takes one more read, which returns 0.
        if (n < sizeof buf) {
            ok = !std::ferror(f);
            break;
        }
    }
    std::fclose(f);
    return ok;
}

bool writeWholeFile(const char* path, const std::string& text) {
    // The error code is discarded; callers learn only success or failure.
    int err = 0;
    return krv::WriteWholeFile(path, text, err);
}

std::string latin1ToUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (c < 0x80) {
            out += char(c);
        } else {
            // Each byte from 0x80 to 0xFF becomes two bytes: 0xE9 gives 0xC3 0xA9.
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string utf8ToLatin1(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The sequence length comes from the lead byte. A stray continuation byte, or a sequence
        // cut off by the end of the text, is taken as a single byte and becomes '?'.
        size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        if (i + len > text.size()) len = 1;
        unsigned code = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
        bool valid = len == 1 ? c < 0x80 : true;
        for (size_t k = 1; k < len; ++k) {
            const unsigned char d = static_cast<unsigned char>(text[i + k]);
            // A non-continuation byte ends the sequence after its lead byte alone, so the next
            // character is decoded starting at that byte.
            if ((d & 0xC0) != 0x80) {
                valid = false;
                len = 1;
                break;
            }
            code = code << 6 | (d & 0x3F);
        }
        // Code points above 0xFF do not fit Latin-1 and become '?'; 0xC3 0xA9 decodes to 0xE9 and
        // passes.
        out += valid && code < 0x100 ? char(code) : '?';
        i += len;
    }
    return out;
}

int storeType(int planType) {
    switch (planType) {
    case NAV_SID_VOR: case NAV_STAR_VOR: return NAV_VOR;
    case NAV_SID_NDB: case NAV_STAR_NDB: return NAV_NDB;
    case NAV_SID_FIX: case NAV_STAR_FIX: return NAV_FIX;
    // The plan's own markers have no store record, so completion and lookups skip them.
    case NAV_TOC: case NAV_BOD: case NAV_DUM: return -1;
    default: return planType;
    }
}

StoreIndex::StoreIndex() {
    const int n = GetBglItemsCount();
    for (int i = 0; i < n; ++i) {
        BglItem b;
        GetBglItem(&b, i);
        const int t = b.Type;
        // Only these four types are indexed. A multimap is used because one identifier can name
        // several records.
        if (t == NAV_VOR || t == NAV_NDB || t == NAV_APT || t == NAV_FIX)
            byId_.emplace(field(b.Id, sizeof b.Id), i);
    }
}

int StoreIndex::find(int type, const std::string& id, double lat, double lon) const {
    int best = -1;
    double bestDistance = 0;
    const auto [first, last] = byId_.equal_range(id);
    for (auto it = first; it != last; ++it) {
        BglItem b;
        GetBglItem(&b, it->second);
        if (b.Type != type) continue;
        double dLon = std::fabs(b.Lon - lon);
        // Longitude difference across the date line: 179.99 and -179.995 differ by 359.985, which
        // is taken as 0.015 and so lies within range.
        if (dLon > 180) dLon = 360 - dLon;
        const double dLat = std::fabs(b.Lat - lat);
        if (dLat > 0.02 || dLon > 0.02) continue;
        // Nearest by the sum of both differences; on a tie the first record found is kept.
        const double d = dLat + dLon;
        if (best < 0 || d < bestDistance) best = it->second, bestDistance = d;
    }
    return best;
}

void StoreIndex::complete(PlanItem& p) const {
    const int type = storeType(p.Type);
    if (type < 0) return;
    const int at = find(type, field(p.Id, sizeof p.Id), p.Lat, p.Lon);
    if (at < 0) return;
    BglItem b;
    GetBglItem(&b, at);
    // Fills only what the file left empty; values the file carried are kept.
    if (p.Name[0] == '\0') copyText(p.Name, sizeof p.Name, field(b.Name, sizeof b.Name));
    if (p.Freq == 0) p.Freq = b.Freq;
}

bool isGeneratedFix(const BglItem& b) {
    const double lat = b.Lat, lon = b.Lon;
    return b.Type == NAV_FIX && field(b.Name, sizeof b.Name) == (krv::dmsText(lat) + ", " + krv::dmsText(lon)).substr(0, 30);
}

bool replacePlan(const std::vector<PlanItem>& items) {
    // Checked before PlanClear, so a refused plan leaves the engine's plan untouched.
    if (items.empty() || items.size() > size_t(kPlanCapacity)) return false;
    PlanClear();
    for (const PlanItem& p : items)
        if (!PlanAddItem(&p)) return false;
    return true;
}

int importPlanFile(const char* iniName, FplModuleInfo* info, const char* fileName, PlanParser parse) {
    if (!info || !fileName) return FPL_FAILED;
    std::string text;
    if (!readWholeFile(fileName, &text)) return FPL_FAILED;
    std::vector<PlanItem> items;
    // The parser's error text is not requested; any failure gives FPL_FAILED.
    if (!parse(text, &items, nullptr)) return FPL_FAILED;
    const StoreIndex store;
    for (PlanItem& p : items) store.complete(p);
    if (!replacePlan(items)) return FPL_FAILED;
    // The folder is remembered only after the plan has been replaced.
    rememberFolder(iniName, info);
    return FPL_OK;
}

std::vector<PlanItem> planItems(int count, PlanGetItemProc getItem) {
    // A count of zero or less gives an empty list without calling GETITEM.
    std::vector<PlanItem> items(count > 0 ? size_t(count) : 0);
    for (int i = 0; i < count; ++i) getItem(&items[size_t(i)], i);
    return items;
}

}  // namespace modsupport
