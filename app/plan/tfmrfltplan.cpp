/*
 * Shows the engine's flight plan as a table in a Qt main window, with a lower panel for altitude
 * and speed, a tool bar, and menus that include SID/STAR procedures and the NavDash exchange. Most
 * commands call an engine plan function and then refresh(), which rebuilds the engine's table
 * (RebuildTable), refills the grid from the plan (UpdateGrid) and asks the map to repaint through
 * a signal. The panel reads its state from the settings store ("AltitudeMode", "UseTocBod",
 * "SpeedMode", "ManualAltitude", "ManualSpeed") and writes changes straight back, so the engine
 * computes with what the controls show. The flags opening_, showing_, editingAlt_ and
 * editingSpeed_ are set only around single calls to change what those calls do. The map, database
 * search, chart, print and adventure commands are signals, and their buttons are enabled once
 * connectNotify sees a receiver.
 */
#include "tfmrfltplan.h"

#include "plangrid.h"
#include "planfile.h"
#include "sidstar.h"
#include "tfrmexpfp.h"
#include "tfrmsaveassidstar.h"
#include "tfrmwind.h"

#include "aircraft/tfrmaircraft.h"
#include "profile.h"
#include "settings.h"
#include "settingskey.h"
#include "shell/formplacement.h"
#include "shell/programpaths.h"
#include "shell/settingstable.h"
#include "shell/sharedtexts.h"
#include "shell/windowmessages.h"
#include "winpath.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QPainter>
#include <QPainterPath>
#include <QPrinter>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

namespace {

// ---- texts ----
const char* const kCaption = "Flight Plan";
// A printf-style format passed to FormatQ with PlanGetCount(), so its single "%d" must stay
// matched to an int argument.
const char* const kLegs = "%d legs";
const char* const kRoutingFrom = "Routing from ";
const char* const kCantCenter = "Can't center map";
const char* const kCantMove = "Can't move selected navaid";
const char* const kCantWind = "Can't update wind table";
const char* const kNeedTwo = "Need at least two plan items";
const char* const kNothingToPrint = "Flight Plan is Empty. Nothing to Print";
const char* const kCantReverse = "Can't reverse flight plan";
// Shown when PlanReverse returns 2; kReverseStar belongs to return code 3 in mnuReverseClick.
const char* const kReverseSid = "Can't reverse flight plan: contains SID\rPlease clear SID first";
const char* const kReverseStar = "Can't reverse flight plan: contains STAR\rPlease clear STAR first";
const char* const kDepartureAlt = "Can't change departure airport altitude";
const char* const kDestinationAlt = "Can't change destination airport altitude";
const char* const kTocAlt = "Can't change Top Of Climb altitude";
const char* const kBodAlt = "Can't change Beginning of Descent altitude";
const char* const kCantWrite = "Can't write ";
const char* const kPlanFilter = "KVN Plan Files (*.PLN)|*.PLN";
const char* const kImportCaption = "Import flight plan";
const char* const kImportGroup = "Choose format to import from";
// The constructor restores and savePlacement stores the window geometry under this one section, so
// both must use the same name.
const char* const kPlacementSection = "FPLAN";

// Grid columns that hold the row number and numbers.
constexpr int kColNumber = 0, kColName = 1, kColId = 2, kColFreq = 4, kColHeading = 7, kColAlt = 14,
              kColSpeed = 17;
// Rows keep this height because the vertical header is set to Fixed resize mode; columns start at
// the default width until kStartWidths or autosizing replaces it.
constexpr int kRowHeight = 20, kDefaultColWidth = 40;
// Starting widths: wide enough for typical texts of each column.
constexpr int kStartWidths[kPlanGridColumns] = {56, 190, 56, 70, 64, 124, 132, 52, 60, 70,
                                                56, 66, 56, 66, 56, 66, 66, 56};
// A private data role on each column-0 cell. UpdateGrid stores the item's Type there and
// RowNumberDelegate reads it to pick the icon, so painting never has to read the plan.
constexpr int kTypeRole = Qt::UserRole + 1;

// routeProgress is a plain function-pointer callback with no context argument, so it finds the
// window through this global. btnAutoRouteClick sets it only for the length of a routing call, and
// the destructor clears it if it still points at the window being destroyed.
TfmrFltPlan* g_routingWindow = nullptr;

// Fixed-width char fields may fill their whole width with no terminating null. strnlen stops at
// WIDTH, so a full 8-byte field "ABCDEFGH" gives 8 characters and nothing past the field is read.
QString fieldText(const char* field, size_t width) {
    return QString::fromLatin1(field, qsizetype(strnlen(field, width)));
}

// Returns a copy of the engine's item at INDEX; callers keep INDEX in 0..PlanGetCount()-1.
PlanItem planItem(int index) {
    PlanItem p;
    PlanGetItem(&p, index);
    return p;
}

// Takes the group and decimal separators from the default QLocale, so the numbers PlanGridRow
// formats use the same separators that LenientNumber later strips when it reads them back.
NumberStyle localeStyle() {
    const QLocale locale;
    return {locale.groupSeparator().toStdString(), locale.decimalPoint().toStdString()};
}

// Finds an item again after a rebuild may have moved it. Id and Name are compared only up to their
// field sizes, and coordinates must match exactly; when two items match, callers take the first.
bool sameNavaid(const PlanItem& a, const PlanItem& b) {
    return a.Type == b.Type && std::strncmp(a.Id, b.Id, sizeof a.Id) == 0 &&
           std::strncmp(a.Name, b.Name, sizeof a.Name) == 0 && a.Lat == b.Lat && a.Lon == b.Lon;
}

// Shows the hourglass while alive.
struct BusyCursor {
    // The override cursor stacks, so each object pairs one set with one restore, including when
    // the scope is left early.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

// ---- row icons ----

QPixmap drawIcon(int type) {
    // A transparent 16x16 canvas. Types that have no case below come back empty, but rowIcon only
    // asks for the four drawn types.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (type) {
    case NAV_APT:  // a field with its runways
        p.setPen(QPen(QColor(0, 60, 120), 1));
        p.setBrush(QColor(40, 110, 190));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7, 3.5, 2, 9));
        p.drawRect(QRectF(4, 7, 8, 2));
        break;
    case NAV_NDB: {  // the dotted ring of a beacon
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(140, 40, 40));
        for (int i = 0; i < 12; ++i) {
            // Twelve dots at 30-degree steps on a radius of 6 around the centre (8,8), with a
            // larger dot in the middle.
            const double a = i * M_PI / 6;
            p.drawEllipse(QPointF(8 + 6 * std::cos(a), 8 + 6 * std::sin(a)), 1.0, 1.0);
        }
        p.drawEllipse(QPointF(8, 8), 2.2, 2.2);
        break;
    }
    case NAV_VOR: {  // the hexagon of a VOR
        QPainterPath hex;
        for (int i = 0; i < 6; ++i) {
            // Six corners at 60-degree steps on a radius of 6.5; the first corner starts the path
            // and each later one extends it.
            const QPointF pt(8 + 6.5 * std::cos(i * M_PI / 3), 8 + 6.5 * std::sin(i * M_PI / 3));
            i == 0 ? hex.moveTo(pt) : hex.lineTo(pt);
        }
        hex.closeSubpath();
        p.setPen(QPen(QColor(0, 60, 140), 1.5));
        p.setBrush(QColor(210, 225, 250));
        p.drawPath(hex);
        p.setBrush(QColor(0, 60, 140));
        p.drawEllipse(QPointF(8, 8), 1.6, 1.6);
        break;
    }
    case NAV_FIX: {  // the triangle of a fix
        QPainterPath tri;
        tri.moveTo(8, 2);
        tri.lineTo(14, 13);
        tri.lineTo(2, 13);
        tri.closeSubpath();
        p.setPen(QPen(QColor(20, 110, 50), 1.5));
        p.setBrush(QColor(200, 235, 205));
        p.drawPath(tri);
        break;
    }
    default:
        break;
    }
    return pm;
}

const QPixmap* rowIcon(int type) {
    // Function-local statics, drawn once on first use, when the application already exists. The
    // returned pointers refer to these statics; nullptr means the cell gets no icon.
    static const QPixmap apt = drawIcon(NAV_APT), ndb = drawIcon(NAV_NDB), vor = drawIcon(NAV_VOR),
                         fix = drawIcon(NAV_FIX);
    switch (type) {
    case NAV_APT: return &apt;
    case NAV_NDB: return &ndb;
    case NAV_VOR: return &vor;
    case NAV_FIX: return &fix;
    default: return nullptr;
    }
}

// Column 0: the icon of the item's type at the top left, the row number 22
// pixels right of the cell's left edge.
class RowNumberDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Draws the standard cell background and selection with the text removed, then the type icon
    // one pixel in from the top-left corner, then the number in the text colour that matches the
    // selection state.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString number = opt.text;
        // The text is cleared so the style does not draw the number at its default place; it is
        // drawn again 22 pixels in, clear of the icon.
        opt.text.clear();
        QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        const QRect r = option.rect;
        if (const QPixmap* icon = rowIcon(index.data(kTypeRole).toInt()))
            painter->drawPixmap(r.left() + 1, r.top() + 1, *icon);
        const QFontMetrics fm(opt.font);
        // "Pp" covers both ascender and descender, so this is the full text height. With a
        // 20-pixel row and a 14-pixel text height the text rectangle starts (20 - 14) / 2 = 3
        // pixels below the cell top.
        const int textHeight = fm.boundingRect("Pp").height();
        const QRect textRect(r.left() + 22, r.top() + (r.height() - textHeight) / 2, r.width() - 22, textHeight);
        // save/restore keeps the pen change from reaching the painting of later cells.
        painter->save();
        painter->setPen(opt.palette.color(QPalette::Normal, (opt.state & QStyle::State_Selected)
                                                                ? QPalette::HighlightedText
                                                                : QPalette::Text));
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, number);
        painter->restore();
    }
};

// The hint becomes both tool tip and status tip, and status tips reach the status bar through
// eventFilter. autoDefault is off, so focus never makes the button the default one.
QPushButton* panelButton(const char* name, const char* caption, const char* hint = nullptr) {
    auto* b = new QPushButton(caption);
    b->setObjectName(name);
    if (hint) {
        b->setToolTip(hint);
        b->setStatusTip(hint);
    }
    b->setAutoDefault(false);
    return b;
}

}  // namespace

// ---- rules --------------------------------------------------------------------

bool IsTocBod(int type) { return type == NAV_TOC || type == NAV_BOD; }

// Relies on the STAR types forming one contiguous range from NAV_STAR_VOR to NAV_STAR_FIX. Returns
// -1 when the plan has no STAR item; btnAutoRouteClick passes the result to PlanAutoRouteEx.
int FirstStarIndex() {
    const int n = PlanGetCount();
    for (int i = 0; i < n; ++i) {
        const int t = planItem(i).Type;
        if (t >= NAV_STAR_VOR && t <= NAV_STAR_FIX) return i;
    }
    return -1;
}

// Returns the index to swap with, or -1 when INDEX is out of range or the move would leave the
// plan. Example: for [APT, TOC, VOR], moving index 2 up tries 1, which is TOC, so it goes on to 0;
// APT is no TOC/BOD, so 0 is returned. Moving index 0 up gives -1.
int MoveTarget(int index, bool up) {
    const int n = PlanGetCount();
    if (index < 0 || index >= n) return -1;
    const int step = up ? -1 : 1;
    int j = index + step;
    // Up to two top-of-climb / beginning-of-descent items are passed over.
    for (int pass = 0; pass < 2; ++pass) {
        if (j < 0 || j >= n) return -1;
        if (IsTocBod(planItem(j).Type)) j += step;
    }
    return j < 0 || j >= n ? -1 : j;
}

// ROW is 1-based and COUNT is the plan size. An airport in the first row is the departure and one
// in the last row the destination; TOC and BOD items are refused anywhere. In a one-item plan an
// airport gets the departure text, because that test comes first. nullptr means the altitude may
// be set.
const char* AltitudeRefusal(int row, int count, int type) {
    if (row == 1 && type == NAV_APT) return kDepartureAlt;
    if (row == count && type == NAV_APT) return kDestinationAlt;
    if (type == NAV_TOC) return kTocAlt;
    if (type == NAV_BOD) return kBodAlt;
    return nullptr;
}

// ROW is the deleted 1-based row and NEWCOUNT the size after deletion. Deleting row 2 of 5 keeps
// row 2, which now holds the next item; deleting row 5 of 5 gives 4, the new last row; an empty
// plan gives 0, which SelectRow ignores.
int RowAfterDelete(int row, int newCount) {
    if (newCount <= 0) return 0;
    return row <= newCount && newCount > 1 ? row : newCount;
}

// Reads a grid number back. Group separators are removed, the locale's decimal point becomes '.',
// and bare leading or trailing points are patched before a C-locale parse. In an English locale
// "1,234.5" gives 1234.5, ".5" gives 0.5, "-.5" gives -0.5 and "12." gives 12. Text that does not
// parse, or parses to a non-finite value, gives 0.
double LenientNumber(const QString& text) {
    const QLocale locale;
    QString t = text.trimmed();
    t.remove(locale.groupSeparator());
    t.replace(locale.decimalPoint(), ".");
    if (t.startsWith('.')) t.prepend('0');
    if (t.startsWith("-.")) t.insert(1, '0');
    if (t.endsWith('.')) t.chop(1);
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

// ---- spin box -----------------------------------------------------------------

PagedSpinBox::PagedSpinBox(const char* name, int high, int step, int page, QWidget* parent)
    : QSpinBox(parent), page_(page) {
    // Every PagedSpinBox starts at 0; HIGH, STEP and PAGE differ for altitude and speed.
    setObjectName(name);
    setRange(0, high);
    setSingleStep(step);
    // Typed values apply when the edit is left or Enter is pressed.
    setKeyboardTracking(false);
}

// Page keys move by page_ rather than Qt's default page of ten steps. setValue clamps to the
// range, so 79500 + 1000 with a high of 80000 gives 80000.
void PagedSpinBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) {
        setValue(value() + (event->key() == Qt::Key_PageUp ? page_ : -page_));
        event->accept();
        return;
    }
    QSpinBox::keyPressEvent(event);
}

// ---- the window ---------------------------------------------------------------

TfmrFltPlan::TfmrFltPlan(QWidget* mainWindow, std::string programFolder, std::string systemFolder)
    : QMainWindow(mainWindow, Qt::Window), programFolder_(WithSlash(std::move(programFolder))),
      systemFolder_(WithSlash(std::move(systemFolder))) {
    // Routing options are loaded before the controls exist. Menus and connections follow
    // createControls, because they use its widgets. resize gives a default size that the restored
    // placement then overrides. UpdateGrid runs last and shows whatever plan the engine already
    // holds.
    setObjectName("TfmrFltPlan");
    setWindowTitle(kCaption);
    Routing = LoadRoutingOptions();

    createControls();
    createMenus();
    connectCommands();

    dlgOpen.defaultExt = dlgSave.defaultExt = "PLN";
    dlgOpen.filter = dlgSave.filter = kPlanFilter;
    dlgOpen.mustExist = true;
    dlgSave.overwritePrompt = true;
    dlgOpen.owner = dlgSave.owner = this;

    resize(1000, 460);
    krv::Profile ini(KorvaneIniPath());
    RestoreFormPlacement(*this, ini, kPlacementSection);

    // Window messages named for this window go to WndProc; the lambda captures this, and the
    // MessageWindow is a child of the window.
    messages_ = new MessageWindow("TfmrFltPlan", [this](const WindowMessage& m) { return WndProc(m); }, this);
    UpdateGrid();
}

// If the window is still visible its placement is saved here, since hideEvent has not run. The
// filter is removed only if showEvent installed it, and the routing global is cleared so
// routeProgress cannot reach a destroyed window.
TfmrFltPlan::~TfmrFltPlan() {
    if (hintsCaught_) qApp->removeEventFilter(this);
    if (isVisible()) savePlacement();
    if (g_routingWindow == this) g_routingWindow = nullptr;
}

void TfmrFltPlan::createControls() {
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 2);

    // Rows are added and filled only by UpdateGrid; only the column count is fixed here.
    grdFlightPlan = new QTableWidget(0, kPlanGridColumns);
    grdFlightPlan->setObjectName("grdFlightPlan");
    grdFlightPlan->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdFlightPlan->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are never edited in place: leg altitude and speed change through the spin boxes below
    // the grid.
    grdFlightPlan->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdFlightPlan->setWordWrap(false);
    grdFlightPlan->setTextElideMode(Qt::ElideRight);
    grdFlightPlan->verticalHeader()->hide();
    grdFlightPlan->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grdFlightPlan->verticalHeader()->setDefaultSectionSize(kRowHeight);
    grdFlightPlan->horizontalHeader()->setDefaultSectionSize(kDefaultColWidth);
    grdFlightPlan->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grdFlightPlan->horizontalHeader()->setHighlightSections(false);
    grdFlightPlan->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Only column 0 gets the icon-and-number painting; the other columns use the default delegate.
    grdFlightPlan->setItemDelegateForColumn(kColNumber, new RowNumberDelegate(grdFlightPlan));
    // Starting widths; btnAdjGridClick later replaces them with widths measured from the texts.
    for (int c = 0; c < kPlanGridColumns; ++c) grdFlightPlan->setColumnWidth(c, kStartWidths[c]);
    layout->addWidget(grdFlightPlan, 1);

    // ---- the lower panel ----
    auto* panel = new QHBoxLayout;

    auto* altBox = new QGroupBox("Altitude");
    auto* alt = new QGridLayout(altBox);
    cmbMode = new QComboBox;
    cmbMode->setObjectName("cmbMode");
    cmbMode->addItems({"Active craft altitude", "Automatic Altitudes", "Manual Altitudes"});
    chkTocBod = new QCheckBox("&Toc/Bod");
    chkTocBod->setObjectName("chkTocBod");
    // Altitude spin boxes run 0 to 80000 ft, with the arrows moving 500 and the page keys 1000.
    edtDefAlt = new PagedSpinBox("edtDefAlt", 80000, 500, 1000);
    edtDefAlt->setSuffix(" ft");
    lblDefAlt = new QLabel("Defaul&t altitude:");
    lblDefAlt->setObjectName("lblDefAlt");
    lblDefAlt->setBuddy(edtDefAlt);
    edtCurWayPointAlt = new PagedSpinBox("edtCurWayPointAlt", 80000, 500, 1000);
    edtCurWayPointAlt->setSuffix(" ft");
    lblCurAlt = new QLabel("Leg altitude:");
    lblCurAlt->setObjectName("lblCurAlt");
    lblCurAlt->setBuddy(edtCurWayPointAlt);
    alt->addWidget(cmbMode, 0, 0, 1, 2);
    alt->addWidget(chkTocBod, 0, 2);
    alt->addWidget(lblDefAlt, 1, 0);
    alt->addWidget(edtDefAlt, 1, 1);
    alt->addWidget(lblCurAlt, 2, 0);
    alt->addWidget(edtCurWayPointAlt, 2, 1);
    panel->addWidget(altBox);

    auto* speedBox = new QGroupBox("Speed");
    auto* speed = new QGridLayout(speedBox);
    chkManualSpeed = new QCheckBox("&Manual speed");
    chkManualSpeed->setObjectName("chkManualSpeed");
    // Speed spin boxes run 0 to 1200 kt, with the arrows moving 5 and the page keys 50.
    edtDefSpeed = new PagedSpinBox("edtDefSpeed", 1200, 5, 50);
    edtDefSpeed->setSuffix(" kt");
    lblDefSpeed = new QLabel("Default speed:");
    lblDefSpeed->setBuddy(edtDefSpeed);
    edtCurLegSpeed = new PagedSpinBox("edtCurLegSpeed", 1200, 5, 50);
    edtCurLegSpeed->setSuffix(" kt");
    lblCurSpeed = new QLabel("Leg speed:");
    lblCurSpeed->setBuddy(edtCurLegSpeed);
    speed->addWidget(chkManualSpeed, 0, 0, 1, 2);
    speed->addWidget(lblDefSpeed, 1, 0);
    speed->addWidget(edtDefSpeed, 1, 1);
    speed->addWidget(lblCurSpeed, 2, 0);
    speed->addWidget(edtCurLegSpeed, 2, 1);
    panel->addWidget(speedBox);

    auto* buttons = new QGridLayout;
    btnAdd = panelButton("btnAdd", "&Add ->", "Add navaids from the database");
    btnDelete = panelButton("btnDelete", "<- &Del", "Delete the selected item");
    btnMoveUp = panelButton("btnMoveUp", "&Up", "Move the selected item up");
    btnMoveDown = panelButton("btnMoveDown", "Do&wn", "Move the selected item down");
    btnOptions = panelButton("btnOptions", "O&ptions", "Automatic routing options");
    btnClear = panelButton("btnClear", "C&lear", "Clear the flight plan");
    btnAutoRoute = panelButton("btnAutoRoute", "&Auto", "Route automatically");
    btnHelp = panelButton("btnHelp", Txt(SharedText::Help), Txt(SharedText::HintHelp));
    btnOk = panelButton("btnOk", Txt(SharedText::Cancel), "Close the flight plan window");
    // Laid out row by row in a three-column grid (row i / 3, column i % 3): btnMoveDown, at index
    // 4, lands in row 1, column 1, and the first column reads Add, Del, Clear.
    const std::array<QPushButton*, 9> order = {btnAdd,     btnMoveUp,    btnOptions, btnDelete, btnMoveDown,
                                               btnAutoRoute, btnClear, btnHelp,      btnOk};
    for (size_t i = 0; i < order.size(); ++i) buttons->addWidget(order[i], int(i / 3), int(i % 3));
    panel->addLayout(buttons);
    panel->addStretch(1);
    layout->addLayout(panel);
    setCentralWidget(central);

    // ---- the status bar ----
    StatusLegs = new QLabel;
    StatusLegs->setObjectName("StatusLegs");
    StatusLegs->setMinimumWidth(90);
    StatusHint = new QLabel;
    StatusHint->setObjectName("StatusHint");
    statusBar()->addWidget(StatusLegs);
    statusBar()->addWidget(StatusHint, 1);
    statusBar()->setSizeGripEnabled(true);

    // Entries whose commands live elsewhere wait for a receiver.
    btnAdd->setEnabled(false);
}

void TfmrFltPlan::createMenus() {
    // Each action is owned by the window and carries its hint as both tool tip and status tip, so
    // hovering it also fills the status bar through eventFilter.
    auto action = [this](const char* name, const char* text, const char* iconText, const QString& hint) {
        auto* a = new QAction(text, this);
        a->setObjectName(name);
        if (iconText) a->setIconText(iconText);
        a->setToolTip(hint);
        a->setStatusTip(hint);
        return a;
    };
    // The tool bar's buttons: menu text, button text, hint, glyph.
    const struct {
        QAction** target;
        const char* name;
        const char* text;
        const char* iconText;
        const char* hint;
        QStyle::StandardPixmap glyph;
    } buttons[] = {
        {&btnOpen, "btnOpen", "&Open", "Open", "Open a flight plan", QStyle::SP_DialogOpenButton},
        {&btnSave, "btnSave", "&Save", "Save", "Save the flight plan", QStyle::SP_DialogSaveButton},
        {&btnPrint, "btnPrint", "&Print", "Print", "Print the flight plan", QStyle::SP_FileDialogDetailedView},
        {&btnAdjGrid, "btnAdjGrid", "&Arrange colums", "Columns", "Size the columns to their texts",
         QStyle::SP_FileDialogListView},
        {&btnCenter, "btnCenter", "&Center", "Center", "Center the map on the selected item",
         QStyle::SP_DialogApplyButton},
        {&btnWind, "btnWind", "&Wind", "Wind", "Set the winds", QStyle::SP_BrowserReload},
        {&btnPlane, "btnPlane", "&Aircraft", "Aircraft", "Aircraft database", QStyle::SP_ComputerIcon},
        {&btnBend, "btnBend", "View Altitudes Chart", "Chart", "View Altitudes Chart", QStyle::SP_ArrowUp},
        {&btnAdv, "btnAdv", "&Atc Adventures", "Adventure", "Create ATC Adventure", QStyle::SP_MediaPlay},
    };
    // Each entry writes the new action into its member through target, then takes a standard style
    // icon.
    for (const auto& b : buttons) {
        *b.target = action(b.name, b.text, b.iconText, b.hint);
        (*b.target)->setIcon(style()->standardIcon(b.glyph));
    }
    // Until the chart, the printed log and the adventure maker are connected.
    btnBend->setEnabled(false);
    // These stay disabled until connectNotify sees a receiver for their signal.
    btnPrint->setEnabled(false);
    btnAdv->setEnabled(false);

    tlbPlan = addToolBar("Flight Plan");
    tlbPlan->setObjectName("tlbPlan");
    tlbPlan->setMovable(false);
    tlbPlan->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tlbPlan->addActions({btnOpen, btnSave, btnPrint});
    tlbPlan->addSeparator();
    tlbPlan->addActions({btnAdjGrid, btnCenter, btnWind, btnPlane, btnBend});
    tlbPlan->addSeparator();
    tlbPlan->addAction(btnAdv);
    // Each tool button takes the object name of its action.
    for (QAction* a : tlbPlan->actions())
        if (QWidget* w = tlbPlan->widgetForAction(a)) w->setObjectName(a->objectName());

    QMenuBar* bar = menuBar();
    mnuFile = bar->addMenu("&File");
    mnuFile->setObjectName("mnuFile");
    mnuFileExport = action("mnuFileExport", "&Export", nullptr, "Export the flight plan through a module");
    mnuFileImport = action("mnuFileImport", "&Import", nullptr, "Import a flight plan through a module");
    mnuFile->addActions({btnOpen, btnSave, btnPrint});
    mnuFile->addSeparator();
    mnuFile->addActions({mnuFileExport, mnuFileImport});
    mnuFile->addSeparator();
    mnuFile->addAction(btnAdv);

    mnuOptions = bar->addMenu("&Options");
    mnuOptions->setObjectName("mnuOptions");
    // The menu entries reuse the lower-panel buttons' status tips, so the same hint shows for both
    // ways into a command.
    mnuOptClear = action("mnuOptClear", "&Clear", nullptr, btnClear->statusTip());
    mnuOptRouting = action("mnuOptRouting", "Auto &Routing Options", nullptr, btnOptions->statusTip());
    mnuOptReverse = action("mnuOptReverse", "R&everse plan", nullptr, "Reverse the order of the flight plan");
    mnuOptions->addActions({mnuOptClear, mnuOptRouting, btnWind});
    mnuOptions->addSeparator();
    mnuOptions->addAction(mnuOptReverse);

    mnuView = bar->addMenu("&View");
    mnuView->setObjectName("mnuView");
    mnuView->addActions({btnAdjGrid, btnCenter});

    // The menu bar shows the aircraft entry as text, with its button's hint.
    mnuAircraft = action("mnuAircraft", "&Aircraft", nullptr, btnPlane->statusTip());
    bar->addAction(mnuAircraft);

    // SID/STAR procedures and the NavDash exchange.
    mnuSidStar = bar->addMenu("&Sid/Star");
    mnuSidStar->setObjectName("mnuSidStar");
    // The hint repeats the rule of sidstar::SaveProcedure: only the plan's VOR, NDB and fix items
    // make up the procedure.
    mnuSaveAsSidStar = action("mnuSaveAsSidStar", "&Save as Sid Star", nullptr,
                              "Save the VOR, NDB and fix items of the plan as a SID or STAR");
    mnuInsertSid = action("mnuInsertSid", "&Insert Sid", nullptr, "Insert a SID behind the departure");
    mnuInsertStar = action("mnuInsertStar", "I&nsert Star", nullptr, "Insert a STAR in front of the destination");
    mnuClearSid = action("mnuClearSid", "&Clear SID", nullptr, "Remove the SID items from the plan");
    mnuClearStar = action("mnuClearStar", "C&lear STAR", nullptr, "Remove the STAR items from the plan");
    mnuImportSidStar = action("mnuImportSidStar", "I&mport Sid/Star", nullptr,
                              "Import a NavDash 2.5 SID/STAR file as the plan");
    mnuExportSid = action("mnuExportSid", "&Export Sid", nullptr, "Export the SID items as a NavDash 2.5 file");
    mnuExportStar = action("mnuExportStar", "E&xport Star", nullptr, "Export the STAR items as a NavDash 2.5 file");
    mnuSidStar->addAction(mnuSaveAsSidStar);
    mnuSidStar->addSeparator();
    mnuSidStar->addActions({mnuInsertSid, mnuInsertStar});
    mnuSidStar->addSeparator();
    mnuSidStar->addActions({mnuClearSid, mnuClearStar});
    mnuSidStar->addSeparator();
    mnuSidStar->addActions({mnuImportSidStar, mnuExportSid, mnuExportStar});
}

// Several commands are reachable from a button and a menu entry, or from a shortcut, and each pair
// shares one slot.
void TfmrFltPlan::connectCommands() {
    connect(btnOk, &QPushButton::clicked, this, &TfmrFltPlan::btnOkClick);
    connect(btnClear, &QPushButton::clicked, this, &TfmrFltPlan::btnClearClick);
    connect(mnuOptClear, &QAction::triggered, this, &TfmrFltPlan::btnClearClick);
    connect(btnAdd, &QPushButton::clicked, this, &TfmrFltPlan::btnAddClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfmrFltPlan::btnDeleteClick);
    connect(btnMoveUp, &QPushButton::clicked, this, &TfmrFltPlan::btnMoveUpClick);
    connect(btnMoveDown, &QPushButton::clicked, this, &TfmrFltPlan::btnMoveDownClick);
    connect(btnOptions, &QPushButton::clicked, this, &TfmrFltPlan::btnOptionsClick);
    connect(mnuOptRouting, &QAction::triggered, this, &TfmrFltPlan::btnOptionsClick);
    connect(btnAutoRoute, &QPushButton::clicked, this, &TfmrFltPlan::btnAutoRouteClick);
    connect(btnHelp, &QPushButton::clicked, this, &TfmrFltPlan::btnHelpClick);
    connect(btnAdjGrid, &QAction::triggered, this, &TfmrFltPlan::btnAdjGridClick);
    connect(btnCenter, &QAction::triggered, this, &TfmrFltPlan::btnCenterClick);
    connect(btnWind, &QAction::triggered, this, &TfmrFltPlan::btnWindClick);
    connect(btnPlane, &QAction::triggered, this, &TfmrFltPlan::btnPlaneClick);
    connect(mnuAircraft, &QAction::triggered, this, &TfmrFltPlan::btnPlaneClick);
    connect(btnBend, &QAction::triggered, this, &TfmrFltPlan::btnBendClick);
    connect(btnOpen, &QAction::triggered, this, &TfmrFltPlan::btnOpenClick);
    connect(btnSave, &QAction::triggered, this, &TfmrFltPlan::btnSaveClick);
    connect(btnPrint, &QAction::triggered, this, &TfmrFltPlan::btnPrintClick);
    connect(btnAdv, &QAction::triggered, this, &TfmrFltPlan::btnAdvClick);
    connect(mnuFileExport, &QAction::triggered, this, &TfmrFltPlan::mnuExportClick);
    connect(mnuFileImport, &QAction::triggered, this, &TfmrFltPlan::mnuImportClick);
    connect(mnuOptReverse, &QAction::triggered, this, &TfmrFltPlan::mnuReverseClick);
    connect(mnuSaveAsSidStar, &QAction::triggered, this, &TfmrFltPlan::mnuSaveAsSidStarClick);
    connect(mnuInsertSid, &QAction::triggered, this, &TfmrFltPlan::mnuInsertSidClick);
    connect(mnuInsertStar, &QAction::triggered, this, &TfmrFltPlan::mnuInsertStarClick);
    connect(mnuClearSid, &QAction::triggered, this, &TfmrFltPlan::mnuClearSidClick);
    connect(mnuClearStar, &QAction::triggered, this, &TfmrFltPlan::mnuClearStarClick);
    connect(mnuImportSidStar, &QAction::triggered, this, &TfmrFltPlan::mnuImportSidStarClick);
    // Tag 0 exports the SID and tag 1 the STAR; sidstar::ExportKindOfTag maps 1 to STAR and
    // anything else to SID.
    connect(mnuExportSid, &QAction::triggered, this, [this] { mnuExportSidStarClick(0); });
    connect(mnuExportStar, &QAction::triggered, this, [this] { mnuExportSidStarClick(1); });
    // currentCellChanged also fires on column moves within one row; those are ignored. cellClicked
    // covers clicks on the row that is already current, so the edits are refilled either way.
    connect(grdFlightPlan, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
        if (row != previous) grdFlightPlanClick();
    });
    connect(grdFlightPlan, &QTableWidget::cellClicked, this, [this] { grdFlightPlanClick(); });
    // Signals blocked in AltitudeControls keep its setCurrentIndex from reaching this slot and
    // writing the value back.
    connect(cmbMode, &QComboBox::currentIndexChanged, this, &TfmrFltPlan::cmbModeChange);
    connect(chkTocBod, &QCheckBox::clicked, this, &TfmrFltPlan::chkTocBodClick);
    connect(chkManualSpeed, &QCheckBox::clicked, this, &TfmrFltPlan::chkManualSpeedClick);
    // Keyboard tracking is off in PagedSpinBox, so typed values arrive here only on Enter or when
    // the edit loses focus; arrow and page keys arrive at once.
    connect(edtDefAlt, &QSpinBox::valueChanged, this, &TfmrFltPlan::edtDefAltChange);
    connect(edtDefSpeed, &QSpinBox::valueChanged, this, &TfmrFltPlan::edtDefSpeedChange);
    connect(edtCurWayPointAlt, &QSpinBox::valueChanged, this, &TfmrFltPlan::edtCurWayPointAltChange);
    connect(edtCurLegSpeed, &QSpinBox::valueChanged, this, &TfmrFltPlan::edtCurLegSpeedChange);

    // Escape hides the window like the close button; the help key opens the help file.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, this, &TfmrFltPlan::btnOkClick);
    auto* f1 = new QShortcut(QKeySequence::HelpContents, this);
    connect(f1, &QShortcut::activated, this, &TfmrFltPlan::btnHelpClick);
}

// The buttons for signal-driven commands are enabled the first time a receiver connects to their
// signal; nothing here disables them again.
void TfmrFltPlan::connectNotify(const QMetaMethod& signal) {
    QMainWindow::connectNotify(signal);
    if (signal == QMetaMethod::fromSignal(&TfmrFltPlan::databaseSearchRequested))
        btnAdd->setEnabled(true);
    else if (signal == QMetaMethod::fromSignal(&TfmrFltPlan::adventureMakerRequested))
        btnAdv->setEnabled(true);
    else if (signal == QMetaMethod::fromSignal(&TfmrFltPlan::profileChartRequested))
        btnBend->setEnabled(true);
    else if (signal == QMetaMethod::fromSignal(&TfmrFltPlan::printReportRequested))
        btnPrint->setEnabled(true);
}

// ---- folders and the map's state ----

void TfmrFltPlan::SetPlanFolder(const std::string& folder) {
    // WithSlash is applied before the comparison, so the same folder given with and without a
    // trailing slash counts as unchanged.
    const std::string changed = WithSlash(folder);
    const QString start = QString::fromLocal8Bit(changed.c_str());
    // Only a real change of folder strips the remembered file names down to their bare names, so
    // the next dialogs open in the new folder.
    if (changed != planFolder_) {
        // The next dialogs start in the new folder: a remembered file keeps
        // only its name.
        for (FileDialogOptions* dlg : {&dlgOpen, &dlgSave})
            if (!dlg->fileName.isEmpty()) dlg->fileName = QFileInfo(dlg->fileName).fileName();
    }
    planFolder_ = changed;
    dlgOpen.folder = start;
    dlgSave.folder = start;
}

// Lets the owner answer whether the route is shown; without a query the window's own flag is used.
void TfmrFltPlan::SetPlanRouteQuery(std::function<bool()> query) { planRouteQuery_ = std::move(query); }

bool TfmrFltPlan::PlanRouteShown() const { return planRouteQuery_ ? planRouteQuery_() : planRouteOwn_; }

// Keeps the local flag for PlanRouteShown when no query is installed, and tells receivers to show
// or hide the route.
void TfmrFltPlan::setPlanRoute(bool on) {
    planRouteOwn_ = on;
    emit planRouteDisplayRequested(on);
}

// Reports the settings file path and the store's last error when a write fails; the control keeps
// its new value either way.
void TfmrFltPlan::writeSetting(const char* name, int value) {
    if (settings::WriteInt(name, value)) return;
    krv::Settings& s = krv::Settings::Instance();
    ShowSysError(QString(kCantWrite) + QString::fromStdString(s.file().string()), s.lastError());
}

// ---- refreshing ----

void TfmrFltPlan::RebuildTable() {
    // UseForSidStar runs first so the altitude controls reflect whether the plan has a procedure
    // before PlanBuild computes the table with BuildState.
    UseForSidStar();
    PlanBuild(&BuildState);
    StatusLegs->setText(FormatQ(kLegs, PlanGetCount()));
}

void TfmrFltPlan::UpdateGrid(bool autosize) {
    // FormatFirstRow: the headers.
    const auto& headers = PlanGridHeaders();
    QStringList labels;
    for (const char* h : headers) labels << h;
    grdFlightPlan->setHorizontalHeaderLabels(labels);

    const int n = PlanGetCount();
    // The current row is kept so the same position can be selected again after the row count
    // changes.
    int current = grdFlightPlan->currentRow();
    {
        // Signals are blocked so setRowCount and setCurrentCell do not call grdFlightPlanClick on
        // a half-filled grid; showCurrentLegValues runs once afterwards.
        QSignalBlocker block(grdFlightPlan);
        grdFlightPlan->setRowCount(n);
        const NumberStyle style = localeStyle();
        for (int i = 0; i < n; ++i) {
            const PlanItem p = planItem(i);
            const auto texts = PlanGridRow(p, i + 1, style);
            for (int c = 0; c < kPlanGridColumns; ++c) {
                // Cells are reused between calls, so alignment is set only when a cell is created:
                // the frequency column and every column from the heading on are right-aligned.
                QTableWidgetItem* cell = grdFlightPlan->item(i, c);
                if (!cell) {
                    cell = new QTableWidgetItem;
                    const bool number = c == kColFreq || c >= kColHeading;
                    cell->setTextAlignment((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
                    grdFlightPlan->setItem(i, c, cell);
                }
                const std::string& t = texts[size_t(c)];
                // Name and id come from the plan item's fixed char fields and are read as Latin-1;
                // the other texts are read as UTF-8.
                cell->setText(c == kColName || c == kColId ? QString::fromLatin1(t.c_str())
                                                           : QString::fromStdString(t));
            }
            // The type is stored on column 0 so RowNumberDelegate can draw the icon.
            grdFlightPlan->item(i, kColNumber)->setData(kTypeRole, p.Type);
        }
        // The old row is clamped to the new size: row 9 with 5 rows left becomes 4, no current row
        // with 3 rows becomes 0, and an empty plan clears the selection.
        if (n == 0)
            current = -1;
        else
            current = current < 0 ? 0 : std::min(current, n - 1);
        if (current >= 0)
            grdFlightPlan->setCurrentCell(current, kColNumber);
        else
            grdFlightPlan->clearSelection();
    }
    showCurrentLegValues();
    grdFlightPlan->viewport()->update();

    if (!autosize) return;
    // Column 0 holds the icon and the number; the others take their widest
    // text (the header included) and a small margin.
    const QFontMetrics cellFont(grdFlightPlan->font());
    const QFontMetrics headFont(grdFlightPlan->horizontalHeader()->font());
    // The margins cover the focus frame on both sides of a cell and the header margin on both
    // sides of a header.
    const int margin = 4 + 2 * (grdFlightPlan->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
    const int headMargin = 4 + 2 * grdFlightPlan->style()->pixelMetric(QStyle::PM_HeaderMargin);
    // Column 0 gets room for the 16-pixel icon plus about four characters of row number.
    grdFlightPlan->setColumnWidth(kColNumber, cellFont.horizontalAdvance("AAAA ") + 16);
    for (int c = 1; c < kPlanGridColumns; ++c) {
        // Each column is at least as wide as its header; empty cells are skipped in the measuring.
        int widest = headFont.horizontalAdvance(labels[c]) + headMargin;
        for (int r = 0; r < n; ++r)
            if (const QTableWidgetItem* cell = grdFlightPlan->item(r, c); cell && !cell->text().isEmpty())
                widest = std::max(widest, cellFont.horizontalAdvance(cell->text()) + margin);
        grdFlightPlan->setColumnWidth(c, widest);
    }
}

// While the plan holds a SID or STAR, the altitude mode and Toc/Bod are locked. Otherwise Toc/Bod
// is open only without manual speed; AltitudeControls then reloads the values.
void TfmrFltPlan::UseForSidStar() {
    if (HasSidStar()) {
        cmbMode->setEnabled(false);
        chkTocBod->setEnabled(false);
    } else {
        cmbMode->setEnabled(true);
        chkTocBod->setEnabled(!chkManualSpeed->isChecked());
    }
    AltitudeControls();
}

void TfmrFltPlan::AltitudeControls() {
    // A stored mode outside 0..2 is read as the nearest valid one. The leg altitude edit is open
    // only in manual mode (2) and while the route is shown.
    const int mode = std::clamp(settings::ReadInt("AltitudeMode"), 0, 2);
    edtCurWayPointAlt->setEnabled(mode == 2 && PlanRouteShown());
    // While a plan file is being opened, the Toc/Bod box keeps its state instead of being reloaded
    // from the settings.
    if (!opening_) {
        chkTocBod->setChecked(settings::ReadBool("UseTocBod"));
        // The box shows its default while the value is absent, and the
        // computation reads the stored value: store it so both agree.
        if (!krv::Settings::Instance().valueExists(krv::SettingsKey, "UseTocBod"))
            writeSetting("UseTocBod", chkTocBod->isChecked() ? 1 : 0);
    }
    {
        // The blockers stop cmbModeChange and edtDefAltChange from firing when stored values are
        // loaded, which would write them back and refresh the plan.
        const QSignalBlocker b1(cmbMode), b2(edtDefAlt);
        cmbMode->setCurrentIndex(mode);
        edtDefAlt->setValue(settings::ReadInt("ManualAltitude"));
    }
    lblDefAlt->setVisible(mode == 2);
    edtDefAlt->setVisible(mode == 2);
    const bool manual = settings::ReadBool("SpeedMode");
    chkManualSpeed->setChecked(manual);
    // Toc/Bod's enabled state follows manual speed here only while the window is being shown;
    // otherwise UseForSidStar and chkManualSpeedClick decide it.
    if (showing_) chkTocBod->setEnabled(!manual);
    edtDefSpeed->setEnabled(manual);
    edtCurLegSpeed->setEnabled(manual);
    // Blocked for the same reason as above: loading the stored speed must not call
    // edtDefSpeedChange.
    const QSignalBlocker b3(edtDefSpeed);
    edtDefSpeed->setValue(settings::ReadInt("ManualSpeed"));
}

// Rebuilds the engine's table, redraws the grid from the plan, and asks for a map repaint, in that
// order, so the grid shows the newly computed values.
void TfmrFltPlan::refresh() {
    RebuildTable();
    UpdateGrid();
    emit repaintMapRequested();
}

void TfmrFltPlan::WMRebuild() { refresh(); }

// Only WM_REBUILDPLAN is handled, and it returns 1; any other message returns 0.
int64_t TfmrFltPlan::WndProc(const WindowMessage& message) {
    if (message.msg != WM_REBUILDPLAN) return 0;
    WMRebuild();
    return 1;
}

void TfmrFltPlan::ShowHint(const QString& text) { StatusHint->setText(text); }

// Installed on the whole application while the window is shown: a status tip from any widget fills
// this window's hint label and is consumed, so no other status bar receives it.
bool TfmrFltPlan::eventFilter(QObject* watched, QEvent* event) {
    // While the window is visible, the application's hints come here.
    if (event->type() == QEvent::StatusTip && isVisible()) {
        ShowHint(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- showing and hiding ----

void TfmrFltPlan::showEvent(QShowEvent* event) {
    // The filter is installed once per showing. showing_ lets AltitudeControls set Toc/Bod's
    // enabled state. The save dialog goes back to the plan folder, and the grid is rebuilt from
    // the current plan.
    QMainWindow::showEvent(event);
    if (!hintsCaught_) {
        qApp->installEventFilter(this);
        hintsCaught_ = true;
    }
    showing_ = true;
    AltitudeControls();
    showing_ = false;
    dlgSave.folder = QString::fromLocal8Bit(planFolder_.c_str());
    RebuildTable();
    UpdateGrid();
}

// Removing the filter on hide stops the window from taking hints while it is hidden; the placement
// is saved on every hide.
void TfmrFltPlan::hideEvent(QHideEvent* event) {
    QMainWindow::hideEvent(event);
    if (hintsCaught_) {
        qApp->removeEventFilter(this);
        hintsCaught_ = false;
    }
    savePlacement();
}

// A failed save is only logged, since the window is closing or hiding when this runs.
void TfmrFltPlan::savePlacement() {
    krv::Profile ini(KorvaneIniPath());
    if (!SaveFormPlacement(*this, ini, kPlacementSection))
        qWarning("%s: window placement not saved to %s", kCaption, ini.path().c_str());
}

// ---- selection ----

int TfmrFltPlan::SelectedRow() const {
    // Returns the 1-based selected row, or 0 when no row is current.
    const int r = grdFlightPlan->currentRow();
    return r >= 0 && r < grdFlightPlan->rowCount() ? r + 1 : 0;
}

// Rows outside 1..rowCount, including 0, are ignored and leave the selection unchanged.
void TfmrFltPlan::SelectRow(int row) {
    if (row >= 1 && row <= grdFlightPlan->rowCount())
        grdFlightPlan->setCurrentCell(row - 1, kColNumber);
}

// The row is also checked against the engine's count, so a grid that lags behind the plan cannot
// read past its end; INDEX comes back 0-based.
bool TfmrFltPlan::selectedItem(PlanItem& item, int& index) const {
    const int r = SelectedRow();
    if (r < 1 || r > PlanGetCount()) return false;
    index = r - 1;
    PlanGetItem(&item, index);
    return true;
}

// Selects the first item that sameNavaid matches; when nothing matches, the selection stays where
// it is.
void TfmrFltPlan::selectLike(const PlanItem& item) {
    const int n = PlanGetCount();
    for (int i = 0; i < n; ++i)
        if (sameNavaid(planItem(i), item)) {
            SelectRow(i + 1);
            return;
        }
}

// The edits are filled from the grid's texts, so "12,500" in an English locale gives 12500. Their
// signals are blocked so that showing the values does not write them back into the plan; setValue
// clamps to the spin box range.
void TfmrFltPlan::showCurrentLegValues() {
    const int r = SelectedRow();
    if (r < 1 || PlanGetCount() < 1) return;
    const QSignalBlocker b1(edtCurWayPointAlt), b2(edtCurLegSpeed);
    edtCurWayPointAlt->setValue(int(std::lround(LenientNumber(grdFlightPlan->item(r - 1, kColAlt)->text()))));
    edtCurLegSpeed->setValue(int(std::lround(LenientNumber(grdFlightPlan->item(r - 1, kColSpeed)->text()))));
}

void TfmrFltPlan::grdFlightPlanClick() { showCurrentLegValues(); }

// ---- commands ----

void TfmrFltPlan::btnOkClick() { hide(); }

// Clears the plan and hides the route. The map repaint is skipped while an altitude or speed edit
// is in progress.
void TfmrFltPlan::btnClearClick() {
    PlanClear();
    setPlanRoute(false);
    RebuildTable();
    UpdateGrid();
    if (!editingAlt_ && !editingSpeed_) emit repaintMapRequested();
}

// Runs once the signal returns; a plan of two or more items then shows its route.
void TfmrFltPlan::btnAddClick() {
    emit databaseSearchRequested();
    if (PlanGetCount() > 1) setPlanRoute(true);
    refresh();
}

// Deletes the selected item and then picks the row RowAfterDelete gives, so selection stays near
// the deleted row.
void TfmrFltPlan::btnDeleteClick() {
    const int r = SelectedRow();
    if (r < 1 || r > PlanGetCount()) return;
    PlanDelItem(r - 1);
    refresh();
    SelectRow(RowAfterDelete(r, PlanGetCount()));
}

// Swaps the selected item with its MoveTarget neighbour, then selects the moved item again by its
// name, compared without regard to case. Row 1 is selected first as a fallback; with two items of
// the same name, the first one is selected.
void TfmrFltPlan::move(bool up) {
    const int r = SelectedRow();
    const int n = PlanGetCount();
    if (r < 1 || n == 0) return;
    if (r > n) {
        ShowError(kCantMove);
        return;
    }
    const int i = r - 1;
    const int j = MoveTarget(i, up);
    if (j < 0) return;
    // The name is read before the swap, while index i still holds the moved item.
    const QString name = fieldText(planItem(i).Name, sizeof(PlanItem::Name)).toLower();
    PlanSwapItem(i, j);
    refresh();
    SelectRow(1);
    const int count = PlanGetCount();
    for (int k = 0; k < count; ++k)
        if (fieldText(planItem(k).Name, sizeof(PlanItem::Name)).toLower() == name) {
            SelectRow(k + 1);
            break;
        }
}

void TfmrFltPlan::btnMoveUpClick() { move(true); }
void TfmrFltPlan::btnMoveDownClick() { move(false); }

void TfmrFltPlan::btnOptionsClick() { TfrmPlanOptions::Execute(this, Routing); }

// The engine calls this with each navaid name during routing; the window title shows it until
// btnAutoRouteClick restores the caption.
void KRV_STDCALL TfmrFltPlan::routeProgress(const char* name) {
    if (g_routingWindow && name) g_routingWindow->setWindowTitle(QString(kRoutingFrom) + QString::fromLatin1(name));
}

// Two items are routed with PlanAutoRoute. More items use PlanAutoRouteEx, which also takes the
// 0-based selected index (-1 when none), the first STAR index, the speed mode with its manual
// speed (0 when speed is not manual), the cruise altitude and the altitude mode.
void TfmrFltPlan::btnAutoRouteClick() {
    const int n = PlanGetCount();
    if (n < 1) return;
    // Saved because routeProgress rewrites the title while routing runs.
    const QString caption = windowTitle();
    {
        BusyCursor busy;
        g_routingWindow = this;
        const RoutingOptions& o = Routing;
        if (n == 2) {
            PlanAutoRoute(o.averageDistance, o.useNdb, o.generateFixes, o.maxDeviation, o.useAirports,
                          &TfmrFltPlan::routeProgress);
        } else {
            const bool manualSpeed = settings::ReadBool("SpeedMode");
            const int speed = manualSpeed ? settings::ReadInt("ManualSpeed", 280) : 0;
            PlanAutoRouteEx(o.averageDistance, o.useNdb, o.generateFixes, o.maxDeviation, o.useAirports,
                            &TfmrFltPlan::routeProgress, SelectedRow() - 1, FirstStarIndex(), manualSpeed, speed,
                            settings::ReadInt("CruiseAlt"), cmbMode->currentIndex());
        }
        // Cleared before refresh, so only the routing call can change the title.
        g_routingWindow = nullptr;
        refresh();
    }
    setWindowTitle(caption);
}

// The help file name is matched without regard to case; a missing file gives an error instead of a
// failed open.
void TfmrFltPlan::btnHelpClick() {
    const QString help = QString::fromStdString(
        krv::ResolveCaseInsensitive(programFolder_ + "HELP/KORVANE.CHM"));
    if (!QFileInfo::exists(help)) {
        ShowError(Txt(SharedText::CantOpen) + help);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(help));
}

void TfmrFltPlan::btnAdjGridClick() { UpdateGrid(true); }

// Refused when no receiver is connected or the item's coordinates are not finite.
void TfmrFltPlan::btnCenterClick() {
    PlanItem item;
    int index;
    if (!selectedItem(item, index)) return;
    if (!isSignalConnected(QMetaMethod::fromSignal(&TfmrFltPlan::centerMapRequested)) ||
        !std::isfinite(item.Lat) || !std::isfinite(item.Lon)) {
        ShowError(kCantCenter);
        return;
    }
    emit centerMapRequested(item.Lat, item.Lon);
}

// The wind dialog edits a copy. Cancel leaves the plan untouched; an unchanged confirmation
// without "set for all" skips SetWind, so stored values are not rounded by the dialog.
void TfmrFltPlan::btnWindClick() {
    PlanItem item;
    int index;
    if (!selectedItem(item, index)) return;
    const WindValues opened = WindOfPlanItem(item);
    WindValues wind = opened;
    if (!TfrmWind::Execute(this, wind)) return;
    // The dialog shows whole numbers and calm as 0: values confirmed as they
    // opened leave the item's wind exactly as it is stored.
    if ((wind != opened || wind.setForAll) &&
        !SetWind(wind.speed, SetWindDirection(wind), wind.setForAll ? 1 : 0, index)) {
        ShowError(kCantWind);
        return;
    }
    refresh();
    selectLike(item);
}

// The aircraft dialog works in the system folder; the plan is computed again after it closes.
void TfmrFltPlan::btnPlaneClick() {
    ExecAircraftDialog(this, QString::fromLocal8Bit(systemFolder_.c_str()));
    // The active aircraft may have changed: compute the plan again.
    refresh();
}

void TfmrFltPlan::btnBendClick() {
    if (PlanGetCount() < 2) {
        ShowInfo(kNeedTwo);
        return;
    }
    emit profileChartRequested();
}

// The plan is cleared before reading, and the grid is refreshed even after a failed read, so it
// shows whatever the plan holds then. opening_ keeps AltitudeControls from reloading the Toc/Bod
// box from the settings.
void TfmrFltPlan::btnOpenClick() {
    if (!ChooseOpenFile(dlgOpen)) return;
    const QString file = dlgOpen.fileName;
    const std::string path = QFile::encodeName(file).toStdString();
    int result;
    {
        BusyCursor busy;
        PlanClear();
        setPlanRoute(false);
        result = ReadPlanFile(path.c_str());
    }
    if (result == kNotAPlanFile)
        ShowError(FormatQ(Txt(SharedText::InvalidPlanFormat), path));
    else if (result == kPlanFileUnreadable)
        ShowError(Txt(SharedText::CantOpen) + file);
    refresh();
    if (PlanGetCount() > 1) setPlanRoute(true);
    opening_ = true;
    AltitudeControls();
    opening_ = false;
}

// A positive result is a system error code and any other non-zero result a failure without one; 0
// means the file was written.
void TfmrFltPlan::btnSaveClick() {
    if (!ChooseSaveFile(dlgSave)) return;
    const QString file = dlgSave.fileName;
    int error;
    {
        BusyCursor busy;
        error = WritePlanFile(QFile::encodeName(file).constData());
    }
    if (error > 0)
        ShowSysError(kCantWrite + file, error);
    else if (error != 0)
        ShowError(kCantWrite + file);
    grdFlightPlan->viewport()->update();
}

// The printer is created once and kept for the window's life, so settings chosen in one print
// dialog remain for the next.
void TfmrFltPlan::btnPrintClick() {
    if (PlanGetCount() < 2) {
        ShowInfo(kNothingToPrint);
        return;
    }
    if (!printer_) printer_ = std::make_unique<QPrinter>();
    PrintFlightPlanOptions options;
    if (TfrmPrintFlightPlan::Execute(this, *printer_, KorvaneIniPath(), options))
        emit printReportRequested(printer_.get(), options);
}

void TfmrFltPlan::btnAdvClick() { emit adventureMakerRequested(); }

// The export chooser gets the save dialog options and a refresh callback it can call.
void TfmrFltPlan::mnuExportClick() {
    if (PlanGetCount() < 2) {
        ShowWarning(Txt(SharedText::TooFewToExport));
        return;
    }
    TfrmExpFp chooser(this, TfrmExpFp::ExportMode, programFolder_, dlgSave, [this] { refresh(); });
    chooser.Execute();
}

// The plan is cleared before the import chooser runs; the route is shown and the grid refreshed
// only when the import left at least one item.
void TfmrFltPlan::mnuImportClick() {
    btnClearClick();
    {
        TfrmExpFp chooser(this, TfrmExpFp::ImportMode, programFolder_, dlgOpen, [this] { refresh(); });
        chooser.SetCaptions(kImportCaption, kImportGroup);
        chooser.Execute();
    }
    if (PlanGetCount() >= 1) {
        setPlanRoute(true);
        refresh();
    }
}

// PlanReverse returns 0 on failure and 2 or 3 when a SID or STAR blocks the reversal; any other
// code is a success.
void TfmrFltPlan::mnuReverseClick() {
    switch (PlanReverse(BuildState)) {
    case 0: ShowError(kCantReverse); return;
    case 2: ShowError(kReverseSid); return;
    case 3: ShowError(kReverseStar); return;
    default: break;
    }
    RebuildTable();
    UpdateGrid();
    emit repaintMapRequested();
}

// ---- the lower panel ----

void TfmrFltPlan::cmbModeChange() {
    // The new mode is written before the refresh so the computation uses it; the leg altitude edit
    // opens in manual mode (2).
    const int mode = cmbMode->currentIndex();
    writeSetting("AltitudeMode", mode);
    lblDefAlt->setVisible(mode == 2);
    edtDefAlt->setVisible(mode == 2);
    edtCurWayPointAlt->setEnabled(mode == 2);
    if (PlanGetCount() >= 1) refresh();
}

// The plan is computed again only when it has items.
void TfmrFltPlan::chkTocBodClick() {
    writeSetting("UseTocBod", chkTocBod->isChecked() ? 1 : 0);
    if (PlanGetCount() >= 1) refresh();
}

// Manual speed and Toc/Bod exclude each other. setChecked does not emit clicked, so the Toc/Bod
// setting is written here explicitly.
void TfmrFltPlan::chkManualSpeedClick() {
    const bool on = chkManualSpeed->isChecked();
    if (on && chkTocBod->isChecked()) {
        // Clearing the box is a click of its own: the setting follows.
        chkTocBod->setChecked(false);
        writeSetting("UseTocBod", 0);
    }
    chkTocBod->setEnabled(!on);
    edtDefSpeed->setEnabled(on);
    edtCurLegSpeed->setEnabled(on);
    writeSetting("SpeedMode", on ? 1 : 0);
    if (PlanGetCount() >= 1) refresh();
}

// Writes the default altitude; the manual altitude enters the computation, so a non-empty plan is
// computed again.
void TfmrFltPlan::edtDefAltChange() {
    writeSetting("ManualAltitude", edtDefAlt->value());
    // The manual altitude enters the computation: show the plan computed with it.
    if (PlanGetCount() >= 1) refresh();
}

// Writes the default speed and computes a non-empty plan again.
void TfmrFltPlan::edtDefSpeedChange() {
    writeSetting("ManualSpeed", edtDefSpeed->value());
    if (PlanGetCount() >= 1) refresh();
}

// Airport ends and TOC/BOD items are refused with a message and the edit is reset; any other item
// gets the new altitude. editingAlt_ is set around the refresh, and the item is then selected
// again by sameNavaid.
void TfmrFltPlan::edtCurWayPointAltChange() {
    PlanItem item;
    int index;
    if (!selectedItem(item, index)) return;
    if (const char* refusal = AltitudeRefusal(index + 1, PlanGetCount(), item.Type)) {
        ShowError(refusal);
        showCurrentLegValues();  // the edit shows the item's altitude again
        return;
    }
    item.Alt = edtCurWayPointAlt->value();
    PlanSetItem(&item, index);
    editingAlt_ = true;
    refresh();
    editingAlt_ = false;
    selectLike(item);
}

// Sets the selected item's speed directly, with no refusal. editingSpeed_ is set around the
// refresh, and the item is selected again by sameNavaid.
void TfmrFltPlan::edtCurLegSpeedChange() {
    PlanItem item;
    int index;
    if (!selectedItem(item, index)) return;
    item.Speed = edtCurLegSpeed->value();
    PlanSetItem(&item, index);
    editingSpeed_ = true;
    refresh();
    editingSpeed_ = false;
    selectLike(item);
}

// ---- SID/STAR procedures and the NavDash exchange ----

namespace {

// Reads a remembered folder from the InitialDirs sub-key, as a local 8-bit path.
QString folderSetting(const char* name) {
    return QString::fromLocal8Bit(settings::ReadSubKeyString(settings::InitialDirsKey, name).c_str());
}

// Stores the absolute folder of FILE, not the file itself, in file-system encoding.
void storeFolder(const char* name, const QString& file) {
    settings::WriteSubKeyString(settings::InitialDirsKey, name,
                                QFile::encodeName(QFileInfo(file).absolutePath()).toStdString());
}

// Uses the POSIX localtime_r, so the struct is filled without a shared static buffer.
std::tm localNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

}  // namespace

void TfmrFltPlan::mnuSaveAsSidStarClick() { TfrmSaveAsSidStar::Execute(this); }

// The plan is checked for a procedure of this kind before any dialog opens. The file dialog starts
// in the remembered folder, or in the program's procedure folder when none is stored. The folder
// is stored once a file is chosen, even if inserting it then fails.
void TfmrFltPlan::insertProcedure(int kind) {
    // A second procedure of a kind is refused before any dialog opens.
    if (sidstar::PlanHasKind(kind)) {
        ShowError(sidstar::AlreadyHasText(kind));
        return;
    }
    const bool star = kind == sidstar::KindStar;
    FileDialogOptions dlg;
    dlg.owner = this;
    dlg.defaultExt = sidstar::ProcedureExt(kind);
    dlg.filter = sidstar::ProcedureFilter(kind);
    dlg.mustExist = true;
    const char* remembered = star ? sidstar::LastInsertStar : sidstar::LastInsertSid;
    dlg.folder = QString::fromLocal8Bit(
        sidstar::FolderOrProcedures(settings::ReadSubKeyString(settings::InitialDirsKey, remembered)).c_str());
    if (!ChooseOpenFile(dlg)) return;
    storeFolder(remembered, dlg.fileName);
    // An empty message means the procedure was inserted; otherwise the plan is unchanged and the
    // message is shown.
    const std::string message = sidstar::InsertProcedure(QFile::encodeName(dlg.fileName).toStdString(), kind);
    if (!message.empty()) {
        ShowError(QString::fromLocal8Bit(message.c_str()));
        return;
    }
    // With items in the plan, the route is shown before the refresh.
    if (PlanGetCount() > 0) setPlanRoute(true);
    refresh();
}

void TfmrFltPlan::mnuInsertSidClick() { insertProcedure(sidstar::KindSid); }
void TfmrFltPlan::mnuInsertStarClick() { insertProcedure(sidstar::KindStar); }

// Removes the SID items through the engine, then recomputes and redraws.
void TfmrFltPlan::mnuClearSidClick() {
    ClearSid();
    refresh();
}

void TfmrFltPlan::mnuClearStarClick() {
    ClearStar();
    refresh();
}

// Reads a NavDash 2.5 file as the whole plan. A read error, a refused coordinate or an empty file
// each stop with a message while the plan is untouched; otherwise the plan is cleared and filled
// in file order.
void TfmrFltPlan::mnuImportSidStarClick() {
    FileDialogOptions dlg;
    dlg.owner = this;
    dlg.defaultExt = sidstar::NavDashExt;
    dlg.filter = sidstar::NavDashOpenFilter;
    dlg.mustExist = true;
    dlg.folder = folderSetting(sidstar::LastNdPath);
    // The plan stays as it is until a file has been read whole.
    if (!ChooseOpenFile(dlg)) return;
    storeFolder(sidstar::LastNdPath, dlg.fileName);
    const std::string path = QFile::encodeName(dlg.fileName).toStdString();
    sidstar::NavDashFile file;
    {
        BusyCursor busy;
        // The spin boxes give the speed and altitude used for lines that leave them out.
        file = sidstar::ReadNavDashFile(path, {double(edtDefSpeed->value()), double(edtDefAlt->value())});
    }
    if (file.readError) {
        ShowSysError(Txt(SharedText::CantOpen) + dlg.fileName, file.readError);
        return;
    }
    if (file.errorLine) {
        ShowError(QString::fromStdString(sidstar::NavDashErrorText(file)));
        return;
    }
    if (file.items.empty()) {
        ShowInfo(sidstar::NoItemsInFile);
        return;
    }
    // btnClearClick also hides the route; the route is shown again once the items are added.
    btnClearClick();
    for (const PlanItem& item : file.items) PlanAddItem(&item);
    setPlanRoute(true);
    refresh();
    // The items that fitted are already shown when the warning about left-out items appears.
    if (const std::string leftOut = sidstar::NavDashLeftOutText(file); !leftOut.empty())
        ShowWarning(QString::fromStdString(leftOut));
}

// Needs a non-empty plan holding items of the chosen kind. The file dialog starts in the folder
// remembered for that kind, and the text is stamped with the local time when it is written.
void TfmrFltPlan::mnuExportSidStarClick(int tag) {
    const int kind = sidstar::ExportKindOfTag(tag);
    if (PlanGetCount() == 0) {
        ShowWarning(Txt(SharedText::TooFewToExport));
        return;
    }
    if (!sidstar::PlanHasKind(kind)) {
        ShowWarning(QString::fromStdString(sidstar::NoProcedureToExportText(kind)));
        return;
    }
    const char* remembered = kind == sidstar::KindStar ? sidstar::LastNdStarPath : sidstar::LastNdSidPath;
    FileDialogOptions dlg;
    dlg.owner = this;
    dlg.filter = sidstar::NavDashSaveFilter(kind);
    dlg.defaultExt = sidstar::NavDashExt;
    dlg.overwritePrompt = true;
    dlg.folder = folderSetting(remembered);
    if (!ChooseSaveFile(dlg)) return;
    const std::string path = QFile::encodeName(dlg.fileName).toStdString();
    int error;
    {
        BusyCursor busy;
        // WriteNavDashFile writes the file whole or not at all, returning 0 or a system error
        // code.
        error = sidstar::WriteNavDashFile(path, kind, localNow());
    }
    // The folder is remembered even when writing failed, since the dialog had accepted the name.
    storeFolder(remembered, dlg.fileName);
    if (error) ShowError(QString::fromLocal8Bit(sidstar::CantCreateText(path, error).c_str()));
}
