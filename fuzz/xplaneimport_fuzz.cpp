// Fuzz target: the X-Plane import module's reading of a flight plan file
// (fms::readPlan), each input as the whole file's text.
#include "fmstext.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<PlanItem> items;
    std::string error;
    if (!fms::readPlan(text, &items, &error) && error.empty()) std::abort();
    return 0;
}
