// Writes the seed corpus of fuzz_pluginlist into the folder given: plug-in
// lists written by the program's own list writer from lines made as the
// install dialog makes them, and lists with the line breaks and damaged
// lines people leave in the file.
#include "importfuzz.h"
#include "pluginlist.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_pluginlist_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::vector<std::string> lines;
    AddPluginLine(lines, MakePluginLine("weather.so", "Weather report", true));
    AddPluginLine(lines, MakePluginLine("  \"Sub\\Acme.so\" ", "Acme Co., Ltd", false));
    AddPluginLine(lines, MakePluginLine("libnotes.so", "Notes", true));
    int err = 0;
    bool ok = WritePluginLines(folder + "/written.lst", lines, err);
    ok = ok && importfuzz::WriteSeed(folder + "/mixed.lst",
                                     "weather.so,Weather report,1\n\nbroken line\r,,1\r"
                                     "tools/x.so,Caption,0\r\n" + std::string(1030, 'L') + ",long,1\n"
                                     "ctl\x01.so,Control,1");
    return ok ? 0 : 1;
}
