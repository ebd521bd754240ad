// Import module: an X-Plane 11 flight plan as the plan. Entries carry no
// names or frequencies; those come from the navaid store where it holds the
// navaid.
#include "fmstext.h"
#include "fplmodule.h"
#include "modsupport.h"

namespace {
const char kIni[] = "xplaneimport.ini";
}

extern "C" {

KRV_API int KRV_STDCALL moduleproc(int, FplModuleInfo* info, int, int) {
    if (!info) return 0;
    modsupport::describe(info, "X-Plane 11 flight plan", " version 1.0", "fms",
                         "X-Plane flight plan (*.fms)|*.fms|All files (*.*)|*.*", modsupport::rememberedFolder(kIni));
    return 0;
}

KRV_API int KRV_STDCALL doimport(FplModuleInfo* info, const char* fileName, int, void*, int, PlanGetItemProc) {
    if (!info || !fileName) return FPL_FAILED;
    std::string text;
    if (!modsupport::readWholeFile(fileName, &text)) return FPL_FAILED;
    std::vector<PlanItem> items;
    if (!fms::readPlan(text, &items, nullptr)) return FPL_FAILED;
    const modsupport::StoreIndex store;
    for (PlanItem& p : items) store.complete(p);
    if (!modsupport::replacePlan(items)) return FPL_FAILED;
    modsupport::rememberFolder(kIni, info);
    return FPL_OK;
}

}  // extern "C"
