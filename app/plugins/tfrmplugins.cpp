/*
 * Implements three dialogs over the plug-in list file. Execute lists the lines and runs the chosen
 * plug-in through the PluginRunner callback. Install adds one line and writes the list back.
 * Remove drops lines and writes what is left when it closes. All three read the file with
 * ReadPluginLines and show its bytes through shown. Each one's help opens the shared help file at
 * the number stored in its "helpContext" property.
 */
#include "tfrmplugins.h"

#include "pluginlist.h"

#include "plan/tfrmplandialog.h"
#include "shell/dialogs.h"
#include "shell/programpaths.h"
#include "shell/settingstable.h"
#include "shell/sharedtexts.h"

#include "winpath.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStringDecoder>
#include <QTreeWidget>
#include <QUrl>
#include <QValidator>
#include <QVBoxLayout>

namespace {

constexpr char kCantLoadList[] = "Can't load plugins list";
constexpr char kNoFolder[] = "Error. Can't locate plugins directory.\rPlease check Preferences";
constexpr char kNothingToExecute[] = "Nothing to Execute\rDid you select a plugin, first?";
constexpr char kFieldsEmpty[] = "Either DLL Name or Desc fields are empty.";
constexpr char kCreatingList[] = "Can't find PLUGINS.LST. Creating from scratch.";
constexpr char kCantAdd[] = "Can't add plugin to plugins list.";
constexpr char kAskRemove[] = "Remove plugin: are you sure?";
constexpr char kCantDelete[] = "Can't delete plugin\rPlease select an item first";
constexpr char kCantSave[] = "Can't save the plugins list ";
constexpr char kUnusable[] = "(unusable line)";

// A text of the list file as the user sees it: UTF-8 where it is, else
// single-byte characters; control bytes shown as "?".
QString shown(const std::string& bytes, int maxLength = 0) {
    // Every control byte, tab included, becomes "?": for example "A", byte 0x01, "B" shows as
    // "A?B".
    std::string clean = bytes;
    for (char& c : clean)
        if ((static_cast<unsigned char>(c) < 0x20) || c == 0x7F) c = '?';
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(QByteArray::fromStdString(clean));
    // Bytes that are not valid UTF-8, such as a lone 0xE9, are taken as Latin-1 instead, so 0xE9
    // shows as "é".
    if (utf8.hasError()) text = QString::fromLatin1(clean.data(), qsizetype(clean.size()));
    // A 50-character text with maxLength 40 shows its first 40 characters followed by "...".
    if (maxLength > 0 && text.size() > maxLength) text = text.left(maxLength) + "...";
    return text;
}

// toStdString gives UTF-8, which is the encoding shown tries first when reading the line back.
std::string bytesOf(const QString& text) { return text.toStdString(); }

QPushButton* button(const char* name, const QString& caption, const QString& hint = {}) {
    auto* b = new QPushButton(caption);
    b->setObjectName(name);
    if (!hint.isEmpty()) b->setToolTip(hint);
    return b;
}

// Upper-case input without commas (a comma would end the name in the list).
class LibraryNameValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        // Any input holding a comma is refused as a whole, so a typed or pasted comma never enters
        // the field; accepted input is upper-cased in place.
        if (input.contains(',')) return Invalid;
        input = input.toUpper();
        return Acceptable;
    }
};

}  // namespace

void ShowPluginHelp(QWidget* dialog) {
    std::string base = settings::ReadString("InstalledTo");
    // Help is taken from the "InstalledTo" folder when that setting is set, converted to a host
    // path ending in a slash, and from the program folder otherwise.
    base = base.empty() ? ProgramFolder() : WithSlash(krv::ToHostPath(base));
    const QString help = QString::fromStdString(krv::ResolveCaseInsensitive(base + "HELP/KORVANE.CHM"));
    if (!QFileInfo::exists(help)) {
        ShowError(Txt(SharedText::CantOpen) + help);
        return;
    }
    QUrl url = QUrl::fromLocalFile(help);
    // The fragment is the dialog's help context number, or 0 when the property is not set.
    url.setFragment(QString::number(dialog->property("helpContext").toInt()));
    QDesktopServices::openUrl(url);
}

// ---- Execute plugin ----

TfrmPlugins::TfrmPlugins(std::string listPath, std::string folder, PluginRunner run, QWidget* parent)
    : QDialog(parent), listPath_(std::move(listPath)), folder_(std::move(folder)), run_(std::move(run)) {
    setObjectName("TfrmPlugins");
    setWindowTitle("Execute plugin");
    // Each dialog carries its own context: 5310 here, 5400 for install and 5500 for remove.
    setProperty("helpContext", 5310);
    // Modal by itself, so it stays modal when it shows again after a run.
    setWindowModality(Qt::ApplicationModal);

    auto* group = new QGroupBox("Highlight the plug-in to be executed and click on the Exec button:");
    group->setObjectName("grpPlugins");
    lstPlugins = new QTreeWidget;
    lstPlugins->setObjectName("lstPlugins");
    lstPlugins->setColumnCount(2);
    lstPlugins->setHeaderLabels({"Name", "Description"});
    lstPlugins->setRootIsDecorated(false);
    lstPlugins->setSelectionMode(QAbstractItemView::SingleSelection);
    lstPlugins->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    lstPlugins->header()->setStretchLastSection(true);
    lstPlugins->setMinimumSize(460, 220);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(lstPlugins);

    btnExec = button("btnExec", "&Exec");
    btnExec->setDefault(true);
    btnCancel = button("btnCancel", Txt(SharedText::Cancel), Txt(SharedText::HintCancel));
    btnHelp = button("btnHelp", Txt(SharedText::Help), Txt(SharedText::HintHelp));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {btnExec, btnCancel, btnHelp}) buttons->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);

    connect(btnExec, &QPushButton::clicked, this, [this] { btnExecClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });
    // A double click does the same as Exec.
    connect(lstPlugins, &QTreeWidget::itemDoubleClicked, this, [this] { btnExecClick(); });
}

bool TfrmPlugins::LoadList() {
    // Cleared first, so loading again does not repeat the lines.
    lstPlugins->clear();
    std::vector<std::string> lines;
    int err = 0;
    if (!ReadPluginLines(listPath_, lines, err)) {
        ShowError(kCantLoadList);
        return false;
    }
    for (const std::string& text : lines) {
        if (IsBlankPluginLine(text)) continue;
        const PluginLine line = ParsePluginLine(text);
        auto* item = new QTreeWidgetItem(lstPlugins);
        if (line.usable) {
            item->setText(0, shown(line.name));
            item->setText(1, shown(line.description));
            // The raw bytes of field 1 are kept, so Exec loads the name exactly as written rather
            // than the shown text with "?" and decoding applied.
            item->setData(0, Qt::UserRole, QByteArray::fromStdString(line.name));
        } else {
            item->setText(0, shown(text, 40));
            item->setText(1, kUnusable);
            // No flags makes an unusable line impossible to select; btnExecClick checks the flag
            // again.
            item->setFlags(Qt::NoItemFlags);
        }
    }
    return true;
}

void TfrmPlugins::btnExecClick() {
    // Hiding ends the modal loop that Execute runs, and the dialog stays hidden while the plug-in
    // runs.
    hide();
    QTreeWidgetItem* selected = lstPlugins->currentItem();
    // The current item may not be selected, for example after it was deselected, and only a
    // selected item counts.
    if (selected && !selected->isSelected()) selected = nullptr;
    // The folder is checked first, so its message comes even when nothing is selected.
    if (folder_.empty()) {
        ShowError(kNoFolder);
    } else if (!selected || !(selected->flags() & Qt::ItemIsSelectable)) {
        ShowError(kNothingToExecute);
    } else {
        PluginLine line;
        // LibraryName strips quotes and blanks from the stored raw field.
        line.name = selected->data(0, Qt::UserRole).toByteArray().toStdString();
        const std::string name = line.LibraryName();
        // With no runner set, nothing runs, but the dialog still shows again.
        if (run_) run_(name, PluginLibraryPath(folder_, name));
    }
    // Showing the dialog again makes Execute's loop start another modal run.
    show();
}

void TfrmPlugins::btnHelpClick() { ShowPluginHelp(this); }

void TfrmPlugins::Execute(QWidget* parent, const std::string& listPath, const std::string& folder,
                          PluginRunner run) {
    TfrmPlugins dialog(listPath, folder, std::move(run), parent);
    // When the list cannot be read, the error has been shown and the dialog never opens.
    if (!dialog.LoadList()) return;
    RunPlanDialog(dialog);
    // Running a plug-in hides the dialog, which ends its modal loop; it shows
    // again afterwards and goes on until Cancel closes it.
    while (dialog.isVisible()) dialog.exec();
}

// ---- Install plugin ----

TfrmInstallPlugin::TfrmInstallPlugin(std::string listPath, QWidget* parent)
    : QDialog(parent), listPath_(std::move(listPath)) {
    setObjectName("TfrmInstallPlugin");
    setWindowTitle("Install plugin");
    setProperty("helpContext", 5400);

    edtDllName = new QLineEdit;
    edtDllName->setObjectName("edtDllName");
    edtDllName->setToolTip("Type your plugin name here. EX: PIZZAHUT.DLL");
    // The validator is parented to the edit, so it is deleted with it.
    edtDllName->setValidator(new LibraryNameValidator(edtDllName));
    edtDllName->setMinimumWidth(260);
    edtDllDesc = new QLineEdit;
    edtDllDesc->setObjectName("edtDllDesc");
    edtDllDesc->setToolTip("Type your plugin description here. EX: (C)2097 Acme Co.");
    chkInstallMenu = NamedCheckBox("chkInstallMenu", "&Install in menu", false);
    chkInstallMenu->setToolTip(
        "If this switch is checked, selected plugin entry will be installed as a menu command.");

    auto* form = new QFormLayout;
    form->addRow("Plugin Name", edtDllName);
    form->addRow("Plugin description", edtDllDesc);
    form->addRow(QString(), chkInstallMenu);
    SetPlanDialogLayout(this, form, [this] { btnOkClick(); });
}

void TfrmInstallPlugin::btnOkClick() {
    const QString name = edtDllName->text().trimmed();
    const QString description = edtDllDesc->text().trimmed();
    // Both fields are checked after trimming, so a name of blanks only counts as empty.
    if (name.isEmpty() || description.isEmpty()) {
        ShowError(kFieldsEmpty);
        return;
    }
    std::vector<std::string> lines;
    int err = 0;
    if (!ReadPluginLines(listPath_, lines, err)) {
        // Any read failure is handled like a missing file: the list starts empty, and writing it
        // creates a file holding only the new line.
        ShowError(kCreatingList);
        lines.clear();
    }
    // AddPluginLine sorts the whole list, so existing lines move into byte order and exact
    // duplicates and blank lines are dropped.
    AddPluginLine(lines, MakePluginLine(bytesOf(name), bytesOf(description), chkInstallMenu->isChecked()));
    // A failed write leaves the dialog open with the fields as typed.
    if (!WritePluginLines(listPath_, lines, err)) {
        ShowError(kCantAdd);
        return;
    }
    accept();
}

void TfrmInstallPlugin::btnHelpClick() { ShowPluginHelp(this); }

bool TfrmInstallPlugin::Execute(QWidget* parent, const std::string& listPath) {
    TfrmInstallPlugin dialog(listPath, parent);
    return RunPlanDialog(dialog) == QDialog::Accepted;
}

// ---- Remove plugin ----

TfrmRemovePlugin::TfrmRemovePlugin(std::string listPath, QWidget* parent)
    : QDialog(parent), listPath_(std::move(listPath)) {
    setObjectName("TfrmRemovePlugin");
    setWindowTitle("Remove plugin");
    setProperty("helpContext", 5500);

    lstRemovePlugins = new QListWidget;
    lstRemovePlugins->setObjectName("lstRemovePlugins");
    lstRemovePlugins->setMinimumSize(260, 200);
    btnRemove = button("btnRemove", "&Remove");
    btnOk = button("btnOk", Txt(SharedText::Ok), Txt(SharedText::HintOk));
    btnOk->setDefault(true);
    btnCancel = button("btnCancel", Txt(SharedText::Cancel), Txt(SharedText::HintCancel));
    btnHelp = button("btnHelp", Txt(SharedText::Help), Txt(SharedText::HintHelp));
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {btnRemove, btnOk, btnCancel, btnHelp}) buttons->addWidget(b);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(lstRemovePlugins, 1);
    layout->addLayout(buttons);

    connect(btnRemove, &QPushButton::clicked, this, [this] { btnRemoveClick(); });
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });

    int err = 0;
    std::vector<std::string> lines;
    // When the read fails, loaded_ stays false, so done writes nothing and the file is not
    // replaced by an empty list.
    if (!ReadPluginLines(listPath_, lines, err)) {
        ShowError(kCantLoadList);
        return;
    }
    loaded_ = true;
    for (std::string& text : lines) {
        if (IsBlankPluginLine(text)) continue;
        // A row shows field 1 (the whole line when it has no comma), cut to 60 characters. Blank
        // lines are left out of both the rows and lines_, so row N and lines_[N] always stand for
        // the same line.
        lstRemovePlugins->addItem(shown(text.substr(0, text.find(',')), 60));
        lines_.push_back(std::move(text));
    }
}

void TfrmRemovePlugin::btnRemoveClick() {
    // The question comes before the selection is checked, so answering Yes with nothing selected
    // still ends in the error.
    if (Ask(kAskRemove) != QMessageBox::Yes) return;
    const int row = lstRemovePlugins->currentRow();
    QListWidgetItem* item = row >= 0 ? lstRemovePlugins->item(row) : nullptr;
    // The row must be selected and fall within lines_, or the error is shown and nothing changes.
    if (!item || !item->isSelected() || size_t(row) >= lines_.size()) {
        ShowError(kCantDelete);
        return;
    }
    // The row and its line are removed at the same index, which keeps the list and lines_ aligned.
    lines_.erase(lines_.begin() + row);
    delete lstRemovePlugins->takeItem(row);
}

void TfrmRemovePlugin::done(int result) {
    // done runs for OK, Cancel and closing alike, so removals are written in every case; written_
    // prevents a second write if done runs again. The written file no longer holds the blank
    // lines.
    if (loaded_ && !written_) {
        written_ = true;
        int err = 0;
        if (!WritePluginLines(listPath_, lines_, err))
            ShowSysError(QString(kCantSave) + QString::fromStdString(listPath_), err);
    }
    QDialog::done(result);
}

void TfrmRemovePlugin::btnHelpClick() { ShowPluginHelp(this); }

void TfrmRemovePlugin::Execute(QWidget* parent, const std::string& listPath) {
    TfrmRemovePlugin dialog(listPath, parent);
    // The result is not needed, because done has already written the list.
    RunPlanDialog(dialog);
}
