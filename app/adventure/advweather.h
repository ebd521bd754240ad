// The weather set-up of the adventure maker: a weather module chosen from
// "WEATHER.LST" edits one of the record's three weather blocks through its
// export ProcessWeather (a pointer to a 156-byte copy of the block; 1 means
// it wrote a new set-up into the copy, anything else no change).
#pragma once
#include "advmodulelists.h"
#include "advrecord.h"

#include <functional>
#include <optional>
#include <string>

class TfrmAdvMain;

namespace adv {

enum class WeatherPhase;

typedef int (KRV_STDCALL *ProcessWeatherProc)(uint8_t* block);

enum class WeatherResult { Changed, Unchanged, NotLoaded, NoExport };

// Calls ProcessWeather of LIBRARY on a copy of BLOCK (WEATHER_BLOCK_SIZE
// bytes); BLOCK takes the copy back only when the module answered 1. Load
// failures are shown.
WeatherResult ProcessWeatherBlock(const std::string& library, uint8_t* block);

using ModuleChooser =
    std::function<std::optional<std::string>(const QString& caption, const std::vector<WriteModule>& modules)>;

// The weather button of PHASE: the module choice (caption "Weather set-up - "
// and the button's caption without "&"), the module's call on that phase's
// block and, after a change, the settings save. CHOOSE defaults to the
// module choice dialog.
WeatherResult RunWeatherSetup(TfrmAdvMain& window, WeatherPhase phase, const ModuleChooser& choose = {});

}  // namespace adv
