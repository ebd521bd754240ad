// "cmake --install" into a prefix of the test's own: the program folder
// under lib/korvane, the links in bin, the desktop entry and its icon, and
// the installed kvn working on the installed default database.
#include "testsupport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <string>

namespace {

using namespace krvtest;

// Runs PROGRAM with ARGS; the output, or a failure naming the command.
::testing::AssertionResult run(const QString& program, const QStringList& args, std::string* output = nullptr,
                               const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    // Standard output and standard error share one channel, so the returned output and the failure
    // message show both streams in the order they were written.
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // The wait is capped at 300000 ms (five minutes); on a timeout waitForFinished returns false,
    // and whatever output was read so far is still handed back.
    const bool finished = p.waitForFinished(300000);
    const std::string out = p.readAll().toStdString();
    if (output) *output = out;
    // A timeout, a crash (an abnormal exit status) or any nonzero exit code counts as a failure,
    // and the message repeats the full command line.
    if (!finished || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return ::testing::AssertionFailure() << program.toStdString() << " " << args.join(' ').toStdString()
                                             << " failed:\n" << out;
    return ::testing::AssertionSuccess();
}

// Installs the build tree into a temporary prefix, then checks the tree that results and runs the
// installed kvn against the kvn of the build itself.
TEST(Install, ProgramFolderLaunchersDesktopEntryAndTheInstalledKvn) {
    TempDir prefix;
    // The install goes under prefix/usr inside the TempDir, so the whole installed tree lives in
    // the test's own folder and never touches the system.
    const fs::path root = prefix.path() / "usr";
    ASSERT_TRUE(run(KRV_CMAKE, {"--install", KRV_BUILD_TREE, "--prefix", QString::fromStdString(root.string())}));

    const fs::path program = root / "lib" / "korvane";
    // The two programs, the shared libraries and one export plugin in its fplexp subfolder must
    // all sit as regular files in lib/korvane.
    for (const char* file : {"korvane", "kvn", "libnavengine.so", "libcraftdlg.so", "libbglzip32.so",
                             "fplexp/gpsexport.so"})
        EXPECT_TRUE(fs::is_regular_file(program / file)) << file;
    for (const char* folder : {"Plans", "DATABASE", "PLUGIN", "SIDSTAR", "fplimp", "system"})
        EXPECT_TRUE(fs::is_directory(program / folder)) << folder;
    // Each bin entry must be a link and must resolve to the same file as the program in
    // lib/korvane; the ASSERT stops the test before equivalent is asked about a link that is not
    // there.
    for (const char* name : {"korvane", "kvn"}) {
        ASSERT_TRUE(fs::is_symlink(root / "bin" / name)) << name;
        EXPECT_TRUE(fs::equivalent(root / "bin" / name, program / name)) << name;
    }

    const std::string desktop = readText((root / "share" / "applications" / "korvane.desktop").string());
    EXPECT_NE(desktop.find("[Desktop Entry]"), std::string::npos);
    // The Exec line must hold the absolute path of the installed link, with a newline on each
    // side, so a partial path or a longer value does not pass.
    EXPECT_NE(desktop.find("\nExec=" + (root / "bin" / "korvane").string() + "\n"), std::string::npos) << desktop;
    EXPECT_NE(desktop.find("\nIcon=korvane\n"), std::string::npos);
    const std::string icon = readText((root / "share/icons/hicolor/scalable/apps/korvane.svg").string());
    EXPECT_NE(icon.find("<svg"), std::string::npos);

    // The installed default database, read through the link in bin.
    const fs::path database = program / "system" / "sysdefs.kvd";
    // The skip looks at the build's dist tree, not the install, so a build without the default
    // data is skipped rather than failing the ASSERT on the next line.
    if (!fs::exists(distDir() / "system" / "sysdefs.kvd")) GTEST_SKIP() << "built without the default data";
    ASSERT_TRUE(fs::is_regular_file(database));
    const std::string out = (prefix.path() / "all.txt").string();
    TempDir settings;
    // KORVANE_SETTINGS points both runs at a fresh folder, so the user's own settings are neither
    // read nor changed; the reference run below uses the same env.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KORVANE_SETTINGS", QString::fromStdString(settings.path().string()));
    ASSERT_TRUE(run(QString::fromStdString((root / "bin" / "kvn").string()),
                    {"export-csv", QString::fromStdString(out), QString::fromStdString(database.string())}, nullptr,
                    env));
    const std::string text = readText(out);
    // rfind with a start of 0 can only match at position 0, so this checks that the export begins
    // with the quoted Type, Lat, Lon header.
    EXPECT_EQ(text.rfind("\"Type\",\"Lat\",\"Lon\"", 0), 0u);
    // As many lines as the build's own program gives for its database.
    const std::string reference = (prefix.path() / "reference.txt").string();
    ASSERT_TRUE(run(QString::fromStdString((distDir() / "kvn").string()),
                    {"export-csv", QString::fromStdString(reference),
                     QString::fromStdString((distDir() / "system" / "sysdefs.kvd").string())},
                    nullptr, env));
    // The installed kvn on the installed database must give exactly the same text as the build
    // tree's kvn on the build tree's database.
    EXPECT_EQ(text, readText(reference));
    // Counts newlines, which guards against both outputs being equal only because both are nearly
    // empty.
    EXPECT_GT(std::count(text.begin(), text.end(), '\n'), 1000);
}

}  // namespace
