// Fuzz target: the settings file "registry.reg" and Wine's registry files.
//
// Each input is the whole settings file. It is parsed, written back and
// parsed again: the second parse must find no damaged line and give the same
// text, and Wine's look-up reads it. Then, for one input in four, the store
// (krv::Settings) reads it as the program does: every value of the settings
// table through its reader, the key listings, the colour set, and the repair
// that moves damaged lines aside. The same bytes then serve as the Wine
// prefix's system.reg for the simulator keys' fallback.
#include "fuzzfiles.h"
#include "settings.h"
#include "settingskey.h"
#include "settingstable.h"
#include "colorset.h"

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace {

std::string g_folder, g_file, g_bad, g_systemReg;
int64_t g_run = 0;

void check(bool ok) {
    if (!ok) std::abort();
}

// A modification time of its own for every run, so that the store notices
// the new contents even when size and inode repeat within the clock's step.
void stampRun(const std::string& path) {
    ++g_run;
    const timespec times[2] = {{g_run, 0}, {g_run, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string root = krvfuzz::scratchFolder("settings");
    g_folder = root + "/store";
    const std::string prefix = root + "/prefix";
    if (::mkdir(g_folder.c_str(), 0755) != 0 || ::mkdir(prefix.c_str(), 0755) != 0) std::abort();
    setenv("KORVANE_SETTINGS", g_folder.c_str(), 1);
    setenv("WINEPREFIX", prefix.c_str(), 1);
    g_file = g_folder + "/registry.reg";
    g_bad = g_file + ".bad";
    g_systemReg = prefix + "/system.reg";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // The text format: what it writes, it reads back unchanged.
    std::string bad;
    const krv::Settings::Model model = krv::ParseRegistryText(text, &bad);
    const std::string once = krv::FormatRegistryText(model);
    std::string bad2;
    const std::string twice = krv::FormatRegistryText(krv::ParseRegistryText(once, &bad2));
    check(bad2.empty());
    check(once == twice);

    // Wine's files: the look-up itself.
    krv::FindWineValue(text, "Software\\Microsoft\\Microsoft Games\\Flight Simulator\\7.0", "path");

    // The store, as the program reads it, for one input in four (it moves
    // damaged lines aside, which writes the file).
    if (!krvfuzz::oneIn(4, data, size)) return 0;
    krvfuzz::writeInput(g_file, data, size);
    stampRun(g_file);
    krvfuzz::writeInput(g_systemReg, data, size);
    for (const settings::Entry& e : settings::Table()) {
        switch (e.kind) {
            case settings::Kind::Bool: settings::ReadBool(e.name); break;
            case settings::Kind::Int: settings::ReadInt(e.name); break;
            case settings::Kind::Text: settings::ReadString(e.name); break;
            case settings::Kind::Bytes: krv::Settings::Instance().readBinary(krv::SettingsKey, e.name); break;
        }
    }
    krv::Settings& store = krv::Settings::Instance();
    for (const auto& [folded, key] : model.keys) {
        check(store.keyExists(key.path));
        const auto names = store.valueNames(key.path);
        check(names.size() == key.values.size());
        for (const auto& [name, value] : key.values) {
            const auto v = store.readValue(key.path, name);
            check(v && v->type == value.type && v->data == value.data);
            store.readInt(key.path, name, 0);
            store.getString(key.path, name);
        }
        store.subKeyNames(key.path);
    }
    ReadColorsOrDefault(store);
    store.subKeyNames("HKEY_LOCAL_MACHINE");
    store.subKeyNames("HKEY_CURRENT_USER");
    settings::ReadSubKeyString(settings::InitialDirsKey, "Plan");

    // Damaged lines were moved aside: the file now parses cleanly.
    if (!bad.empty()) {
        std::string again;
        krv::ParseRegistryText(std::string_view(krvfuzz::readFile(g_file)), &again);
        check(again.empty());
        ::unlink(g_bad.c_str());
    }

    // Wine's files: the simulator folders through the fallback.
    store.readWithFallback("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Microsoft Games\\Flight Simulator\\8.0",
                           "EXE path");
    store.readWithFallback("HKEY_CURRENT_USER\\Software\\Wine\\Test", "");
    return 0;
}
