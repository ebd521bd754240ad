/*
 * Builds and runs the Qt aircraft dialog over an AircraftList. The constructor lays out the list
 * box, the edit fields and the command buttons, then FormCreate loads the file. showSelected
 * copies the selected record into the fields through FormFromRecord and setForm, and form reads
 * them back as an AircraftForm for update. The button handlers drive the list's edit session.
 * applyMode switches between viewing, where the list and the commands work, and editing, where
 * only the fields, Update and Cancel do. Every close passes through done, which offers to save a
 * modified list, and ExecAircraftDialog reports whether the file was written.
 */
#include "tfrmaircraft.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "settings.h"
#include "settingskey.h"
#include "shell/sharedtexts.h"
#include "shell/textformat.h"
#include "winpath.h"

using namespace krv::aircraft;

namespace {

// Names are single-byte text in the record.
QString fromRecordText(const std::string& s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }
// toLatin1 turns characters that Latin-1 cannot hold into '?'.
std::string toRecordText(const QString& s) { return s.toLatin1().toStdString(); }

QSpinBox* numberEdit(const char* name, const char* suffix, int step = 1) {
    auto* edit = new QSpinBox;
    edit->setObjectName(name);
    // The C locale makes numbers show and parse the same on every system locale.
    edit->setLocale(QLocale::c());
    edit->setSuffix(suffix);
    edit->setSingleStep(step);
    // Holding an arrow steps faster the longer it is held.
    edit->setAccelerated(true);
    edit->setAlignment(Qt::AlignRight);
    return edit;
}

// Take-off speeds may be typed with decimals (the record keeps them rounded
// to whole knots); whole values show without them.
class KnotsEdit : public QDoubleSpinBox {
public:
    QString textFromValue(double value) const override {
        // A whole value shows without decimals and any other with decimals(): 80 shows "80" and
        // 80.5 shows "80.5".
        return locale().toString(value, 'f', value == std::floor(value) ? 0 : decimals());
    }
};

// Take-off speeds offered by their fields, knots.
constexpr double kMaxTakeoffKnots = 3000;
// The reliability slider's range.
constexpr int kMaxReliability = 100;

QDoubleSpinBox* speedEdit(const char* name) {
    auto* edit = new KnotsEdit;
    edit->setObjectName(name);
    edit->setLocale(QLocale::c());
    edit->setRange(0, kMaxTakeoffKnots);
    // One decimal may be typed; update rounds it to whole knots on storing.
    edit->setDecimals(1);
    edit->setSuffix(" kt");
    edit->setAlignment(Qt::AlignRight);
    return edit;
}

QFormLayout* formLayout() {
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    return form;
}

QGroupBox* group(const char* title, QLayout* layout) {
    auto* box = new QGroupBox(title);
    box->setLayout(layout);
    return box;
}

}  // namespace

bool ExecAircraftDialog(QWidget* parent, const QString& systemFolder) {
    // saved() is read after exec returns, whichever way the dialog was closed.
    TfrmAircraft dialog(systemFolder, parent);
    dialog.exec();
    return dialog.saved();
}

TfrmAircraft::TfrmAircraft(const QString& systemFolder, QWidget* parent)
    : QDialog(parent), systemFolder_(systemFolder.toStdString()) {
    setObjectName("TfrmAircraft");
    setWindowTitle("Aircraft");

    lstViewCraft_ = new QListWidget;
    lstViewCraft_->setObjectName("lstViewCraft");
    lstViewCraft_->setSelectionMode(QAbstractItemView::SingleSelection);
    lstViewCraft_->setMinimumWidth(220);
    connect(lstViewCraft_, &QListWidget::itemSelectionChanged, this, &TfrmAircraft::lstViewCraftClick);
    connect(lstViewCraft_, &QListWidget::itemDoubleClicked, this, &TfrmAircraft::btnEditClick);
    auto* listLayout = new QVBoxLayout;
    listLayout->addWidget(lstViewCraft_);
    auto* listBox = group("Aircraft", listLayout);

    // With auto-default off, a focused button does not take Enter; only the defaults that
    // applyMode sets do.
    auto button = [this](const char* name, const char* caption, auto handler) {
        auto* b = new QPushButton(caption);
        b->setObjectName(name);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    auto* btnNew = button("btnNew", "N&ew", &TfrmAircraft::btnNewClick);
    auto* btnEdit = button("btnEdit", "E&dit", &TfrmAircraft::btnEditClick);
    auto* btnCopy = button("btnCopy", "&Copy", &TfrmAircraft::btnCopyClick);
    auto* btnDel = button("btnDel", "De&lete", &TfrmAircraft::btnDelClick);
    auto* btnSet = button("btnSet", "Se&t", &TfrmAircraft::btnSetClick);
    auto* btnSave = button("btnSave", "&Save", &TfrmAircraft::btnSaveClick);
    auto* btnImport = button("btnImport", "&Import", &TfrmAircraft::btnImportClick);
    btnUpdate_ = button("btnUpdate", "&Update", &TfrmAircraft::btnUpdateClick);
    btnCancel_ = button("btnCancel", "&Cancel", &TfrmAircraft::btnCancelClick);
    // OK calls accept, which reaches done and so the save question.
    btnOK_ = button("btnOK", Txt(SharedText::Ok), &TfrmAircraft::accept);
    auto* btnHelp = button("btnHelp", "Help", &TfrmAircraft::btnHelpClick);
    btnNew->setToolTip("Add a new aircraft");
    btnEdit->setToolTip("Change the selected aircraft");
    btnCopy->setToolTip("Add a new aircraft from the selected one");
    btnDel->setToolTip("Delete the selected aircraft");
    btnSet->setToolTip("Make the selected aircraft the active one");
    btnSave->setToolTip("Save the aircraft file");
    btnImport->setToolTip("Import a FltPln 4.0 aircraft file");
    btnUpdate_->setToolTip("Store the aircraft being edited");
    btnCancel_->setToolTip("Discard the changes being edited");
    btnOK_->setToolTip(Txt(SharedText::HintOk));
    btnHelp->setToolTip(Txt(SharedText::HintHelp));
    // Update and Cancel are left out because they are enabled exactly when these are disabled.
    viewButtons_ = {btnNew, btnEdit, btnCopy, btnDel, btnSet, btnSave, btnImport, btnOK_, btnHelp};

    auto* commands = new QVBoxLayout;
    for (QPushButton* b : {btnNew, btnEdit, btnCopy, btnDel, btnSet}) commands->addWidget(b);
    commands->addSpacing(12);
    commands->addWidget(btnSave);
    commands->addWidget(btnImport);
    commands->addSpacing(12);
    commands->addWidget(btnUpdate_);
    commands->addWidget(btnCancel_);
    commands->addStretch(1);
    commands->addWidget(btnOK_);
    commands->addWidget(btnHelp);

    auto* body = new QHBoxLayout;
    body->addWidget(listBox, 1);
    body->addWidget(buildFields());
    body->addLayout(commands);

    auto* status = new QStatusBar;
    status->setObjectName("StatusBar");
    status->setSizeGripEnabled(false);
    pnlRecords_ = new QLabel;
    pnlRecords_->setObjectName("pnlRecords");
    pnlRecords_->setMinimumWidth(140);
    pnlActive_ = new QLabel;
    pnlActive_->setObjectName("pnlActive");
    status->addWidget(pnlRecords_);
    status->addWidget(pnlActive_, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(status);
    // A zero bottom margin puts the status bar on the window's edge.
    layout->setContentsMargins(9, 9, 9, 0);

    // FormCreate fills widgets, so it must run after all of them exist.
    FormCreate();
}

QWidget* TfrmAircraft::buildFields() {
    edtCraftName_ = new QLineEdit;
    edtCraftName_->setObjectName("edtCraftName");
    // Typing is limited to the length the record's name field holds.
    edtCraftName_->setMaxLength(int(kMaxNameLength));
    edtCraftName_->setMinimumWidth(260);
    lstCraftType_ = new QComboBox;
    lstCraftType_->setObjectName("lstCraftType");
    lstCraftType_->addItems({"Jet", "Turbo-Prop", "Prop"});
    // The placeholder shows when the index is -1, as for a record with no valid type.
    lstCraftType_->setPlaceholderText("(choose a type)");
    connect(lstCraftType_, &QComboBox::currentIndexChanged, this, &TfrmAircraft::lstCraftTypeClick);
    chkHeavy_ = new QCheckBox("Hea&vy aircraft");
    chkHeavy_->setObjectName("chkHeavy");
    chkCopilot_ = new QCheckBox("Co&pilot for take-off");
    chkCopilot_->setObjectName("chkCopilot");

    // Each number field is registered with its range and its AircraftForm member, so form and
    // setForm handle all of them in one loop.
    auto add = [this](const char* name, const char* suffix, int low, int high,
                      int32_t AircraftForm::*value, int step = 1) {
        QSpinBox* edit = numberEdit(name, suffix, step);
        edit->setRange(low, high);
        numbers_.push_back({edit, low, high, value});
        return edit;
    };
    auto* edtCost = add("edtCost", " $/h", 0, 65000, &AircraftForm::cost);
    auto* edtClimbSpeed = add("edtClimbSpeed", " kt", 0, 3000, &AircraftForm::climbSpeed);
    auto* edtClimbRate = add("edtClimbRate", " ft/min", 0, 8000, &AircraftForm::climbRate);
    auto* edtClimbFuel = add("edtClimbFuel", " gal/h", 0, 25000, &AircraftForm::climbFuel);
    auto* edtCruiseSpeed = add("edtCruiseSpeed", " kt", 0, 3000, &AircraftForm::cruiseSpeed);
    auto* edtCruiseFuel = add("edtCruiseFuel", " gal/h", 0, 25000, &AircraftForm::cruiseFuel);
    auto* spnMaxAltitude = add("spnMaxAltitude", " ft", 0, 65000, &AircraftForm::maxAltitude, 100);
    auto* edtDescentSpeed = add("edtDescentSpeed", " kt", 0, 3000, &AircraftForm::descentSpeed);
    auto* edtDescentRate = add("edtDescentRate", " ft/min", 0, 8000, &AircraftForm::descentRate);
    auto* edtDescentFuel = add("edtDescentFuel", " gal/h", 0, 25000, &AircraftForm::descentFuel);
    edtV1_ = speedEdit("edtV1");
    edtVr_ = speedEdit("edtVr");
    edtV2_ = speedEdit("edtV2");

    // The record keeps the slider's value with 0 at the top, the end labelled
    // "100%": the adventure maker shows 100 minus it as the reliability. The
    // keys and the wheel move the handle the way they point.
    sldReliability_ = new QSlider(Qt::Vertical);
    sldReliability_->setObjectName("sldReliability");
    // The inverted appearance puts 0 at the top; the inverted controls keep the keys and wheel
    // moving the handle in the direction they point.
    sldReliability_->setInvertedAppearance(true);
    sldReliability_->setInvertedControls(true);
    sldReliability_->setRange(0, kMaxReliability);
    sldReliability_->setPageStep(10);
    sldReliability_->setTickPosition(QSlider::TicksBothSides);
    sldReliability_->setTickInterval(10);
    sldReliability_->setMinimumHeight(120);

    auto* general = formLayout();
    general->addRow("&Name:", edtCraftName_);
    general->addRow("T&ype:", lstCraftType_);
    general->addRow("Cost per &hour:", edtCost);
    auto* checks = new QHBoxLayout;
    checks->addWidget(chkHeavy_);
    checks->addWidget(chkCopilot_);
    checks->addStretch(1);
    general->addRow(QString(), checks);

    auto* takeoff = new QHBoxLayout;
    // The label buddies let the V&1, V&r and V&2 mnemonics focus their edits.
    const std::pair<const char*, QDoubleSpinBox*> speeds[] = {{"V&1:", edtV1_}, {"V&r:", edtVr_}, {"V&2:", edtV2_}};
    for (const auto& [caption, edit] : speeds) {
        auto* label = new QLabel(caption);
        label->setBuddy(edit);
        takeoff->addWidget(label);
        takeoff->addWidget(edit, 1);
        takeoff->addSpacing(8);
    }

    auto* reliability = new QVBoxLayout;
    auto* top = new QLabel("100%");
    auto* bottom = new QLabel("0%");
    top->setObjectName("lblReliabilityTop");
    bottom->setObjectName("lblReliabilityBottom");
    reliability->addWidget(top, 0, Qt::AlignHCenter);
    reliability->addWidget(sldReliability_, 1, Qt::AlignHCenter);
    reliability->addWidget(bottom, 0, Qt::AlignHCenter);

    auto* climb = formLayout();
    climb->addRow("Speed:", edtClimbSpeed);
    climb->addRow("Rate:", edtClimbRate);
    climb->addRow("Fuel:", edtClimbFuel);
    auto* cruise = formLayout();
    cruise->addRow("Speed:", edtCruiseSpeed);
    cruise->addRow("Fuel:", edtCruiseFuel);
    cruise->addRow("Max. altitude:", spnMaxAltitude);
    auto* descent = formLayout();
    descent->addRow("Speed:", edtDescentSpeed);
    descent->addRow("Rate:", edtDescentRate);
    descent->addRow("Fuel:", edtDescentFuel);

    auto* performance = new QHBoxLayout;
    performance->addWidget(group("Climb", climb));
    performance->addWidget(group("Cruise", cruise));
    performance->addWidget(group("Descent", descent));

    auto* fields = new QWidget;
    auto* layout = new QGridLayout(fields);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(group("Aircraft details", general), 0, 0);
    layout->addWidget(group("Take-off speeds", takeoff), 1, 0);
    layout->addWidget(group("Reliability", reliability), 0, 1, 2, 1);
    layout->addLayout(performance, 2, 0, 1, 2);
    layout->setRowStretch(3, 1);

    editControls_ = {edtCraftName_, lstCraftType_, chkHeavy_, chkCopilot_, edtV1_, edtVr_, edtV2_,
                     sldReliability_};
    for (const NumberField& n : numbers_) editControls_.push_back(n.edit);
    return fields;
}

// ---- loading -----------------------------------------------------------------

void TfrmAircraft::FormCreate() {
    krv::Settings& settings = krv::Settings::Instance();
    // The help file is looked up under the install folder that the settings record.
    const std::string installedTo = settings.readString(krv::SettingsKey, "InstalledTo");
    const std::filesystem::path help = std::filesystem::path(krv::ToHostPath(installedTo)) / "HELP" / "KORVANE.CHM";
    // The path is resolved case-insensitively, so the file is found on case-sensitive file
    // systems.
    helpFile_ = QString::fromStdString(krv::ResolveCaseInsensitive(help.string()));

    path_ = AircraftFilePath(systemFolder_);
    bool converted = false;
    // The callback runs only when a first-version file is about to be converted.
    const auto error = list_.load(path_, [&converted] {
        converted = true;
        ShowInfo(kTxtWillConvert);
    });
    if (error) {
        showFileError(*error);
        // A file that is there but cannot be read is kept; a converted
        // first-version list whose rewrite failed is shown, modified.
        std::error_code ec;
        // The flag is set only when the file exists and could not be read; the next save then
        // moves it aside to ".bad". A missing file, or a failed exists check, keeps nothing.
        keepDamaged_ = !list_.modified() && std::filesystem::exists(path_, ec);
    } else if (converted) {
        // The rewrite changed the file on disk, so the caller is told it was saved.
        saved_ = true;  // the file was rewritten in the current format
    }
    // The active aircraft starts selected; an empty list selects nothing.
    fillList(list_.count() > 0 ? list_.active() : -1);
    applyMode();
}

// ---- showing ------------------------------------------------------------------

int TfrmAircraft::selectedIndex() const {
    const int row = lstViewCraft_->currentRow();
    // currentRow can point at a row that is not selected; only a selected, in-range row counts,
    // and anything else gives -1.
    return (row >= 0 && row < list_.count() && lstViewCraft_->currentItem() &&
            lstViewCraft_->currentItem()->isSelected())
               ? row
               : -1;
}

AircraftForm TfrmAircraft::form() const {
    AircraftForm f;
    f.name = toRecordText(edtCraftName_->text());
    f.typeIndex = lstCraftType_->currentIndex();
    f.heavy = chkHeavy_->isChecked();
    f.copilot = chkCopilot_->isChecked();
    // Every registered field is copied through its member pointer.
    for (const NumberField& n : numbers_) f.*n.value = n.edit->value();
    f.reliability = sldReliability_->value();
    f.v1 = edtV1_->value();
    f.vr = edtVr_->value();
    f.v2 = edtV2_->value();
    return f;
}

void TfrmAircraft::setForm(const AircraftForm& f) {
    edtCraftName_->setText(fromRecordText(f.name));
    lstCraftType_->setCurrentIndex(f.typeIndex);
    chkHeavy_->setChecked(f.heavy);
    chkCopilot_->setChecked(f.copilot);
    for (const NumberField& n : numbers_) {
        const int value = f.*n.value;
        // Ranges are recomputed from the registered low and high each time, so a stored value
        // outside them widens the range only while it is shown. Cost 70000, for example, gives
        // 0..70000 instead of being clamped to 65000.
        n.edit->setRange(std::min(n.low, value), std::max(n.high, value));
        n.edit->setValue(value);
    }
    // Values from the file beyond a control's range widen it while shown, as
    // for the number fields above.
    sldReliability_->setRange(std::min(0, f.reliability), std::max(kMaxReliability, f.reliability));
    sldReliability_->setValue(f.reliability);
    const std::pair<QDoubleSpinBox*, double> speeds[] = {{edtV1_, f.v1}, {edtVr_, f.vr}, {edtV2_, f.v2}};
    for (const auto& [edit, value] : speeds) {
        edit->setRange(std::min(0.0, value), std::max(kMaxTakeoffKnots, value));
        edit->setValue(value);
    }
}

void TfrmAircraft::fillList(int select) {
    {
        // The blocker keeps clear and setCurrentRow from firing lstViewCraftClick for each step;
        // showSelected runs once afterwards.
        const QSignalBlocker block(lstViewCraft_);
        lstViewCraft_->clear();
        for (int i = 0; i < list_.count(); ++i) lstViewCraft_->addItem(fromRecordText(list_.nameAt(i)));
        if (select >= 0 && select < list_.count()) lstViewCraft_->setCurrentRow(select);
    }
    showSelected();
}

void TfrmAircraft::showSelected() {
    const int selected = selectedIndex();
    // With no selection the fields show an empty record.
    setForm(FormFromRecord(selected >= 0 ? list_.at(selected) : AircraftSpec{}));
    updateStatus();
}

void TfrmAircraft::updateStatus() {
    pnlRecords_->setText(QString::fromStdString(list_.recordsText(selectedIndex())));
    pnlActive_->setText(QString::fromStdString(list_.activeText()));
}

void TfrmAircraft::applyMode() {
    const bool edit = editing();
    for (QPushButton* b : viewButtons_) b->setEnabled(!edit);
    btnUpdate_->setEnabled(edit);
    btnCancel_->setEnabled(edit);
    // Enter stores the entry being edited, and otherwise closes with OK.
    btnUpdate_->setDefault(edit);
    btnOK_->setDefault(!edit);
    for (QWidget* w : editControls_) w->setEnabled(edit);
    lstViewCraft_->setEnabled(!edit);
    // The heavy box's enabled state depends on the mode, so it is recomputed here.
    lstCraftTypeClick();
}

void TfrmAircraft::focusField(FormField field) {
    switch (field) {
    case FormField::Name: edtCraftName_->setFocus(); break;
    case FormField::Type: lstCraftType_->setFocus(); break;
    case FormField::V1: edtV1_->setFocus(); break;
    case FormField::Vr: edtVr_->setFocus(); break;
    case FormField::V2: edtV2_->setFocus(); break;
    }
}

void TfrmAircraft::showFileError(const FileError& error) {
    const QString text = QString::fromStdString(error.message);
    // A nonzero code is a system error, shown with its system text.
    if (error.code != 0) ShowSysError(text, error.code);
    else ShowError(text);
}

// ---- commands -------------------------------------------------------------------

void TfrmAircraft::lstViewCraftClick() {
    // While editing, a selection change must not overwrite the fields being edited.
    if (!editing()) showSelected();
}

void TfrmAircraft::lstCraftTypeClick() {
    // Only a jet can be heavy.
    const bool jet = lstCraftType_->currentIndex() == CraftTypeJet - 1;
    // setForm sets the type before the heavy box, so a record's own heavy value still lands after
    // this reset.
    if (!jet) chkHeavy_->setChecked(false);
    chkHeavy_->setEnabled(jet && editing());
}

void TfrmAircraft::startEdit(const std::optional<AircraftForm>& form, const std::string& message) {
    // No form means no valid selection: the message is shown and the mode stays View.
    if (!form) {
        ShowError(QString::fromStdString(message));
        return;
    }
    setForm(*form);
    applyMode();
    edtCraftName_->setFocus();
}

void TfrmAircraft::btnNewClick() { startEdit(list_.beginNew(), {}); }

void TfrmAircraft::btnCopyClick() {
    std::string message;
    const auto f = list_.beginCopy(selectedIndex(), &message);
    startEdit(f, message);
}

void TfrmAircraft::btnEditClick() {
    // Guards the double-click connection, which would otherwise restart an edit.
    if (editing()) return;
    std::string message;
    const auto f = list_.beginEdit(selectedIndex(), &message);
    startEdit(f, message);
}

void TfrmAircraft::btnDelClick() {
    int selected = selectedIndex();
    // On success remove has set selected to the row to show next.
    if (const auto message = list_.remove(selected)) {
        ShowError(QString::fromStdString(*message));
        return;
    }
    fillList(selected);
}

void TfrmAircraft::btnSetClick() {
    if (const auto message = list_.setActive(selectedIndex())) {
        ShowError(QString::fromStdString(*message));
        return;
    }
    // Setting the active aircraft leaves the order unchanged, so only the status needs refreshing.
    updateStatus();
}

bool TfrmAircraft::btnSaveClick() {
    if (keepDamaged_) {
        // The file that could not be read is kept as ".bad" beside the new one.
        std::error_code ec;
        // A file that has disappeared meanwhile is not an error; any other rename failure stops
        // the save.
        std::filesystem::rename(path_, path_ + ".bad", ec);
        if (ec && ec != std::errc::no_such_file_or_directory) {
            showFileError({FormatText(kTxtCannotWrite, path_), ec.value()});
            return false;
        }
        // After the move, later saves overwrite the file directly.
        keepDamaged_ = false;
    }
    const auto error = list_.save(path_, &krv::Settings::Instance());
    // The settings are written after the file: a failure there still leaves
    // the file saved.
    if (!list_.modified()) saved_ = true;
    if (error) showFileError(*error);
    updateStatus();
    // FormCloseQuery uses this result to decide whether the dialog may close.
    return !list_.modified();
}

void TfrmAircraft::btnImportClick() {
    // The dialog's settings are filled in once; its folder and file name carry over to later
    // imports.
    if (importDlg_.filter.isEmpty()) {
        importDlg_.title = "Import";
        importDlg_.filter = "FltPln 4.0 Aircraft Files|*.FPA";
        importDlg_.defaultExt = "FPA";
        importDlg_.mustExist = true;
    }
    importDlg_.owner = this;
    // Both a cancelled choice and a read error show the selected record again and return to View.
    if (!ChooseOpenFile(importDlg_)) {
        btnCancelClick();
        return;
    }
    const QFileInfo chosen(importDlg_.fileName);
    importDlg_.folder = chosen.absolutePath();  // the next import starts there
    importDlg_.fileName = chosen.fileName();
    AircraftSpec imported{};
    if (const auto error = ReadFpaFile(chosen.absoluteFilePath().toStdString(), imported)) {
        showFileError(*error);
        btnCancelClick();
        return;
    }
    startEdit(list_.beginImport(imported), {});
}

void TfrmAircraft::btnUpdateClick() {
    if (!editing()) return;
    // update moves selected to the stored entry's position on success.
    int selected = selectedIndex();
    if (const auto error = list_.update(form(), selected)) {
        // On failure the session stays open and the focus goes to the field at fault.
        ShowError(error->message);
        focusField(error->field);
        return;
    }
    // The list is refilled because a changed name can move the entry.
    fillList(selected);
    applyMode();
    lstViewCraft_->setFocus();
}

void TfrmAircraft::btnCancelClick() {
    list_.cancel();
    showSelected();
    applyMode();
    lstViewCraft_->setFocus();
}

void TfrmAircraft::btnHelpClick() {
    // A missing file gets an error message instead of being handed to the desktop.
    if (!QFileInfo::exists(helpFile_)) {
        ShowError(Txt(SharedText::CantOpen) + helpFile_);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(helpFile_));
}

// ---- closing ----------------------------------------------------------------------

bool TfrmAircraft::FormCloseQuery() {
    if (!list_.modified()) return true;
    // Yes saves, No closes without saving, and any other answer keeps the dialog open.
    switch (Ask(kTxtSaveQuestion, true)) {
    case QMessageBox::Yes:
        // A failed save keeps the dialog open, so the changes are not lost.
        return btnSaveClick();
    case QMessageBox::No: return true;
    default: return false;
    }
}

void TfrmAircraft::done(int result) {
    // accept, reject and the window's close button all end here, so no path skips the question.
    if (!FormCloseQuery()) return;
    QDialog::done(result);
}

void TfrmAircraft::keyPressEvent(QKeyEvent* event) {
    // Escape while editing drops the edit, as "&Cancel" does; otherwise it
    // closes the dialog.
    if (event->key() == Qt::Key_Escape && editing()) {
        btnCancelClick();
        return;
    }
    QDialog::keyPressEvent(event);
}
