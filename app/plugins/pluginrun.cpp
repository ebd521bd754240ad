/*
 * Runs one plug-in through the dynamic loader: dlopen, look up the entry named by
 * PLUGIN_ENTRY_NAME, call it with the map bounds and rectangle, then dlclose. Each failure shows
 * its own message and returns its own PluginResult, so the caller can tell a missing library from
 * a missing entry or a failing call.
 */
#include "pluginrun.h"

#include "shell/dialogs.h"

#include "pluginmain.h"

#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <dlfcn.h>

namespace {

QString qs(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

constexpr char kCantLoad[] = "ERROR. Can't load or find plugin: ";
constexpr char kNoEntry[] = "Error. Can't load %s\rFunction PluginMain() not found \rWIN32 Error #%d";
constexpr char kFailed[] = "Error detected from ";

}  // namespace

PluginResult RunPlugin(const std::string& name, const std::string& path, const PluginMapWindow& w) {
    // Everything the library needs is resolved now, so a missing symbol is a
    // load failure here rather than a crash during the call.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // The loader's reason goes to stderr, while the error box shows only the path.
        if (const char* why = dlerror()) std::fprintf(stderr, "plug-in %s: %s\n", path.c_str(), why);
        ShowError(qs(kCantLoad + path));
        return PluginResult::NotLoaded;
    }
    // Clears any pending loader error and errno, so the code captured below comes from this lookup
    // alone.
    dlerror();
    errno = 0;
    void* entry = dlsym(library, PLUGIN_ENTRY_NAME);
    const int code = errno;
    if (!entry) {
        dlclose(library);
        // The captured errno is shown as the error number.
        ShowErrorFmt(kNoEntry, name, code);
        return PluginResult::NoEntry;
    }
    PluginMainProc pluginMain = nullptr;
    // A function pointer cannot be portably cast from void*, so the bytes are copied instead; the
    // assertion keeps the copy the right size.
    static_assert(sizeof(pluginMain) == sizeof(entry));
    std::memcpy(&pluginMain, &entry, sizeof(entry));
    // Passed as the bounds top, bottom, right, left, then the pixel left, top, width and height.
    const int32_t result = pluginMain(w.mapTop, w.mapBottom, w.mapRight, w.mapLeft, w.left, w.top, w.width, w.height);
    // The library is unloaded before the result is checked, so it is released whatever PluginMain
    // returns.
    dlclose(library);
    if (result != 0) {
        ShowError(qs(kFailed + name));
        return PluginResult::Failed;
    }
    return PluginResult::Succeeded;
}
