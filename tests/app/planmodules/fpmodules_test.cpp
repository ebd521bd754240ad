/*
 * Tests the flight plan module hosts against real shared libraries copied into a temporary program
 * folder. The export host reads the fplexp subfolder and the import host reads fplimp. In each
 * test, SetUp prepares the global navigation array and plan store, install copies the chosen
 * modules, and a host is then built over the folder. The test then calls the host's lookup and
 * Execute methods while a Recorder collects error texts and answers the host's questions. Modules
 * must be in place before the host is built, because a host built over an empty folder keeps its
 * count of 0. The plan must be filled with planOf before Execute, because the module reads the
 * item count and the first item.
 */
#include "fpmodules.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <dirent.h>

namespace {

namespace fs = std::filesystem;

// Stands in for the user interface the host reports through. The first callback stores each error
// text; the second stores each question and replies with answer, which starts as true, so
// questions are accepted unless a test sets it false.
struct Recorder {
    std::vector<std::string> errors, questions;
    bool answer = true;
    // The lambdas capture this, so the Recorder must outlive every host built from the returned
    // ModuleHostUi; as a fixture member it lives for the whole test.
    ModuleHostUi ui() {
        return {[this](const std::string& t) { errors.push_back(t); },
                [this](const std::string& q) {
                    questions.push_back(q);
                    return answer;
                }};
    }
};

class ModuleHost : public ::testing::Test {
protected:
    void SetUp() override {
        // The plan and navigation stores are global, so each test starts from a fresh array and an
        // empty plan, and TearDown frees them in the reverse order.
        InitBglArray(10);
        PlanCreate();
        PlanClear();
    }
    void TearDown() override {
        PlanFree();
        FreeBglArray();
    }
    // A program folder whose module folder holds the named test modules.
    void install(const char* folder, std::vector<std::string> modules) {
        // The folder is created even when modules is empty; fs::copy_file throws if a named module
        // has no built library in KRV_TESTMOD_DIR.
        fs::create_directories(dir.path() / folder);
        for (const auto& m : modules)
            fs::copy_file(fs::path(KRV_TESTMOD_DIR) / (m + ".so"), dir.path() / folder / (m + ".so"));
    }
    // The module files as the file system lists them.
    std::vector<std::string> listed(const char* folder) {
        std::vector<std::string> out;
        // readdir gives the unsorted order the host also meets, so expectations are built from it.
        // Only names longer than three characters that end in .so count.
        DIR* d = opendir((dir.path() / folder).c_str());
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 3 && n.substr(n.size() - 3) == ".so") out.push_back(n);
        }
        closedir(d);
        return out;
    }
    void planOf(int n) {
        PlanClear();
        for (int i = 0; i < n; ++i) {
            PlanItem p;
            // Zeroing first leaves every field the loop doesn't set at zero. Ids run P0, P1, …,
            // and Lat and Lon grow with i, so the items are distinct.
            std::memset(&p, 0, sizeof p);
            p.Type = 3;
            std::snprintf(p.Id, sizeof p.Id, "P%d", i);
            p.Lat = p.Lon = 1 + i;
            PlanAddItem(&p);
        }
    }
    krvtest::TempDir dir;
    Recorder ui;
};

TEST_F(ModuleHost, DiscoveryInFileSystemOrderSkipsWhatIsNoModule) {
    // noproc is built without moduleproc and junk.so is not a library; both are expected to be
    // skipped without any error text, and readme.txt lacks the .so ending.
    install("fplexp", {"alpha", "beta", "noproc"});
    krvtest::writeText((dir.path() / "fplexp" / "junk.so").string(), "not a library");
    krvtest::writeText((dir.path() / "fplexp" / "readme.txt").string(), "x");
    TKRVExportFpObject host(dir.path().string(), ui.ui());
    std::vector<std::string> expected;
    // The expected order comes from the directory listing, not from sorting, because the host
    // keeps the order it finds.
    for (const auto& n : listed("fplexp"))
        if (n == "alpha.so" || n == "beta.so") expected.push_back(n == "alpha.so" ? "Alpha" : "Beta");
    std::vector<std::string> got;
    host.GetDescriptions(got);
    EXPECT_EQ(got, expected);
    // FindModule matches the description, the file stem or the file name with .so, and every match
    // gives the same index; an unknown name gives -1.
    const int beta = host.FindModule("beta");
    ASSERT_GE(beta, 0);
    EXPECT_EQ(host.FindModule("Beta"), beta);
    EXPECT_EQ(host.FindModule("beta.so"), beta);
    EXPECT_EQ(host.FindModule("gamma"), -1);
    // These values are the ones the module's describe wrote into its record; an index past the
    // end, such as 99, gives an empty description instead of failing.
    EXPECT_EQ(host.GetDefaultExt(beta), "TST");
    EXPECT_EQ(host.GetFilter(beta), "Test files|*.TST");
    EXPECT_EQ(host.GetFolder(beta), "/start/folder/");
    EXPECT_EQ(host.GetDescription(99), "");
    EXPECT_TRUE(ui.errors.empty());

    // The second module is called with its own record and the chosen folder.
    planOf(3);
    // The folder set here replaces the module's /start/folder/ in its record, and the module
    // prints the folder back, so the output proves Execute passed this host's record.
    host.SetFolder(beta, dir.path().string() + "/");
    int error = -1;
    const std::string out = dir.file("out.tst");
    EXPECT_EQ(host.Execute(beta, out, &error), 1);
    EXPECT_EQ(error, 0);
    // writeCall prints who, description, folder, count and the first Id, which gives
    // export|Beta|<dir>/|3|P0 for the three-item plan.
    EXPECT_EQ(krvtest::readText(out), "export|Beta|" + dir.path().string() + "/|3|P0");
}

TEST_F(ModuleHost, MissingFolderIsCreatedAndEmptyPlanNotExported) {
    // Building a host over a folder without fplexp creates that folder and finds no modules.
    TKRVExportFpObject empty(dir.path().string(), ui.ui());
    EXPECT_EQ(empty.GetCount(), 0);
    EXPECT_TRUE(fs::is_directory(dir.path() / "fplexp"));
    install("fplexp", {"beta"});
    TKRVExportFpObject host(dir.path().string(), ui.ui());
    int error = -1;
    // With an empty plan the export host returns 2 without calling the module, so no file is
    // written.
    EXPECT_EQ(host.Execute(0, dir.file("x"), &error), 2);
    EXPECT_FALSE(fs::exists(dir.file("x")));
}

TEST_F(ModuleHost, LegLimitQuestion) {
    install("fplexp", {"alpha"});
    TKRVExportFpObject host(dir.path().string(), ui.ui());
    int error = 0;
    // alpha reports MaxLegs 10. Ten items export without a question; eleven raise one, and answer
    // false then gives 2 and no file, while true lets the export run.
    planOf(10);
    EXPECT_EQ(host.Execute(0, dir.file("ten"), &error), 1);
    EXPECT_TRUE(ui.questions.empty());
    planOf(11);
    ui.answer = false;
    EXPECT_EQ(host.Execute(0, dir.file("eleven"), &error), 2);
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0], "Flight plan contains more than 10 legs.\rDo you want to continue?");
    EXPECT_FALSE(fs::exists(dir.file("eleven")));
    ui.answer = true;
    EXPECT_EQ(host.Execute(0, dir.file("eleven"), &error), 1);
    EXPECT_TRUE(fs::exists(dir.file("eleven")));
}

TEST_F(ModuleHost, InvalidAndVanishedModules) {
    install("fplexp", {"noexport", "beta"});
    TKRVExportFpObject host(dir.path().string(), ui.ui());
    planOf(2);
    // noexport only has moduleproc, so it is still listed as Broken. Calling it fails with 7, a
    // nonzero error and exactly one error text naming the module file and the folder to clean.
    const int broken = host.FindModule("Broken");
    ASSERT_GE(broken, 0);
    int error = 0;
    EXPECT_EQ(host.Execute(broken, dir.file("b"), &error), 7);
    EXPECT_NE(error, 0);
    ASSERT_EQ(ui.errors.size(), 1u);
    std::string folder = dir.path().string() + "/";
    // The host's message carries the paths in lower case, so the expectation lowercases the folder
    // too.
    for (char& c : folder) c = char(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(ui.errors[0], "Invalid Flight Plan Export module: " + folder + "fplexp/noexport.so" +
                                "\rPlease remove it from " + folder + "fplexp");
    // A module removed after discovery.
    const int beta = host.FindModule("Beta");
    // Removing the library after discovery makes Execute return 7 with error set to ENOENT.
    fs::remove(dir.path() / "fplexp" / "beta.so");
    EXPECT_EQ(host.Execute(beta, dir.file("c"), &error), 7);
    EXPECT_EQ(error, ENOENT);
}

TEST_F(ModuleHost, ImportModuleFillsThePlan) {
    install("fplimp", {"importer"});
    install("fplexp", {"beta"});
    // The import host ignores fplexp, so only the importer in fplimp is counted.
    TKRVImportFpObject host(dir.path().string(), ui.ui());
    ASSERT_EQ(host.GetCount(), 1);
    EXPECT_EQ(host.GetDescription(0), "Importer");
    int error = 0;
    EXPECT_EQ(host.Execute(0, dir.file("any.pln"), &error), 1);
    // doimport appends IMPA and IMPB, so index 1 holds the second.
    ASSERT_EQ(PlanGetCount(), 2);
    PlanItem p;
    PlanGetItem(&p, 1);
    EXPECT_STREQ(p.Id, "IMPB");
    // The import host calls even with an empty plan; a failing module gives 7.
    PlanClear();
    // doimport returns 7 for any file name containing fail and sets no code, so error stays 0.
    EXPECT_EQ(host.Execute(0, dir.file("fail.pln"), &error), 7);
    EXPECT_EQ(error, 0);
}

}  // namespace
