// Export module: the plan as an X-Plane 11 flight plan (".fms"), for the
// simulator's FMS and the tools that share its format.
#include "fmstext.h"
#include "fplmodule.h"
#include "modsupport.h"

#include <ctime>

namespace {
const char kIni[] = "xplaneexport.ini";
}

extern "C" {

KRV_API int KRV_STDCALL moduleproc(int, FplModuleInfo* info, int, int) {
    if (!info) return 0;
    modsupport::describe(info, "X-Plane 11 flight plan", " version 1.0", "fms",
                         "X-Plane flight plan (*.fms)|*.fms|All files (*.*)|*.*", modsupport::rememberedFolder(kIni));
    return 0;
}

KRV_API int KRV_STDCALL doexport(FplModuleInfo* info, const char* fileName, int, void*, int count,
                                 PlanGetItemProc getItem) {
    if (!info || !fileName || !getItem || count <= 0) return FPL_FAILED;
    const std::vector<PlanItem> items = modsupport::planItems(count, getItem);
    // Only fixes of the scenery go out by name: the simulator's database has
    // none of the fixes the routing generated (the store holds those too,
    // named after their position), and it refuses a plan naming one it lacks.
    const modsupport::StoreIndex store;
    std::vector<bool> named(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const PlanItem& p = items[i];
        if (modsupport::storeType(p.Type) != NAV_FIX) continue;
        const int at = store.find(NAV_FIX, modsupport::field(p.Id, sizeof p.Id), p.Lat, p.Lon);
        if (at < 0) continue;
        BglItem b;
        GetBglItem(&b, at);
        named[i] = !modsupport::isGeneratedFix(b);
    }
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    const std::string text = fms::writePlan(items, named, fms::cycleOf(utc.tm_year + 1900, utc.tm_mon + 1));
    if (!modsupport::writeWholeFile(fileName, text)) return FPL_FAILED;
    modsupport::rememberFolder(kIni, info);
    return FPL_OK;
}

}  // extern "C"
