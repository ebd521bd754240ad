// Weather modules for the tests. Both scribble over the block they are
// handed (0x33 in every byte); "weather_one" answers 1, "weather_zero" 0,
// so the host must take the block back only after a 1.
#include "navengine.h"

#include <cstring>

extern "C" KRV_API int KRV_STDCALL ProcessWeather(uint8_t* block) {
    std::memset(block, 0x33, 156);
#ifdef KRV_WEATHER_ONE
    return 1;
#else
    return 0;
#endif
}
