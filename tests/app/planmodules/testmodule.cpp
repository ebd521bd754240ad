// A flight plan module for the host tests. Which one it is comes from the
// build: alpha (leg limit 10), beta (no limit), noexport (no doexport),
// noproc (no moduleproc), importer (an import module adding two items).
#include "fplmodule.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// Fills the record the host reads after moduleproc. alpha passes maxLegs 10; beta, noexport and
// importer pass -1.
[[maybe_unused]] void describe(FplModuleInfo* info, const char* name, int maxLegs) {
    std::strcpy(info->Description, name);
    std::strcpy(info->Folder, "/start/folder/");
    std::strcpy(info->DefaultExt, "TST");
    std::strcpy(info->Filter, "Test files|*.TST");
    info->MaxLegs = maxLegs;
}

// Writes one line describing what the module received, so the host tests can check that the record
// and the plan reached it. Returns 7 when the file can't be opened or closed, and 1 otherwise.
[[maybe_unused]] int writeCall(const char* who, FplModuleInfo* info, const char* fileName, int count, PlanGetItemProc get) {
    std::FILE* f = std::fopen(fileName, "wb");
    if (!f) return 7;
    PlanItem first;
    std::memset(&first, 0, sizeof first);
    // get is called only when count is positive; otherwise the zeroed item is printed.
    if (count > 0) get(&first, 0);
    std::fprintf(f, "%s|%s|%s|%d|%s", who, info->Description, info->Folder, count, first.Id);
    return std::fclose(f) == 0 ? 1 : 7;
}

}  // namespace

extern "C" {

#ifndef KRV_TESTMOD_NOPROC
KRV_API int KRV_STDCALL moduleproc(int, FplModuleInfo* info, int, int) {
#if defined(KRV_TESTMOD_ALPHA)
    describe(info, "Alpha", 10);
#elif defined(KRV_TESTMOD_BETA)
    describe(info, "Beta", -1);
#elif defined(KRV_TESTMOD_NOEXPORT)
    describe(info, "Broken", -1);
#else
    describe(info, "Importer", -1);
#endif
    return 0;
}
#endif

#if defined(KRV_TESTMOD_ALPHA) || defined(KRV_TESTMOD_BETA) || defined(KRV_TESTMOD_NOPROC)
KRV_API int KRV_STDCALL doexport(FplModuleInfo* info, const char* fileName, int, void*, int count,
                                 PlanGetItemProc get) {
    return writeCall("export", info, fileName, count, get);
}
#endif

#if defined(KRV_TESTMOD_IMPORTER)
KRV_API int KRV_STDCALL doimport(FplModuleInfo* info, const char* fileName, int, void*, int,
                                 PlanGetItemProc) {
    // Any file name containing fail returns 7 before the plan is touched; the host and chooser
    // tests use this to get a failing import.
    if (std::strstr(fileName, "fail")) return 7;
    for (const char* id : {"IMPA", "IMPB"}) {
        PlanItem p;
        std::memset(&p, 0, sizeof p);
        p.Type = 3;
        std::strcpy(p.Id, id);
        p.Lat = 1;
        p.Lon = 1;
        PlanAddItem(&p);
    }
    return 1;
}
#endif

}  // extern "C"
