/*
 * Lets the user pick one of the modules a module host finds and run it on a file. The constructor
 * creates an import or an export host depending on the mode and fills the list from the host's
 * descriptions, so list rows and module indexes match. btnOkClick, reached by OK or a double
 * click, loads the owner's shared file dialog options with the chosen module's values, asks for a
 * file, stores the chosen folder back into the module, runs it under a busy cursor, reports the
 * outcome and puts the file dialog options back. An export closes the chooser even when no file
 * was chosen; an import closes it only when it succeeded.
 */
#include "tfrmexpfp.h"

#include "tfrmplandialog.h"

#include "shell/sharedtexts.h"
#include "shell/textformat.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <vector>

namespace {

const char* const kCaptionExport = "Export Flight Plan";
const char* const kGroupExport = "Choose format to export to";
const char* const kHintList = "Available flight plan export modules";
const char* const kHintOk = "OK to export";
const char* const kSelectFirst = "Please select a format first";

// Module messages go to the program's error box, and a module question counts as yes only when Ask
// answers QMessageBox::Yes.
ModuleHostUi hostUi() {
    return {[](const std::string& text) { ShowError(QString::fromStdString(text)); },
            [](const std::string& question) { return Ask(QString::fromStdString(question)) == QMessageBox::Yes; }};
}

// The file dialog's values that the chooser changes, kept to give them back.
struct SavedDialog {
    // Copies exactly the six fields btnOkClick overwrites, so restore undoes every change the
    // chooser makes to the shared options.
    explicit SavedDialog(const FileDialogOptions& d)
        : folder(d.folder), filter(d.filter), fileName(d.fileName), defaultExt(d.defaultExt),
          filterIndex(d.filterIndex), owner(d.owner) {}
    void restore(FileDialogOptions& d) const {
        d.folder = folder;
        d.filter = filter;
        d.fileName = fileName;
        d.defaultExt = defaultExt;
        d.filterIndex = filterIndex;
        d.owner = owner;
    }
    QString folder, filter, fileName, defaultExt;
    int filterIndex;
    QWidget* owner;
};

// Shows the hourglass while alive; the cursor before it comes back.
struct BusyCursor {
    // The override is tied to a scope, so it is undone on every way out of that scope, an
    // exception included.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

TfrmExpFp::TfrmExpFp(QWidget* owner, int mode, const std::string& programFolder, FileDialogOptions& fileDialog,
                     std::function<void()> refreshPlan)
    : QDialog(owner), owner_(owner), mode_(mode), fileDialog_(fileDialog), refreshPlan_(std::move(refreshPlan)) {
    setObjectName("TfrmExpFp");
    setWindowTitle(kCaptionExport);

    grpFormats = new QGroupBox(kGroupExport);
    grpFormats->setObjectName("grpFormats");
    lstFormats = new QListWidget;
    lstFormats->setObjectName("lstFormats");
    lstFormats->setToolTip(kHintList);
    lstFormats->setStatusTip(kHintList);
    auto* inner = new QVBoxLayout(grpFormats);
    inner->addWidget(lstFormats);

    auto* buttons = new QDialogButtonBox;
    btnOk = buttons->addButton("&OK", QDialogButtonBox::AcceptRole);
    btnOk->setObjectName("btnOk");
    btnOk->setToolTip(kHintOk);
    btnOk->setStatusTip(kHintOk);
    btnOk->setDefault(true);
    btnCancel = buttons->addButton(Txt(SharedText::Cancel), QDialogButtonBox::RejectRole);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setToolTip(Txt(SharedText::HintCancel));
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmExpFp::btnOkClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A double click goes through the same selection check and export or import path as the OK
    // button.
    connect(lstFormats, &QListWidget::itemDoubleClicked, this, [this] { btnOkClick(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grpFormats);
    layout->addWidget(buttons);
    resize(360, 240);

    // The host scans its folder now; its modules are listed in scan order.
    if (mode_ == ImportMode)
        host_ = std::make_unique<TKRVImportFpObject>(programFolder, hostUi());
    else
        host_ = std::make_unique<TKRVExportFpObject>(programFolder, hostUi());
    // Row i of the list is module i of the host, because btnOkClick passes the current row
    // straight to the host as the module index; sorting or filtering the list would call the wrong
    // module.
    std::vector<std::string> descriptions;
    host_->GetDescriptions(descriptions);
    for (const std::string& d : descriptions) lstFormats->addItem(QString::fromLatin1(d.c_str()));
}

TfrmExpFp::~TfrmExpFp() = default;

void TfrmExpFp::SetCaptions(const QString& caption, const QString& group) {
    setWindowTitle(caption);
    grpFormats->setTitle(group);
}

int TfrmExpFp::Execute() { return RunPlanDialog(*this); }

void TfrmExpFp::btnOkClick() {
    // A row counts only when it is both current and selected; otherwise the index is -1 and the
    // user is told to choose first.
    const int index = lstFormats->currentItem() && lstFormats->currentItem()->isSelected() ? lstFormats->currentRow() : -1;
    if (index < 0) {
        ShowError(kSelectFirst);
        return;
    }
    // Any mode value other than ImportMode exports.
    const bool exporting = mode_ != ImportMode;
    FileDialogOptions& d = fileDialog_;
    // Taken before the first change and restored below on every path past the selection check,
    // including a cancelled file dialog or a failed module.
    const SavedDialog saved(d);
    d.defaultExt = QString::fromLatin1(host_->GetDefaultExt(index).c_str());
    // The folder and the file name are paths, so they are decoded with the local 8-bit encoding;
    // the extension and the filter are decoded as Latin-1.
    d.folder = QString::fromLocal8Bit(host_->GetFolder(index).c_str());
    d.fileName = QString::fromLocal8Bit(host_->GetDefaultFileName(index).c_str());
    d.filter = QString::fromLatin1(host_->GetFilter(index).c_str());
    d.filterIndex = 1;
    d.owner = owner_;

    bool imported = false;
    if (exporting ? ChooseSaveFile(d) : ChooseOpenFile(d)) {
        const QString file = d.fileName;
        const std::string path = QFile::encodeName(file).toStdString();
        // The chosen file's folder with a trailing slash becomes the module's folder before the
        // module runs, so it is kept even when the module fails: /home/u/plans/a.fpl gives
        // /home/u/plans/.
        host_->SetFolder(index, QFile::encodeName(QFileInfo(file).absolutePath() + "/").toStdString());
        // Starts at 0 so that a failure without an error code shows no message.
        int error = 0;
        int result;
        {
            BusyCursor busy;
            result = host_->Execute(index, path, &error);
        }
        if (result == FPL_OK) {
            ShowInfo(FormatQ(exporting ? Txt(SharedText::PlanExported) : Txt(SharedText::PlanImported), path));
            imported = !exporting;
        } else if (result == FPL_FAILED && error != 0) {
            ShowError(FormatQ(Txt(SharedText::ModuleFailure), error, host_->GetDescription(index),
                              SysErrorMessage(error)));
        }
    }
    saved.restore(d);

    // refreshPlan_ runs before accept and is skipped when the owner gave none.
    if (exporting || imported) {
        if (refreshPlan_) refreshPlan_();
        accept();
    }
}
