// The plug-in list "PLUGINS.LST" of the system folder: one plug-in per line,
// "library,description,flag", where flag "1" gives the plug-in a command in
// the "&List" menu.
//
// The file is edited by people, so every line is checked before it is used:
// a line that is too long, holds control bytes, has fewer than three fields
// or no library name cannot be used and is only listed as such. The library
// name is the text before the first comma and the flag the text after the
// last one; the description is everything between, commas included, so a
// description such as "Acme Co., Ltd" reads back as it was written.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Lines longer than this cannot be used.
inline constexpr size_t kMaxPluginLine = 1024;

struct PluginLine {
    std::string text;         // the line as read, without its line break
    bool usable = false;
    std::string name;         // field 1, as written
    std::string description;  // field 2, as written
    std::string flag;         // field 3, as written
    // Field 1 ready to load: double quotes removed, blanks trimmed.
    std::string LibraryName() const;
    // Field 3 is "1": the plug-in has a menu command.
    bool InMenu() const;
};

// Splits and checks one line.
PluginLine ParsePluginLine(std::string_view text);
// True for a line of blanks only (it is ignored, not reported).
bool IsBlankPluginLine(std::string_view text);

// Reads PATH as lines (line breaks "\r\n", "\n" or "\r"). False with ERR
// (errno) when the file cannot be read.
bool ReadPluginLines(const std::string& path, std::vector<std::string>& lines, int& err);
// Replaces PATH by LINES, each ended by "\r\n", atomically. False with ERR.
bool WritePluginLines(const std::string& path, const std::vector<std::string>& lines, int& err);

// The line the install dialog adds: name, description (both trimmed) and
// "1" or "0".
std::string MakePluginLine(std::string_view name, std::string_view description, bool inMenu);
// Adds LINE to LINES, then sorts them by whole line (byte order) with exact
// duplicates and blank lines left out.
void AddPluginLine(std::vector<std::string>& lines, const std::string& line);

// The plug-ins of the "&List" menu: the usable lines whose flag is "1", in
// file order, with their line numbers (0-based) as tags.
struct PluginMenuEntry {
    int tag = 0;
    std::string caption;  // field 2
};
std::vector<PluginMenuEntry> PluginMenuEntries(const std::vector<std::string>& lines);

// The usable line whose description (trimmed) equals CAPTION (trimmed); the
// last one when several do.
std::optional<PluginLine> FindPluginByCaption(const std::vector<std::string>& lines, std::string_view caption);

// The file to load for the library NAME in FOLDER (FOLDER ends with "/" or is
// empty). NAME is taken as typed; "\" separators become "/" and a component
// missing with its exact name is matched without regard to case. The result
// always holds a "/", so the loader never searches its library path for it.
std::string PluginLibraryPath(const std::string& folder, const std::string& name);
