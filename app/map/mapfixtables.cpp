// The Utilities menu's fix and airway tables: the loaded fixes, jet routes
// and victor airways saved as comma text for other tools, and such text (or
// a SquawkBox waypoint file) read into a new database file that the user
// then opens like any other.
#include "kvnmain.h"

#include "shell/dialogs.h"
#include "shell/programpaths.h"
#include "shell/sharedtexts.h"
#include "tables/fixtables.h"

#include "navengine.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>

namespace {

// The dialogs' filters.
const char kTextFilter[] = "Comma Delimited Text Files (*.txt)|*.txt|All Files (*.*)|*.*";
const char kAirwayTableFilter[] = "Comma delimited files (*.txt)|*.txt|All files (*.*)|*.*";
const char kFixImportFilter[] =
    "Comma Delimited Text Files (*.txt)|*.txt|Squawkbox Waypoint Files (*.dat)|*.dat|All Files (*.*)|*.*|";
const char kDatabaseFilter[] = "Database files (*.KVD)|*.KVD";
constexpr int kSquawkBoxFilter = 2;  // position of the waypoint files in kFixImportFilter

QString qs(const std::string& s) { return QString::fromStdString(s); }
std::string ss(const QString& s) { return s.toStdString(); }

FileDialogOptions dialog(const char* filter, const char* ext) {
    FileDialogOptions d;
    d.filter = filter;
    d.defaultExt = ext;
    return d;
}

// The hourglass for the lifetime of the object.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

void showResult(const TableResult& r, const std::string& path) {
    if (r.status == TableResult::Written) return;
    const QString text = qs(TableMessage(r, path));
    if (IsTableWarning(r)) ShowWarning(text);
    else ShowError(text);
}

// The save of a loaded table: the file chosen with DLG, SAVE run under the
// hourglass.
template <class F>
void saveTable(FileDialogOptions dlg, F&& save) {
    if (!ChooseSaveFile(dlg)) return;
    const std::string path = ss(dlg.fileName);
    TableResult r;
    {
        WaitCursor wait;
        r = save(path);
    }
    showResult(r, path);
}

// An import: the file to read (chosen with OPEN), then the database file to
// write, which starts in the program's database folder.
void importTable(FileDialogOptions open, TableImport kind) {
    if (!ChooseOpenFile(open)) return;
    if (kind == TableImport::Fixes && open.filterIndex == kSquawkBoxFilter) kind = TableImport::SquawkBox;
    FileDialogOptions out = dialog(kDatabaseFilter, "KVD");
    out.folder = qs(DatabaseFolder());
    if (!ChooseSaveFile(out)) return;
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const std::string in = ss(open.fileName), path = ss(out.fileName);
    TableResult r;
    {
        WaitCursor wait;
        r = ImportTable(kind, in, path);
    }
    showResult(r, r.status == TableResult::CantCreate ? path : in);
}

// The FIX import's open dialog when the user switches file type.
void FixImportFilterSelected(QFileDialog& fd, int index) {
    if (index != 1 && index != 2) {
        fd.setDefaultSuffix(QString());
        return;
    }
    fd.setDefaultSuffix("txt");
    // The name typed so far takes the extension (the widget dialog's name
    // field; a platform dialog keeps its own).
    QLineEdit* edit = fd.findChild<QLineEdit*>("fileNameEdit");
    if (!edit) return;
    QString name = edit->text().trimmed();
    if (name.isEmpty()) return;
    const int dot = name.lastIndexOf('.');
    if (dot > name.lastIndexOf('/')) name.truncate(dot);
    edit->setText(name + ".txt");
}

}  // namespace

void TfrmKvnMain::MnuSaveFIXtableClick() {
    if (GetSubArrayCount(NAV_FIX) <= 0) {
        ShowWarning(qs(TableMessage({TableResult::NothingLoaded}, "")));
        return;
    }
    const QString caption = windowTitle();
    saveTable(dialog(kTextFilter, "txt"), [this](const std::string& path) {
        setWindowTitle(Txt(SharedText::SavingTo) + qs(path).toLower());
        return SaveFixTable(path);
    });
    setWindowTitle(caption);
}

void TfrmKvnMain::mnuSaveJRoutesTableClick() {
    saveTable(dialog(kAirwayTableFilter, "txt"), [](const std::string& path) { return SaveAirwayTable(path, NAV_JRT); });
}

void TfrmKvnMain::SaveVictorAirways1Click() {
    saveTable(dialog(kAirwayTableFilter, "txt"), [](const std::string& path) { return SaveAirwayTable(path, NAV_VAWY); });
}

void TfrmKvnMain::mnuImportFIXTableClick() {
    FileDialogOptions open = dialog(kFixImportFilter, "txt");
    open.onFilterSelected = FixImportFilterSelected;
    importTable(open, TableImport::Fixes);
}

void TfrmKvnMain::mnuImportJRoutesClick() { importTable(dialog(kTextFilter, "txt"), TableImport::JetRoutes); }

void TfrmKvnMain::mnuImportVictorAirwaysClick() { importTable(dialog(kTextFilter, "txt"), TableImport::VictorAirways); }

void TfrmKvnMain::connectFixTableCommands() {
    auto on = [&](QAction* a, auto handler) {
        a->setEnabled(true);
        connect(a, &QAction::triggered, this, handler);
    };
    on(mnuUtilSaveFix, [this] { MnuSaveFIXtableClick(); });
    on(mnuUtilSaveJRoutes, [this] { mnuSaveJRoutesTableClick(); });
    on(mnuUtilSaveVawys, [this] { SaveVictorAirways1Click(); });
    on(mnuUtilImportFix, [this] { mnuImportFIXTableClick(); });
    on(mnuUtilImportJRoutes, [this] { mnuImportJRoutesClick(); });
    on(mnuUtilImportVawys, [this] { mnuImportVictorAirwaysClick(); });
}
