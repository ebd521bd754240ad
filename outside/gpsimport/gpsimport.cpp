// Sample import module: reads a GPS flight plan text file into the engine's
// plan store.
#include "fplmodule.h"
#include "gpsread.h"

#include <cstring>
#include <fstream>
#include <iterator>

extern "C" {

// Fills in the module description. Each text field is zeroed before the copy, so the copied string
// is followed by zero bytes; MaxLegs is set to -1.
KRV_API int KRV_STDCALL moduleproc(int, FplModuleInfo* info, int, int) {
    if (!info) return 0;
    std::memset(info->Description, 0, sizeof info->Description);
    std::strcpy(info->Description, "MS GPS plan");
    std::memset(info->Version, 0, sizeof info->Version);
    std::strcpy(info->Version, " version 1.0");
    std::memset(info->DefaultExt, 0, sizeof info->DefaultExt);
    std::strcpy(info->DefaultExt, "PLN");
    info->MaxLegs = -1;
    std::memset(info->Filter, 0, sizeof info->Filter);
    std::strcpy(info->Filter, "MS-GPS (*.PLN)|*.PLN|All files (*.*)|*.*");
    info->TextSize = FPL_TEXT_SIZE;
    info->Flags = 0;
    return 0;
}

// Reads the whole file as bytes and parses it. The plan store is cleared only after parsing yields
// at least one item, so a failed parse leaves the store alone. A refused PlanAddItem leaves the
// items added so far.
KRV_API int KRV_STDCALL doimport(FplModuleInfo*, const char* fileName, int, void*, int, PlanGetItemProc) {
    if (!fileName) return FPL_FAILED;
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return FPL_FAILED;
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    std::vector<PlanItem> items;
    if (!gpsread::parse(text, &items, nullptr) || items.empty()) return FPL_FAILED;
    PlanClear();
    for (const PlanItem& p : items)
        if (!PlanAddItem(&p)) return FPL_FAILED;
    return FPL_OK;
}

}  // extern "C"
