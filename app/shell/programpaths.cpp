/*
 * Derives the program's folders and files from the running executable's location, or from a folder
 * set with SetProgramFolder. Entry names are resolved case-insensitively through ProgramEntry, and
 * folder results pass through WithSlash so file names can be appended directly. ForceFolders
 * builds a path one component at a time.
 */
#include "programpaths.h"

#include "programfolder.h"
#include "settings.h"
#include "winpath.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// A function-local static, so it is initialised before first use; empty means no override is set.
std::string& programFolderOverride() {
    static std::string folder;
    return folder;
}

fs::path runningProgram() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    // On failure this returns an empty path, and callers fall back to the current folder or to the
    // stem "korvane".
    return ec ? fs::path() : self;
}

}  // namespace

std::string WithSlash(const std::string& folder) {
    if (folder.empty() || folder.back() == '/') return folder;
    return folder + "/";
}

std::string ProgramFolder() {
    // The override is checked on every call, so SetProgramFolder takes effect even after the
    // cached folder has been computed.
    if (!programFolderOverride().empty()) return programFolderOverride();
    // Worked out once: a read-only installation is laid out in the user's
    // data folder at the first call.
    static const std::string folder = [] {
        const fs::path self = runningProgram();
        return WithSlash(krv::DataProgramFolder(self.empty() ? fs::current_path() : self.parent_path()).string());
    }();
    return folder;
}

void SetProgramFolder(const std::string& folder) { programFolderOverride() = WithSlash(folder); }

std::string ProgramEntry(const std::string& folder, const std::string& name) {
    return krv::ResolveCaseInsensitive(folder + name);
}

std::string SystemFolder() { return WithSlash(ProgramEntry(ProgramFolder(), "system")); }

std::string DatabaseFolder() { return WithSlash(ProgramEntry(ProgramFolder(), "DATABASE")); }

std::string KorvaneIniPath() { return (krv::Settings::DefaultFolder() / "KORVANE.INI").string(); }

std::string DefaultIniPath() {
    const fs::path self = runningProgram();
    const std::string stem = self.empty() ? std::string("korvane") : self.stem().string();
    return ProgramFolder() + stem + ".INI";
}

bool ForceFolders(const std::string& folder) {
    if (folder.empty()) return false;
    const fs::path target = fs::path(folder).lexically_normal();
    fs::path prefix;
    for (const fs::path& part : target) {
        // Skips the empty element that a trailing "/" leaves after lexically_normal.
        if (part.empty()) continue;
        prefix /= part;
        std::error_code ec;
        bool made = fs::is_directory(prefix, ec);
        // Each attempt re-checks is_directory, so a folder that appeared in the meantime also
        // counts as made.
        for (int attempt = 0; !made && attempt < 4; ++attempt) {
            fs::create_directory(prefix, ec);
            made = fs::is_directory(prefix, ec);
        }
        if (!made) return false;
    }
    std::error_code ec;
    return fs::is_directory(target, ec);
}
