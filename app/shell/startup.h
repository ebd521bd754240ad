// The start of the program before its main window exists: the single-copy
// check, the first-run installation, the splash window; and the start-up
// steps the main window runs that need no window: simulator detection, the
// default aircraft, the plug-in list.
#pragma once
#include <array>
#include <string>

// Class name under which the main window receives messages.
inline constexpr char kMainWindowClass[] = "TfrmKvnMain";

// True when another copy's main window was found; it was asked to come
// forward (restored when minimised, its last active pop-up or itself
// activated) and this launch should end.
bool ActivatePreviousInstance(const char* className = kMainWindowClass);

// Whether the installation steps must run: true (and "FirstRun" written)
// when SettingsKey does not exist yet, else the "FirstRun" value.
// SHOWSPLASH receives "SplashScreen" when the key exists and is left as it
// was otherwise. Starts and stops the aircraft library once, so that it
// reads its aircraft file.
bool CheckFirstRun(bool& showSplash);

// The first-run steps: the settings key is deleted and written again with
// the installation defaults, the information about VARUZADI.ZIP is shown,
// an old plug-in list in the program's plug-in folder is deleted, and the
// adventure write module list (ADVPLUGS.INI) gets its two default modules.
void InstallDefaults();

// The installed simulators, newest last: FS95, FS98, FS2000, FS2002.
enum SimulatorBit { SimFs95 = 1, SimFs98 = 2, SimFs2000 = 4, SimFs2002 = 8 };
// Reads the simulators' own registry keys (ours first, then the Wine
// prefix's registry) into FOLDERS as host paths; returns the bit mask of the
// simulators that were found (FOLDERS in the order of the bits).
int DetectSimulators(std::array<std::string, 4>& folders);
// Detection as the main window runs it when "FsPath" is empty: the newest
// simulator found is written to "FsPath" and named in an information
// message; with none, an error message. Returns its folder or "".
std::string ChooseDetectedSimulator();

// When no aircraft was ever chosen (empty "CraftName" and "ActiveCraft"
// -1): says so and makes the default Cessna the active aircraft.
void EnsureDefaultAircraft();

// Writes the default plug-in list to PATH when no such file exists.
void EnsurePluginList(const std::string& path);

struct LaunchOptions {
    int splashMs = 1000;  // how long the splash window stays
};

struct LaunchResult {
    bool installed = false;    // the first-run steps ran
    bool splashShown = false;
};

// Steps 2 to 4 of a launch: CheckFirstRun, InstallDefaults when needed, and
// the splash window when the settings ask for it.
LaunchResult PrepareLaunch(const LaunchOptions& options = {});

// Makes SIGTERM, SIGINT and SIGHUP (a logout, a kill) close every window and
// end the message loop, as "E&xit" would, so that the windows save what they
// keep at their end. Call once, after the application object exists.
void QuitOnTerminationSignals();

// What a termination signal does, on the UI thread: close every window, leave
// every event loop, and make sure the process is gone a few seconds later.
void RequestTermination();
// True once the program is ending on a termination signal: no dialog is
// shown any more and the launch goes no further.
bool TerminationRequested();
