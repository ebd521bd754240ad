// A sample plug-in that always reports an error, to show how the program
// handles one.
#include "pluginmain.h"

extern "C" KRV_API int32_t KRV_STDCALL PluginMain(double mapTop, double mapBottom, double mapRight, double mapLeft,
                                                  int32_t left, int32_t top, int32_t width, int32_t height) {
    return 1;
}
