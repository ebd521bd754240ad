// Every named value the program keeps under SettingsKey, with its type and
// the default that stands in when the value is missing or unreadable.
//
// Integers and booleans are written as numbers (booleans 0 or 1) and read
// back from numbers or decimal text; a boolean is true when non-zero. A few
// values have another default in some windows (the table's notes say which);
// those callers pass their own default.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace settings {

enum class Kind { Bool, Int, Text, Bytes };

struct Entry {
    const char* name;
    Kind kind;
    int32_t number;     // default of Bool and Int values
    const char* text;   // default of Text values
};

std::span<const Entry> Table();
// The entry of NAME (case-insensitive), or null.
const Entry* Find(std::string_view name);

// Read with the table's default (a name missing from the table reads 0/"").
bool ReadBool(std::string_view name);
int32_t ReadInt(std::string_view name);
std::string ReadString(std::string_view name);
// Read with a caller's default.
bool ReadBool(std::string_view name, bool def);
int32_t ReadInt(std::string_view name, int32_t def);

// Each writes at once; false when the settings file could not be written.
bool WriteBool(std::string_view name, bool value);
bool WriteInt(std::string_view name, int32_t value);
bool WriteString(std::string_view name, std::string_view value);

// Sub-keys of SettingsKey that hold the last folders of file dialogs.
inline constexpr const char* InitialDirsKey = "InitialDirs";
inline constexpr const char* FilePathsKey = "FilePaths";
// SettingsKey\SUBKEY value NAME ("" when missing), and writing it.
std::string ReadSubKeyString(std::string_view subKey, std::string_view name);
bool WriteSubKeyString(std::string_view subKey, std::string_view name, std::string_view value);

}  // namespace settings
