// Fuzz target: the NavDash SID/STAR import (sidstar::ReadNavDashFile), each
// input as the whole file, with the error and warning texts the plan window
// would show made from the result.
#include "importfuzz.h"
#include "sidstar.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = importfuzz::Folder() + "/navdash.txt";
    importfuzz::WriteInput(path, data, size);
    const sidstar::NavDashFile file = sidstar::ReadNavDashFile(path, {250, 26000});
    if (file.items.size() > size_t(sidstar::MaxPlanItems) || (file.errorLine != 0 && !file.items.empty())) std::abort();
    if (file.errorLine != 0) (void)sidstar::NavDashErrorText(file);
    (void)sidstar::NavDashLeftOutText(file);
    return 0;
}
