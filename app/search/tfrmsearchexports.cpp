// The "&Export" entries of the navaids database window: the comma delimited
// file of the listed rows, and the whole-database exports for other tools
// (dataexports.h) with their remembered folders.
#include "tfrmsearchbgl.h"

#include "dataexports.h"

#include "shell/dialogs.h"
#include "shell/settingstable.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTableView>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

// Pairs of label and pattern separated by "|", handed to ChooseSaveFile.
constexpr char kCommaFilter[] = "Comma delimited files (*.txt)|*.txt|All files (*.*)";
constexpr char kFpdFilter[] = "FltPln 4.0 Database files (*.fpd)|*.fpd|All files (*.*)";
constexpr char kFolderTitle[] = "Select directory where to place SquawkBox Files";
// The %s receives the chosen path.
constexpr char kNotExported[] = "%s could not be exported";

// Remembered folders: values of the "InitialDirs" sub-key.
constexpr char kLastComma[] = "LastCommaFileExport";
constexpr char kLastFpd[] = "LastExportedFpd";
constexpr char kLastSquawkBox[] = "LastSbFolderExport";
constexpr char kLastEfis98[] = "LastEfis98FolderExport";
constexpr char kLastNavDash[] = "LastNdFolderExport";

QString rememberedFolder(const char* name) {
    // Stored folders are local 8-bit text; decodeName and encodeName in rememberFolder convert
    // both ways.
    return QFile::decodeName(settings::ReadSubKeyString(settings::InitialDirsKey, name).c_str());
}

void rememberFolder(const char* name, const QString& folder) {
    settings::WriteSubKeyString(settings::InitialDirsKey, name, QFile::encodeName(folder).toStdString());
}

// The exporters get file names in the local 8-bit encoding, as std::string.
std::string localPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Notices a request to quit the program while an export lets pending events
// run; the request itself goes on.
class QuitWatch : public QObject {
public:
    // An application-wide filter sees the Quit event whichever object it is sent to.
    QuitWatch() { QCoreApplication::instance()->installEventFilter(this); }
    bool Requested = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Quit) Requested = true;
        // Returns false so the Quit event is still delivered.
        return false;
    }
};

}  // namespace

// The guard keeps exporting_ set for the whole call, so done refuses to close and the export
// entries return at once. The caption is saved and restored around the run. With BUSY, only the
// widgets enabled now are disabled, and exactly those are enabled again afterwards.
ExportOutcome TfrmSearchBgl::runExport(const std::function<ExportOutcome(const ExportHooks&)>& run, bool busy) {
    SearchExportGuard guard(*this);
    const QString caption = windowTitle();
    QuitWatch quit;
    // Lets pending events run, such as closing the export menu, before the work starts.
    QApplication::processEvents();
    // A second export cannot start while one runs.
    btnExport->setEnabled(false);
    QList<QWidget*> disabled;
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        for (QWidget* w : std::initializer_list<QWidget*>{btnSort, btnFind, btnCenter, btnToPlan, btnQuery, btnCancel,
                                                         lstSearch})
            if (w->isEnabled()) {
                w->setEnabled(false);
                disabled << w;
            }
    }
    ExportHooks hooks;
    hooks.Caption = [this](const std::string& text) { setWindowTitle(QString::fromLocal8Bit(text.c_str())); };
    hooks.Pump = [&quit] {
        QApplication::processEvents();
        // Each pump handles pending events and reports false once a quit request was seen.
        return !quit.Requested;
    };
    hooks.Error = [](const std::string& message) { ShowError(QString::fromLocal8Bit(message.c_str())); };
    const std::time_t now = std::time(nullptr);
    // The local time at the start of the export, handed to the exporter.
    localtime_r(&now, &hooks.When);
    const ExportOutcome outcome = run(hooks);
    for (QWidget* w : disabled) w->setEnabled(true);
    if (busy) QApplication::restoreOverrideCursor();
    btnExport->setEnabled(true);
    setWindowTitle(caption);
    return outcome;
}

void TfrmSearchBgl::mnuExportCommaClick() {
    if (Exporting()) return;
    FileDialogOptions dlg;
    dlg.owner = this;
    dlg.filter = kCommaFilter;
    dlg.defaultExt = "txt";
    dlg.folder = rememberedFolder(kLastComma);
    if (!ChooseSaveFile(dlg)) return;
    const QString path = dlg.fileName;
    runExport(
        [&](const ExportHooks&) {
            // The export writes the file whole, so a failed export leaves
            // the former file as it was.
            const std::string target = localPath(path);
            // Writes the listed rows 1 to Count in their current order; a result of 1 means
            // success.
            const bool written = ExportToCommaFile(target.c_str(), IndexList.Data(), 1, IndexList.Count()) == 1;
            if (!written) {
                ShowErrorFmt(kNotExported, path);
                return ExportOutcome::Failed;
            }
            return ExportOutcome::Written;
        },
        false);
    // The folder is remembered even when the export failed.
    rememberFolder(kLastComma, QFileInfo(path).absolutePath());
}

void TfrmSearchBgl::mnuExportFltPlnClick() {
    if (Exporting()) return;
    FileDialogOptions dlg;
    dlg.owner = this;
    dlg.filter = kFpdFilter;
    dlg.defaultExt = "fpd";
    dlg.folder = rememberedFolder(kLastFpd);
    if (!ChooseSaveFile(dlg)) return;
    const std::string path = localPath(dlg.fileName);
    // A busy run: hourglass cursor, with the other buttons and the list disabled.
    runExport([&](const ExportHooks& hooks) { return ExportFltPln(path, hooks); }, true);
    rememberFolder(kLastFpd, QFileInfo(dlg.fileName).absolutePath());
}

void TfrmSearchBgl::exportToFolder(const char* remembered,
                                   ExportOutcome (*run)(const std::string&, const ExportHooks&)) {
    if (Exporting()) return;
    FileDialogOptions dlg;
    dlg.owner = this;
    dlg.title = kFolderTitle;
    dlg.folder = rememberedFolder(remembered);
    if (!ChooseFolder(dlg)) return;
    const std::string folder = localPath(dlg.folder);
    // The lambda captures folder and run by reference, which is valid because runExport calls it
    // before returning.
    runExport([&](const ExportHooks& hooks) { return run(folder, hooks); }, false);
    rememberFolder(remembered, dlg.folder);
}

void TfrmSearchBgl::mnuExportSquawkBoxClick() { exportToFolder(kLastSquawkBox, ExportSquawkBox); }
void TfrmSearchBgl::mnuExportEfis98Click() { exportToFolder(kLastEfis98, ExportEfis98); }
void TfrmSearchBgl::mnuExportNavDashClick() { exportToFolder(kLastNavDash, ExportNavDash); }
