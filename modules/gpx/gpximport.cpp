// Import module: a GPX route (or, without one, the file's waypoints) as the
// plan. Items the file names by identifier only take their name and
// frequency from the navaid store when it holds them.
#include "fplmodule.h"
#include "gpxtext.h"
#include "modsupport.h"

namespace {
const char kIni[] = "gpximport.ini";
}

extern "C" {

KRV_API int KRV_STDCALL moduleproc(int, FplModuleInfo* info, int, int) {
    if (!info) return 0;
    modsupport::describe(info, "GPX 1.1 route", " version 1.0", "gpx", "GPX (*.gpx)|*.gpx|All files (*.*)|*.*",
                         modsupport::rememberedFolder(kIni));
    return 0;
}

KRV_API int KRV_STDCALL doimport(FplModuleInfo* info, const char* fileName, int, void*, int, PlanGetItemProc) {
    return modsupport::importPlanFile(kIni, info, fileName, gpx::readRoute);
}

}  // extern "C"
