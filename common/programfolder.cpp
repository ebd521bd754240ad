/*
 * Chooses and prepares the folder the program writes its data into. DataProgramFolder keeps the
 * installation when it is writable; otherwise it seeds the user data folder from it and uses that
 * folder when it exists. SeedProgramFolder walks the installation's top level, linking each file
 * there and handing each sub-folder to completeTree, which recurses and copies only the files the
 * target lacks. A failure never stops a walk, so as much as can be made gets made, and fail keeps
 * only the first message.
 */
#include "programfolder.h"

#include <cstdlib>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace krv {

namespace {

// Stores WHAT and the error text only when ERROR is given and still empty, so the caller sees the
// first failure. It returns false so that callers can assign its result to their status.
bool fail(std::string* error, const std::string& what, const std::error_code& ec) {
    if (error && error->empty()) *error = what + ": " + ec.message();
    return false;
}

// Copies the files of FROM that TO lacks, folder by folder.
bool completeTree(const fs::path& from, const fs::path& to, std::string* error) {
    bool ok = true;
    std::error_code ec;
    fs::create_directories(to, ec);
    if (ec) return fail(error, to.string(), ec);
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path target = to / it->path().filename();
        std::error_code typeError;
        if (it->is_directory(typeError)) {
            // The recursive call comes before "&& ok" so it still runs after an earlier failure.
            ok = completeTree(it->path(), target, error) && ok;
        } else if (it->is_regular_file(typeError) && !fs::exists(fs::symlink_status(target, typeError))) {
            std::error_code copyError;
            // The target is tested with symlink_status, so even a dangling link there counts as
            // present and is left alone.
            fs::copy_file(it->path(), target, copyError);
            if (copyError) ok = fail(error, target.string(), copyError);
        }
    }
    if (ec) return fail(error, from.string(), ec);
    return ok;
}

}  // namespace

fs::path UserDataFolder() {
    // XDG_DATA_HOME counts only when set and non-empty; with HOME=/home/a the result is
    // /home/a/.local/share/korvane, and with no HOME it is /.local/share/korvane.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return fs::path(x) / "korvane";
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/") / ".local" / "share" / "korvane";
}

// A folder that does not exist counts as not writable.
bool FolderWritable(const fs::path& folder) { return ::access(folder.c_str(), W_OK) == 0; }

bool SeedProgramFolder(const fs::path& install, const fs::path& user, std::string* error) {
    std::error_code ec;
    fs::create_directories(user, ec);
    if (ec) return fail(error, user.string(), ec);
    bool ok = true;
    for (fs::directory_iterator it(install, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path target = user / it->path().filename();
        std::error_code typeError;
        if (it->is_directory(typeError)) {
            ok = completeTree(it->path(), target, error) && ok;
        } else if (it->is_regular_file(typeError) && !fs::exists(fs::symlink_status(target, typeError))) {
            std::error_code linkError;
            fs::create_symlink(it->path(), target, linkError);
            if (linkError) ok = fail(error, target.string(), linkError);
        }
    }
    if (ec) return fail(error, install.string(), ec);
    return ok;
}

fs::path DataProgramFolder(const fs::path& install) {
    if (FolderWritable(install)) return install;
    const fs::path user = UserDataFolder();
    // The seeding result is ignored: a partly seeded user folder is still used as long as it
    // exists as a folder.
    SeedProgramFolder(install, user);
    return fs::is_directory(user) ? user : install;
}

}  // namespace krv
