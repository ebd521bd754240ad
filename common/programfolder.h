// Where the program keeps its data when it runs from an installation it
// cannot write to.
//
// The program folder is the folder of the running program file: the
// database build writes its databases there, the plan folder and the module
// folders lie there, and the system folder holds the variation table, the
// aircraft file and the module lists. A build folder or a copy in the user's
// home is written in place. An installation into a system folder is not
// writable: then the user's data folder ($XDG_DATA_HOME/korvane, else
// ~/.local/share/korvane) serves as the program folder, laid out like the
// installation the first time and completed at every start:
//   - the installation's sub-folders are made again, and each file in them
//     that the user's copy lacks is copied (what the user changed stays);
//   - each file at the top (the programs and libraries) gets a symbolic link
//     to the installed one, so that what is started or loaded from the
//     program folder is always the installed version.
#pragma once
#include <filesystem>
#include <string>

namespace krv {

// The user's data folder for Korvane.
std::filesystem::path UserDataFolder();

// True when the program can create files in FOLDER.
bool FolderWritable(const std::filesystem::path& folder);

// Lays USER out like INSTALL as described above. False when something
// could not be made (what could be made stays); ERROR tells the first failure.
bool SeedProgramFolder(const std::filesystem::path& install, const std::filesystem::path& user,
                       std::string* error = nullptr);

// INSTALL itself when it is writable, else the seeded user data folder
// (INSTALL again when even that cannot be made).
std::filesystem::path DataProgramFolder(const std::filesystem::path& install);

}  // namespace krv
