/*
 * Builds a four-page preferences dialog, loads every control from the settings, and writes them
 * back on OK or Apply. Its pages are Display, Directories, Behaviour and Colors, with a hint panel
 * and OK, Apply, Cancel and Help buttons. The constructor builds all pages before FormCreate reads
 * the settings into them, then restoreFormStorage reopens the page last used. The colour labels
 * follow ColorSlots by index, and LabelColors and SetLabelColors convert between the labels and a
 * ColorSet through each slot's member pointer. Named colour combinations live in Table; Save, Pack
 * and Load go through it and rebuild the load list afterwards. done stores the active page and
 * hint text before the dialog closes.
 */
#include "tfrmpref.h"

#include "colorlabel.h"

#include "shell/dialogs.h"
#include "shell/programpaths.h"
#include "shell/settingstable.h"
#include "shell/sharedtexts.h"

#include "profile.h"
#include "settings.h"
#include "winpath.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWhatsThis>

#include <algorithm>

namespace {

constexpr char kCaption[] = "Preferences";
// Profile section and keys under which restoreFormStorage and saveFormStorage keep the active
// page's object name and the hint panel text between runs.
constexpr char kSection[] = "PrefPropSheet";
constexpr char kActivePageKey[] = "PageControl.ActivePage";
constexpr char kHintCaptionKey[] = "pnlHint.Caption";

// Prompt and messages used by btnSaveClick when naming, rejecting or replacing a colour
// combination.
constexpr char kSaveCaption[] = "Save color combination";
constexpr char kSavePrompt[] = "Type a color combination name (max. 60 chars.)";
constexpr char kEmptyName[] = "Cannot add empty color selection names";
constexpr char kReplace[] = "Selected color combination already exists.\rReplace?";

// The navaid layers of the check list: caption and settings value.
constexpr std::pair<const char*, const char*> kNavaids[] = {
    {"Airport Zones", "ViewZones"}, {"Airports", "ViewApt"},      {"Atis", "ViewAtis"},
    {"GPS Fixes", "ViewGps"},       {"Ils", "ViewIls"},           {"Inner Markers", "ViewIms"},
    {"Middle Markers", "ViewMms"},  {"Ndb", "ViewNdb"},           {"Outer Markers", "ViewOms"},
    {"Runways", "ViewRwy"},         {"Vor", "ViewVor"},
};

// QString::fromStdString reads the bytes as UTF-8.
QString qs(const std::string& s) { return QString::fromStdString(s); }

// A folder text as it is written: surrounding blanks and one pair of
// surrounding double quotes removed, and the blanks inside those.
std::string cleanFolder(const QString& text) {
    QString s = text.trimmed();
    // A lone quote character is left as it is, because stripping needs at least two characters;
    // for example, `  " C:\FS "  ` becomes `C:\FS`.
    if (s.size() >= 2 && s.startsWith('"') && s.endsWith('"')) s = s.mid(1, s.size() - 2).trimmed();
    return s.toStdString();
}

// Returns the same pointer, so it can wrap a `new` in an assignment. The hint becomes the tool
// tip, which ShowHelp later shows as pop-up help, so an empty hint leaves the control without one.
template <class W>
W* named(W* w, const char* name, const QString& hint = {}) {
    w->setObjectName(name);
    if (!hint.isEmpty()) w->setToolTip(hint);
    return w;
}

QGroupBox* group(const char* caption, QLayout* body) {
    // The group box takes ownership of the layout it is given.
    auto* g = new QGroupBox(caption);
    g->setLayout(body);
    return g;
}

}  // namespace

TfrmPref::TfrmPref(QWidget* parent) : QDialog(parent) {
    setObjectName("frmPref");
    setWindowTitle(kCaption);

    // The tab widget must exist before the build functions run, because each one adds its own tab
    // to it.
    PageControl = named(new QTabWidget, "PageControl");
    buildDisplayPage();
    buildDirectoriesPage();
    buildBehaviourPage();
    buildColorsPage();
    pnlHint = named(new QLabel, "pnlHint");
    pnlHint->setFrameShape(QFrame::Panel);
    pnlHint->setFrameShadow(QFrame::Sunken);
    pnlHint->setMargin(3);
    // The hint panel always shows the tool tip of the current tab.
    connect(PageControl, &QTabWidget::currentChanged, this,
            [this](int page) { pnlHint->setText(PageControl->tabToolTip(page)); });

    auto push = [&](const char* name, const QString& caption, const QString& hint) {
        auto* b = named(new QPushButton(caption), name, hint);
        // With auto-default off, a focused button does not take over the Enter key, so Enter keeps
        // triggering OK, which is the default button.
        b->setAutoDefault(false);
        return b;
    };
    btnOk = push("btnOk", Txt(SharedText::Ok), Txt(SharedText::HintOk));
    btnOk->setDefault(true);
    btnApply = push("btnApply", "&Apply", Txt(SharedText::HintApply));
    btnCancel = push("btnCancel", Txt(SharedText::Cancel), Txt(SharedText::HintCancel));
    btnHelp = push("btnHelp", Txt(SharedText::Help), Txt(SharedText::HintHelp));
    // The help button takes no focus, so it tells about the control that has it.
    btnHelp->setFocusPolicy(Qt::NoFocus);
    connect(btnOk, &QPushButton::clicked, this, &TfrmPref::btnOkClick);
    connect(btnApply, &QPushButton::clicked, this, &TfrmPref::btnApplyClick);
    // Cancel writes nothing, but it still goes through done, so the active page is remembered.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, &TfrmPref::btnHelpClick);
    // F1 (the platform's help key) runs the same help as the button, for the focused control.
    auto* f1 = new QShortcut(QKeySequence::HelpContents, this);
    connect(f1, &QShortcut::activated, this, &TfrmPref::btnHelpClick);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {btnOk, btnApply, btnCancel, btnHelp}) buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);
    layout->addWidget(pnlHint);
    layout->addLayout(buttons);
    // The dialog is fixed to its layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The settings are loaded before the page is restored. The hint is then set by hand because
    // restoring to the current index emits no currentChanged signal.
    FormCreate();
    restoreFormStorage();
    pnlHint->setText(PageControl->tabToolTip(PageControl->currentIndex()));
}

// ---- the pages ----

void TfrmPref::buildDisplayPage() {
    tabDisplay = named(new QWidget, "tabDisplay");
    chkNavaids = named(new QListWidget, "chkNavaids", "Set navaids type to display by default upon start-up");
    for (const auto& [caption, value] : kNavaids) {
        auto* item = new QListWidgetItem(caption, chkNavaids);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // The settings value name travels with the item, so after sorting FormCreate and
        // WriteSettings still find each navaid's key regardless of where it sits.
        item->setData(Qt::UserRole, value);
        item->setCheckState(Qt::Unchecked);
    }
    chkNavaids->setSortingEnabled(true);
    // Items are ordered by caption, in ascending order.
    chkNavaids->sortItems();
    chkNavaids->setMinimumWidth(170);
    auto* navaids = new QVBoxLayout;
    navaids->addWidget(chkNavaids);

    chkFlatMap = named(new QRadioButton("Flat view"), "chkFlatMap");
    chkRoundView = named(new QRadioButton("Round view"), "chkRoundView");
    chkGrid = named(new QCheckBox("&Show Grid"), "chkGrid");
    cchkMap = named(new QCheckBox("S&how Map"), "cchkMap");
    chkLargeSymbols = named(new QCheckBox("&Large symbols"), "chkLargeSymbols");
    // The two radio buttons share a parent and so are exclusive, which means any switch of view
    // toggles chkRoundView; one connection covers both directions.
    connect(chkRoundView, &QRadioButton::toggled, this, &TfrmPref::projectionChanged);
    auto* map = new QVBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{chkFlatMap, chkRoundView, chkGrid, cchkMap, chkLargeSymbols})
        map->addWidget(w);

    chkVawys = named(new QCheckBox("&Victor airways"), "chkVawys");
    chkJroutes = named(new QCheckBox("&J-Routes"), "chkJroutes");
    auto* routing = new QVBoxLayout;
    routing->addWidget(chkVawys);
    routing->addWidget(chkJroutes);
    chkTips = named(new QCheckBox("&Display at startup"), "chkTips");
    auto* tips = new QVBoxLayout;
    tips->addWidget(chkTips);
    // It has the same caption as chkTips but a different mnemonic letter, so each box keeps its
    // own accelerator.
    chkSplashScreen = named(new QCheckBox("Displa&y at startup"), "chkSplashScreen");
    auto* splash = new QVBoxLayout;
    splash->addWidget(chkSplashScreen);

    auto* right = new QVBoxLayout;
    right->addWidget(group("Map", map));
    right->addWidget(group("Routing", routing));
    right->addWidget(group("Tip of the day", tips));
    right->addWidget(group("Splash Screen", splash));
    right->addStretch(1);
    auto* page = new QHBoxLayout(tabDisplay);
    page->addWidget(group("Navaids", navaids));
    page->addLayout(right);
    PageControl->addTab(tabDisplay, "Display");
    PageControl->setTabToolTip(PageControl->indexOf(tabDisplay), "Map display setup");
}

void TfrmPref::buildDirectoriesPage() {
    tabDirectories = named(new QWidget, "tabDirectories");
    // A folder edit: the text, and a button at its end that browses for a
    // folder starting at the folder typed.
    auto folderEdit = [this](const char* name, const QString& title, const QString& hint = {}) {
        auto* edit = named(new QLineEdit, name, hint);
        edit->setMinimumWidth(380);
        // The browse button sits inside the edit, at its trailing end.
        QAction* browse = edit->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
        browse->setToolTip("Browse");
        connect(browse, &QAction::triggered, this, [this, edit, title] {
            FileDialogOptions dlg;
            dlg.title = title;
            // The folder dialog starts from the typed text after quotes and blanks are removed and
            // the path is converted to host form.
            dlg.folder = qs(krv::ToHostPath(cleanFolder(edit->text())));
            dlg.owner = this;
            // The edit is replaced only when ChooseFolder reports a choice; on cancel the typed
            // text stays.
            if (ChooseFolder(dlg)) edit->setText(dlg.folder);
        });
        return edit;
    };
    edtPlugsPath = folderEdit("edtPlugsPath", "Plug-Ins Path");
    edtFsPath = folderEdit("edtFsPath", "Flight Simulator Path",
                           "Path where Flight Simulator is located. This field is mandatory and *path* must exist");
    edtPlanPath = folderEdit("edtPlanPath", "Flight plans path");

    auto* page = new QVBoxLayout(tabDirectories);
    for (const auto& [caption, edit] : {std::pair<const char*, QLineEdit*>{"Plug-Ins &Path", edtPlugsPath},
                                        {"Flight &Simulator Path", edtFsPath},
                                        {"Flight p&lans path", edtPlanPath}}) {
        auto* label = new QLabel(caption);
        // The mnemonic in each caption moves focus to its edit.
        label->setBuddy(edit);
        page->addWidget(label);
        page->addWidget(edit);
        page->addSpacing(6);
    }
    page->addStretch(1);
    PageControl->addTab(tabDirectories, "Directories");
    PageControl->setTabToolTip(PageControl->indexOf(tabDirectories), "Directories setup");
}

void TfrmPref::buildBehaviourPage() {
    tabBehaviour = named(new QWidget, "tabBehaviour");
    cmbFonts = named(new QFontComboBox, "cmbFonts");
    spnFontSize = named(new QSpinBox, "spnFontSize");
    // A stored FontSize outside 1..100 is clamped by the spin box when FormCreate sets it.
    spnFontSize->setRange(1, 100);
    spnFontSize->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    spnFontSize->setMinimumWidth(70);
    auto* font = new QFormLayout;
    font->addRow("&Font:", cmbFonts);
    font->addRow("Si&ze:", spnFontSize);
    auto* page = new QVBoxLayout(tabBehaviour);
    page->addWidget(group("Default Font for Map", font));
    page->addStretch(1);
    PageControl->addTab(tabBehaviour, "Behaviour");
    PageControl->setTabToolTip(PageControl->indexOf(tabBehaviour), "Program behaviour setup");
}

void TfrmPref::buildColorsPage() {
    tabColors = named(new QWidget, "tabColors");
    auto* labels = new QGridLayout;
    labels->setHorizontalSpacing(12);
    labels->setVerticalSpacing(0);
    // The labels are laid out column by column in two columns, with the row count rounded up. With
    // 26 slots there are 13 rows, so slot 13 lands at row 0, column 1 and slot 25 at row 12,
    // column 1.
    const int rows = int(ColorSlots.size() + 1) / 2;
    for (size_t i = 0; i < ColorSlots.size(); ++i) {
        ColorLabels[i] = named(new TColorLabel(ColorSlots[i].caption), ColorSlots[i].label);
        labels->addWidget(ColorLabels[i], int(i) % rows, int(i) / rows);
    }

    btnReset = named(new QPushButton("&Reset"), "btnReset", "Reset colors to KRV default");
    btnSave = named(new QPushButton("&Save"), "btnSave", "Save current color combination");
    btnPack = named(new QPushButton("&Pack"), "btnPack", "Pack and optimize colors-combination entries database");
    cmbLoad = named(new QComboBox, "cmbLoad", "Load a previously saved color combination");
    cmbLoad->setMinimumWidth(150);
    cmbLoad->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    auto* loadLabel = new QLabel("&Load:");
    loadLabel->setBuddy(cmbLoad);
    for (QPushButton* b : {btnReset, btnSave, btnPack}) b->setAutoDefault(false);
    connect(btnReset, &QPushButton::clicked, this, &TfrmPref::btnResetClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmPref::btnSaveClick);
    connect(btnPack, &QPushButton::clicked, this, &TfrmPref::btnPackClick);
    // activated fires only on a user choice, so the programmatic clearing and refilling in
    // fillLoadList never loads a combination.
    connect(cmbLoad, &QComboBox::activated, this, &TfrmPref::cmbLoadChange);

    auto* commands = new QVBoxLayout;
    for (QPushButton* b : {btnReset, btnSave, btnPack}) commands->addWidget(b);
    commands->addSpacing(12);
    commands->addWidget(loadLabel);
    commands->addWidget(cmbLoad);
    commands->addStretch(1);
    auto* page = new QHBoxLayout(tabColors);
    page->addLayout(labels, 1);
    page->addSpacing(8);
    page->addLayout(commands);
    PageControl->addTab(tabColors, "Colors");
    PageControl->setTabToolTip(PageControl->indexOf(tabColors), "Colors setup");
}

// ---- opening ----

void TfrmPref::FormCreate() {
    chkSplashScreen->setChecked(settings::ReadBool("SplashScreen", true));
    const int fontIndex = settings::ReadInt("FontIndex", 0);
    // A stored index outside the current font list falls back to the first font.
    cmbFonts->setCurrentIndex(fontIndex >= 0 && fontIndex < cmbFonts->count() ? fontIndex : 0);
    spnFontSize->setValue(settings::ReadInt("FontSize", 8));
    edtFsPath->setText(qs(settings::ReadString("FsPath")));
    edtPlanPath->setText(qs(settings::ReadString("PlanPath")));
    edtPlugsPath->setText(qs(settings::ReadString("PluginsPath")));
    for (int i = 0; i < chkNavaids->count(); ++i) {
        QListWidgetItem* item = chkNavaids->item(i);
        // Each navaid is read under the key held in its item and defaults to off.
        const bool on = settings::ReadBool(item->data(Qt::UserRole).toString().toStdString(), false);
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    chkTips->setChecked(settings::ReadBool("ShowTips", false));
    // The round view exactly when "ViewRound" is set, as the map starts.
    const bool round = settings::ReadBool("ViewRound", false);
    // The grid box gets its stored state before the view is chosen. Checking the round view then
    // fires projectionChanged, which saves that state and disables the box. The explicit call
    // after it changes nothing in the flat case, where no toggle happens.
    gridWanted_ = settings::ReadBool("ViewGrid", false);
    chkGrid->setChecked(gridWanted_);
    (round ? chkRoundView : chkFlatMap)->setChecked(true);
    projectionChanged();
    cchkMap->setChecked(settings::ReadBool("ViewMap", false));
    chkVawys->setChecked(settings::ReadBool("ShowVAwys", false));
    chkJroutes->setChecked(settings::ReadBool("ShowJRoutes", false));
    chkLargeSymbols->setChecked(settings::ReadBool("LargeSymbols", false));

    // The labels show the stored colours, or the defaults when none are stored.
    SetLabelColors(ReadColorsOrDefault(krv::Settings::Instance()));

    if (!Table.open(ColorTablePath())) showTableError();
    // When the table cannot be opened, Save, Pack and Load are disabled; Reset still works.
    for (QWidget* w : std::initializer_list<QWidget*>{btnSave, btnPack, cmbLoad}) w->setEnabled(Table.isOpen());
    fillLoadList();
}

std::string TfrmPref::ColorTablePath() {
    std::string folder = settings::ReadString("ProgramPath");
    // If ProgramPath is empty, the system folder is used; otherwise the stored path is converted
    // to host form and given a trailing separator.
    folder = folder.empty() ? SystemFolder() : WithSlash(krv::ToHostPath(folder));
    return ProgramEntry(folder, ColorTableFile);
}

void TfrmPref::projectionChanged() {
    // The grid goes with the flat view: disabled and shown off in the round
    // view, its state back when the flat view is chosen again.
    const bool flat = !chkRoundView->isChecked();
    // When the enabled state already matches the view, the call does nothing, so a repeat call
    // cannot overwrite gridWanted_ with the forced-off state. For example, going flat with the
    // grid on to round stores true and unchecks the box, and going back to flat checks it again.
    if (flat == chkGrid->isEnabled()) return;
    if (!flat) gridWanted_ = chkGrid->isChecked();
    chkGrid->setEnabled(flat);
    chkGrid->setChecked(flat && gridWanted_);
}

ColorSet TfrmPref::LabelColors() const {
    // Starting from the defaults means that any ColorSet member not covered by a slot keeps its
    // default value.
    ColorSet set = DefaultColorSet;
    for (size_t i = 0; i < ColorSlots.size(); ++i) set.*ColorSlots[i].member = ColorLabels[i]->Color();
    return set;
}

void TfrmPref::SetLabelColors(const ColorSet& set) {
    for (size_t i = 0; i < ColorSlots.size(); ++i) ColorLabels[i]->SetColor(set.*ColorSlots[i].member);
}

// ---- OK, Apply ----

bool TfrmPref::WriteSettings() {
    // Each write comes first in `write && ok`, so every value is still attempted after a failure
    // and ok only remembers that one failed.
    bool ok = true;
    auto flag = [&](const char* name, bool value) { ok = settings::WriteBool(name, value) && ok; };
    auto text = [&](const char* name, const std::string& value) { ok = settings::WriteString(name, value) && ok; };
    flag("SplashScreen", chkSplashScreen->isChecked());
    ok = settings::WriteInt("FontIndex", std::max(cmbFonts->currentIndex(), 0)) && ok;
    ok = settings::WriteInt("FontSize", spnFontSize->value()) && ok;
    text("FsPath", cleanFolder(edtFsPath->text()));
    text("PlanPath", cleanFolder(edtPlanPath->text()));
    text("PluginsPath", cleanFolder(edtPlugsPath->text()));
    for (int i = 0; i < chkNavaids->count(); ++i) {
        const QListWidgetItem* item = chkNavaids->item(i);
        ok = settings::WriteBool(item->data(Qt::UserRole).toString().toStdString(),
                                 item->checkState() == Qt::Checked) &&
             ok;
    }
    flag("ShowTips", chkTips->isChecked());
    // Both view flags are written, one the inverse of the other.
    flag("ViewFlat", chkFlatMap->isChecked());
    flag("ViewRound", chkRoundView->isChecked());
    // In the round view the grid is written as off, even when gridWanted_ holds it on.
    flag("ViewGrid", chkGrid->isEnabled() && chkGrid->isChecked());
    flag("ViewMap", cchkMap->isChecked());
    flag("ShowVAwys", chkVawys->isChecked());
    flag("ShowJRoutes", chkJroutes->isChecked());
    flag("LargeSymbols", chkLargeSymbols->isChecked());
    krv::Settings& store = krv::Settings::Instance();
    ok = WriteColorSet(store, LabelColors()) && ok;
    // The signal is emitted even when some write failed.
    emit SettingsWritten();
    if (!ok) ShowSysError("Can't write " + qs(store.file().string()), store.lastError());
    return ok;
}

void TfrmPref::btnOkClick() {
    // OK closes only when every write succeeded; otherwise the dialog stays open after the error
    // has been shown.
    if (WriteSettings()) accept();
}

// The result is ignored here because WriteSettings has already shown any error.
void TfrmPref::btnApplyClick() { WriteSettings(); }

// ---- colours and their combinations ----

void TfrmPref::btnResetClick() { SetLabelColors(DefaultColorSet); }

void TfrmPref::fillLoadList() {
    cmbLoad->clear();
    // Names are read as Latin-1 bytes, the same encoding btnSaveClick stores and cmbLoadChange
    // looks up.
    for (const std::string& name : Table.names()) cmbLoad->addItem(QString::fromLatin1(name.data(), qsizetype(name.size())));
    // With nothing selected, choosing any entry, the first included, raises activated and loads
    // it.
    cmbLoad->setCurrentIndex(-1);
}

void TfrmPref::showTableError() {
    const QString text = qs(Table.errorText());
    // A nonzero code is shown with the system's text for it; otherwise only the table's own
    // message is shown.
    if (Table.errorCode() != 0)
        ShowSysError(text, Table.errorCode());
    else
        ShowError(text);
}

void TfrmPref::btnSaveClick() {
    QString name;
    // If the prompt is cancelled, nothing is saved.
    if (!InputQuery(kSaveCaption, kSavePrompt, name)) return;
    // The name is trimmed and converted to Latin-1, so a name of blanks only counts as empty.
    const QByteArray latin1 = name.trimmed().toLatin1();
    if (latin1.isEmpty()) {
        ShowError(kEmptyName);
        return;
    }
    const std::string_view typed(latin1.constData(), size_t(latin1.size()));
    const int existing = Table.find(typed);
    // Replacing an existing name needs an explicit Yes; any other answer leaves the table
    // untouched.
    if (existing >= 0 && Ask(kReplace) != QMessageBox::Yes) return;
    // store receives the found record, or the negative result when the name is new.
    if (!Table.store(typed, LabelColors(), existing)) showTableError();
    // The list is rebuilt even after a failed store, so it always shows what the table holds.
    fillLoadList();
}

void TfrmPref::btnPackClick() {
    if (!Table.pack()) showTableError();
    // The list is rebuilt after packing, whether or not the pack succeeded.
    fillLoadList();
}

void TfrmPref::cmbLoadChange(int index) {
    // An index of -1 means no entry is chosen.
    if (index < 0) return;
    const QByteArray name = cmbLoad->itemText(index).toLatin1();
    // The record is found again by name rather than by list position, so the combo order need not
    // match the record numbers.
    const int record = Table.find(std::string_view(name.constData(), size_t(name.size())));
    if (record < 0) return;
    // Table.load fills a set that starts as the colours the labels show now.
    ColorSet set = LabelColors();
    Table.load(record, set);
    SetLabelColors(set);
}

// ---- help ----

void TfrmPref::btnHelpClick() { ShowHelp(focusWidget()); }

void TfrmPref::ShowHelp(QWidget* control) {
    // Only these control kinds get their tool tip as a pop-up. A null focus widget fails every
    // cast, has no hint, and falls through to the help file.
    const bool popupKind = qobject_cast<QAbstractButton*>(control) || qobject_cast<QAbstractSpinBox*>(control) ||
                           qobject_cast<QComboBox*>(control) || qobject_cast<QLineEdit*>(control) ||
                           qobject_cast<QListWidget*>(control);
    const QString hint = control ? control->toolTip() : QString();
    if (popupKind && !hint.isEmpty()) {
        // The pop-up appears at the control's centre.
        QWhatsThis::showText(control->mapToGlobal(control->rect().center()), hint, control);
        return;
    }
    // If InstalledTo is empty, the program folder is used as the base.
    std::string base = settings::ReadString("InstalledTo");
    base = base.empty() ? ProgramFolder() : WithSlash(krv::ToHostPath(base));
    // The help path is resolved without regard to letter case.
    const QString help = qs(krv::ResolveCaseInsensitive(base + "HELP/KORVANE.CHM"));
    // If the help file is missing, the error shows its full path.
    if (!QFileInfo::exists(help)) {
        ShowError(Txt(SharedText::CantOpen) + help);
        return;
    }
    // The help file is opened by the desktop's handler for its file type.
    QDesktopServices::openUrl(QUrl::fromLocalFile(help));
}

// ---- the page kept between runs ----

void TfrmPref::restoreFormStorage() {
    krv::Profile ini(KorvaneIniPath());
    const QString page = qs(ini.readString(kSection, kActivePageKey));
    // The tab whose object name matches is selected; an empty or unknown name leaves the first
    // page showing.
    for (int i = 0; i < PageControl->count(); ++i)
        if (!page.isEmpty() && PageControl->widget(i)->objectName() == page) PageControl->setCurrentIndex(i);
}

void TfrmPref::saveFormStorage() {
    krv::Profile ini(KorvaneIniPath());
    // The page's object name is stored, not its index, so restoreFormStorage finds it by name. The
    // hint text is stored alongside it.
    bool ok = ini.writeString(kSection, kActivePageKey, PageControl->currentWidget()->objectName().toStdString());
    ok = ini.writeString(kSection, kHintCaptionKey, pnlHint->text().toStdString()) && ok;
    // A failure here is only logged; closing the dialog goes ahead.
    if (!ok) qWarning("Preferences: the active page was not saved to %s", ini.path().c_str());
}

void TfrmPref::done(int result) {
    // done runs for both accept and reject, so the page is remembered however the dialog closes.
    saveFormStorage();
    QDialog::done(result);
}
