// Export module: the plan as a GPX 1.1 route, for moving maps, phone apps and
// the many tools that read GPX.
#include "fplmodule.h"
#include "gpxtext.h"
#include "modsupport.h"

namespace {
const char kIni[] = "gpxexport.ini";
}

extern "C" {

KRV_API int KRV_STDCALL moduleproc(int, FplModuleInfo* info, int, int) {
    if (!info) return 0;
    modsupport::describe(info, "GPX 1.1 route", " version 1.0", "gpx", "GPX (*.gpx)|*.gpx|All files (*.*)|*.*",
                         modsupport::rememberedFolder(kIni));
    return 0;
}

KRV_API int KRV_STDCALL doexport(FplModuleInfo* info, const char* fileName, int, void*, int count,
                                 PlanGetItemProc getItem) {
    if (!info || !fileName || !getItem || count <= 0) return FPL_FAILED;
    if (!modsupport::writeWholeFile(fileName, gpx::writeRoute(modsupport::planItems(count, getItem))))
        return FPL_FAILED;
    modsupport::rememberFolder(kIni, info);
    return FPL_OK;
}

}  // extern "C"
