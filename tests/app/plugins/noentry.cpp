// A library for the tests that loads but has no PluginMain.
#include "pluginmain.h"

extern "C" KRV_API int32_t KRV_STDCALL PluginMainX(void) { return 0; }
