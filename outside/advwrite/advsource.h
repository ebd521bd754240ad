// Writes an adventure source (docs/ADVENTURE-SOURCE.md) from the adventure
// record, the engine's plan store and the plan's settings file (runways,
// add-ons, alternate). Shared by the two write modules.
#pragma once
#include "advrecord.h"

#include <string>

namespace advwrite {

enum class Style { Tower, Radar };

// The whole source text.
std::string SourceText(const AdventureRecord& record, Style style, const std::string& moduleName);

// Writes the source to FILENAME: ADV_WRITTEN, or ADV_FAILED when the file
// could not be written.
int WriteSource(const char* fileName, const AdventureRecord& record, Style style, const std::string& moduleName);

}  // namespace advwrite
