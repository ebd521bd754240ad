// An adventure write module (see advrecord.h for the contract). The build
// makes two of them from this file: kvtower (tower style) and kvradar
// (radar style); both write the adventure source language.
#include "advsource.h"

#include <cstring>

namespace {
#if defined(KRV_ADVWRITE_KVRADAR)
constexpr advwrite::Style kStyle = advwrite::Style::Radar;
constexpr const char* kName = "kvradar";
#else
constexpr advwrite::Style kStyle = advwrite::Style::Tower;
constexpr const char* kName = "kvtower";
#endif
}  // namespace

extern "C" {

KRV_API void KRV_STDCALL GetAdventureModuleSpec(ModuleSpec* out) {
    if (!out) return;
    std::memset(out, 0, sizeof *out);
    std::strncpy(out->Filter, "Adventure Source Files (*.APL)|*.APL|All files (*.*)|*.*", sizeof out->Filter - 1);
    std::strncpy(out->DefaultExt, "APL", sizeof out->DefaultExt - 1);
}

KRV_API int KRV_STDCALL WriteAdv(const char* fileName, AdventureRecord* record) {
    if (!record) return ADV_FAILED;
    return advwrite::WriteSource(fileName, *record, kStyle, kName);
}

}  // extern "C"
