// What the plan exchange modules share: the module record's texts, the
// remembered folder, whole-file reading and writing, character sets, and the
// navaid store lookups that give an imported plan item back what its file
// could not carry.
#pragma once
#include "fplmodule.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace modsupport {

// TEXT into a NUL-terminated field of WIDTH bytes, cut when longer; the rest
// of the field zeroed.
void copyText(char* dest, size_t width, const std::string& text);
// The text of a NUL-terminated field of WIDTH bytes.
std::string field(const char* text, size_t width);

// The module record's fixed fields, and FOLDER as the folder the file dialog
// opens in.
void describe(FplModuleInfo* info, const char* description, const char* version, const char* ext,
              const char* filter, const std::string& folder);

// The last folder a module wrote to or read from, kept in the user's
// configuration folder in the module's own INI file.
std::string rememberedFolder(const char* iniName);
void rememberFolder(const char* iniName, const FplModuleInfo* info);

// The whole of PATH; false when it cannot be read or exceeds LIMIT bytes.
bool readWholeFile(const char* path, std::string* out, size_t limit = 64u << 20);
// TEXT as the whole of PATH: written beside it and renamed over it, so a
// failure leaves any earlier file as it was.
bool writeWholeFile(const char* path, const std::string& text);

// Record texts are single bytes (Latin-1); the exchange files are UTF-8.
std::string latin1ToUtf8(const std::string& text);
// UTF-8 back to Latin-1; characters outside it become '?'.
std::string utf8ToLatin1(const std::string& text);

// The navaid type a plan item stands for in the store: SID and STAR points
// are VORs, NDBs and fixes; -1 for the plan's own markers.
int storeType(int planType);

// The navaid store's VORs, NDBs, airports and fixes by identifier.
class StoreIndex {
public:
    StoreIndex();
    // The store record of TYPE and ID nearest to LAT, LON within 0.02 degree
    // (either way); -1 when there is none.
    int find(int type, const std::string& id, double lat, double lon) const;
    // Gives P an empty name and a zero frequency from its store record.
    void complete(PlanItem& p) const;

private:
    std::unordered_multimap<std::string, int> byId_;
};

// Whether a store fix is one the routing generated: those are named after
// their own position ("+46d57m7.50s, -122d23m22.96s").
bool isGeneratedFix(const BglItem& b);

// Replaces the engine's plan by ITEMS. False, with the plan untouched, when
// ITEMS is empty or larger than the plan store holds.
bool replacePlan(const std::vector<PlanItem>& items);

// An import module's whole call: reads FILENAME, turns it into plan items with
// PARSE, completes them from the navaid store, replaces the plan and
// remembers the folder in INI. The module's result (FPL_OK or FPL_FAILED);
// on failure the plan is as it was.
using PlanParser = bool (*)(const std::string& text, std::vector<PlanItem>* items, std::string* error);
int importPlanFile(const char* iniName, FplModuleInfo* info, const char* fileName, PlanParser parse);

// The items of the engine's plan, read through the host's GETITEM.
std::vector<PlanItem> planItems(int count, PlanGetItemProc getItem);

}  // namespace modsupport
