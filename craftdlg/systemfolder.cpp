#include "systemfolder.h"

#include <dlfcn.h>
#include <filesystem>

#include "programfolder.h"
#include "settings.h"
#include "settingskey.h"
#include "winpath.h"

namespace craftdlg {

std::string SystemFolder() {
    const std::string programPath =
        krv::Settings::Instance().readString(krv::SettingsKey, "ProgramPath");
    if (!programPath.empty()) return krv::ToHostPath(programPath);
    // The program writes "ProgramPath" at every start; before its first
    // start the library finds the system folder beside itself.
    Dl_info info{};
    if (!dladdr(reinterpret_cast<const void*>(&SystemFolder), &info) || !info.dli_fname) return {};
    const std::filesystem::path self = std::filesystem::absolute(info.dli_fname);
    return krv::ResolveCaseInsensitive((krv::DataProgramFolder(self.parent_path()) / "system").string());
}

}  // namespace craftdlg
