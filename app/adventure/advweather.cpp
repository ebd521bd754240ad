/*
 * Lets the user pick a weather module for one phase of an adventure and runs the module's
 * ProcessWeather export over that phase's weather block. RunWeatherSetup builds a caption from the
 * phase's button, reads the module list and asks CHOOSE, or the module dialog when CHOOSE is
 * empty, for a library path. It then passes the record's block for that phase to
 * ProcessWeatherBlock, and the settings are saved only when the block changed.
 */
#include "advweather.h"

#include "shell/dialogs.h"
#include "shell/sharedtexts.h"
#include "shell/textformat.h"
#include "tfrmadvmain.h"
#include "winpath.h"

#include <QPushButton>

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>

namespace adv {

WeatherResult ProcessWeatherBlock(const std::string& library, uint8_t* block) {
    const std::string path = krv::ResolveCaseInsensitive(library);
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        struct stat st;
        // When stat cannot find the path, its errno is reported; a file that exists but does not
        // load reports ENOEXEC.
        const int code = ::stat(path.c_str(), &st) != 0 ? errno : ENOEXEC;
        ShowErrorFmt(Txt(SharedText::CantLoadLibrary), library, code, SysErrorMessage(code));
        return WeatherResult::NotLoaded;
    }
    auto process = reinterpret_cast<ProcessWeatherProc>(::dlsym(handle, "ProcessWeather"));
    if (!process) {
        ::dlclose(handle);
        ShowErrorFmt("Error. Can't load %s\rFunction ProcessWeather() not found\rWIN32 Error #%d\r(%s)", library,
                     ENOSYS, SysErrorMessage(ENOSYS));
        return WeatherResult::NoExport;
    }
    uint8_t buffer[WEATHER_BLOCK_SIZE];
    // The module works on a copy of WEATHER_BLOCK_SIZE bytes, which BLOCK must hold; only an
    // answer of 1 copies it back, so any other answer leaves the record's block untouched.
    std::memcpy(buffer, block, sizeof buffer);
    const int answer = process(buffer);
    ::dlclose(handle);
    if (answer != 1) return WeatherResult::Unchanged;
    std::memcpy(block, buffer, sizeof buffer);
    return WeatherResult::Changed;
}

WeatherResult RunWeatherSetup(TfrmAdvMain& window, WeatherPhase phase, const ModuleChooser& choose) {
    const char* buttonName = phase == WeatherPhase::Departure ? "btnDepWeather"
                             : phase == WeatherPhase::Enroute ? "btnEnrWeather"
                                                              : "btnArrWeather";
    QString caption;
    // Qt button texts use '&' to mark keyboard accelerators, so it is removed from the caption; a
    // missing button leaves only the prefix.
    if (auto* b = window.findChild<QPushButton*>(buttonName)) caption = b->text().remove('&');
    caption = "Weather set-up - " + caption;
    if (!CheckModuleListReadable(WeatherModuleListPath())) return WeatherResult::Unchanged;
    const std::vector<WriteModule> modules = ReadWeatherModules(WeatherModuleListPath());
    const std::optional<std::string> chosen =
        choose ? choose(caption, modules) : ChooseModuleDialog(&window, caption, modules);
    if (!chosen) return WeatherResult::Unchanged;
    AdventureRecord& r = window.Record();
    uint8_t* block = phase == WeatherPhase::Departure ? r.DepWeather
                     : phase == WeatherPhase::Enroute ? r.EnrouteWeather
                                                      : r.ArrWeather;
    const WeatherResult result = ProcessWeatherBlock(*chosen, block);
    if (result == WeatherResult::Changed) window.Save();
    return result;
}

}  // namespace adv
