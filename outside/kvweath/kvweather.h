// The weather block of the default weather module KVWEATH (156 bytes, the
// size of a weather block of the adventure record). A block that does not
// begin with the magic "KVW1" holds no weather set-up (the record's blocks
// start zeroed). The layout is described in docs/ADVENTURE-SOURCE.md.
#pragma once
#include <cstdint>

#pragma pack(push, 1)
struct KvWeatherBlock {
    char magic[4];        // "KVW1"
    int32_t windDir;      // degrees the wind comes from, 0..360
    int32_t windSpeed;    // knots, 0..200
    int32_t gust;         // knots above the wind speed, 0..100
    int32_t visibility;   // statute miles, 0..100
    int32_t cloudCover;   // 0 clear, 1 few, 2 scattered, 3 broken, 4 overcast
    int32_t cloudBase;    // feet above ground, 0..60000
    int32_t temperature;  // degrees Celsius at the ground, -60..60
    int32_t pressure;     // sea level pressure, hPa, 900..1100
    uint8_t reserved[120];
};
#pragma pack(pop)
static_assert(sizeof(KvWeatherBlock) == 156, "KvWeatherBlock must be 156 bytes");

inline constexpr const char* kKvCloudWords[] = {"CLEAR", "FEW", "SCATTERED", "BROKEN", "OVERCAST"};

inline bool IsKvWeather(const KvWeatherBlock& b) {
    return b.magic[0] == 'K' && b.magic[1] == 'V' && b.magic[2] == 'W' && b.magic[3] == '1';
}
