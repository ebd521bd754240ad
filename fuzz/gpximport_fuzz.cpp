// Fuzz target: the GPX import module's reading of a document
// (gpx::readRoute), each input as the whole file's text.
#include "gpxtext.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<PlanItem> items;
    std::string error;
    const bool read = gpx::readRoute(text, &items, &error);
    if (read && items.empty()) std::abort();
    if (!read && error.empty()) std::abort();
    return 0;
}
