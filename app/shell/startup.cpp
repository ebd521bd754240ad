/*
 * Runs the program's start-up steps: first-run detection, installation defaults, simulator
 * detection, a default aircraft, a default plug-in list and the splash screen. It also handles
 * activating an instance that is already running, and an orderly exit on termination signals.
 * PrepareLaunch calls CheckFirstRun and, on a first run, InstallDefaults; the other steps are
 * separate calls. For termination, QuitOnTerminationSignals makes signal handlers write a byte
 * into a socket pair. A notifier on the UI thread reads that byte and calls RequestTermination,
 * which arms a watchdog and closes every window. g_signalPipe and g_terminating are the state
 * these functions share.
 */
#include "startup.h"

#include "dialogs.h"
#include "product.h"
#include "programpaths.h"
#include "settingstable.h"
#include "sharedtexts.h"
#include "windowmessages.h"

#include "craftdlg.h"
#include "profile.h"
#include "settings.h"
#include "settingskey.h"
#include "winpath.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QSplashScreen>
#include <QSocketNotifier>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// "\r" marks line breaks; the WAV folder path is appended when the message is shown.
constexpr char kVaruzadiInfo[] =
    "In order to complete installation, please uncompress files\rfrom VARUZADI.ZIP into your Flight Simulator "
    "ADV\\WAV folder\rVARUZADI.ZIP is currently located in ";

constexpr char kDefaultAircraftInfo[] =
    "Active aircraft not configured\rSetting for default Cessna 182 RG setup.\r\rIf you wish to change default "
    "aircraft settings, just launch Aircraft dialog box\rfrom within Flight Plan menu";

// The two adventure write modules that come with the program, as rows of
// ADVPLUGS.INI: module file (in the program folder) and description.
constexpr std::pair<const char*, const char*> kDefaultAdventureModules[] = {
    {"advravive.so", "RAVive adventure writer (version 1.x)"},
    {"advrcv2.so", "Radar Contact V2 output format"},
};

// Rows of the default plug-in list: library, description, menu flag.
constexpr const char* kDefaultPlugins[] = {
    "mapbounds.so,Sample: show the map window bounds,1",
    "centermap.so,Sample: centre the map on a position,1",
    "kvd2csv.so,Converter: navaid database to comma file,0",
    "pln2txt.so,Converter: flight plan to text,0",
};

// One simulator slot: the settings key and value that hold its folder, and the text shown in front
// of the folder when it is detected.
struct SimulatorKey {
    const char* key;
    const char* value;
    const char* detected;
};

// Slot order: FS95, FS98, FS2000, FS2002 (bits 1, 2, 4, 8).
constexpr SimulatorKey kSimulators[4] = {
    {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Games\\Flight Simulator\\6.0", "InstalledTo",
     "Flight Simulator 95 detected in "},
    {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Microsoft Games\\Flight Simulator\\6.1", "InstalledTo",
     "Flight Simulator 98 detected in "},
    {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Microsoft Games\\Flight Simulator\\7.0", "path",
     "Flight Simulator 2000 detected in "},
    {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Microsoft Games\\Flight Simulator\\8.0", "EXE path",
     "Flight Simulator 2002 detected in "},
};

// Only logs the failure; the caller carries on.
void warnIfFailed(bool ok, const std::string& what) {
    if (!ok) qWarning("%s: could not write %s", ProductName, what.c_str());
}

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The splash window: the product name on a plain card.
QPixmap splashPicture() {
    // A fixed 420×220 card; each text is centred in a rectangle spanning the full width.
    QPixmap picture(420, 220);
    picture.fill(QColor(0x1f, 0x3a, 0x5f));
    QPainter p(&picture);
    p.setPen(Qt::white);
    QFont title = p.font();
    title.setPointSize(28);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(0, 40, 420, 70), Qt::AlignCenter, ProductName);
    QFont line = p.font();
    line.setPointSize(11);
    line.setBold(false);
    p.setFont(line);
    p.drawText(QRect(0, 110, 420, 30), Qt::AlignCenter, "Flight planner for Flight Simulator");
    p.drawText(QRect(0, 170, 420, 30), Qt::AlignCenter, "Version " + QCoreApplication::applicationVersion());
    return picture;
}

}  // namespace

bool ActivatePreviousInstance(const char* className) {
    const QString name = QString::fromUtf8(className);
    // True whenever a window with that class exists, whatever the sent message returns; false
    // means no earlier instance was found.
    if (!FindMessageWindow(name)) return false;
    WindowMessage activate;
    activate.msg = WM_KRV_ACTIVATE;
    SendWindowMessage(name, activate, 3000);
    return true;
}

bool CheckFirstRun(bool& showSplash) {
    InitAircraftEngine();
    CraftLoadFromFile();
    DoneAircraftEngine();
    // When the settings key exists, showSplash comes from SplashScreen (default true) and the
    // result from FirstRun (default false). Otherwise FirstRun is written and a first run is
    // reported, with showSplash left as passed.
    if (krv::Settings::Instance().keyExists(krv::SettingsKey)) {
        showSplash = settings::ReadBool("SplashScreen");
        return settings::ReadBool("FirstRun");
    }
    warnIfFailed(settings::WriteBool("FirstRun", true), "FirstRun");
    return true;
}

void InstallDefaults() {
    const std::string program = ProgramFolder();
    krv::Settings& store = krv::Settings::Instance();
    // The whole settings key is deleted first, so values from before are gone and unwritten names
    // read their table defaults.
    warnIfFailed(store.deleteKey(krv::SettingsKey), "the settings key");
    bool ok = settings::WriteInt("AltitudeMode", 0);
    ok = settings::WriteString("InstalledTo", program) && ok;
    ok = settings::WriteString("PlanPath", ProgramEntry(program, "Plans")) && ok;
    ok = settings::WriteString("PluginsPath", ProgramEntry(program, "PLUGIN")) && ok;
    ok = settings::WriteString("ProgramPath", ProgramEntry(program, "SYSTEM")) && ok;
    // Six view and option flags are switched on; every write is attempted even after one fails.
    for (const char* name : {"UseTocBod", "ViewVor", "ShowTips", "ViewMap", "ViewApt", "ViewZones"})
        ok = settings::WriteBool(name, true) && ok;
    warnIfFailed(ok, "the installation defaults");

    // The voice files ship apart; only an installation that carries the
    // archive has anything to say about it.
    const std::string wavFolder = ProgramEntry(program, "WAV");
    std::error_code wavError;
    // Only an installation that actually contains the archive shows the notice.
    if (fs::is_regular_file(ProgramEntry(WithSlash(wavFolder), "VARUZADI.ZIP"), wavError))
        ShowInfo(qs(kVaruzadiInfo + wavFolder));

    const std::string oldList = ProgramEntry(WithSlash(ProgramEntry(program, "plugin")), "PLUGINS.LST");
    std::error_code ec;
    // Removes an old plug-in list if one is present.
    if (fs::is_regular_file(oldList, ec)) warnIfFailed(fs::remove(oldList, ec), oldList);

    krv::Profile advPlugs(ProgramEntry(SystemFolder(), "ADVPLUGS.INI"));
    // The MODULES section is rewritten from scratch as keys "0" and "1". Each value is the program
    // folder plus the module file, a comma and the description.
    ok = advPlugs.eraseSection("MODULES");
    int key = 0;
    for (const auto& [file, description] : kDefaultAdventureModules)
        ok = advPlugs.writeString("MODULES", std::to_string(key++), program + file + "," + description) && ok;
    warnIfFailed(ok, advPlugs.path().string());
}

// Bit i is set when slot i's value is found, and that slot's folder is filled. For example,
// finding only slots 1 and 3 gives mask 10. All four folders are cleared first, so stale entries
// never remain.
int DetectSimulators(std::array<std::string, 4>& folders) {
    krv::Settings& store = krv::Settings::Instance();
    int mask = 0;
    for (int i = 0; i < 4; ++i) {
        folders[size_t(i)].clear();
        const auto value = store.readWithFallback(kSimulators[i].key, kSimulators[i].value);
        if (!value) continue;
        // The stored path is converted to a host path using the store's Wine prefix.
        folders[size_t(i)] = krv::ToHostPath(*value, {}, store.winePrefix());
        mask |= 1 << i;
    }
    return mask;
}

std::string ChooseDetectedSimulator() {
    std::array<std::string, 4> folders;
    const int mask = DetectSimulators(folders);
    // The highest set bit wins, so with mask 10 slot 3 is chosen. Its folder becomes FsPath and is
    // announced. With no slots found, an error is shown and "" is returned.
    for (int i = 3; i >= 0; --i) {
        if (!(mask & (1 << i))) continue;
        const std::string& folder = folders[size_t(i)];
        warnIfFailed(settings::WriteString("FsPath", folder), "FsPath");
        ShowInfo(qs(kSimulators[i].detected + folder));
        return folder;
    }
    ShowError(LoadStr(StrId::NoFsPath));
    return {};
}

void EnsureDefaultAircraft() {
    // Acts only when there is no craft name and ActiveCraft still has its table default of -1.
    if (!settings::ReadString("CraftName").empty() || settings::ReadInt("ActiveCraft") != -1) return;
    ShowInfo(kDefaultAircraftInfo);
    bool ok = settings::WriteInt("ActiveCraft", 0);
    ok = settings::WriteString("CraftName", "Cessna Skylane 182 RG") && ok;
    const std::pair<const char*, int> values[] = {
        {"ClimbRate", 500},    {"ClimbSpeed", 85},   {"ClimbFuel", 20},   {"CruiseAlt", 10000},
        {"CruiseSpeed", 140},  {"CruiseFuel", 14},   {"DescentRate", 500}, {"DescentSpeed", 90},
        {"DescentFuel", 9},
    };
    for (const auto& [name, value] : values) ok = settings::WriteInt(name, value) && ok;
    warnIfFailed(ok, "the default aircraft");
}

void EnsurePluginList(const std::string& path) {
    std::error_code ec;
    // Does nothing when the file exists or its existence cannot be determined; the rows are joined
    // with CRLF line endings.
    if (fs::exists(path, ec) || ec) return;
    std::string text;
    for (const char* row : kDefaultPlugins) text.append(row).append("\r\n");
    int err = 0;
    warnIfFailed(krv::WriteFileAtomically(path, text, err), path);
}

LaunchResult PrepareLaunch(const LaunchOptions& options) {
    LaunchResult result;
    bool showSplash = false;
    // showSplash is set only when the settings key already existed, so a brand-new installation
    // starts with no splash.
    if (CheckFirstRun(showSplash)) {
        InstallDefaults();
        result.installed = true;
    }
    if (showSplash) {
        QSplashScreen splash(splashPicture());
        splash.setObjectName("Splash");
        splash.show();
        splash.repaint();
        QApplication::processEvents();
        // The splash is kept on screen by blocking the UI thread for splashMs, and is destroyed
        // when the function returns.
        if (options.splashMs > 0) QThread::msleep(unsigned(options.splashMs));
        result.splashShown = true;
    }
    return result;
}

namespace {
// Index 0 is read by the UI thread and index 1 is written by the signal handler; -1 means not yet
// set up.
int g_signalPipe[2] = {-1, -1};
std::atomic<bool> g_terminating{false};
constexpr int kTerminationGraceSeconds = 5;

void onTerminationSignal(int) {
    const char c = 1;
    // The handler only calls write, which is async-signal-safe; all other work happens on the UI
    // thread.
    [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

// The last resort: whatever the program is doing when asked to end (a long
// job on the UI thread, a dialog that will not close), it is gone a few
// seconds later.
void armTerminationWatchdog() {
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(kTerminationGraceSeconds));
        std::fprintf(stderr, "%s: did not end in time after a termination signal\n", ProductName);
        // _Exit ends the process at once, without destructors or atexit handlers.
        std::_Exit(EXIT_FAILURE);
    }).detach();
}
}  // namespace

bool TerminationRequested() { return g_terminating.load(); }

void RequestTermination() {
    // exchange lets only the first request arm the watchdog and close the windows; repeated
    // signals do nothing more.
    if (g_terminating.exchange(true)) return;
    armTerminationWatchdog();
    // Closing runs each window's own end (placement, tool bars, settings);
    // quitting leaves every event loop, the modal ones included. Dialogs
    // asked for afterwards are not shown (see the message-box functions).
    QApplication::closeAllWindows();
    QApplication::quit();
}

void QuitOnTerminationSignals() {
    // Returns when the pair was already set up or socketpair fails; in the latter case no handlers
    // are installed.
    if (g_signalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) return;
    // The handler only writes a byte; the UI thread does the rest.
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char c;
        [[maybe_unused]] ssize_t n = ::read(g_signalPipe[0], &c, 1);
        RequestTermination();
    });
    struct sigaction sa {};
    sa.sa_handler = onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART makes system calls interrupted by the signal resume instead of failing.
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &sa, nullptr);
}
