// The launch before the main window: first run, splash, simulator detection,
// the default aircraft, folders, and the small stores the windows use.
#include "launchfixture.h"

#include "shell/dialoghooks.h"
#include "shell/formplacement.h"
#include "shell/recentfiles.h"
#include "shell/settingstable.h"
#include "shell/startup.h"

#include "profile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <csignal>

namespace {

using namespace krvtest;

// The settings key every test reads and writes; SetUp empties the settings folder first, so any
// value seen here was written by the test or by the launch it calls.
constexpr const char* kKey = krv::SettingsKey;

// LaunchTest's SetUp gives each test an empty settings folder, a fresh program folder with its
// standard subfolders, and WINEPREFIX pointing at the test's own prefix.
class Startup : public LaunchTest {};

TEST_F(Startup, FirstLaunchInstallsWithoutSplashAndTheNextShowsTheSplash) {
    // A leftover plugin list, which the first launch is expected to remove.
    writeText(programFile("PLUGIN/PLUGINS.LST"), "OLD.SO,old,1\r\n");
    // A voice archive in WAV is what makes the first launch show its one information box, which
    // names the WAV folder.
    writeText(programFile("WAV/VARUZADI.ZIP"), "voice archive");
    {
        // The profile object ends with this block, before the launch reads the same file; the old
        // module under "7" is expected to go, and the unrelated "Other" section must survive.
        krv::Profile adv(systemFile("ADVPLUGS.INI"));
        ASSERT_TRUE(adv.writeString("Modules", "7", "/old/module.so,old one"));
        ASSERT_TRUE(adv.writeString("Other", "kept", "yes"));
    }
    DialogRecorder rec;
    // With no settings key, this launch counts as the first: it installs and does not show the
    // splash.
    const LaunchResult first = PrepareLaunch({0});
    EXPECT_TRUE(first.installed);
    EXPECT_FALSE(first.splashShown);
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].icon, QMessageBox::Information);
    EXPECT_EQ(rec.boxes[0].text.toStdString(),
              "In order to complete installation, please uncompress files\nfrom VARUZADI.ZIP into your Flight "
              "Simulator ADV\\WAV folder\nVARUZADI.ZIP is currently located in " +
                  programFile("WAV"));

    // The key was deleted and written again: "FirstRun" is gone.
    const std::string dir = program.path().string() + "/";
    EXPECT_FALSE(store().valueExists(kKey, "FirstRun"));
    EXPECT_EQ(store().readString(kKey, "InstalledTo"), dir);
    // PlanPath and PluginsPath keep the case of the folders SetUp created ("Plans", "PLUGIN") and
    // are joined to the program folder, which ends with a slash.
    EXPECT_EQ(store().readString(kKey, "PlanPath"), dir + "Plans");
    EXPECT_EQ(store().readString(kKey, "PluginsPath"), dir + "PLUGIN");
    EXPECT_EQ(store().readString(kKey, "ProgramPath"), dir + "system");  // the folder as it exists
    // The fallbacks -1 and 0 passed to readInt make a missing value fail these checks, rather than
    // letting it match the default.
    EXPECT_EQ(store().readInt(kKey, "AltitudeMode", -1), 0);
    for (const char* name : {"UseTocBod", "ViewVor", "ShowTips", "ViewMap", "ViewApt", "ViewZones"})
        EXPECT_EQ(store().readInt(kKey, name, 0), 1) << name;
    EXPECT_FALSE(fs::exists(programFile("PLUGIN/PLUGINS.LST")));

    krv::Profile adv(systemFile("ADVPLUGS.INI"));
    // The install rewrites the modules: the entry under "7" is gone, and exactly two entries
    // numbered "0" and "1" are left.
    const auto modules = adv.sectionValues("MODULES");
    ASSERT_EQ(modules.size(), 2u);
    EXPECT_EQ(modules[0].first, "0");
    EXPECT_EQ(modules[1].first, "1");
    for (const auto& [key, value] : modules) {
        // rfind(dir, 0) == 0 holds only when the value starts with the program folder; the comma
        // separates the module file from its description, as in the entry written above.
        EXPECT_EQ(value.rfind(dir, 0), 0u) << value;  // program folder + module file
        EXPECT_NE(value.find(','), std::string::npos) << value;
    }
    EXPECT_EQ(adv.readString("Other", "kept"), "yes");

    // Second launch: the key exists, "FirstRun" reads false, the splash is on.
    const std::string installed = registryText();
    const LaunchResult second = PrepareLaunch({0});
    EXPECT_FALSE(second.installed);
    EXPECT_TRUE(second.splashShown);
    // Still one box: the archive is still in WAV, but the second launch does not mention it again
    // and leaves the settings text unchanged.
    EXPECT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(registryText(), installed);
}

TEST_F(Startup, CheckFirstRunWritesTheMarkerOnlyWithoutAKey) {
    bool splash = false;
    // With no key, CheckFirstRun returns true, writes the FirstRun marker as 1 and leaves the
    // splash flag false.
    EXPECT_TRUE(CheckFirstRun(splash));
    EXPECT_FALSE(splash);
    EXPECT_EQ(store().readInt(kKey, "FirstRun", 0), 1);
    // The key exists now: the marker is read, the splash setting too.
    splash = false;
    // Once the key exists, the marker 1 still means first run, and the splash flag takes the
    // SplashScreen setting, which defaults to on.
    EXPECT_TRUE(CheckFirstRun(splash));
    EXPECT_TRUE(splash);
    // A marker of 0 means installed, so the call returns false.
    ASSERT_TRUE(store().writeInt(kKey, "FirstRun", 0));
    EXPECT_FALSE(CheckFirstRun(splash));
}

TEST_F(Startup, FirstRunTrueInstallsAgainAndSplashFollowsItsSetting) {
    // Both values are written as text; "1" still counts as a first run and "0" turns the splash
    // off.
    ASSERT_TRUE(store().writeString(kKey, "FirstRun", "1"));
    ASSERT_TRUE(store().writeString(kKey, "SplashScreen", "0"));
    // The aircraft library reads a damaged aircraft file and leaves it be.
    ASSERT_TRUE(store().writeString(kKey, "ProgramPath", systemFile("")));
    // Bytes that make no valid aircraft file; they must still be on disk unchanged after the
    // launch.
    const std::vector<uint8_t> junk = {'K', 'V', 0xFF, 0x00, 0x13, 0x37};
    writeFile(systemFile("AIRCRAFT.KVN"), junk);
    DialogRecorder rec;
    const LaunchResult r = PrepareLaunch({0});
    EXPECT_TRUE(r.installed);
    EXPECT_FALSE(r.splashShown);
    // No voice archive in the WAV folder: nothing to tell about it.
    EXPECT_TRUE(rec.boxes.empty());
    EXPECT_EQ(readFile(systemFile("AIRCRAFT.KVN")), junk);
}

TEST_F(Startup, DamagedSettingsFileStartsWithDefaultsAndKeepsTheDamage) {
    // Control bytes, loose text and a key header with no closing bracket, so the reader cannot
    // parse any of it.
    const std::string damage = "\x01\x02 this is no registry text\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillon";
    writeRegistry(damage);
    DialogRecorder rec;
    const LaunchResult r = PrepareLaunch({0});
    // Settings that cannot be read count as no key at all: the launch installs and writes fresh
    // defaults.
    EXPECT_TRUE(r.installed);
    EXPECT_EQ(store().readString(kKey, "PlanPath"), program.path().string() + "/Plans");
    // What could not be read is kept aside, byte for byte.
    const std::string bad = readText((settingsDir() / "registry.reg.bad").string());
    EXPECT_NE(bad.find("this is no registry text"), std::string::npos);
    EXPECT_NE(bad.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillon"), std::string::npos);
}

TEST_F(Startup, TerminationSignalClosesTheWindows) {
    // After this call, a raised SIGTERM is expected to close the visible windows.
    QuitOnTerminationSignals();
    QWidget window;
    window.show();
    ASSERT_TRUE(window.isVisible());
    std::raise(SIGTERM);
    QElapsedTimer t;
    t.start();
    while (window.isVisible() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(window.isVisible());
}

// ---- simulators ----

struct SimCase {
    // The registry key under which one simulator version records its folder.
    const char* key;
    // The name of the value holding the folder; it differs between versions.
    const char* value;
    // The flag that DetectSimulators returns for this version.
    int bit;
    // The start of the information box text; the detected folder is appended to it.
    const char* message;
};

// Kept in the order of DetectSimulators' folders array: entry i fills folders[i], which the loop
// below relies on.
const SimCase kSims[] = {
    {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Games\\Flight Simulator\\6.0", "InstalledTo", SimFs95,
     "Flight Simulator 95 detected in "},
    {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Microsoft Games\\Flight Simulator\\6.1", "InstalledTo", SimFs98,
     "Flight Simulator 98 detected in "},
    {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Microsoft Games\\Flight Simulator\\7.0", "path", SimFs2000,
     "Flight Simulator 2000 detected in "},
    {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Microsoft Games\\Flight Simulator\\8.0", "EXE path", SimFs2002,
     "Flight Simulator 2002 detected in "},
};

TEST_F(Startup, EachSimulatorKeyIsFoundAlone) {
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(kSims[i].key);
        // Deleting the parent of all four keys, and FsPath, leaves only case i's key set for this
        // pass.
        ASSERT_TRUE(store().deleteKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft"));
        ASSERT_TRUE(store().deleteValue(kKey, "FsPath"));
        // The folder is never created; detection reports whatever the registry holds.
        const std::string folder = "/sims/" + std::to_string(i);
        ASSERT_TRUE(store().writeString(kSims[i].key, kSims[i].value, folder));
        std::array<std::string, 4> folders;
        EXPECT_EQ(DetectSimulators(folders), kSims[i].bit);
        EXPECT_EQ(folders[i], folder);

        DialogRecorder rec;
        // Returns the folder, shows one information box and stores the folder as FsPath.
        EXPECT_EQ(ChooseDetectedSimulator(), folder);
        EXPECT_EQ(rec.boxTexts(), QStringList{QString(kSims[i].message) + folder.c_str()});
        EXPECT_EQ(store().readString(kKey, "FsPath"), folder);
    }
}

TEST_F(Startup, Fs2002WinsOverFs2000WithOneMessage) {
    ASSERT_TRUE(store().writeString(kSims[2].key, "path", "/games/fs2000"));
    ASSERT_TRUE(store().writeString(kSims[3].key, "EXE path", "/games/fs2002"));
    std::array<std::string, 4> folders;
    // Both flags are set, yet the choice below takes the 2002 folder and shows a box for it alone.
    EXPECT_EQ(DetectSimulators(folders), SimFs2000 | SimFs2002);
    DialogRecorder rec;
    EXPECT_EQ(ChooseDetectedSimulator(), "/games/fs2002");
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].icon, QMessageBox::Information);
    EXPECT_EQ(rec.boxes[0].text, "Flight Simulator 2002 detected in /games/fs2002");
    EXPECT_EQ(store().readString(kKey, "FsPath"), "/games/fs2002");
}

TEST_F(Startup, NoSimulatorIsAnErrorAndLeavesFsPathEmpty) {
    DialogRecorder rec;
    // With no key found: an empty result, a critical box, and FsPath reading as empty.
    EXPECT_EQ(ChooseDetectedSimulator(), "");
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(rec.boxes[0].text, "Can't find Flight Simulator path.\nPlease check preferences menu");
    EXPECT_EQ(store().readString(kKey, "FsPath"), "");
}

TEST_F(Startup, SimulatorInstalledUnderWineIsFoundWithItsHostPath) {
    const fs::path fsFolder = wine.path() / "drive_c" / "Program Files" / "Microsoft Games" / "FS2002";
    fs::create_directories(fsFolder);
    // A Wine registry file with its keys relative to Machine, doubled backslashes and a C: path;
    // detection maps C: to the prefix's drive_c folder.
    writeText((wine.path() / "system.reg").string(),
              "WINE REGISTRY Version 2\n"
              ";; All keys relative to \\\\Machine\n\n"
              "[Software\\\\Microsoft\\\\Microsoft Games\\\\Flight Simulator\\\\8.0] 1234567890\n"
              "\"EXE path\"=\"C:\\\\Program Files\\\\Microsoft Games\\\\FS2002\"\n");
    std::array<std::string, 4> folders;
    EXPECT_EQ(DetectSimulators(folders), SimFs2002);
    // Compared as paths rather than strings.
    EXPECT_EQ(fs::path(folders[3]), fsFolder);
    DialogRecorder rec;
    EXPECT_EQ(fs::path(ChooseDetectedSimulator()), fsFolder);
    EXPECT_EQ(rec.boxTexts(), QStringList{"Flight Simulator 2002 detected in " + QString::fromStdString(fsFolder)});
    // Our own value wins over the prefix's.
    ASSERT_TRUE(store().writeString(kSims[3].key, "EXE path", "/mine/fs2002"));
    EXPECT_EQ(DetectSimulators(folders), SimFs2002);
    EXPECT_EQ(folders[3], "/mine/fs2002");
}

// ---- default aircraft ----

TEST_F(Startup, DefaultAircraftOnlyWhenNoneWasEverChosen) {
    struct Case {
        // nullptr means the value is not written for this case.
        const char* name;  // nullptr: value absent
        const char* active;
        // Whether the default aircraft is expected to be written, with its one box.
        bool writes;
    } cases[] = {
        {nullptr, nullptr, true}, {"", "-1", true}, {"", "0", false}, {"Learjet", nullptr, false},
    };
    // No values, or an empty name with ActiveCraft -1, get the default; ActiveCraft 0 or any
    // written name leaves everything as it is.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.name ? c.name : "(none)") << " / " << (c.active ? c.active : "(none)"));
        // Each case starts from an empty key, so values from the previous case cannot leak into
        // it.
        ASSERT_TRUE(store().deleteKey(kKey));
        if (c.name) {
            ASSERT_TRUE(store().writeString(kKey, "CraftName", c.name));
        }
        if (c.active) {
            ASSERT_TRUE(store().writeString(kKey, "ActiveCraft", c.active));
        }
        DialogRecorder rec;
        EnsureDefaultAircraft();
        EXPECT_EQ(rec.boxes.size(), c.writes ? 1u : 0u);
        if (!c.writes) {
            // ClimbRate is one of the default's values, so its absence shows nothing was written.
            EXPECT_FALSE(store().valueExists(kKey, "ClimbRate"));
            continue;
        }
        EXPECT_TRUE(rec.boxes[0].text.startsWith("Active aircraft not configured\nSetting for default Cessna 182 RG"));
        EXPECT_EQ(store().readString(kKey, "CraftName"), "Cessna Skylane 182 RG");
        const std::pair<const char*, int> expected[] = {
            {"ActiveCraft", 0},   {"ClimbRate", 500},   {"ClimbSpeed", 85},   {"ClimbFuel", 20},
            {"CruiseAlt", 10000}, {"CruiseSpeed", 140}, {"CruiseFuel", 14},   {"DescentRate", 500},
            {"DescentSpeed", 90}, {"DescentFuel", 9},
        };
        // The fallback -99 matches none of the expected values, so a missing value fails.
        for (const auto& [name, value] : expected) EXPECT_EQ(store().readInt(kKey, name, -99), value) << name;
    }
}

// ---- settings table ----

TEST_F(Startup, SettingsTableDefaultsAndTextValues) {
    // With nothing stored, every read falls back to the table's default.
    EXPECT_TRUE(settings::ReadBool("SplashScreen"));
    EXPECT_EQ(settings::ReadInt("SymbolTransition"), 6);
    EXPECT_EQ(settings::ReadInt("AverageDistance"), 200);
    EXPECT_EQ(settings::ReadInt("MaxDeviation"), 22);
    EXPECT_EQ(settings::ReadInt("ActiveCraft"), -1);
    EXPECT_EQ(settings::ReadInt("CruiseAlt"), 10000);
    EXPECT_EQ(settings::ReadInt("ManualSpeed"), 250);
    EXPECT_EQ(settings::ReadString("FsPath"), "");
    // Values written as text (the older convention) read the same.
    ASSERT_TRUE(store().writeString(kKey, "ShowTips", "1"));
    // Blanks around the number are ignored when it is read.
    ASSERT_TRUE(store().writeString(kKey, "FontSize", " 12 "));
    ASSERT_TRUE(store().writeString(kKey, "MaxDeviation", "wide"));  // unreadable: default
    EXPECT_TRUE(settings::ReadBool("ShowTips"));
    EXPECT_EQ(settings::ReadInt("FontSize"), 12);
    EXPECT_EQ(settings::ReadInt("MaxDeviation"), 22);
    // Every name is there once.
    for (const settings::Entry& e : settings::Table()) EXPECT_EQ(settings::Find(e.name), &e) << e.name;
}

// ---- folders ----

TEST_F(Startup, ForceFoldersMakesEveryMissingComponent) {
    const std::string deep = programFile("DATABASE/a/b/c");
    // Creates the three missing levels a, b and c under DATABASE.
    EXPECT_TRUE(ForceFolders(deep));
    EXPECT_TRUE(fs::is_directory(deep));
    EXPECT_TRUE(ForceFolders(deep + "/"));  // existing, with a trailing slash
    writeText(programFile("blocker"), "x");
    // A file in the middle of the path makes the call fail without creating anything below it.
    EXPECT_FALSE(ForceFolders(programFile("blocker/below")));
    EXPECT_FALSE(fs::exists(programFile("blocker/below")));
    EXPECT_FALSE(ForceFolders(""));
}

TEST_F(Startup, ProgramEntriesMatchWithoutCase) {
    EXPECT_EQ(SystemFolder(), program.path().string() + "/system/");
    EXPECT_EQ(DatabaseFolder(), program.path().string() + "/DATABASE/");
    // "plans" finds the existing "Plans"; a name with no match is returned as given, joined to the
    // folder.
    EXPECT_EQ(ProgramEntry(ProgramFolder(), "plans"), program.path().string() + "/Plans");
    EXPECT_EQ(ProgramEntry(ProgramFolder(), "Nothing"), program.path().string() + "/Nothing");
    EXPECT_EQ(WithSlash("/a"), "/a/");
    EXPECT_EQ(WithSlash("/a/"), "/a/");
    // An empty path stays empty instead of becoming a lone slash.
    EXPECT_EQ(WithSlash(""), "");
}

TEST_F(Startup, PluginListIsWrittenOnlyWhenMissing) {
    const std::string list = systemFile("PLUGINS.LST");
    // A missing list is written with four default rows, each ending in CRLF.
    EnsurePluginList(list);
    const std::string text = readText(list);
    int rows = 0;
    for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) ++rows;
    EXPECT_EQ(rows, 4);
    writeText(list, "MINE.SO,mine,1\r\n");
    // An existing list is left exactly as it is.
    EnsurePluginList(list);
    EXPECT_EQ(readText(list), "MINE.SO,mine,1\r\n");
}

// ---- recent files and window placement ----

TEST_F(Startup, RecentFilesNewestFirstWithoutDuplicates) {
    RecentFiles mru(3);
    // Traced with room for 3: a; b a; a is added again and moves to the front: a b; then c a b;
    // then d c a, and b drops off.
    for (const char* f : {"/a.kvd", "/b.kvd", "/a.kvd", "/c.kvd", "/d.kvd"}) mru.add(f);
    EXPECT_EQ(mru.items(), (std::vector<std::string>{"/d.kvd", "/c.kvd", "/a.kvd"}));

    krv::Profile ini(KorvaneIniPath());
    // A leftover entry numbered beyond the capacity; saving is expected to remove it.
    ASSERT_TRUE(ini.writeString("MAP", "MRUFiles7", "/stale.kvd"));
    ASSERT_TRUE(mru.save(ini, "MAP"));
    RecentFiles back(3);
    back.load(ini, "MAP");
    EXPECT_EQ(back.items(), mru.items());
    EXPECT_FALSE(ini.keyExists("MAP", "MRUFiles7"));

    mru.remove("/c.kvd");
    // Saving two items leaves no third entry behind to be loaded.
    ASSERT_TRUE(mru.save(ini, "MAP"));
    back.load(ini, "MAP");
    EXPECT_EQ(back.items(), (std::vector<std::string>{"/d.kvd", "/a.kvd"}));
}

TEST_F(Startup, WindowPlacementRoundTripAndDamagedValuesIgnored) {
    krv::Profile ini(KorvaneIniPath());
    QWidget w;
    w.setGeometry(40, 50, 640, 480);
    // Saves position and size under FPLAN, and the restore below gives back the same rectangle.
    ASSERT_TRUE(SaveFormPlacement(w, ini, "FPLAN"));
    QWidget back;
    back.setGeometry(1, 1, 200, 200);
    EXPECT_TRUE(RestoreFormPlacement(back, ini, "FPLAN"));
    EXPECT_EQ(back.geometry(), QRect(40, 50, 640, 480));

    // Width with a non-numeric tail, a negative value, an oversized value or an empty string each
    // make the restore fail and leave the widget where it was.
    for (const char* damage : {"12abc", "-5", "99999999", ""}) {
        ASSERT_TRUE(ini.writeString("FPLAN", "Width", damage));
        QWidget other;
        other.setGeometry(5, 6, 300, 200);
        EXPECT_FALSE(RestoreFormPlacement(other, ini, "FPLAN")) << damage;
        EXPECT_EQ(other.geometry(), QRect(5, 6, 300, 200)) << damage;
    }
}

}  // namespace
