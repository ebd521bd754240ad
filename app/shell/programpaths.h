// The program's folders and files.
//
// The program folder is the folder of the running program file; tests put a
// folder of their own in its place. Folder texts always end with "/" here
// (WithSlash), so a file name can be appended directly. Names that the
// design spells in capitals ("SYSTEM", "PLUGIN", "DATABASE") are matched
// without regard to case, as on the file systems the names come from.
#pragma once
#include <string>

// The program folder, with a trailing "/".
std::string ProgramFolder();
// Puts FOLDER in place of the program folder (empty: the real one again).
void SetProgramFolder(const std::string& folder);

// FOLDER with a trailing "/" (an empty text stays empty).
std::string WithSlash(const std::string& folder);

// The existing entry of FOLDER matching NAME case-insensitively, else
// FOLDER + NAME as given. FOLDER must end with "/".
std::string ProgramEntry(const std::string& folder, const std::string& name);

// program folder + "system/": the system folder.
std::string SystemFolder();
// program folder + "DATABASE/": the database folder.
std::string DatabaseFolder();

// "KORVANE.INI": window placement and control states, one section per window.
// It lives in the settings folder, beside registry.reg.
std::string KorvaneIniPath();
// The program's default INI file: the program file name with ".INI", beside
// the program ("ToolBars", "FrmNewDatabase").
std::string DefaultIniPath();

// Creates FOLDER and the folders above it that are missing, one component at
// a time (each tried up to four times); stops at the first component that
// cannot be made. True when FOLDER exists afterwards. The current folder is
// not changed.
bool ForceFolders(const std::string& folder);
