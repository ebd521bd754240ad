/*
 * Parses, edits and stores the plug-in list file. ReadPluginLines splits the raw bytes into lines,
 * and ParsePluginLine checks one line and splits it into name, description and flag. The menu,
 * search and install helpers work on the vector of raw lines and parse each line again when they
 * need it. The lines therefore stay as written until AddPluginLine sorts them and WritePluginLines
 * writes them back.
 */
#include "pluginlist.h"

#include "winpath.h"

#include <algorithm>

namespace {

std::string trimmed(std::string_view text) { return std::string(krv::TrimBlanks(text)); }

// A tab is allowed; any other byte below 0x20, and DEL, makes the line unusable.
bool isControl(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7F; }

}  // namespace

std::string PluginLine::LibraryName() const {
    std::string unquoted;
    for (char c : name)
        if (c != '"') unquoted += c;
    return trimmed(unquoted);
}

bool PluginLine::InMenu() const { return usable && trimmed(flag) == "1"; }

bool IsBlankPluginLine(std::string_view text) { return krv::TrimBlanks(text).empty(); }

PluginLine ParsePluginLine(std::string_view text) {
    PluginLine line;
    line.text = std::string(text);
    // An unusable line still keeps its text, so the dialogs can list it.
    if (text.size() > kMaxPluginLine) return line;
    if (std::any_of(text.begin(), text.end(), [](char c) { return isControl(static_cast<unsigned char>(c)); }))
        return line;
    const size_t first = text.find(',');
    const size_t last = text.rfind(',');
    // Two different commas are needed: "A,B" is unusable, while "A,Acme Co., Ltd,1" gives name
    // "A", description "Acme Co., Ltd" and flag "1".
    if (first == std::string_view::npos || last == first) return line;
    line.name = std::string(text.substr(0, first));
    line.description = std::string(text.substr(first + 1, last - first - 1));
    line.flag = std::string(text.substr(last + 1));
    // Only the library name decides usability; an empty description or any flag still leaves the
    // line usable.
    line.usable = !line.LibraryName().empty();
    return line;
}

bool ReadPluginLines(const std::string& path, std::vector<std::string>& lines, int& err) {
    lines.clear();
    std::string data;
    krv::FileStamp stamp;
    if (!krv::ReadWholeFile(path, data, stamp, err)) return false;
    std::string current;
    for (size_t i = 0; i < data.size(); ++i) {
        const char c = data[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(current));
            current.clear();
            // A CR LF pair counts as one break, so "a\r\r\nb" gives "a", "" and "b".
            if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
        } else {
            current += c;
        }
    }
    // A last line without a break is kept; a break at the very end adds no empty line.
    if (!current.empty()) lines.push_back(std::move(current));
    return true;
}

bool WritePluginLines(const std::string& path, const std::vector<std::string>& lines, int& err) {
    std::string text;
    for (const std::string& line : lines) text.append(line).append("\r\n");
    return krv::WriteFileAtomically(path, text, err);
}

std::string MakePluginLine(std::string_view name, std::string_view description, bool inMenu) {
    return trimmed(name) + "," + trimmed(description) + "," + (inMenu ? "1" : "0");
}

void AddPluginLine(std::vector<std::string>& lines, const std::string& line) {
    // Blank lines are dropped from the whole list, not only the new line, and the byte-order sort
    // changes the file order, which also changes the line indexes used as menu tags.
    lines.push_back(line);
    lines.erase(std::remove_if(lines.begin(), lines.end(), [](const std::string& l) { return IsBlankPluginLine(l); }),
                lines.end());
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
}

std::vector<PluginMenuEntry> PluginMenuEntries(const std::vector<std::string>& lines) {
    std::vector<PluginMenuEntry> entries;
    for (size_t i = 0; i < lines.size(); ++i) {
        const PluginLine line = ParsePluginLine(lines[i]);
        // The tag is the index among all lines, blank and unusable ones included, so it matches
        // the line's place in the file.
        if (line.InMenu()) entries.push_back({int(i), line.description});
    }
    return entries;
}

std::optional<PluginLine> FindPluginByCaption(const std::vector<std::string>& lines, std::string_view caption) {
    const std::string wanted = trimmed(caption);
    std::optional<PluginLine> found;
    for (const std::string& text : lines) {
        PluginLine line = ParsePluginLine(text);
        // The loop does not stop at a match, so a later matching line replaces an earlier one.
        if (line.usable && trimmed(line.description) == wanted) found = std::move(line);
    }
    return found;
}

std::string PluginLibraryPath(const std::string& folder, const std::string& name) {
    std::string path = folder + name;
    std::replace(path.begin(), path.end(), '\\', '/');
    // Example: folder "" with name "PIZZA.DLL" gives "./PIZZA.DLL"; folder "/opt/p/" with
    // "SUB\X.SO" gives "/opt/p/SUB/X.SO".
    if (path.find('/') == std::string::npos) path = "./" + path;
    return krv::ResolveCaseInsensitive(path);
}
