// The GPS flight plan export module: writes the plan as the simulator's
// "[flightplan]" text and remembers the last export folder.
#include "fplmodule.h"
#include "gpstext.h"

#include "profile.h"
#include "settings.h"
#include "wholefile.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The module's profile file. There is no Windows folder on this system: it
// lives in the user's Korvane configuration folder.
krv::Profile profile() { return krv::Profile((krv::Settings::DefaultFolder() / "gpsexport.ini").string()); }

void copyText(char* dest, size_t width, const std::string& text) {
    std::memset(dest, 0, width);
    std::memcpy(dest, text.data(), text.size() < width ? text.size() : width - 1);
}

}  // namespace

extern "C" {

KRV_API int KRV_STDCALL moduleproc(int, FplModuleInfo* info, int, int) {
    if (!info) return 0;
    copyText(info->Description, sizeof info->Description, "MS GPS");
    copyText(info->Version, sizeof info->Version, " version 2.8");
    std::string last = profile().readString("DIR", "LASTDIR", "");
    if (last.size() > 511) last.resize(511);
    copyText(info->Folder, sizeof info->Folder, last);
    copyText(info->DefaultFileName, sizeof info->DefaultFileName, "");
    copyText(info->DefaultExt, sizeof info->DefaultExt, "PLN");
    info->MaxLegs = -1;
    copyText(info->Filter, sizeof info->Filter, "MS-GPS (*.PLN)|*.PLN|All files (*.*)|*.*");
    info->TextSize = FPL_TEXT_SIZE;
    info->Flags = 3;
    return int(last.size());
}

KRV_API int KRV_STDCALL doexport(FplModuleInfo* info, const char* fileName, int, void*, int count,
                                 PlanGetItemProc getItem) {
    if (!info || !fileName || !getItem) return FPL_FAILED;
    // Written whole: an earlier file of that name stays until the new one is complete.
    krv::WholeFile f(fileName);
    if (!f.isOpen()) return FPL_FAILED;
    std::vector<PlanItem> items(count > 0 ? size_t(count) : 0);
    for (int i = 0; i < count; ++i) getItem(&items[size_t(i)], i);
    const std::string text = gps::flightPlanText(items);
    f.write(text);
    profile().writeString("DIR", "LASTDIR", std::string(info->Folder, strnlen(info->Folder, sizeof info->Folder)));
    return f.commit() ? FPL_OK : FPL_FAILED;
}

}  // extern "C"
