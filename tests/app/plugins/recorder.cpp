// A plug-in for the tests: appends what it was given, and the file it was
// loaded from, as one line to the file named by KRV_PLUGIN_LOG, and returns
// the number in KRV_PLUGIN_RESULT (0 when unset).
#include "pluginmain.h"

#include <cstdio>
#include <cstdlib>

#include <dlfcn.h>

extern "C" KRV_API int32_t KRV_STDCALL PluginMain(double mapTop, double mapBottom, double mapRight, double mapLeft,
                                                  int32_t left, int32_t top, int32_t width, int32_t height) {
    Dl_info self{};
    dladdr(reinterpret_cast<void*>(&PluginMain), &self);
    if (const char* log = std::getenv("KRV_PLUGIN_LOG")) {
        if (FILE* f = std::fopen(log, "a")) {
            std::fprintf(f, "%s|%.6f|%.6f|%.6f|%.6f|%d|%d|%d|%d\n", self.dli_fname ? self.dli_fname : "?", mapTop,
                         mapBottom, mapRight, mapLeft, left, top, width, height);
            std::fclose(f);
        }
    }
    const char* result = std::getenv("KRV_PLUGIN_RESULT");
    return result ? std::atoi(result) : 0;
}
