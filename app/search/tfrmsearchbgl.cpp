/*
 * Builds and runs the navaids database window: a one-column table over NavaidListModel, which
 * reads the engine's record array through the window's IndexList, with panes for the selected
 * record and its runways. The constructor creates the controls, wires the commands, restores the
 * placement and the sort choice, then fills IndexList either from the map filter or from the query
 * text. Every refill or reorder goes through listChanged, which resets the model, the find
 * position and the shown-details cache before redrawing the panes. Closing through done saves the
 * placement and empties the list, and is refused while an export runs.
 */
#include "tfrmsearchbgl.h"

#include "navmemo.h"
#include "navsymbols.h"
#include "runways.h"

#include "profile.h"
#include "shell/coordtext.h"
#include "shell/dialogs.h"
#include "shell/formplacement.h"
#include "shell/programpaths.h"
#include "shell/settingstable.h"
#include "shell/sharedtexts.h"

#include <QApplication>
#include <QAction>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr char kCaption[] = "Navaids database";
constexpr char kPlacementSection[] = "SearchBgl";
// Holds the int of the SortMethod checked at close; the constructor turns any value other than
// Name or Kind into by-ID.
constexpr char kSortKey[] = "grpSortMethods.ItemIndex";
constexpr char kSelectFirst[] = "Please select a navaid first";
constexpr char kAlreadyInPlan[] = "Navaid already exists in flight plan.";
constexpr char kEndOfSearch[] = "End of search";
constexpr char kCantCloseExporting[] = "Can't close window while I am exporting data";
// The %d receives IndexList.Count(), the number of rows listed when a fill reports that it did not
// complete.
constexpr char kOutOfMemory[] = "Not enough memory to list every navaid: %d are listed";

// Turns the UTF-8 strings of the formatting helpers (RowText, MemoLines, pane texts) into QString.
QString qs(const std::string& utf8) { return QString::fromStdString(utf8); }

// A text the user typed as the single-byte form of the records, lower case.
std::string recordTextOf(const QString& text) { return LowerAscii(text.toLatin1().toStdString()); }

}  // namespace

// Works on a copy, so a cancelled or empty answer leaves TEXT exactly as the caller passed it.
bool AskSearchText(QString& text) {
    QString value = text;
    if (!InputQuery(SearchQueryCaption, SearchQueryPrompt, value) || value.isEmpty()) return false;
    text = value.toLower();
    return true;
}

// ---- the list's rows ----------------------------------------------------------

NavaidListModel::NavaidListModel(const NavIndexList& list, QObject* parent)
    : QAbstractTableModel(parent), list_(list) {}

// Flat table: only the invisible root has rows, and a valid parent gets 0, as Qt's table models
// require.
int NavaidListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : list_.Count(); }

int NavaidListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 1; }

// Each request re-reads the database pointer and bounds-checks the index taken from the list, so a
// row whose index is out of range draws empty instead of reading outside the array.
QVariant NavaidListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= list_.Count()) return {};
    // Other roles stay empty, so the view uses its default font, colours and alignment.
    if (role != Qt::DisplayRole && role != Qt::DecorationRole && role != Qt::ToolTipRole) return {};
    const BglItem* items = GetNavDatabasePtr();
    const int32_t i = list_[index.row()];
    if (!items || i < 0 || i >= GetBglItemsCount()) return {};
    const BglItem& r = items[i];
    if (role == Qt::DecorationRole) {
        const QImage& symbol = NavSymbol(r.Type);
        // A null image becomes an empty QVariant, so the row draws no icon rather than an empty
        // one.
        return symbol.isNull() ? QVariant() : QVariant(symbol);
    }
    return qs(RowText(r));
}

QVariant NavaidListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole) return QStringLiteral(" ID @ Name");
    return {};
}

// Only the plain starts-with display search from column 0 takes the fast path; any other role,
// flag set, empty text or start column goes to the base implementation, which formats every row it
// visits.
QModelIndexList NavaidListModel::match(const QModelIndex& start, int role, const QVariant& value, int hits,
                                       Qt::MatchFlags flags) const {
    const QString text = value.toString();
    // The wrap bit is removed so only the kind of match is compared; wrap itself decides how many
    // rows are scanned below.
    const Qt::MatchFlags plain = flags & ~Qt::MatchWrap;
    if (role != Qt::DisplayRole || plain != Qt::MatchStartsWith || text.isEmpty() || !start.isValid() ||
        start.column() != 0)
        return QAbstractTableModel::match(start, role, value, hits, flags);
    const BglItem* items = GetNavDatabasePtr();
    const int itemCount = items ? GetBglItemsCount() : 0;
    const QChar first = text.front().toUpper();
    const int count = list_.Count();
    // With wrap every row is visited once: count 10, start row 7 gives rows 7, 8, 9, 0 … 6.
    // Without wrap only rows 7 to 9 are visited; an empty list gives zero rows, so the modulo
    // below never divides by zero.
    const int rows = flags.testFlag(Qt::MatchWrap) ? count : count - start.row();
    QModelIndexList found;
    // A negative hits asks for every match, as in Qt's own match.
    for (int k = 0; k < rows && (hits < 0 || found.size() < hits); ++k) {
        const int row = (start.row() + k) % count;
        const int32_t i = list_[row];
        if (i < 0 || i >= itemCount) continue;
        // The row starts with the upper-cased ident.
        if (QChar::fromLatin1(items[i].Id[0]).toUpper() != first) continue;
        // Only rows whose first ident character matches pay for RowText; the comparison ignores
        // case, so a typed "k" finds a row starting with "K".
        if (qs(RowText(items[i])).startsWith(text, Qt::CaseInsensitive)) found << index(row, 0);
    }
    return found;
}

// The model keeps no copy of the list: list_ refers to the window's IndexList, and a reset only
// makes the view ask again for the row count and the rows it draws, and drops its selection.
void NavaidListModel::Reload() {
    beginResetModel();
    endResetModel();
}

// ---- the find dialog ------------------------------------------------------------

TfrmFindNavaid::TfrmFindNavaid(QWidget* parent) : QDialog(parent) {
    setObjectName("dlgFind");
    setWindowTitle("Find");
    auto* label = new QLabel("Fi&nd what:", this);
    edtFind = new QLineEdit(this);
    edtFind->setObjectName("edtFind");
    label->setBuddy(edtFind);
    btnFindNext = new QPushButton("&Find Next", this);
    btnFindNext->setObjectName("btnFindNext");
    btnFindNext->setDefault(true);
    // Disabled until text is typed; the textChanged connection below keeps it in step with the
    // edit.
    btnFindNext->setEnabled(false);
    btnFindCancel = new QPushButton("Cancel", this);
    btnFindCancel->setObjectName("btnFindCancel");
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(edtFind, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btnFindNext);
    buttons->addWidget(btnFindCancel);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(row, 1);
    layout->addLayout(buttons);
    connect(edtFind, &QLineEdit::textChanged, this, [this](const QString& t) { btnFindNext->setEnabled(!t.isEmpty()); });
    connect(btnFindNext, &QPushButton::clicked, this, [this] {
        // Emits only for a non-empty text, the same rule that enables the button.
        if (!edtFind->text().isEmpty()) emit findNext(edtFind->text());
    });
    // Reject only hides the dialog; the window keeps it in dlgFind and shows it again on the next
    // Find.
    connect(btnFindCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// ---- the window -----------------------------------------------------------------

TfrmSearchBgl::TfrmSearchBgl(const QString& query, const MapFilter& filter, SearchContext context, QWidget* parent)
    : QDialog(parent), Query(query), filter_(filter), context_(std::move(context)) {
    setObjectName("TfrmSearchBgl");
    setWindowTitle(kCaption);
    createControls();
    connectCommands();
    // A default size set before the placement is restored, so a saved placement overrides it.
    resize(820, 540);
    krv::Profile ini(KorvaneIniPath());
    RestoreFormPlacement(*this, ini, kPlacementSection);
    const int method = ini.readInt(kPlacementSection, kSortKey, int(SortMethod::Id));
    (method == int(SortMethod::Name) ? rbSortName : method == int(SortMethod::Kind) ? rbSortKind : rbSortId)
        ->setChecked(true);
    // Runs after the controls exist, because listChanged resets the model and writes the panes.
    fillList();
}

TfrmSearchBgl::~TfrmSearchBgl() { Closing = true; }

void TfrmSearchBgl::createControls() {
    lstSearch = new QTableView(this);
    lstSearch->setObjectName("lstSearch");
    // The model reads IndexList by reference, so every change to IndexList must be followed by
    // model->Reload().
    model = new NavaidListModel(IndexList, this);
    lstSearch->setModel(model);
    lstSearch->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstSearch->setSelectionMode(QAbstractItemView::SingleSelection);
    lstSearch->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstSearch->setShowGrid(false);
    lstSearch->setWordWrap(false);
    lstSearch->setIconSize(QSize(NavSymbolSize, NavSymbolSize));
    lstSearch->setContextMenuPolicy(Qt::CustomContextMenu);
    // Tab leaves the list instead of moving from cell to cell.
    lstSearch->setTabKeyNavigation(false);
    // Every row has the same height, so a list of millions of rows costs
    // nothing until rows are drawn.
    QHeaderView* rows = lstSearch->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // The taller of symbol + 2 and font height + 4: with a 16-pixel symbol and a 13-pixel font,
    // max(18, 17) = 18 pixels.
    rows->setDefaultSectionSize(std::max(NavSymbolSize + 2, lstSearch->fontMetrics().height() + 4));
    QHeaderView* header = lstSearch->horizontalHeader();
    header->setStretchLastSection(true);
    // Headers do not sort on click; the order changes only through the Sort button.
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    auto group = [this](const char* name, const char* title) {
        auto* g = new QGroupBox(title, this);
        g->setObjectName(name);
        return g;
    };
    QGroupBox* grpData = group("grpNavaidData", "Navaid Data");
    memDb = new QPlainTextEdit(grpData);
    memDb->setObjectName("memDb");
    memDb->setReadOnly(true);
    memDb->setLineWrapMode(QPlainTextEdit::NoWrap);
    (new QVBoxLayout(grpData))->addWidget(memDb);

    QGroupBox* grpRunways = group("grpRunways", "Runways data");
    lstRunways = new QTreeWidget(grpRunways);
    lstRunways->setObjectName("lstRunways");
    // Five columns, one for each string of a RunwayRow filled in showRunways.
    lstRunways->setColumnCount(5);
    lstRunways->setHeaderLabels({"ID", "Length", "Width", "Hdg", "ILS"});
    lstRunways->setRootIsDecorated(false);
    lstRunways->setUniformRowHeights(true);
    lstRunways->setAllColumnsShowFocus(true);
    lstRunways->header()->setStretchLastSection(true);
    // The window's eventFilter watches focus on this list to show and hide the runway's location.
    lstRunways->installEventFilter(this);
    lblRwyLocation = new QLabel(grpRunways);
    lblRwyLocation->setObjectName("lblRwyLocation");
    // Hidden until a runway becomes current while the list has the focus.
    lblRwyLocation->hide();
    auto* rwyLayout = new QVBoxLayout(grpRunways);
    rwyLayout->addWidget(lstRunways, 1);
    rwyLayout->addWidget(lblRwyLocation);

    grpSortMethods = group("grpSortMethods", "Sort methods");
    rbSortName = new QRadioButton("by &Name", grpSortMethods);
    rbSortName->setObjectName("rbSortName");
    rbSortId = new QRadioButton("by &ID", grpSortMethods);
    rbSortId->setObjectName("rbSortId");
    rbSortKind = new QRadioButton("by Navaid &Kind", grpSortMethods);
    rbSortKind->setObjectName("rbSortKind");
    auto* sortLayout = new QHBoxLayout(grpSortMethods);
    for (QRadioButton* b : {rbSortName, rbSortId, rbSortKind}) sortLayout->addWidget(b);

    auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        // Keeps a button from becoming the dialog's default when it takes focus, so Enter in the
        // list does not press it.
        b->setAutoDefault(false);
        return b;
    };
    btnSort = button("btnSort", "&Sort");
    btnFind = button("btnFind", "&Find");
    btnCenter = button("btnCenter", "&Center");
    btnToPlan = button("btnToPlan", "&To Plan");
    btnQuery = button("btnQuery", "&Query");
    btnExport = button("btnExport", "&Export");
    btnCancel = button("btnCancel", "Cancel");
    mnuExport = new QMenu(btnExport);
    mnuExport->setObjectName("mnuExport");
    auto exportItem = [this](const char* name, const char* caption) {
        QAction* a = mnuExport->addAction(caption);
        a->setObjectName(name);
        return a;
    };
    mnuExportComma = exportItem("mnuExportComma", "&Comma delimited file");
    mnuExportFltPln = exportItem("mnuExportFltPln", "&Flight Planner 4.0b (slow!)");
    mnuExportSquawkBox = exportItem("mnuExportSquawkBox", "&SquawkBox");
    mnuExportEfis98 = exportItem("mnuExportEfis98", "&Efis 98");
    mnuExportNavDash = exportItem("mnuExportNavDash", "&NavDash (slow...)");
    // With a menu set, the button opens the menu and the export entries act through their actions.
    btnExport->setMenu(mnuExport);

    popSearch = new QMenu(this);
    popSearch->setObjectName("popSearch");
    auto popItem = [this](const char* name, const char* caption) {
        QAction* a = popSearch->addAction(caption);
        a->setObjectName(name);
        return a;
    };
    popSendToPlan = popItem("popSendToPlan", "&Send to plan");
    popCenter = popItem("popCenter", "&Center");
    popQuery = popItem("popQuery", "&Query");
    popFind = popItem("popFind", "&Find");
    popFind->setShortcut(QKeySequence::Find);
    popFind->setShortcutContext(Qt::WindowShortcut);
    // Added to the dialog itself with a window context, so Ctrl+F works anywhere in the window and
    // not only while the popup menu is open.
    addAction(popFind);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName("StatusBar");
    StatusBar->setSizeGripEnabled(true);
    LeftPane = new QLabel(StatusBar);
    LeftPane->setObjectName("LeftPane");
    LeftPane->setMinimumWidth(150);
    RightPane = new QLabel(StatusBar);
    RightPane->setObjectName("RightPane");
    StatusBar->addWidget(LeftPane, 0);
    // The left pane keeps its minimum width for the record position; the right pane takes the
    // remaining stretch.
    StatusBar->addWidget(RightPane, 1);

    auto* side = new QVBoxLayout;
    side->addWidget(grpData, 3);
    side->addWidget(grpRunways, 2);
    side->addWidget(grpSortMethods);
    auto* top = new QHBoxLayout;
    top->addWidget(lstSearch, 5);
    top->addLayout(side, 4);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnSort, btnFind, btnCenter, btnToPlan, btnQuery, btnExport}) buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    // No bottom margin, so the status bar sits on the window's lower edge.
    layout->setContentsMargins(6, 6, 6, 0);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar);
}

void TfrmSearchBgl::connectCommands() {
    connect(btnSort, &QPushButton::clicked, this, [this] { btnSortClick(); });
    connect(btnFind, &QPushButton::clicked, this, [this] { btnFindClick(); });
    connect(popFind, &QAction::triggered, this, [this] { btnFindClick(); });
    connect(btnCenter, &QPushButton::clicked, this, [this] { btnCenterClick(); });
    connect(popCenter, &QAction::triggered, this, [this] { btnCenterClick(); });
    connect(btnToPlan, &QPushButton::clicked, this, [this] { btnToPlanClick(); });
    connect(popSendToPlan, &QAction::triggered, this, [this] { btnToPlanClick(); });
    // A double click adds the row's navaid to the plan, like "To Plan".
    connect(lstSearch, &QAbstractItemView::doubleClicked, this, [this] { btnToPlanClick(); });
    connect(btnQuery, &QPushButton::clicked, this, [this] { btnQueryClick(); });
    connect(popQuery, &QAction::triggered, this, [this] { btnQueryClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(lstSearch, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popSearch->popup(lstSearch->viewport()->mapToGlobal(at)); });
    QItemSelectionModel* selection = lstSearch->selectionModel();
    // Both selection signals call showSelection; its shownNavaid_ check makes the second call
    // cheap.
    connect(selection, &QItemSelectionModel::selectionChanged, this, [this] { showSelection(); });
    connect(selection, &QItemSelectionModel::currentRowChanged, this, [this] { showSelection(); });
    connect(mnuExportComma, &QAction::triggered, this, [this] { mnuExportCommaClick(); });
    connect(mnuExportFltPln, &QAction::triggered, this, [this] { mnuExportFltPlnClick(); });
    connect(mnuExportSquawkBox, &QAction::triggered, this, [this] { mnuExportSquawkBoxClick(); });
    connect(mnuExportEfis98, &QAction::triggered, this, [this] { mnuExportEfis98Click(); });
    connect(mnuExportNavDash, &QAction::triggered, this, [this] { mnuExportNavDashClick(); });
    // The new current item is the first argument of currentItemChanged; it is null when the list
    // is cleared.
    connect(lstRunways, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { lstRunwaysChange(item); });
}

// ---- filling --------------------------------------------------------------------

void TfrmSearchBgl::fillList() {
    // An empty Query lists what the map filter shows; otherwise the rows holding the query text,
    // passed lower case in the records' single-byte form.
    const bool complete =
        Query.isEmpty() ? FillFromMap(IndexList, filter_) : FillFromQuery(IndexList, recordTextOf(Query), false);
    listChanged();
    // Reported after listChanged, so the list already shows the rows that were gathered.
    if (!complete) ShowErrorFmt(kOutOfMemory, IndexList.Count());
}

// Old rows mean nothing after a refill or reorder, so the find restarts at the top, and -2, which
// matches neither -1 nor an index, forces showSelection to rebuild or clear the panes.
void TfrmSearchBgl::listChanged() {
    model->Reload();
    SearchPosition = 0;
    shownNavaid_ = -2;
    showSelection();
}

// Spontaneous shows come from the window system, such as un-minimizing; only shows made by the
// program refresh the left pane.
void TfrmSearchBgl::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormActivate();
}

void TfrmSearchBgl::FormActivate() { LeftPane->setText(qs(RecordPaneText(1, IndexList.Count()))); }

// ---- selection ------------------------------------------------------------------

int TfrmSearchBgl::SelectedRow() const {
    const QItemSelectionModel* selection = lstSearch->selectionModel();
    const QModelIndex current = selection->currentIndex();
    if (!current.isValid() || !selection->isRowSelected(current.row(), {})) return -1;
    return current.row() < IndexList.Count() ? current.row() : -1;
}

// An out-of-range row, -1 included, clears the selection.
void TfrmSearchBgl::SelectRow(int row) {
    QItemSelectionModel* selection = lstSearch->selectionModel();
    if (row < 0 || row >= IndexList.Count()) {
        selection->clear();
        return;
    }
    const QModelIndex index = model->index(row, 0);
    // ClearAndSelect with Rows keeps a single selected row and moves the current index, which
    // fires both selection signals.
    selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    lstSearch->scrollTo(index);
}

// Returns -1 as well when no database is loaded or the stored index is out of range, so callers
// may index GetNavDatabasePtr() directly once the result is 0 or more.
int TfrmSearchBgl::SelectedNavaid() const {
    const int row = SelectedRow();
    if (row < 0) return -1;
    const int32_t i = IndexList[row];
    return GetNavDatabasePtr() && i >= 0 && i < GetBglItemsCount() ? i : -1;
}

void TfrmSearchBgl::showSelection() {
    const int row = SelectedRow();
    const int navaid = SelectedNavaid();
    // The position is 1-based: row 0 of 250 rows shows as 1 of 250, and no selection also shows 1.
    LeftPane->setText(qs(RecordPaneText(navaid < 0 ? 1 : row + 1, IndexList.Count())));
    // A selection and its current row arrive as two signals: the details are
    // made once per navaid (and the runway chosen stays chosen).
    if (navaid == shownNavaid_) return;
    // Recorded before the panes are rebuilt; a later signal for the same navaid returns above and
    // keeps the runway the user picked.
    shownNavaid_ = navaid;
    lstRunways->clear();
    lblRwyLocation->hide();
    if (navaid < 0) {
        RightPane->clear();
        memDb->clear();
        return;
    }
    // Valid here because a navaid of 0 or more implies a non-null database pointer and an index in
    // range.
    const BglItem& r = GetNavDatabasePtr()[navaid];
    RightPane->setText(qs(SelectionPaneText(r)));
    QStringList lines;
    for (const std::string& line : MemoLines(r)) lines << qs(line);
    memDb->setPlainText(lines.join('\n'));
    // Only airports fill the runway list; other types leave it empty after the clear above.
    if (r.Type == NAV_APT) showRunways(r);
}

void TfrmSearchBgl::showRunways(const BglItem& airport) {
    QList<QTreeWidgetItem*> items;
    for (const RunwayRow& row : RunwayRowsOfAirport(airport)) {
        auto* item = new QTreeWidgetItem(
            QStringList{qs(row.Id), qs(row.Length), qs(row.Width), qs(row.Heading), qs(row.Ils)});
        // The runway record's main-array index, read back by lstRunwaysChange to show its
        // location.
        item->setData(0, Qt::UserRole, row.Index);
        // Right-aligns columns 1 to 3, the numeric length, width and heading.
        for (int c = 1; c <= 3; ++c) item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        items << item;
    }
    // All rows are added in one call instead of one by one.
    lstRunways->addTopLevelItems(items);
    for (int c = 0; c < lstRunways->columnCount(); ++c) lstRunways->resizeColumnToContents(c);
}

void TfrmSearchBgl::lstRunwaysChange(QTreeWidgetItem* item) {
    const BglItem* items = GetNavDatabasePtr();
    // A null item (list cleared) or a stored index out of range hides the location line.
    const int i = item ? item->data(0, Qt::UserRole).toInt() : -1;
    if (!items || i < 0 || i >= GetBglItemsCount()) {
        lblRwyLocation->hide();
        return;
    }
    const double lat = items[i].Lat, lon = items[i].Lon;
    lblRwyLocation->setText(
        qs("Location: " + FormatLatLon(CoordLatitude, lat) + ", " + FormatLatLon(CoordLongitude, lon)));
    lblRwyLocation->show();
}

bool TfrmSearchBgl::eventFilter(QObject* watched, QEvent* event) {
    // The runway's location shows while the runway list has the focus.
    if (watched == lstRunways) {
        if (event->type() == QEvent::FocusOut) lblRwyLocation->hide();
        if (event->type() == QEvent::FocusIn) lstRunwaysChange(lstRunways->currentItem());
    }
    // Returns the base result, so the focus events still reach the runway list.
    return QDialog::eventFilter(watched, event);
}

SortMethod TfrmSearchBgl::SortMethodChosen() const {
    if (rbSortName->isChecked()) return SortMethod::Name;
    if (rbSortKind->isChecked()) return SortMethod::Kind;
    // Falls back to by-ID, matching the constructor's default.
    return SortMethod::Id;
}

// ---- commands -------------------------------------------------------------------

void TfrmSearchBgl::btnSortClick() {
    // Fewer than two rows have nothing to reorder.
    if (IndexList.Count() < 2) return;
    // Taken before the sort, because the sort moves the navaid to a different row.
    const int navaid = SelectedNavaid();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SortIndexList(IndexList.Data(), IndexList.Count(), SortMethodChosen());
    // The reset clears the selection, which is restored just below.
    listChanged();
    // The selected navaid stays selected where the sort put it.
    if (navaid >= 0) {
        const std::span<const int32_t> items = IndexList.Items();
        // A linear search for the first row holding the navaid's index.
        const auto at = std::find(items.begin(), items.end(), navaid);
        if (at != items.end()) SelectRow(int(at - items.begin()));
    }
    QApplication::restoreOverrideCursor();
}

void TfrmSearchBgl::btnFindClick() {
    // Each opening of the find dialog starts from the top of the list.
    SearchPosition = 0;
    if (!dlgFind) {
        // Made once, parented to the window and connected once; later Finds reuse it.
        dlgFind = new TfrmFindNavaid(this);
        connect(dlgFind, &TfrmFindNavaid::findNext, this, [this](const QString& text) { FindNext(text); });
    }
    dlgFind->show();
    dlgFind->raise();
    dlgFind->activateWindow();
    dlgFind->edtFind->setFocus();
    dlgFind->edtFind->selectAll();
}

void TfrmSearchBgl::FindNext(const QString& text) {
    // Looks from SearchPosition on; a hit on row 4 sets SearchPosition to 5, so the next Find Next
    // starts just after it.
    const int row = FindInList(IndexList, SearchPosition, recordTextOf(text));
    if (row < 0) {
        ShowInfo(kEndOfSearch);
        SearchPosition = 0;  // the next confirmation starts at the top again
        return;
    }
    SelectRow(row);
    SearchPosition = row + 1;
}

void TfrmSearchBgl::btnCenterClick() {
    const int navaid = SelectedNavaid();
    if (navaid < 0) {
        ShowError(kSelectFirst);
        return;
    }
    const BglItem& r = GetNavDatabasePtr()[navaid];
    // An empty CenterAt callback makes the command do nothing.
    if (context_.CenterAt) context_.CenterAt(r.Lat, r.Lon);
}

void TfrmSearchBgl::btnToPlanClick() {
    const int navaid = SelectedNavaid();
    if (navaid < 0) {
        ShowError(kSelectFirst);
        return;
    }
    BglItem record;
    // Works on a copy of the record fetched by index.
    GetBglItem(&record, navaid);
    // Checked in order: a type the plan accepts, not yet in the plan, and only then an item is
    // built and added.
    if (!CanBePlanItem(record.Type)) {
        ShowError(Txt(SharedText::NoNavaidsToAdd));
        return;
    }
    if (PlanHoldsNavaid(record)) {
        ShowInfo(kAlreadyInPlan);
        return;
    }
    PlanItemSettings settings;
    // A missing callback counts as false, so the manual altitude and speed are not used.
    settings.manualAltitude = context_.IsManualAltitude && context_.IsManualAltitude();
    // 10000 ft and 250 kt apply when the settings hold no value.
    settings.manualAltitude_ft = settings::ReadInt("ManualAltitude", 10000);
    settings.manualSpeed = context_.IsManualSpeed && context_.IsManualSpeed();
    settings.manualSpeed_kt = settings::ReadInt("ManualSpeed", 250);
    const PlanItem item = SearchPlanItem(record, settings);
    // A return of 0 means the plan did not take the item; the plan is then left unchanged and
    // PlanChanged is not called.
    if (PlanAddItem(&item) == 0) {
        ShowError(Txt(SharedText::CantAddToPlan));
        return;
    }
    if (context_.PlanChanged) context_.PlanChanged();
}

void TfrmSearchBgl::btnQueryClick() {
    QString text = Query;
    // The box opens with the current query; a cancel leaves both Query and the list unchanged.
    if (!AskSearchText(text)) return;
    Query = text;
    const bool complete = FillFromQuery(IndexList, recordTextOf(Query), true);
    listChanged();
    if (!complete) ShowErrorFmt(kOutOfMemory, IndexList.Count());
}

// ---- closing --------------------------------------------------------------------

void TfrmSearchBgl::done(int result) {
    if (exporting_) {
        ShowWarning(kCantCloseExporting);
        return;
    }
    // Saved first, while the geometry and the sort choice are still intact.
    savePlacement();
    Closing = true;
    if (dlgFind) dlgFind->close();
    // Emptied and reset before the base close, so the view holds no rows over the cleared list.
    IndexList.Clear();
    model->Reload();
    QDialog::done(result);
}

void TfrmSearchBgl::savePlacement() {
    krv::Profile ini(KorvaneIniPath());
    // A failed save is only logged; closing goes on.
    if (!SaveFormPlacement(*this, ini, kPlacementSection) ||
        !ini.writeInt(kPlacementSection, kSortKey, int(SortMethodChosen())))
        qWarning("%s: window placement not saved to %s", kCaption, ini.path().c_str());
}

QString ExecSearchWindow(QWidget* parent, const QString& query, const MapFilter& filter, SearchContext context) {
    // Lives on the stack and blocks in exec; Query is read after the window has closed, so it
    // includes any "Query" made there.
    TfrmSearchBgl window(query, filter, std::move(context), parent);
    window.exec();
    return window.Query;
}
