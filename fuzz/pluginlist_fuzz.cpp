// Fuzz target: the plug-in list "PLUGINS.LST" (ReadPluginLines), each input
// as the whole file, with every line checked as the plug-in dialogs and the
// "&List" menu check it, the menu and caption look-ups, the install
// dialog's adding of a line, and the library path of each usable line
// (looked up in an empty plug-in folder).
#include "importfuzz.h"
#include "pluginlist.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = importfuzz::Folder() + "/PLUGINS.LST";
    static const std::string plugins = [] {
        const std::string p = importfuzz::Folder() + "/PLUGIN/";
        ::mkdir(p.c_str(), 0700);
        return p;
    }();
    importfuzz::WriteInput(path, data, size);
    std::vector<std::string> lines;
    int err = 0;
    if (!ReadPluginLines(path, lines, err)) std::abort();
    for (const std::string& text : lines) {
        if (IsBlankPluginLine(text)) continue;
        const PluginLine line = ParsePluginLine(text);
        if (!line.usable) continue;
        const std::string library = PluginLibraryPath(plugins, line.LibraryName());
        if (library.find('/') == std::string::npos) std::abort();
        (void)line.InMenu();
    }
    const std::vector<PluginMenuEntry> menu = PluginMenuEntries(lines);
    for (const PluginMenuEntry& entry : menu) {
        if (entry.tag < 0 || size_t(entry.tag) >= lines.size()) std::abort();
        if (!FindPluginByCaption(lines, entry.caption)) std::abort();
    }
    AddPluginLine(lines, MakePluginLine("added.so", "Added, Ltd", true));
    return 0;
}
