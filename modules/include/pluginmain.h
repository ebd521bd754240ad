/*
 * The plug-in protocol.
 *
 * A plug-in is a shared library listed in the system folder's PLUGINS.LST
 * and kept in the plug-ins folder. It exports "PluginMain", which the main
 * window calls with the geographic bounds of the map window and the place of
 * the map within the main window, in pixels. The library is loaded just
 * before the call and unloaded right after it. PluginMain returns 0 for
 * success, anything else for an error.
 *
 * A plug-in may post message 0x402 to the window class "TfrmKvnMain" to
 * centre the map: wParam is the latitude and lParam the longitude in the raw
 * units of the database cache files (degrees * 5000875 / 90 and
 * degrees * 2^24 / 360).
 */
#ifndef KORVANE_PLUGINMAIN_H
#define KORVANE_PLUGINMAIN_H

#include "navengine.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PLUGIN_ENTRY_NAME "PluginMain"
#define PLUGIN_CENTER_MESSAGE 0x0402

typedef int32_t(KRV_STDCALL* PluginMainProc)(double mapTop, double mapBottom, double mapRight, double mapLeft,
                                             int32_t left, int32_t top, int32_t width, int32_t height);

#ifdef __cplusplus
}
#endif

#endif
