/*
 * Reads, writes and edits the two module lists, and holds the dialogs that work on them. The write
 * list goes through a profile file under [Modules]; the weather list is plain lines written in one
 * atomic write. InstallModule runs TfrmInstallAdvDll and appends its Entry to the list on disk.
 * EditModules first checks that the list can be opened, then TfrmedtDll edits an in-memory copy
 * and writes it back only as the dialog closes, through done. ChooseModuleDialog returns the
 * library path behind the description the user picks.
 */
#include "advmodulelists.h"

#include "advlists.h"
#include "profile.h"
#include "shell/dialogs.h"
#include "shell/programpaths.h"
#include "winpath.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <fstream>

namespace fs = std::filesystem;

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }
}  // namespace

namespace adv {

bool EnsureWriteModuleList(const std::string& path, const std::string& installFolder) {
    std::error_code ec;
    // An existing list is left as it is, whatever it holds, and a differently cased file name
    // counts as present; when exists fails, ec is set, the result is false and the defaults are
    // written.
    if (fs::exists(krv::ResolveCaseInsensitive(path), ec)) return true;
    const std::string folder = WithSlash(installFolder);
    return WriteModuleList(ModuleKind::Write, path,
                           {{folder + kTowerModule, "RAVive adventure format (version 1.x)"},
                            {folder + kRadarModule, "Radar Contact v2 adventure format"}});
}

WriteModule ParseModuleLine(const std::string& line) {
    WriteModule m;
    // Example: "a.so,Desc,x" gives comma 4 and next 9, so path "a.so" and description "Desc"
    // (length 9 - 4 - 1 = 4). A line with no comma becomes the whole path with an empty
    // description.
    const size_t comma = line.find(',');
    m.path = line.substr(0, comma);
    if (comma != std::string::npos) {
        const size_t next = line.find(',', comma + 1);
        m.description = line.substr(comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1);
    }
    return m;
}

std::vector<WriteModule> ReadWeatherModules(const std::string& path) {
    std::vector<WriteModule> out;
    std::ifstream in(krv::ResolveCaseInsensitive(path), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        WriteModule m = ParseModuleLine(line);
        // Lines whose path is empty or blank, such as ",Desc" or an empty line, are dropped.
        if (!std::string(krv::TrimBlanks(m.path)).empty()) out.push_back(m);
    }
    return out;
}

std::vector<WriteModule> ReadModuleList(ModuleKind kind, const std::string& path) {
    return kind == ModuleKind::Write ? ReadWriteModules(path) : ReadWeatherModules(path);
}

bool WriteModuleList(ModuleKind kind, const std::string& path, const std::vector<WriteModule>& modules) {
    if (kind == ModuleKind::Write) {
        krv::Profile file(path);
        // The section is erased first so that entries deleted in the editor do not survive under
        // old keys, and the keys are then renumbered from "0".
        if (!file.eraseSection("Modules")) return false;
        int key = 0;
        for (const WriteModule& m : modules)
            if (!file.writeString("Modules", std::to_string(key++), m.path + "," + m.description)) return false;
        return true;
    }
    std::string text;
    // The whole text replaces the file in one write.
    for (const WriteModule& m : modules) text += m.path + "," + m.description + "\r\n";
    int err = 0;
    return krv::WriteFileAtomically(krv::ResolveCaseInsensitive(path), text, err);
}

bool AppendModule(ModuleKind kind, const std::string& path, const WriteModule& module) {
    // Read, append, rewrite: a missing weather list reads as empty, so the append creates it with
    // a single line.
    std::vector<WriteModule> list = ReadModuleList(kind, path);
    list.push_back(module);
    return WriteModuleList(kind, path, list);
}

bool CheckModuleListReadable(const std::string& path) {
    std::ifstream in(krv::ResolveCaseInsensitive(path), std::ios::binary);
    if (in) return true;
    // errno can still be 0 after a failed open, so ENOENT is used then and the message always
    // carries a system code.
    const int code = errno ? errno : ENOENT;
    ShowSysError(q("Can't open " + path), code);
    return false;
}

std::string WeatherModuleListPath() { return ProgramEntry(AdventureProgramFolder(), kWeatherListName); }

}  // namespace adv

// ---- module choice -------------------------------------------------------------

TfrmChooseDll::TfrmChooseDll(const QString& caption, const std::vector<adv::WriteModule>& modules, QWidget* parent)
    : QDialog(parent), modules_(modules) {
    setObjectName("TfrmChooseDll");
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    lstModules = new QListWidget(this);
    lstModules->setObjectName("lstModules");
    // Rows are filled in the same order as modules_, so btnOKClick can use the row index to find
    // the path; descriptions need not be unique.
    for (const adv::WriteModule& m : modules) lstModules->addItem(q(m.description));
    // The first row is preselected so that OK works at once; with an empty list there is no row,
    // and OK shows the error instead.
    if (lstModules->count() > 0) lstModules->setCurrentRow(0);
    layout->addWidget(lstModules);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btnOK = buttons->button(QDialogButtonBox::Ok);
    btnOK->setObjectName("btnOK");
    layout->addWidget(buttons);
    // OK and a double-click both go through btnOKClick rather than straight to accept, so the
    // selection check always runs first.
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmChooseDll::btnOKClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(lstModules, &QListWidget::itemDoubleClicked, this, &TfrmChooseDll::btnOKClick);
    resize(420, 260);
}

void TfrmChooseDll::btnOKClick() {
    const int row = lstModules->currentRow();
    // A current row can remain while its item is not selected, so both the row and the selection
    // are checked before a path is taken.
    if (row < 0 || !lstModules->currentItem() || !lstModules->currentItem()->isSelected()) {
        ShowError("Please select an item first");
        return;
    }
    // row comes from the list that was filled from modules_, so it is within modules_.
    chosen_ = modules_[size_t(row)].path;
    accept();
}

// ---- module install ------------------------------------------------------------

TfrmInstallAdvDll::TfrmInstallAdvDll(adv::ModuleKind kind, QWidget* parent) : QDialog(parent), kind_(kind) {
    setObjectName("TfrmInstallAdvDll");
    setWindowTitle(kind == adv::ModuleKind::Write ? "Install Adventure Write DLL" : "Install weather module DLL");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    edtPath = new QLineEdit(this);
    edtPath->setObjectName("edtPath");
    edtPath->setMinimumWidth(320);
    btnBrowse = new QPushButton("...", this);
    btnBrowse->setObjectName("btnBrowse");
    auto* row = new QHBoxLayout;
    row->addWidget(edtPath, 1);
    row->addWidget(btnBrowse);
    auto* pathLabel = new QLabel("&Path and name:", this);
    pathLabel->setBuddy(edtPath);
    form->addRow(pathLabel, row);
    edtDescription = new QLineEdit(this);
    edtDescription->setObjectName("edtDescription");
    // Holds the description to the 50 characters the label promises.
    edtDescription->setMaxLength(50);
    auto* descLabel = new QLabel("&Module description (max 50 chars.):", this);
    descLabel->setBuddy(edtDescription);
    form->addRow(descLabel, edtDescription);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btnOK = buttons->button(QDialogButtonBox::Ok);
    btnOK->setObjectName("btnOK");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmInstallAdvDll::btnOKClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(btnBrowse, &QPushButton::clicked, this, &TfrmInstallAdvDll::btnBrowseClick);
    resize(520, 130);
}

adv::WriteModule TfrmInstallAdvDll::Entry() const {
    QString path = edtPath->text();
    // All double quotes are removed and the path is trimmed, so ` "/x/m.so" ` becomes "/x/m.so";
    // the description is taken as typed.
    path.remove('"');
    return {s(path.trimmed()), s(edtDescription->text())};
}

void TfrmInstallAdvDll::btnBrowseClick() {
    FileDialogOptions dlg;
    dlg.owner = this;
    dlg.title = windowTitle();
    if (kind_ == adv::ModuleKind::Weather) {
        // The weather chooser offers only .so files and appends "so" by default; the write module
        // chooser also allows all files.
        dlg.filter = "Weather modules (*.so)|*.so";
        dlg.defaultExt = "so";
    } else {
        dlg.filter = "Adventure DLL files (*.so)|*.so|All files (*.*)|*.*";
    }
    dlg.fileName = edtPath->text();
    // The chooser starts from the typed path, and the field changes only when a file is confirmed.
    if (ChooseOpenFile(dlg)) edtPath->setText(dlg.fileName);
}

void TfrmInstallAdvDll::btnOKClick() {
    const adv::WriteModule e = Entry();
    // The checks run in order (path not empty, description not blank, path an existing regular
    // file), and the first one that fails keeps the dialog open.
    if (e.path.empty()) {
        ShowError("Path field must not be empty");
        edtPath->setFocus();
        return;
    }
    if (edtDescription->text().trimmed().isEmpty()) {
        ShowError("Description field must not be empty\rand can't contain blank characters only");
        edtDescription->setFocus();
        return;
    }
    std::error_code ec;
    // The file check resolves case differences in the name, like the list functions, so a
    // differently cased path still passes.
    if (!fs::is_regular_file(krv::ResolveCaseInsensitive(e.path), ec)) {
        ShowError(q("File doesn't exist:\r" + e.path));
        return;
    }
    accept();
}

// ---- list editor ---------------------------------------------------------------

TfrmedtDll::TfrmedtDll(adv::ModuleKind kind, const std::string& listPath, QWidget* parent)
    : QDialog(parent), kind_(kind), listPath_(listPath) {
    setObjectName("TfrmedtDll");
    setWindowTitle(kind == adv::ModuleKind::Write ? "Edit Adventure Write Modules List" : "Edit Weather Module DLLs List");
    // original_ is the list as read when the dialog opened; FinishEditing compares modules_ with
    // it to decide whether anything changed.
    original_ = modules_ = adv::ReadModuleList(kind, listPath);
    auto* layout = new QVBoxLayout(this);
    lblPath = new QLabel(this);
    lblPath->setObjectName("lblPath");
    lblPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(lblPath);
    layout->addWidget(new QLabel("Installed modules", this));
    auto* row = new QHBoxLayout;
    lstModules = new QListWidget(this);
    lstModules->setObjectName("lstModules");
    row->addWidget(lstModules, 1);
    auto* col = new QVBoxLayout;
    btnEdit = new QPushButton("&Edit", this);
    btnEdit->setObjectName("btnEdit");
    btnDelete = new QPushButton("&Delete", this);
    btnDelete->setObjectName("btnDelete");
    btnClose = new QPushButton("Close", this);
    btnClose->setObjectName("btnClose");
    col->addWidget(btnEdit);
    col->addWidget(btnDelete);
    col->addStretch();
    col->addWidget(btnClose);
    row->addLayout(col);
    layout->addLayout(row);
    connect(btnEdit, &QPushButton::clicked, this, &TfrmedtDll::btnEditClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmedtDll::btnDeleteClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(lstModules, &QListWidget::itemDoubleClicked, this, &TfrmedtDll::btnEditClick);
    // lblPath shows the full path of the current row; the range check covers row -1, which the
    // list reports while it is cleared.
    connect(lstModules, &QListWidget::currentRowChanged, this, [this](int r) {
        lblPath->setText(r >= 0 && size_t(r) < modules_.size() ? q(modules_[size_t(r)].path) : QString());
    });
    // fill runs after the connections so that its setCurrentRow already updates lblPath.
    fill();
    resize(560, 300);
}

void TfrmedtDll::fill() {
    // The row is saved before clear and clamped afterwards: deleting row 2 of 3 leaves 2 modules
    // and clamp(2, 0, 1) selects row 1; with no previous row, clamp gives row 0.
    const int row = lstModules->currentRow();
    lstModules->clear();
    for (const adv::WriteModule& m : modules_) lstModules->addItem(q(m.description));
    if (!modules_.empty()) lstModules->setCurrentRow(std::clamp(row, 0, int(modules_.size()) - 1));
    else lblPath->clear();
}

void TfrmedtDll::btnEditClick() {
    const int row = lstModules->currentRow();
    if (row < 0) return;
    // A reference into modules_: an edit changes only the in-memory list, and the file is written
    // at close.
    adv::WriteModule& m = modules_[size_t(row)];
    TfrmInstallAdvDll dlg(kind_, this);
    dlg.edtPath->setText(q(m.path));
    dlg.edtDescription->setText(q(m.description));
    // When set, runInstallDialog replaces exec, so tests can answer the dialog without a modal
    // loop.
    const bool ok = runInstallDialog ? runInstallDialog(dlg) : dlg.exec() == QDialog::Accepted;
    if (!ok) return;
    const adv::WriteModule e = dlg.Entry();
    // The list is refilled only when path or description actually changed.
    if (e.path != m.path || e.description != m.description) {
        m = e;
        fill();
    }
}

void TfrmedtDll::btnDeleteClick() {
    const int row = lstModules->currentRow();
    if (row < 0) return;
    if (Ask(q("Do you really want to remove: \r" + modules_[size_t(row)].description)) != QMessageBox::Yes) return;
    // erase by the current row, which fill keeps within modules_.
    modules_.erase(modules_.begin() + row);
    fill();
}

void TfrmedtDll::FinishEditing() {
    // finished_ makes sure the question is asked and the file written only once per dialog, even
    // if done runs more than once.
    if (finished_) return;
    finished_ = true;
    bool same = modules_.size() == original_.size();
    for (size_t i = 0; same && i < modules_.size(); ++i)
        same = modules_[i].path == original_[i].path && modules_[i].description == original_[i].description;
    // No question is asked when nothing changed, and no file is written then.
    const bool save = !same && Ask("Data is changed, save it?") == QMessageBox::Yes;
    // Answering No to a change still rewrites the file, with original_: after deleting an entry
    // and answering No, the list read at open is written back.
    if (!same && !adv::WriteModuleList(kind_, listPath_, save ? modules_ : original_))
        ShowError(q("Can't save file: " + listPath_));
}

void TfrmedtDll::done(int r) {
    // done is reached through Close (accept) and through reject, so every way out of the dialog
    // passes FinishEditing before it closes.
    FinishEditing();
    QDialog::done(r);
}

namespace adv {

namespace {
std::string listPathOf(ModuleKind kind) {
    return kind == ModuleKind::Write ? WriteModuleListPath() : WeatherModuleListPath();
}
}  // namespace

void InstallModule(QWidget* parent, ModuleKind kind, const std::function<bool(TfrmInstallAdvDll&)>& runInstall) {
    TfrmInstallAdvDll dlg(kind, parent);
    // runInstall lets tests answer the dialog; on cancel nothing is written.
    const bool ok = runInstall ? runInstall(dlg) : dlg.exec() == QDialog::Accepted;
    if (!ok) return;
    const std::string path = listPathOf(kind);
    // AppendModule reads the list from disk again, so the entry is added to the file's current
    // contents.
    if (!AppendModule(kind, path, dlg.Entry())) ShowError(q("Can't save file: " + path));
}

void EditModules(QWidget* parent, ModuleKind kind) {
    // CheckModuleListReadable has already shown the error, so the editor does not open on a list
    // it cannot read.
    if (!CheckModuleListReadable(listPathOf(kind))) return;
    TfrmedtDll dlg(kind, listPathOf(kind), parent);
    dlg.exec();
}

std::optional<std::string> ChooseModuleDialog(QWidget* parent, const QString& caption,
                                              const std::vector<WriteModule>& modules) {
    TfrmChooseDll dlg(caption, modules, parent);
    // Cancel gives nullopt; OK gives the path that btnOKClick stored for the chosen row.
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return dlg.ChosenPath();
}

}  // namespace adv
