// An adventure write module for the generation tests. Which one it is comes
// from the build: writer (GetAdventureModuleSpec and WriteAdv), nospec (only
// WriteAdv), nowrite (only GetAdventureModuleSpec).
//
// WriteAdv records what it was handed into the file it is asked to write:
// the record's 1895 bytes, then the plan as it reads it through the engine
// (int32 count, then each 197-byte item). Then it calls the test program's
// KrvAdvTestDuringWrite when the program has one, changes the record (the
// host must set it back), and returns 2 when the file name holds "stop", 7
// when it holds "fail", else 1.
#include "advrecord.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>

namespace {

[[maybe_unused]] bool record(const char* fileName, const AdventureRecord* rec) {
    std::FILE* f = std::fopen(fileName, "wb");
    if (!f) return false;
    bool ok = std::fwrite(rec, sizeof *rec, 1, f) == 1;
    const int32_t count = PlanGetCount();
    ok = std::fwrite(&count, sizeof count, 1, f) == 1 && ok;
    for (int i = 0; i < count; ++i) {
        PlanItem item;
        PlanGetItem(&item, i);
        ok = std::fwrite(&item, sizeof item, 1, f) == 1 && ok;
    }
    return std::fclose(f) == 0 && ok;
}

}  // namespace

extern "C" {

#if defined(KRV_ADVMOD_WRITER) || defined(KRV_ADVMOD_NOWRITE)
KRV_API void KRV_STDCALL GetAdventureModuleSpec(ModuleSpec* spec) {
    std::strcpy(spec->Filter, "Test adventure sources|*.TAS|All files|*.*");
    std::strcpy(spec->DefaultExt, "TAS");
}
#endif

#if defined(KRV_ADVMOD_WRITER) || defined(KRV_ADVMOD_NOSPEC)
KRV_API int KRV_STDCALL WriteAdv(const char* fileName, AdventureRecord* rec) {
    if (!record(fileName, rec)) return ADV_FAILED;
    using Hook = void (*)(AdventureRecord*);
    if (auto hook = reinterpret_cast<Hook>(::dlsym(RTLD_DEFAULT, "KrvAdvTestDuringWrite"))) hook(rec);
    std::strcpy(rec->AircraftId, "MODULE");
    std::strcpy(rec->SettingsFile, "/elsewhere.ini");
    rec->DepMinAlt = -1;
    std::memset(rec->DepWeather, 0x5A, sizeof rec->DepWeather);
    if (std::strstr(fileName, "stop")) return ADV_STOPPED;
    if (std::strstr(fileName, "fail")) return ADV_FAILED;
    return ADV_WRITTEN;
}
#endif

}  // extern "C"
