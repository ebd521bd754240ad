// The Utilities menu's fix and airway table commands driven offscreen: the
// dialogs they ask with, the files they write, the boxes they show.
//
// With KRV_SCREENSHOTS set to a folder, the warning of an empty import is
// saved there as "fixtables_warning.png" and the Utilities menu as
// "fixtables_menu.png".
#include "../mapinteraction/mapwindowfixture.h"

#include "packedcopy.h"
#include "shell/product.h"

#include <QFile>
#include <QFileDialog>
#include <QLineEdit>

#include <QMenu>
#include <QTimer>

#include <cstdlib>
#include <cstring>

namespace {

using namespace mapint;

// Adds to the map window fixture a queue of file-dialog replies, helpers to read and build navaid
// items, and a temporary folder that each command here writes into.
class TableCommandsTest : public MapWindowTest {
protected:
    // Queues the reply to the next file dialog a command opens, used in the order the dialogs
    // appear, so an import takes two: its open dialog, then its save dialog. An empty path, or no
    // queued reply at all, counts as Cancel. filterIndex is the chosen file type: 1 for the first
    // filter and 2 for the second, as the import tests use it.
    void answer(const std::string& path, int filterIndex = 0) {
        rec->fileAnswers.push_back({QString::fromStdString(path), filterIndex});
    }
    // Id is a fixed-width array that need not end in a zero, so strnlen stops at its size and an
    // id filling the whole array still comes back whole.
    static std::string idOf(const BglItem& b) { return std::string(b.Id, strnlen(b.Id, sizeof b.Id)); }
    // Builds an airway segment as a navaid whose Course holds the end latitude and Range the end
    // longitude. The values are kept as given, so -33.5 stays -33.5 here, whereas an import stores
    // it as 326.5.
    static BglItem segment(int type, const char* id, const char* name, double lat, double lon, double endLat,
                           double endLon) {
        BglItem b = navaid(type, id, lat, lon, name);
        b.Course = endLat;
        b.Range = endLon;
        return b;
    }
    // A name under "missing/" points into a folder that is never made, which gives the failure
    // cases a file that cannot be created.
    TempDir files;
};

TEST_F(TableCommandsTest, MenuItemsAreEnabled) {
    for (QAction* a : {w->mnuUtilSaveFix, w->mnuUtilImportFix, w->mnuUtilSaveJRoutes, w->mnuUtilSaveVawys,
                       w->mnuUtilImportJRoutes, w->mnuUtilImportVawys})
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    // The picture is taken only when KRV_SCREENSHOTS names a folder; otherwise only the enabled
    // states are checked.
    if (const char* shots = std::getenv("KRV_SCREENSHOTS")) {
        w->mnuUtilities->popup(w->mapToGlobal(QPoint(100, 30)));
        // Lets the popup lay out and paint before grab() copies it; hiding it afterwards leaves no
        // menu open.
        QApplication::processEvents();
        w->mnuUtilities->grab().save(QString(shots) + "/fixtables_menu.png");
        w->mnuUtilities->hide();
    }
}

TEST_F(TableCommandsTest, SaveFixTable) {
    // Nothing loaded: a warning, no dialog.
    w->mnuUtilSaveFix->trigger();
    // With nothing loaded, the command stops at one warning and never asks for a file.
    ASSERT_EQ(rec->boxes.size(), 1u);
    EXPECT_EQ(rec->boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(rec->boxes[0].text, "No FIX is actually loaded. Nothing to save");
    EXPECT_TRUE(rec->fileDialogs.empty());

    // Only the fix reaches the file and the VOR is passed over, giving one line of quoted id,
    // name, latitude and longitude to four decimals, ended by CR LF.
    addNavaids({navaid(NAV_FIX, "ABCDE", 47.45, -122.3, "K1.ABCDE"), navaid(NAV_VOR, "SEA", 47, -122)});
    const QString caption = w->windowTitle();
    QStringList captions;
    // The title is put back before trigger() returns, so only this signal log shows the "Saving
    // to" caption, which carries the path in lower case.
    QObject::connect(w.get(), &QWidget::windowTitleChanged, [&](const QString& t) { captions << t; });
    const std::string out = files.file("Fixes.TXT");
    answer(out);
    w->mnuUtilSaveFix->trigger();
    ASSERT_EQ(rec->fileDialogs.size(), 1u);
    const FileDialogRequest& d = rec->fileDialogs[0];
    EXPECT_EQ(d.kind, DialogKind::SaveFile);
    EXPECT_EQ(d.options.filter, "Comma Delimited Text Files (*.txt)|*.txt|All Files (*.*)|*.*");
    EXPECT_EQ(d.options.defaultExt, "txt");
    EXPECT_EQ(readText(out), "\"ABCDE\", \"K1.ABCDE\", \"47.4500\", \"-122.3000\"\r\n");
    EXPECT_TRUE(captions.contains("Saving to " + QString::fromStdString(out).toLower())) << captions.join("|").toStdString();
    EXPECT_EQ(w->windowTitle(), caption);
    // The busy cursor is gone, and the box count is unchanged because a successful save shows
    // nothing.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(rec->boxes.size(), 1u);

    // A file that cannot be made.
    answer(files.file("missing/fixes.txt"));
    w->mnuUtilSaveFix->trigger();
    // A path whose folder does not exist gives a Critical box naming the path, and the title is
    // still restored.
    ASSERT_EQ(rec->boxes.size(), 2u);
    EXPECT_EQ(rec->boxes[1].icon, QMessageBox::Critical);
    EXPECT_EQ(rec->boxes[1].text, QString::fromStdString("Can't save " + files.file("missing/fixes.txt")));
    EXPECT_EQ(w->windowTitle(), caption);
}

TEST_F(TableCommandsTest, SaveAirwayTables) {
    // Each command writes only its own airway type, so each file gets one line of six fields:
    // start and end points to four decimals.
    addNavaids({segment(NAV_JRT, "J501", "K1BBBBB", -30.25, 150.5, -33.5, 151.125),
                segment(NAV_VAWY, "V2", "K1CC", 47, -122, 47.5, -121.75)});
    const std::string jets = files.file("j.txt"), victors = files.file("v.txt");
    answer(jets);
    w->mnuUtilSaveJRoutes->trigger();
    answer(victors);
    w->mnuUtilSaveVawys->trigger();
    ASSERT_EQ(rec->fileDialogs.size(), 2u);
    for (const FileDialogRequest& d : rec->fileDialogs) {
        EXPECT_EQ(d.kind, DialogKind::SaveFile);
        EXPECT_EQ(d.options.filter, "Comma delimited files (*.txt)|*.txt|All files (*.*)|*.*");
        EXPECT_EQ(d.options.defaultExt, "txt");
    }
    // Loaded, the southern end is 326.5; the table says -33.5.
    EXPECT_EQ(readText(jets), "\"J501\", \"K1BBBBB\", \"-30.2500\", \"150.5000\", \"-33.5000\", \"151.1250\"\r\n");
    EXPECT_EQ(readText(victors), "\"V2\", \"K1CC\", \"47.0000\", \"-122.0000\", \"47.5000\", \"-121.7500\"\r\n");
    EXPECT_TRUE(rec->boxes.empty()) << rec->boxTexts().join("|").toStdString();
    // Cancelled: nothing.
    w->mnuUtilSaveJRoutes->trigger();
    // No reply was queued for the last save, so its dialog counted as cancelled and no box
    // appears.
    EXPECT_TRUE(rec->boxes.empty());
}

TEST_F(TableCommandsTest, ImportFixTableAsCommaTextOrSquawkBox) {
    const std::string comma = files.file("fix.txt"), sbox = files.file("wp.dat");
    // The line "bad" carries no fields; the database ends up with one item, so that line is
    // skipped rather than failing the import.
    writeText(comma, "\"ABCDE\", \"K1.ABCDE\", \"47.4500\", \"-122.3000\"\r\nbad\r\n");
    // The SquawkBox form: a ';' comment line, then the id followed by latitude and longitude
    // written together.
    writeText(sbox, "; waypoints\r\nABCDE 47.450000-122.300000\r\n");
    const std::string db1 = programFile("DATABASE/fix.KVD"), db2 = programFile("DATABASE/wp.KVD");

    // The second import picks file type 2 to read the same fix in the SquawkBox form.
    answer(comma, 1);
    answer(db1);
    w->mnuUtilImportFix->trigger();
    answer(sbox, 2);  // the SquawkBox file type
    answer(db2);
    w->mnuUtilImportFix->trigger();
    EXPECT_TRUE(rec->boxes.empty()) << rec->boxTexts().join("|").toStdString();
    ASSERT_EQ(rec->fileDialogs.size(), 4u);
    // Only the first import's pair is checked. The open filter ends in '|' yet yields three name
    // filters, and the save dialog starts in the database folder.
    const FileDialogRequest &open = rec->fileDialogs[0], &save = rec->fileDialogs[1];
    EXPECT_EQ(open.kind, DialogKind::OpenFile);
    EXPECT_EQ(open.options.filter,
              "Comma Delimited Text Files (*.txt)|*.txt|Squawkbox Waypoint Files (*.dat)|*.dat|All Files (*.*)|*.*|");
    EXPECT_EQ(open.nameFilters.size(), 3);
    EXPECT_EQ(open.options.defaultExt, "txt");
    EXPECT_EQ(save.kind, DialogKind::SaveFile);
    EXPECT_EQ(save.options.filter, "Database files (*.KVD)|*.KVD");
    EXPECT_EQ(save.options.defaultExt, "KVD");
    EXPECT_EQ(save.options.folder.toStdString(), DatabaseFolder());
    // Both give the same fix; the loaded database is not touched.
    EXPECT_EQ(GetBglItemsCount(), 0);
    // Each database is read into an emptied array, so the single item comes from that file alone.
    // The loaded array stayed empty during the imports.
    for (const std::string& db : {db1, db2}) {
        ClearBglArray();
        ASSERT_EQ(CacheReadFromFile(db.c_str()), 1) << db;
        ASSERT_EQ(GetBglItemsCount(), 1) << db;
        BglItem b;
        GetBglItem(&b, 0);
        EXPECT_EQ(copyOf(b.Type), NAV_FIX);
        EXPECT_EQ(idOf(b), "ABCDE");
        EXPECT_NEAR(copyOf(b.Lat), 47.45, 1e-4);
        EXPECT_NEAR(copyOf(b.Lon), -122.3, 1e-4);
    }
    // The item array lives outside the window, so it is emptied to keep these items out of later
    // tests.
    ClearBglArray();
}

// Switching file type in the FIX import's open dialog: the text types set
// the default extension "txt" and give the typed name that extension; the
// last type clears the default extension.
TEST_F(TableCommandsTest, FixImportFileTypeSwitch) {
    // A cancelled dialog still records its options, including the callback run when the user picks
    // a file type.
    answer("");  // cancel: only the dialog's options are of interest
    w->mnuUtilImportFix->trigger();
    ASSERT_EQ(rec->fileDialogs.size(), 1u);
    const auto switched = rec->fileDialogs[0].options.onFilterSelected;
    ASSERT_TRUE(bool(switched));
    // A non-native dialog is used because only Qt's own widgets include the line edit named
    // fileNameEdit that the callback rewrites.
    QFileDialog fd;
    fd.setOption(QFileDialog::DontUseNativeDialog);
    QLineEdit* edit = fd.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(edit, nullptr);
    const struct {
        const char* typed;
        int index;
        const char* suffix;
        const char* after;
    } cases[] = {
        {"waypoints.dat", 1, "txt", "waypoints.txt"},
        {"waypoints.dat", 2, "txt", "waypoints.txt"},
        {"my.fixes", 1, "txt", "my.txt"},
        {"fixes", 2, "txt", "fixes.txt"},
        {"sub.d/fixes", 1, "txt", "sub.d/fixes.txt"},
        {"", 1, "txt", ""},
        {"waypoints.dat", 3, "", "waypoints.dat"},
    };
    // Traced: "my.fixes" at type 1 becomes "my.txt". In "sub.d/fixes" the dot belongs to the
    // folder, so ".txt" is added. An empty name stays empty. Type 3, the last, clears the suffix
    // and keeps the typed name.
    for (const auto& c : cases) {
        // Setting "x" first means each check shows what the callback set, not what the previous
        // case left.
        fd.setDefaultSuffix("x");
        edit->setText(c.typed);
        switched(fd, c.index);
        EXPECT_EQ(fd.defaultSuffix().toStdString(), c.suffix) << c.typed << " " << c.index;
        EXPECT_EQ(edit->text().toStdString(), c.after) << c.typed << " " << c.index;
    }
}

TEST_F(TableCommandsTest, ImportAirways) {
    const std::string jets = files.file("j.txt");
    // The second line has only five fields and is skipped. The same text feeds both airway
    // imports.
    writeText(jets, "J501, K1BBBBB, -30.25, 150.5, -33.5, 151.125\nJ9, K1X, 1, 2, 3\n");
    const std::string db = files.file("jets.kvd");
    answer(jets);
    answer(db);
    w->mnuUtilImportJRoutes->trigger();
    answer(jets);
    answer(files.file("victors.kvd"));
    w->mnuUtilImportVawys->trigger();
    EXPECT_TRUE(rec->boxes.empty()) << rec->boxTexts().join("|").toStdString();
    ASSERT_EQ(rec->fileDialogs.size(), 4u);
    EXPECT_EQ(rec->fileDialogs[0].options.filter, "Comma Delimited Text Files (*.txt)|*.txt|All Files (*.*)|*.*");
    EXPECT_EQ(rec->fileDialogs[1].options.filter, "Database files (*.KVD)|*.KVD");
    for (auto [file, type] : {std::pair{db, NAV_JRT}, std::pair{files.file("victors.kvd"), NAV_VAWY}}) {
        ClearBglArray();
        ASSERT_EQ(CacheReadFromFile(file.c_str()), 1);
        ASSERT_EQ(GetBglItemsCount(), 1);  // the five-field line is skipped
        BglItem b;
        GetBglItem(&b, 0);
        EXPECT_EQ(copyOf(b.Type), type);
        // The end latitude -33.5 is stored as -33.5 + 360 = 326.5, and each command stamps its own
        // type on the item.
        EXPECT_NEAR(copyOf(b.Course), 326.5, 1e-4);
    }
    ClearBglArray();
}

TEST_F(TableCommandsTest, ImportFailuresAreShown) {
    const std::string empty = files.file("empty.txt"), db = files.file("out.kvd");
    writeText(empty, "");
    // Cancelling either dialog ends the command.
    w->mnuUtilImportFix->trigger();
    // The fix import above had no reply, so its open dialog was cancelled and no save dialog
    // followed. The victor import then gets a source but a cancelled save, so the empty file
    // raises no box. That makes three dialogs in all.
    answer(empty);
    w->mnuUtilImportVawys->trigger();
    EXPECT_TRUE(rec->boxes.empty());
    EXPECT_EQ(rec->fileDialogs.size(), 3u);

    answer(empty);
    answer(db);
    // With both replies, the empty file gives a warning and the database is never created.
    w->mnuUtilImportJRoutes->trigger();
    ASSERT_EQ(rec->boxes.size(), 1u);
    EXPECT_EQ(rec->boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(rec->boxes[0].text, QString::fromStdString(empty + " contains no items"));
    EXPECT_FALSE(fs::exists(db));

    // A valid four-field fix line, so the failure comes from the target folder that does not
    // exist. The box puts an error code on a second line.
    writeText(files.file("one.txt"), "A, B, 1, 2\n");
    answer(files.file("one.txt"));
    answer(files.file("missing/out.kvd"));
    w->mnuUtilImportFix->trigger();
    ASSERT_EQ(rec->boxes.size(), 2u);
    EXPECT_EQ(rec->boxes[1].icon, QMessageBox::Critical);
    EXPECT_EQ(rec->boxes[1].text, QString::fromStdString("Can't create " + files.file("missing/out.kvd") +
                                                         "\nError Code: 2"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(TableCommandsTest, WarningOnScreen) {
    const char* shots = std::getenv("KRV_SCREENSHOTS");
    if (!shots) GTEST_SKIP() << "KRV_SCREENSHOTS not set";
    // The recording fixture is dropped so that this recorder, built with true, receives the
    // requests. Its onBox hook grabs the box widget when the request has one.
    rec.reset();
    DialogRecorder real(true);
    real.onBox = [&](const MessageBoxRequest& r) {
        if (r.box) r.box->grab().save(QString(shots) + "/fixtables_warning.png");
    };
    const std::string empty = files.file("empty.txt");
    writeText(empty, "");
    real.fileAnswers.push_back({QString::fromStdString(empty)});
    real.fileAnswers.push_back({QString::fromStdString(files.file("out.kvd"))});
    w->mnuUtilImportJRoutes->trigger();
    ASSERT_EQ(real.boxes.size(), 1u);
    EXPECT_TRUE(QFile::exists(QString(shots) + "/fixtables_warning.png"));
}

}  // namespace
