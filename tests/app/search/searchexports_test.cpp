// The "&Export" entries of the navaids database window driven offscreen:
// their dialogs and remembered folders, the caption as progress display, the
// close guard while an export runs, and the failure boxes. With
// KRV_SCREENSHOTS set, the open export menu is saved there.
#include "searchfixture.h"
#include "search/tfrmsearchbgl.h"

#include "shell/dialoghooks.h"
#include "shell/settingstable.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <filesystem>
#include <memory>

namespace {

using namespace searchtest;
namespace fs = std::filesystem;

void needApp() {
    // QApplication keeps references to argc and argv, so they are static and outlive it; it is
    // created once for the whole process and never deleted.
    static int argc = 1;
    static char name[] = "test_searchexports";
    static char* argv[] = {name, nullptr};
    if (!qApp) new QApplication(argc, argv);
}

// Records every caption the window shows.
class TitleLog : public QObject {
public:
    explicit TitleLog(QWidget* w) : window_(w) { w->installEventFilter(this); }
    QStringList Titles;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        // Only title changes of the watched window are logged. Returning false lets the event go
        // on to the window.
        if (o == window_ && e->type() == QEvent::WindowTitleChange) Titles << window_->windowTitle();
        return false;
    }

private:
    QWidget* window_;
};

// Reads the folder remembered under NAME in the initial-dirs settings.
std::string remembered(const char* name) { return settings::ReadSubKeyString(settings::InitialDirsKey, name); }

class SearchExports : public EngineTest {
protected:
    void SetUp() override {
        needApp();
        EngineTest::SetUp();
        // Settings persist between runs, so the remembered FPD folder is emptied first to make the
        // check after the export meaningful.
        settings::WriteSubKeyString(settings::InitialDirsKey, "LastExportedFpd", "");
        BglItem sea = rec(NAV_APT, "KSEA", "SEATTLE TACOMA INTL", 47.45, -122.31);
        sea.Alt = 433;
        load({sea, rec(NAV_VOR, "SEA", "SEATTLE", 47.43, -122.31, 116.80), rec(NAV_NDB, "AB", "ABBEY", 45.5, -122.5, 345),
              rec(NAV_FIX, "ALPHA", "ALPHA", -5.5, -12.25), runway("16L", 47.46, -122.31, 163)});
        // The recorder is created before the window; the window's file dialogs and message boxes
        // are answered from fileAnswers and recorded.
        boxes = std::make_unique<DialogRecorder>();
        MapFilter all;
        all.Shown.fill(true);
        window = std::make_unique<TfrmSearchBgl>("", all, SearchContext{});
        window->show();
        // Lets the show finish before a test triggers a menu.
        QApplication::processEvents();
    }
    void TearDown() override {
        // The window goes before the recorder it reports to, and the engine's stores are emptied
        // last.
        window.reset();
        boxes.reset();
        EngineTest::TearDown();
    }

    std::unique_ptr<DialogRecorder> boxes;
    std::unique_ptr<TfrmSearchBgl> window;
    krvtest::TempDir dir;
};

TEST_F(SearchExports, FltPlnShowsItsProgressRefusesToCloseAndRemembersTheFolder) {
    ASSERT_TRUE(window->mnuExportFltPln->isEnabled());
    const QString path = QString::fromStdString(dir.file("world.fpd"));
    boxes->fileAnswers.push_back({path});
    TitleLog log(window.get());
    // A close asked for while the export runs is refused.
    QTimer::singleShot(0, window.get(), [this] { window->close(); });
    window->mnuExportFltPln->trigger();

    ASSERT_EQ(boxes->fileDialogs.size(), 1u);
    const FileDialogOptions& asked = boxes->fileDialogs[0].options;
    EXPECT_EQ(boxes->fileDialogs[0].kind, DialogKind::SaveFile);
    EXPECT_EQ(asked.filter, "FltPln 4.0 Database files (*.fpd)|*.fpd|All files (*.*)");
    EXPECT_EQ(asked.defaultExt, "fpd");
    EXPECT_EQ(boxes->boxTexts(), QStringList{"Can't close window while I am exporting data"});
    EXPECT_TRUE(window->isVisible());
    // The export has run to its end inside trigger(), and the flag is cleared again.
    EXPECT_FALSE(window->Exporting());

    const std::string text = krvtest::readText(dir.file("world.fpd"));
    // rfind with position 0 only matches at the start, so this checks that the file begins with
    // this header.
    EXPECT_EQ(text.rfind(" 4 \r\nworld\r\n 1 \r\ndummy.bgl\r\n 1 \r\n 1 \r\n 2 \r\n 0 \r\n", 0), 0u) << text;
    for (const char* caption : {"Collecting runways - 0%", "Sorting runways ...", "Saving VOR data - 0%",
                                "Saving Runway Data..."})
        EXPECT_TRUE(log.Titles.contains(caption)) << caption << " in " << log.Titles.join(" | ").toStdString();
    // After the export the caption and the disabled controls are restored.
    EXPECT_EQ(window->windowTitle(), "Navaids database");
    EXPECT_TRUE(window->btnSort->isEnabled());
    EXPECT_TRUE(window->lstSearch->isEnabled());
    EXPECT_TRUE(window->btnExport->isEnabled());
    EXPECT_EQ(remembered("LastExportedFpd"), dir.path().string());

    // The next dialog starts in that folder; a cancelled one changes nothing.
    window->mnuExportFltPln->trigger();
    ASSERT_EQ(boxes->fileDialogs.size(), 2u);
    EXPECT_EQ(boxes->fileDialogs[1].options.folder.toStdString(), dir.path().string());
    EXPECT_EQ(remembered("LastExportedFpd"), dir.path().string());
}

TEST_F(SearchExports, FolderExportsWriteTheirFilesAndRememberTheirFolders) {
    struct Case {
        QAction* action;
        const char* key;
        const char* file;
    } cases[] = {
        {window->mnuExportSquawkBox, "LastSbFolderExport", "Ndb.dat"},
        {window->mnuExportEfis98, "LastEfis98FolderExport", "Krv_Fixes.txt"},
        {window->mnuExportNavDash, "LastNdFolderExport", "apt.txt"},
    };
    for (const Case& c : cases) {
        krvtest::TempDir folder;
        boxes->fileAnswers.push_back({QString::fromStdString(folder.path().string())});
        c.action->trigger();
        const FileDialogRequest& asked = boxes->fileDialogs.back();
        EXPECT_EQ(asked.kind, DialogKind::Folder);
        // All three folder exports use the same dialog title.
        EXPECT_EQ(asked.options.title, "Select directory where to place SquawkBox Files");
        EXPECT_TRUE(fs::exists(folder.file(c.file))) << c.file;
        // Each export keeps its own settings key for the folder.
        EXPECT_EQ(remembered(c.key), folder.path().string()) << c.key;
        EXPECT_EQ(window->windowTitle(), "Navaids database");
    }
    EXPECT_TRUE(boxes->boxes.empty());
}

TEST_F(SearchExports, CommaFileHoldsTheListedRows) {
    // The list holds what the map shows: every navaid but the runway.
    ASSERT_EQ(window->IndexList.Count(), 4);
    const QString path = QString::fromStdString(dir.file("rows.txt"));
    boxes->fileAnswers.push_back({path});
    window->mnuExportComma->trigger();
    const FileDialogOptions& asked = boxes->fileDialogs[0].options;
    EXPECT_EQ(asked.filter, "Comma delimited files (*.txt)|*.txt|All files (*.*)");
    EXPECT_EQ(asked.defaultExt, "txt");
    const std::string text = krvtest::readText(dir.file("rows.txt"));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5) << text;  // header and four rows
    // The fields are quoted, and latitude and longitude have four decimals.
    EXPECT_NE(text.find("\"FIX\",\"-5.5000\",\"-12.2500\""), std::string::npos) << text;
    EXPECT_EQ(text.find("\"RWY\""), std::string::npos);
    EXPECT_EQ(remembered("LastCommaFileExport"), dir.path().string());
    EXPECT_EQ(fs::directory_iterator(dir.path())->path().filename(), "rows.txt");  // nothing else left
}

TEST_F(SearchExports, FailuresShowTheirBoxes) {
    // A comma file in a folder that does not exist.
    const std::string missing = dir.file("missing") + "/rows.txt";
    boxes->fileAnswers.push_back({QString::fromStdString(missing)});
    window->mnuExportComma->trigger();
    ASSERT_EQ(boxes->boxes.size(), 1u);
    EXPECT_EQ(boxes->boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes->boxes[0].text.toStdString(), missing + " could not be exported");

    // A NavDash folder where "apt.txt" cannot be made: one box, no file.
    fs::create_directory(dir.path() / "apt.txt");
    boxes->fileAnswers.push_back({QString::fromStdString(dir.path().string())});
    window->mnuExportNavDash->trigger();
    ASSERT_EQ(boxes->boxes.size(), 2u);
    EXPECT_TRUE(boxes->boxes[1].text.startsWith(QString::fromStdString("Can't create " + dir.file("apt.txt") + "\n")))
        << boxes->boxes[1].text.toStdString();
    // The NavDash export stops at its first failure, before writing nav.txt and fix.txt.
    EXPECT_FALSE(fs::exists(dir.file("nav.txt")));
    EXPECT_FALSE(fs::exists(dir.file("fix.txt")));
    EXPECT_EQ(window->windowTitle(), "Navaids database");
    // A failed export also clears the flag and restores the caption.
    EXPECT_FALSE(window->Exporting());
}

TEST_F(SearchExports, Screenshot) {
    const char* shots = std::getenv("KRV_SCREENSHOTS");
    if (!shots) GTEST_SKIP() << "KRV_SCREENSHOTS not set";
    window->mnuExport->popup(window->btnExport->mapToGlobal(QPoint(0, window->btnExport->height())));
    QApplication::processEvents();
    EXPECT_TRUE(window->grab().save(QString(shots) + "/searchexports_window.png"));
    EXPECT_TRUE(window->mnuExport->grab().save(QString(shots) + "/searchexports_menu.png"));
    // The popup is hidden before teardown destroys the window.
    window->mnuExport->hide();
}

}  // namespace
