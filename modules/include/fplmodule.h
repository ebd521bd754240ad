/*
 * The flight plan export and import module protocol.
 *
 * A module is a shared library in the program's "fplexp" (export) or
 * "fplimp" (import) folder. It exports "moduleproc", which fills the module
 * information record, and "doexport" or "doimport", which write or read a
 * plan file. The host hands the module the address of the engine's
 * PlanGetItem; an import module fills the engine's plan store.
 */
#ifndef KORVANE_FPLMODULE_H
#define KORVANE_FPLMODULE_H

#include "navengine.h"

#ifdef __cplusplus
extern "C" {
#endif

#define FPL_MODULE_INFO_SIZE 1668
#define FPL_TEXT_SIZE 512

/* Module results. */
enum { FPL_OK = 1, FPL_NOT_CALLED = 2, FPL_FAILED = 7 };

#pragma pack(push, 1)
typedef struct FplModuleInfo {
    int32_t  Size;                 /* 1668, set by the host */
    char     Description[80];      /* shown in the chooser */
    char     Version[32];
    char     Folder[512];          /* where the file dialog opens */
    char     DefaultFileName[512];
    char     DefaultExt[4];        /* without the dot */
    int32_t  MaxLegs;              /* largest plan accepted, -1 for no limit */
    char     Filter[512];          /* "Desc|*.ext|Desc|*.*" */
    int32_t  TextSize;             /* 512 */
    uint32_t Flags;
} FplModuleInfo;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(FplModuleInfo) == 1668, "FplModuleInfo must be 1668 bytes");
static_assert(offsetof(FplModuleInfo, Description) == 4 && offsetof(FplModuleInfo, Version) == 84 &&
              offsetof(FplModuleInfo, Folder) == 116 &&
              offsetof(FplModuleInfo, DefaultFileName) == 628 &&
              offsetof(FplModuleInfo, DefaultExt) == 1140 && offsetof(FplModuleInfo, MaxLegs) == 1144 &&
              offsetof(FplModuleInfo, Filter) == 1148 && offsetof(FplModuleInfo, TextSize) == 1660 &&
              offsetof(FplModuleInfo, Flags) == 1664,
              "FplModuleInfo layout");
#else
_Static_assert(sizeof(FplModuleInfo) == 1668, "FplModuleInfo must be 1668 bytes");
#endif

/* The engine's PlanGetItem, as handed to a module. */
typedef void (KRV_STDCALL *PlanGetItemProc)(PlanItem* out, int index);

/* Entry points. */
typedef int (KRV_STDCALL *FplModuleProc)(int zero, FplModuleInfo* info, int zero2, int zero3);
typedef int (KRV_STDCALL *FplExportProc)(FplModuleInfo* info, const char* fileName, int zero,
                                         void* hostApplication, int count, PlanGetItemProc getItem);
typedef int (KRV_STDCALL *FplImportProc)(FplModuleInfo* info, const char* fileName, int zero,
                                         void* hostApplication, int zero2, PlanGetItemProc getItem);

#ifdef __cplusplus
}
#endif

#endif
