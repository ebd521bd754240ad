// A sample plug-in: centres the map on the north-east corner of the map
// window. It posts the main window's centre message, which the main window
// handles once the plug-in has returned.
#include "pluginmain.h"

#include "shell/windowmessages.h"

#include <algorithm>
#include <cmath>

extern "C" KRV_API int32_t KRV_STDCALL PluginMain(double mapTop, double mapBottom, double mapRight, double mapLeft,
                                                  int32_t left, int32_t top, int32_t width, int32_t height) {
    if (!std::isfinite(mapTop) || !std::isfinite(mapRight)) return 1;
    const double lat = std::clamp(mapTop, -90.0, 90.0);
    const double lon = std::remainder(mapRight, 360.0);  // -180..180
    WindowMessage message;
    message.msg = PLUGIN_CENTER_MESSAGE;
    message.wParam = int32_t(std::nearbyint(lat * 5000875.0 / 90.0));
    message.lParam = int32_t(std::nearbyint(lon * 16777216.0 / 360.0));
    return PostWindowMessage(QStringLiteral("TfrmKvnMain"), message, 2000) ? 0 : 1;
}
