// A read-only installation laid out in the user's data folder.
#include "programfolder.h"

#include <gtest/gtest.h>

#include "testsupport.h"

#include <cstdlib>

using krvtest::readText;
using krvtest::TempDir;
namespace fs = std::filesystem;

namespace {

void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    krvtest::writeText(path.string(), text);
}

TEST(ProgramFolder, SeedLinksProgramsCopiesDataAndKeepsWhatTheUserChanged) {
    TempDir dir;
    const fs::path install = dir.path() / "install", user = dir.path() / "share" / "korvane";
    writeText(install / "korvane", "program");
    writeText(install / "libnavengine.so", "library");
    writeText(install / "system" / "sysdefs.kvd", "database");
    writeText(install / "fplexp" / "gpsexport.so", "module");
    fs::create_directories(install / "Plans");

    std::string error;
    ASSERT_TRUE(krv::SeedProgramFolder(install, user, &error)) << error;
    // Programs and libraries: links to the installed files.
    EXPECT_TRUE(fs::is_symlink(user / "korvane"));
    EXPECT_EQ(fs::read_symlink(user / "korvane"), install / "korvane");
    EXPECT_EQ(readText((user / "libnavengine.so").string()), "library");
    // Folders: made again, their files copied (writable, the user's own).
    EXPECT_FALSE(fs::is_symlink(user / "system" / "sysdefs.kvd"));
    EXPECT_EQ(readText((user / "system" / "sysdefs.kvd").string()), "database");
    EXPECT_EQ(readText((user / "fplexp" / "gpsexport.so").string()), "module");
    EXPECT_TRUE(fs::is_directory(user / "Plans"));

    // The user changes a file; the installation gains one. Seeding again keeps
    // the change and adds the new file.
    writeText(user / "system" / "sysdefs.kvd", "my database");
    writeText(install / "system" / "TIPS.TXT", "tips");
    ASSERT_TRUE(krv::SeedProgramFolder(install, user, &error)) << error;
    EXPECT_EQ(readText((user / "system" / "sysdefs.kvd").string()), "my database");
    EXPECT_EQ(readText((user / "system" / "TIPS.TXT").string()), "tips");
}

TEST(ProgramFolder, FailuresAreReported) {
    TempDir dir;
    const fs::path install = dir.path() / "install";
    writeText(install / "system" / "a.txt", "a");
    // A file stands where the user's folder would be made.
    writeText(dir.path() / "blocked", "x");
    std::string error;
    EXPECT_FALSE(krv::SeedProgramFolder(install, dir.path() / "blocked" / "korvane", &error));
    EXPECT_FALSE(error.empty());
    // An installation that is not there: nothing to lay out, said so.
    error.clear();
    EXPECT_FALSE(krv::SeedProgramFolder(dir.path() / "missing", dir.path() / "user", &error));
    EXPECT_FALSE(error.empty());
}

TEST(ProgramFolder, WritableInstallationIsItsOwnProgramFolderAndTheDataFolderFollowsXdg) {
    TempDir dir;
    EXPECT_EQ(krv::DataProgramFolder(dir.path()), dir.path());
    EXPECT_FALSE(fs::exists(dir.path() / "korvane"));

    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", (dir.path() / "data").c_str(), 1);
    EXPECT_EQ(krv::UserDataFolder(), dir.path() / "data" / "korvane");
    if (old) setenv("XDG_DATA_HOME", saved.c_str(), 1); else unsetenv("XDG_DATA_HOME");
}

}  // namespace
