// The export/import chooser with the test modules: what it lists, the file
// dialog it starts, the module it calls and what it shows.
#include "tfrmexpfp.h"

#include "planwindowfixture.h"
#include "shell/dialoghooks.h"
#include "shell/textformat.h"

#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>

#include <cerrno>
#include <dirent.h>
#include <filesystem>

namespace {

using namespace planwintest;

// Drives the export and import chooser with the shared plan window fixture. fileDialog is the
// caller's own option set, passed to every chooser, so tests can check afterwards that it came
// back unchanged. refreshed counts the callback the chooser invokes after a successful run.
class Chooser : public WindowTest {
protected:
    void planOf(int n) {
        PlanClear();
        for (int i = 0; i < n; ++i) {
            PlanItem p = planItem(NAV_VOR, 1 + i, 1 + i, "", "");
            std::snprintf(p.Id, sizeof p.Id, "P%d", i);
            PlanAddItem(&p);
        }
    }
    std::unique_ptr<TfrmExpFp> open(int mode) {
        // Each call builds a new chooser, so modules must be installed before it to be listed.
        return std::make_unique<TfrmExpFp>(nullptr, mode, programFolder(), fileDialog, [this] { ++refreshed; });
    }
    // Chooses the module in ROW and confirms the file dialog with FILE.
    void choose(TfrmExpFp& chooser, int row, const std::string& file) {
        // The answer is queued before the click because pressing OK opens the file dialog, which
        // takes the queued answer.
        boxes.fileAnswers.push_back({QString::fromStdString(file)});
        chooser.lstFormats->setCurrentRow(row);
        chooser.btnOk->click();
    }
    // The module files of FOLDER as the file system lists them.
    std::vector<std::string> listed(const char* folder) {
        std::vector<std::string> out;
        // Reads the unsorted directory order the chooser's host sees, keeping only names that end
        // in .so.
        DIR* d = opendir((program.path() / folder).c_str());
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n.size() > 3 && n.substr(n.size() - 3) == ".so") out.push_back(n);
        }
        closedir(d);
        return out;
    }
    std::string out(const char* name) { return program.file(name); }

    FileDialogOptions fileDialog;
    int refreshed = 0;
    DialogRecorder boxes;
};

TEST_F(Chooser, CaptionsAndAnEmptyChoice) {
    // With no modules the list is empty and fplexp is still created. OK without a selection only
    // shows a hint box, opens no file dialog and leaves result 0.
    auto chooser = open(TfrmExpFp::ExportMode);
    EXPECT_EQ(chooser->windowTitle(), "Export Flight Plan");
    EXPECT_EQ(chooser->grpFormats->title(), "Choose format to export to");
    EXPECT_EQ(chooser->lstFormats->toolTip(), "Available flight plan export modules");
    EXPECT_EQ(chooser->btnOk->text(), "&OK");
    EXPECT_EQ(chooser->btnOk->toolTip(), "OK to export");
    EXPECT_EQ(chooser->lstFormats->count(), 0);
    EXPECT_TRUE(std::filesystem::is_directory(program.path() / "fplexp"));
    chooser->btnOk->click();
    EXPECT_EQ(boxes.boxTexts(), QStringList{"Please select a format first"});
    EXPECT_TRUE(boxes.fileDialogs.empty());
    EXPECT_EQ(chooser->result(), 0);
}

TEST_F(Chooser, ModulesInFileSystemOrderAndTheSecondCalledWithItsOwnRecord) {
    installModules("fplexp", {"alpha", "beta"});
    planOf(3);
    auto chooser = open(TfrmExpFp::ExportMode);
    std::vector<QString> expected;
    // Names map to descriptions in listing order, so expected[1] is whichever module the file
    // system lists second.
    for (const std::string& n : listed("fplexp")) expected.push_back(n == "alpha.so" ? "Alpha" : "Beta");
    ASSERT_EQ(chooser->lstFormats->count(), 2);
    EXPECT_EQ(chooser->lstFormats->item(0)->text(), expected[0]);
    EXPECT_EQ(chooser->lstFormats->item(1)->text(), expected[1]);

    const std::string file = out("second.tst");
    // Row 1 is the second listed module. The written text shows it got its own description and the
    // chosen file's folder instead of its starting /start/folder/.
    choose(*chooser, 1, file);
    // The module writes what it was given: its record's description and
    // folder (the chosen file's), the item count and the first item.
    EXPECT_EQ(krvtest::readText(file),
              "export|" + expected[1].toStdString() + "|" + program.path().string() + "/|3|P0");
    EXPECT_EQ(boxes.boxTexts(), QStringList{QString::fromStdString("Flight plan successfully exported to " + file)});
    EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::Information);
    EXPECT_EQ(chooser->result(), QDialog::Accepted);
    // The refresh callback runs once, after the successful export.
    EXPECT_EQ(refreshed, 1);
}

TEST_F(Chooser, FileDialogStartsWithTheModulesValuesAndIsGivenBack) {
    installModules("fplexp", {"beta"});
    planOf(2);
    fileDialog.folder = "/plans/";
    fileDialog.fileName = "/plans/last.PLN";
    fileDialog.filter = "KVN Plan Files (*.PLN)|*.PLN";
    fileDialog.defaultExt = "PLN";
    auto chooser = open(TfrmExpFp::ExportMode);
    // The file dialog starts from the module's folder, filter and default extension with an empty
    // file name, ignoring the caller's options. Those options come back untouched, while the
    // module's folder becomes the chosen file's folder with a trailing slash.
    choose(*chooser, 0, out("x.tst"));
    ASSERT_EQ(boxes.fileDialogs.size(), 1u);
    const FileDialogOptions& shown = boxes.fileDialogs[0].options;
    EXPECT_EQ(boxes.fileDialogs[0].kind, DialogKind::SaveFile);
    EXPECT_EQ(shown.folder, "/start/folder/");
    EXPECT_EQ(shown.filter, "Test files|*.TST");
    EXPECT_EQ(shown.defaultExt, "TST");
    EXPECT_EQ(shown.fileName, "");
    EXPECT_EQ(chooser->host().GetFolder(0), program.path().string() + "/");
    EXPECT_EQ(fileDialog.folder, "/plans/");
    EXPECT_EQ(fileDialog.fileName, "/plans/last.PLN");
    EXPECT_EQ(fileDialog.filter, "KVN Plan Files (*.PLN)|*.PLN");
    EXPECT_EQ(fileDialog.defaultExt, "PLN");
}

TEST_F(Chooser, LegLimitAsksAboveItAndNoWritesNothing) {
    installModules("fplexp", {"alpha"});
    planOf(10);
    auto ten = open(TfrmExpFp::ExportMode);
    // alpha's limit is 10, so ten items export with only the success box.
    choose(*ten, 0, out("ten.tst"));
    EXPECT_TRUE(std::filesystem::exists(out("ten.tst")));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::Information);

    boxes.boxes.clear();
    planOf(11);
    auto eleven = open(TfrmExpFp::ExportMode);
    // No is queued for the question that eleven items raise; the chooser then closes as accepted
    // although nothing was written.
    boxes.boxAnswers.push_back(QMessageBox::No);
    choose(*eleven, 0, out("eleven.tst"));
    // The chooser shows the question with \n where the host's own question text uses \r.
    EXPECT_EQ(boxes.boxTexts(), QStringList{"Flight plan contains more than 10 legs.\nDo you want to continue?"});
    EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::Question);
    EXPECT_FALSE(std::filesystem::exists(out("eleven.tst")));
    EXPECT_EQ(eleven->result(), QDialog::Accepted);  // the chooser closed

    boxes.boxes.clear();
    auto yes = open(TfrmExpFp::ExportMode);
    boxes.boxAnswers.push_back(QMessageBox::Yes);
    choose(*yes, 0, out("yes.tst"));
    EXPECT_TRUE(std::filesystem::exists(out("yes.tst")));
}

TEST_F(Chooser, InvalidModuleIsReportedWithItsFolder) {
    installModules("fplexp", {"noexport"});
    planOf(2);
    auto chooser = open(TfrmExpFp::ExportMode);
    ASSERT_EQ(chooser->lstFormats->count(), 1);
    // Calling noexport yields two boxes, the first one critical. The first is the host's
    // invalid-module text with lowercased paths; the second is the failure code ENOSYS from Broken
    // with its system message.
    choose(*chooser, 0, out("broken.tst"));
    auto lower = [](std::string s) {
        for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    const std::string module = lower((program.path() / "fplexp" / "noexport.so").string());
    const QStringList expected = {
        QString::fromStdString("Invalid Flight Plan Export module: " + module + "\nPlease remove it from " +
                               lower(programFolder()) + "fplexp"),
        QString::fromStdString(FormatText("Failure code %d from Broken\n(%s)", ENOSYS, SysErrorMessage(ENOSYS)))};
    EXPECT_EQ(boxes.boxTexts(), expected);
    EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::Critical);
    EXPECT_FALSE(std::filesystem::exists(out("broken.tst")));
}

TEST_F(Chooser, ImportClosesOnSuccessAndStaysOpenOtherwise) {
    installModules("fplimp", {"importer"});
    fileDialog.folder = "/plans/";
    auto chooser = open(TfrmExpFp::ImportMode);
    ASSERT_EQ(chooser->lstFormats->count(), 1);

    // Cancelled file dialog, then a module that fails without a code.
    chooser->lstFormats->setCurrentRow(0);
    chooser->btnOk->click();
    // fail.txt makes doimport return 7 without a code, which the chooser reports with no box; the
    // chooser stays open, and the plan and refresh count are unchanged.
    choose(*chooser, 0, out("fail.txt"));
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(chooser->result(), 0);
    EXPECT_EQ(refreshed, 0);
    EXPECT_EQ(PlanGetCount(), 0);
    ASSERT_EQ(boxes.fileDialogs.size(), 2u);
    // Import mode uses an open dialog, where export used a save dialog.
    EXPECT_EQ(boxes.fileDialogs[0].kind, DialogKind::OpenFile);

    const std::string file = out("good.txt");
    // Success adds the module's two items, shows the success box, calls refresh once and accepts,
    // while the caller's folder option stays /plans/.
    choose(*chooser, 0, file);
    EXPECT_EQ(boxes.boxTexts(), QStringList{QString::fromStdString("Flight plan successfully imported from " + file)});
    EXPECT_EQ(PlanGetCount(), 2);
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(chooser->result(), QDialog::Accepted);
    EXPECT_EQ(fileDialog.folder, "/plans/");
}

}  // namespace
