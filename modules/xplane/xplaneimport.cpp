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
    return modsupport::importPlanFile(kIni, info, fileName, fms::readPlan);
}

}  // extern "C"
