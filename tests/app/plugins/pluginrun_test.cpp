// Running one plug-in library: what it is given, what it returns, and every
// way loading it can fail. The library is never left loaded.
#include "plugins/pluginrun.h"

#include "../startup/launchfixture.h"

#include "shell/dialoghooks.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

using namespace krvtest;

const std::string kTestPlugins = KRV_TESTPLUGIN_DIR;

// RTLD_NOLOAD gives a handle only for a library already in the process and loads nothing; that
// handle adds a reference, so it is closed at once to leave the count as it was.
bool stillLoaded(const std::string& path) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return false;
    dlclose(handle);
    return true;
}

class RunPluginTest : public ::testing::Test {
protected:
    // The recorder library writes its calls to the file named by KRV_PLUGIN_LOG, as the log checks
    // below expect; KRV_PLUGIN_RESULT is cleared so a value set by one case does not reach the
    // next test.
    void SetUp() override {
        needApp();
        setenv("KRV_PLUGIN_LOG", log.c_str(), 1);
        unsetenv("KRV_PLUGIN_RESULT");
    }
    void TearDown() override {
        unsetenv("KRV_PLUGIN_LOG");
        unsetenv("KRV_PLUGIN_RESULT");
    }
    TempDir dir;
    std::string log = dir.file("calls.log");
    // The four doubles show up in the log with six decimals and the four integers as they are, in
    // this order.
    PluginMapWindow window{52.5, 48.25, 14.125, 2.0, 24, 61, 800, 533};
};

TEST_F(RunPluginTest, PassesTheMapWindowAndUnloadsTheLibrary) {
    const std::string path = kTestPlugins + "/recorder.so";
    DialogRecorder rec;
    EXPECT_EQ(RunPlugin("recorder.so", path, window), PluginResult::Succeeded);
    EXPECT_TRUE(rec.boxes.empty()) << rec.boxTexts().join(" | ").toStdString();
    // The log line holds the library's path, then the window's values, all separated by '|'.
    EXPECT_EQ(readText(log), path + "|52.500000|48.250000|14.125000|2.000000|24|61|800|533\n");
    EXPECT_FALSE(stillLoaded(path));
}

TEST_F(RunPluginTest, EachFailureIsReportedAndNothingStaysLoaded) {
    // A file that exists but is no library fails to load the same way as a missing one, with the
    // same message.
    writeText(dir.file("JUNK.SO"), "this is no library\n\x7f" "ELF but not really");
    const std::string recorder = kTestPlugins + "/recorder.so";
    const std::string noEntry = kTestPlugins + "/noentry.so";
    const std::string failing = (distDir() / "PLUGIN" / "failing.so").string();
    struct Case {
        std::string name, path, result;
        PluginResult expected;
        std::string text;  // the box's text, "" for none; "*" ends a prefix
    } cases[] = {
        {"MISSING.SO", dir.file("MISSING.SO"), "0", PluginResult::NotLoaded,
         "ERROR. Can't load or find plugin: " + dir.file("MISSING.SO")},
        {"JUNK.SO", dir.file("JUNK.SO"), "0", PluginResult::NotLoaded,
         "ERROR. Can't load or find plugin: " + dir.file("JUNK.SO")},
        {"NOENTRY.SO", noEntry, "0", PluginResult::NoEntry,
         "Error. Can't load NOENTRY.SO\nFunction PluginMain() not found \nWIN32 Error #*"},
        {"failing.so", failing, "0", PluginResult::Failed, "Error detected from failing.so"},
        {"RECORDER.SO", recorder, "1", PluginResult::Failed, "Error detected from RECORDER.SO"},
        {"RECORDER.SO", recorder, "-7", PluginResult::Failed, "Error detected from RECORDER.SO"},
    };
    // Every case must raise exactly one critical box and leave its library unloaded; the two
    // RECORDER.SO cases differ only in KRV_PLUGIN_RESULT, 1 or -7, and both end as Failed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + c.result);
        setenv("KRV_PLUGIN_RESULT", c.result.c_str(), 1);
        DialogRecorder rec;
        EXPECT_EQ(RunPlugin(c.name, c.path, window), c.expected);
        ASSERT_EQ(rec.boxes.size(), 1u);
        EXPECT_EQ(rec.boxes[0].icon, QMessageBox::Critical);
        EXPECT_EQ(rec.boxes[0].caption, "Korvane");
        const QString text = rec.boxes[0].text;
        // A trailing '*' marks an expected prefix, used where the box ends with a system error
        // number the test cannot know in advance.
        if (c.text.ends_with('*'))
            EXPECT_TRUE(text.startsWith(QString::fromStdString(c.text.substr(0, c.text.size() - 1))))
                << text.toStdString();
        else
            EXPECT_EQ(text.toStdString(), c.text);
        // Checked for every path, including ones that never loaded, for which the RTLD_NOLOAD
        // probe also fails.
        EXPECT_FALSE(stillLoaded(c.path));
    }
}

}  // namespace
