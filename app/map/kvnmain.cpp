/*
 * Builds and runs the program's main window. Menus, tool bars and the status bar are created first
 * with every command disabled; connectCommands then enables and wires the commands that work.
 * FormCreate reads settings, folders and data tables, and restoreFormStorage puts back what
 * KORVANE.INI keeps. Commands change the shared Scene (toggles, view, colours, font) and call
 * RepaintMap, which marks the map widget stale. The first activation shows the tips and loads the
 * default database file. Database commands clear the loaded arrays, read files into them and split
 * them into sub-arrays, and FormDestroy saves the layout and frees the tables once.
 */
#include "kvnmain.h"

#include "drawmap.h"
#include "maptoggles.h"
#include "tfrmpref.h"

#include "plan/tfmrfltplan.h"
#include "plan/tfrmplandialog.h"
#include "aircraft/tfrmaircraft.h"
#include "scanner/dbexport.h"
#include "scanner/tfrmnewdatabase.h"
#include "scanner/magvardb.h"
#include "shell/formplacement.h"
#include "shell/product.h"
#include "shell/programpaths.h"
#include "shell/settingstable.h"
#include "shell/sharedtexts.h"
#include "shell/startup.h"

#include "craftdlg.h"
#include "navengine.h"
#include "profile.h"
#include "settings.h"
#include "settingskey.h"
#include "winpath.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Description and pattern pairs separated by '|'. For kSaveFilter, the chosen pair's number
// arrives as filterIndex in mnuFileSaveDbClick: 1 for KVD, 2 for DBF, 3 for all files.
constexpr char kOpenFilter[] = "KRV Database Files (*.KVD)|*.KVD|All Files (*.*)|*.*";
constexpr char kSaveFilter[] =
    "KRV Database Files (*.KVD)|*.KVD|DBase III+ Files (*.DBF)|*.DBF|All files (*.*)|*.*";
constexpr char kUpdateDefault[] =
    "Update default database ? \r\rNOTE: if you click yes, then actually loaded navaids\rwill be reloaded next "
    "time, with no needs to scan scenery files";
constexpr char kSavedTo[] = "Successfully saved to ";
constexpr char kNothingToSave[] = "No Navaids are currently loaded. Nothing to save.";
constexpr char kNoDbfExport[] = "DBF export feature is not available yet!";

// Sections and keys of KORVANE.INI and the default INI file.
constexpr char kMapSection[] = "MAP";
constexpr char kToolBarsSection[] = "ToolBars";
constexpr char kToolBarsLayout[] = "Layout";
// Passed to both saveState and restoreState; a layout saved under another version is not restored.
constexpr int kToolBarsVersion = 1;

QString qs(const std::string& s) { return QString::fromStdString(s); }

// False for an empty path, a folder, or any error during the check; the error_code form does not
// throw.
bool fileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

// A folder setting as a host path with a trailing "/" ("" when not set).
std::string folderSetting(std::string_view name) {
    // An empty value stays empty, so callers can test for an unset folder.
    const std::string value = settings::ReadString(name);
    return value.empty() ? value : WithSlash(krv::ToHostPath(value));
}

// The state of a lock key from the keyboard LEDs the kernel shows; false
// when no keyboard shows it.
bool lockLedOn(const char* which) {
    std::error_code ec;
    const std::string suffix = std::string("::") + which;
    // A missing folder sets ec and yields no entries, so the result is false.
    for (const auto& led : fs::directory_iterator("/sys/class/leds", ec)) {
        const std::string name = led.path().filename().string();
        // Only LEDs whose names end with "::" plus the given lock name count.
        if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        std::ifstream in(led.path() / "brightness");
        int level = 0;
        // Any one such LED with a brightness above zero makes the key count as on.
        if (in >> level && level > 0) return true;
    }
    return false;
}

}  // namespace

// Actions must exist before connectCommands enables them and finds the toggles by object name, and
// before RegGetStr sets their checks; the window's stored placement is restored last.
TfrmKvnMain::TfrmKvnMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName("frmKvnMain");
    setWindowTitle(ApplicationTitle());
    resize(1024, 720);
    Map = new DrawMap(Scene, this);
    setCentralWidget(Map);
    createMenus();
    createToolBars();
    createStatusBar();
    connectCommands();
    createLink();
    FormCreate();
    restoreFormStorage();
    // Messages for the window class kMainWindowClass are handed to WndProc.
    messages_ = new MessageWindow(kMainWindowClass, [this](const WindowMessage& m) { return WndProc(m); }, this);
    // Remembers the last top-level window other than this one that took focus, for bringForward.
    // Focus on the main window clears it, and focus leaving the program (a null widget) keeps the
    // old one.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (!now) return;
        QWidget* top = now->window();
        lastPopup_ = top == this ? nullptr : top;
    });
    // Installed application-wide, so lock keys are seen whichever window has focus.
    qApp->installEventFilter(this);
}

TfrmKvnMain::~TfrmKvnMain() {
    // The filter is removed first so no key event reaches the window while it is torn down;
    // FormDestroy runs at most once.
    qApp->removeEventFilter(this);
    FormDestroy();
}

// ---- building the window ----

void TfrmKvnMain::createMenus() {
    QMenuBar* bar = menuBar();
    // Each menu's own action gets the menu's name plus "Item".
    auto menu = [&](QMenu* parentMenu, const char* name, const char* caption) {
        QMenu* m = parentMenu ? parentMenu->addMenu(caption) : bar->addMenu(caption);
        m->setObjectName(name);
        m->menuAction()->setObjectName(QString(name) + "Item");
        return m;
    };
    // Every item starts disabled; connectCommands enables the ones that work.
    auto item = [&](QMenu* m, const char* name, const char* caption, const char* keys = nullptr) {
        auto* a = new QAction(caption, this);
        a->setObjectName(name);
        if (keys) a->setShortcut(QKeySequence(keys));
        a->setEnabled(false);
        m->addAction(a);
        return a;
    };
    auto check = [](QAction* a) {
        a->setCheckable(true);
        return a;
    };

    mnuFile = menu(nullptr, "mnuFile", "&File");
    mnuFileNew = item(mnuFile, "mnuFileNew", "&New", "Ctrl+N");
    mnuFileUpdateDb = item(mnuFile, "mnuFileUpdateDb", "Up&date database");
    mnuFileOpen = item(mnuFile, "mnuFileOpen", "&Open", "Ctrl+O");
    mnuFileSaveDb = item(mnuFile, "mnuFileSaveDb", "&Save to database", "Shift+F12");
    mnuFileReopen = menu(mnuFile, "mnuFileReopen", "&Reopen");
    mnuFile->addSeparator();
    mnuFilePrint = item(mnuFile, "mnuFilePrint", "&Print", "Ctrl+P");
    mnuPrintPreview = item(mnuFile, "mnuPrintPreview", "Print previe&w");
    mnuFilePrinterSetup = item(mnuFile, "mnuFilePrinterSetup", "Printer set&up");
    mnuFile->addSeparator();
    mnuFileAreaMan = item(mnuFile, "mnuFileAreaMan", "S&pawn ZIDavudu");
    mnuFileImportRoutes = item(mnuFile, "mnuFileImportRoutes", "I&mport Fixes and Routes", "Ctrl+F10");
    mnuFileExportMap = item(mnuFile, "mnuFileExportMap", "E&xport map");
    mnuFile->addSeparator();
    mnuFileExit = item(mnuFile, "mnuFileExit", "E&xit", "Ctrl+X");

    mnuView = menu(nullptr, "mnuView", "&View");
    mnuViewDisplay = menu(mnuView, "mnuViewDisplay", "&Display");
    Grid1 = check(item(mnuViewDisplay, "Grid1", "&Grid", "Shift+Ctrl+F9"));
    mnuViewFlat = item(mnuViewDisplay, "mnuViewFlat", "&Flat", "Shift+Ctrl+F10");
    mnuViewRound = item(mnuViewDisplay, "mnuViewRound", "&Round", "Shift+Ctrl+F11");
    mnuViewMap = check(item(mnuViewDisplay, "mnuViewMap", "&Map", "Shift+Ctrl+F12"));
    mnuShowPlanOnly = check(item(mnuView, "mnuShowPlanOnly", "&Flight plan only", "Shift+Ctrl+F3"));
    mnuViewNavaids = menu(mnuView, "mnuViewNavaids", "&Navaids");
    mnuViewVor = check(item(mnuViewNavaids, "mnuViewVor", "&Vor", "Shift+F1"));
    mnuViewFreq = check(item(mnuViewNavaids, "mnuViewFreq", "&Freq", "Shift+F2"));
    mnuViewId = check(item(mnuViewNavaids, "mnuViewId", "I&D", "Shift+F3"));
    mnuViewIls = check(item(mnuViewNavaids, "mnuViewIls", "&Ils", "Shift+F4"));
    mnuViewAirports = check(item(mnuViewNavaids, "mnuViewAirports", "&Airports", "Shift+F5"));
    mnuViewAtis = check(item(mnuViewNavaids, "mnuViewAtis", "A&tis", "Shift+F6"));
    mnuViewNdb = check(item(mnuViewNavaids, "mnuViewNdb", "&Ndb", "Shift+F7"));
    mnuViewIm = check(item(mnuViewNavaids, "mnuViewIm", "Inner &Markers", "Shift+F8"));
    mnuViewMm = check(item(mnuViewNavaids, "mnuViewMm", "Middle Ma&rkers", "Shift+F9"));
    mnuViewOm = check(item(mnuViewNavaids, "mnuViewOm", "Outer Mar&kers", "Shift+F10"));
    mnuViewFix = check(item(mnuViewNavaids, "mnuViewFix", "Fi&xes", "Shift+F11"));
    mnuViewControlCenters =
        check(item(mnuViewNavaids, "mnuViewControlCenters", "&Control Centers", "Shift+Ctrl+F2"));
    mnuViewJRoutes = check(item(mnuViewNavaids, "mnuViewJRoutes", "&J-Routes", "Shift+Ctrl+J"));
    mnuViewVawys = check(item(mnuViewNavaids, "mnuViewVawys", "Victor Air&ways", "Shift+Ctrl+W"));
    mnuViewAirportZones = check(item(mnuView, "mnuViewAirportZones", "Air&port zones"));
    mnuView->addSeparator();
    mnuViewZoomIn = item(mnuView, "mnuViewZoomIn", "Zoom &In", "Ctrl+I");
    mnuViewZoomOut = item(mnuView, "mnuViewZoomOut", "Zoom O&ut", "Ctrl+U");
    mnuViewZoomAll = item(mnuView, "mnuViewZoomAll", "Zoom &All", "Ctrl+A");
    mnuView->addSeparator();
    mnuViewLargeSymbols = check(item(mnuView, "mnuViewLargeSymbols", "&Large Symbols"));
    MnuExportWMF = item(mnuView, "MnuExportWMF", "&Save as Wmf");
    mnuCopytoClipboard = item(mnuView, "mnuCopytoClipboard", "&Copy to clipboard");
    mnuViewCenterAt = item(mnuView, "mnuViewCenterAt", "&Center At");
    mnuViewTransition = item(mnuView, "mnuViewTransition", "S&et transition");
    mnuViewFullScreen = item(mnuView, "mnuViewFullScreen", "F&ull screen", "Alt+Home");
    mnuView->addSeparator();
    mnuViewSaveOptions = item(mnuView, "mnuViewSaveOptions", "Sa&ve options");

    mnuOptions = menu(nullptr, "mnuOptions", "&Options");
    mnuOptPref = item(mnuOptions, "mnuOptPref", "&Preferences");
    mnuOptHumour = item(mnuOptions, "mnuOptHumour", "&Humour");

    // "&Execute Plug-in" shows Ctrl+U as well; the View menu's Zoom Out,
    // earlier in the menu bar, takes the key.
    mnuPlugins = menu(nullptr, "mnuPlugins", "&Plug-ins");
    mnuPlgExecute = item(mnuPlugins, "mnuPlgExecute", "&Execute Plug-in\tCtrl+U");
    mnuPlgList = menu(mnuPlugins, "mnuPlgList", "&List");
    mnuPlgInstall = item(mnuPlugins, "mnuPlgInstall", "&Install Plug-in");
    mnuPlgRemove = item(mnuPlugins, "mnuPlgRemove", "&Remove plug-in");

    mnuDatabase = menu(nullptr, "mnuDatabase", "&Database");
    mnuDbDataBase = item(mnuDatabase, "mnuDbDataBase", "Da&tabase", "Ctrl+D");
    mnuControlCenters = item(mnuDatabase, "mnuControlCenters", "&Control Centers", "Shift+Ctrl+C");
    mnuDbFind = item(mnuDatabase, "mnuDbFind", "&Find", "Ctrl+F");

    mnuFlightPlan = menu(nullptr, "mnuFlightPlan", "F&light Plan");
    mnuPlanFlightPlan = item(mnuFlightPlan, "mnuPlanFlightPlan", "&Flight plan", "Shift+Ctrl+P");
    mnuPlanAircraft = item(mnuFlightPlan, "mnuPlanAircraft", "&Aircraft", "Ctrl+R");
    mnuPlanClear = item(mnuFlightPlan, "mnuPlanClear", "&Clear Flight Plan");
    mnuPlanAdventures = item(mnuFlightPlan, "mnuPlanAdventures", "A&dventures", "Ctrl+T");

    mnuUtilities = menu(nullptr, "mnuUtilities", "&Utilities");
    mnuUtilCalculator = item(mnuUtilities, "mnuUtilCalculator", "&Calculator");
    MnuUtilInsertFix = item(mnuUtilities, "MnuUtilInsertFix", "&Insert Fix");
    mnuUtilities->addSeparator();
    mnuUtilSaveFix = item(mnuUtilities, "mnuUtilSaveFix", "&Save FIX table");
    mnuUtilImportFix = item(mnuUtilities, "mnuUtilImportFix", "Imp&ort FIX Table");
    mnuUtilSaveJRoutes = item(mnuUtilities, "mnuUtilSaveJRoutes", "Save &JRoutes Table");
    mnuUtilSaveVawys = item(mnuUtilities, "mnuUtilSaveVawys", "Save &Victor Airways");
    mnuUtilImportJRoutes = item(mnuUtilities, "mnuUtilImportJRoutes", "Import J-Rout&es");
    mnuUtilImportVawys = item(mnuUtilities, "mnuUtilImportVawys", "Import Victor Air&ways");
    mnuUtilities->addSeparator();
    mnuFs6Ipc = menu(mnuUtilities, "mnuFs6Ipc", "F&S6 IPC");
    mnuLinkOptions = item(mnuFs6Ipc, "mnuLinkOptions", "&Link Options");
    mnuLink = item(mnuFs6Ipc, "mnuLink", "Lin&k");
    mnuMoveTo = item(mnuFs6Ipc, "mnuMoveTo", "&Move To");
    mnuFlyTo = item(mnuFs6Ipc, "mnuFlyTo", "&Fly To");
    mnuImportFlightTrack = item(mnuFs6Ipc, "mnuImportFlightTrack", "I&mport Flight Track");
    mnuClearFlightTrack = item(mnuFs6Ipc, "mnuClearFlightTrack", "C&lear Flight Track");

    // The tool bar items are the tool bars' own show/hide actions
    // (createToolBars); "Status Bar" is the window's.
    mnuToolBars = menu(nullptr, "mnuToolBars", "&ToolBars");
    // Built outside item, so it is enabled and checked from the start. createToolBars adds it to
    // the ToolBars menu, and connectCommands makes the status bar follow it.
    mnuViewStatusBar = new QAction("Status Bar", this);
    mnuViewStatusBar->setObjectName("mnuViewStatusBar");
    mnuViewStatusBar->setShortcut(QKeySequence("Ctrl+B"));
    mnuViewStatusBar->setCheckable(true);
    mnuViewStatusBar->setChecked(true);

    mnuHelp = menu(nullptr, "mnuHelp", "&Help");
    mnuHelpTip = item(mnuHelp, "mnuHelpTip", "&Tip of the day");
    MnuHelpContents = item(mnuHelp, "MnuHelpContents", "&Help Contents");
    About1 = item(mnuHelp, "About1", "&About");
}

void TfrmKvnMain::createToolBars() {
    auto bar = [&](const char* name, const char* title, Qt::ToolBarArea area) {
        auto* t = new QToolBar(title, this);
        t->setObjectName(name);
        t->setToolButtonStyle(Qt::ToolButtonTextOnly);
        addToolBar(area, t);
        return t;
    };
    // Buttons, like menu items, start disabled until connectCommands enables them.
    auto button = [&](QToolBar* t, const char* name, const char* text, const char* hint, bool checkable = false) {
        auto* a = new QAction(text, this);
        a->setObjectName(name);
        a->setToolTip(hint);
        a->setStatusTip(hint);
        a->setCheckable(checkable);
        a->setEnabled(false);
        t->addAction(a);
        return a;
    };

    tlbNavaids = bar("tlbNavaids", "View Navaids", Qt::TopToolBarArea);
    btnIls = button(tlbNavaids, "btnIls", "ILS", "Show ILS", true);
    btnVor = button(tlbNavaids, "btnVor", "VOR", "Show VOR", true);
    btnAirport = button(tlbNavaids, "btnAirport", "APT", "Show airports and runways", true);
    btnNdb = button(tlbNavaids, "btnNdb", "NDB", "Show NDB", true);
    btnAtis = button(tlbNavaids, "btnAtis", "ATIS", "Show ATIS", true);
    btnFreq = button(tlbNavaids, "btnFreq", "Freq", "Show frequencies", true);
    btnId = button(tlbNavaids, "btnId", "ID", "Show identifiers and names", true);
    btnIm = button(tlbNavaids, "btnIm", "IM", "Show inner markers", true);
    btnMm = button(tlbNavaids, "btnMm", "MM", "Show middle markers", true);
    btnOm = button(tlbNavaids, "btnOm", "OM", "Show outer markers", true);
    btnFix = button(tlbNavaids, "btnFix", "FIX", "Show fixes", true);
    btnAirportZones = button(tlbNavaids, "btnAirportZones", "Zones", "Show airport zones", true);
    btnControlCenters = button(tlbNavaids, "btnControlCenters", "CC", "Show control centers", true);
    btnPlanOnly = button(tlbNavaids, "btnPlanOnly", "Plan", "Show the flight plan only", true);
    tlbNavaids->addSeparator();
    tlbNavaids->addSeparator();
    btnVictorAirways = button(tlbNavaids, "btnVictorAirways", "V-Awy", "Show victor airways", true);
    btnJRoutes = button(tlbNavaids, "btnJRoutes", "J-Rte", "Show jet routes", true);

    tlbTools = bar("tlbTools", "KRV tools", Qt::BottomToolBarArea);
    btnHelp = button(tlbTools, "btnHelp", "Help", "Help contents");
    btnCalculator = button(tlbTools, "btnCalculator", "Calc", "Flight calculator");
    btnFind = button(tlbTools, "btnFind", "Find", "Find in database");
    btnPlugin = button(tlbTools, "btnPlugin", "Plug-in", "Execute a plug-in");
    btnPref = button(tlbTools, "btnPref", "Prefs", "Preferences");

    tlbFlightPlan = bar("tlbFlightPlan", "Flight Plan toolbar", Qt::BottomToolBarArea);
    btnFlightPlan = button(tlbFlightPlan, "btnFlightPlan", "Plan", "Flight plan");
    btnAdventure = button(tlbFlightPlan, "btnAdventure", "Adventure", "Create ATC Adventure");
    btnAircraft = button(tlbFlightPlan, "btnAircraft", "Aircraft", "Aircraft");

    tlbFonts = bar("tlbFonts", "Fonts", Qt::BottomToolBarArea);
    cmbFonts = new QFontComboBox(tlbFonts);
    cmbFonts->setObjectName("cmbFonts");
    cmbFonts->setToolTip("Map font");
    tlbFonts->addWidget(cmbFonts);
    edtFontSize = new QSpinBox(tlbFonts);
    edtFontSize->setObjectName("edtFontSize");
    // The range 3 to 48 matches the clamp RegGetStr applies to the stored FontSize.
    edtFontSize->setRange(3, 48);
    edtFontSize->setValue(8);
    edtFontSize->setToolTip("Map font size");
    tlbFonts->addWidget(edtFontSize);
    btnMapFontStyle = new QToolButton(tlbFonts);
    btnMapFontStyle->setObjectName("btnMapFontStyle");
    btnMapFontStyle->setText("Style");
    btnMapFontStyle->setToolTip("Map font style");
    btnMapFontStyle->setPopupMode(QToolButton::InstantPopup);
    auto* styles = new QMenu(btnMapFontStyle);
    auto style = [&](const char* name, const char* caption) {
        QAction* a = styles->addAction(caption);
        a->setObjectName(name);
        a->setCheckable(true);
        return a;
    };
    popStyleBold = style("popStyleBold", "Bold");
    popStyleItalic = style("popStyleItalic", "Italic");
    popStyleUnderlined = style("popStyleUnderlined", "Underlined");
    btnMapFontStyle->setMenu(styles);
    tlbFonts->addWidget(btnMapFontStyle);

    tlbZoom = bar("tlbZoom", "Map zoom toolbar", Qt::LeftToolBarArea);
    btnGrid = button(tlbZoom, "btnGrid", "Grid", "Show the grid", true);
    btnMap = button(tlbZoom, "btnMap", "Map", "Show coastlines", true);
    btnZoomIn = button(tlbZoom, "btnZoomIn", "+", "Zoom in");
    btnZoomOut = button(tlbZoom, "btnZoomOut", "-", "Zoom out");
    btnZoomAll = button(tlbZoom, "btnZoomAll", "All", "Zoom all");
    btnRound = button(tlbZoom, "btnRound", "Round", "Display world as sphere.");
    btnFlat = button(tlbZoom, "btnFlat", "Flat", "Display world as flat map");

    // The ToolBars menu: each item shows and hides its tool bar and follows
    // it when a floating tool bar is closed.
    const std::pair<QAction**, std::pair<QToolBar*, const char*>> items[] = {
        {&mnutlbMapFont, {tlbFonts, "mnutlbMapFont"}},      {&mnuTlbNavaids, {tlbNavaids, "mnuTlbNavaids"}},
        {&mnutlbFlightPlan, {tlbFlightPlan, "mnutlbFlightPlan"}}, {&mnutlbMapzoom, {tlbZoom, "mnutlbMapzoom"}},
        {&mnutlbTools, {tlbTools, "mnutlbTools"}},
    };
    // The captions pair with the entries of items by index.
    const char* captions[] = {"Map Font", "Navaids", "Flight Plan", "Map zoom", "Tools"};
    int i = 0;
    for (const auto& [member, target] : items) {
        // Qt's own show/hide action of the tool bar, so the menu check and the bar's visibility
        // stay in step. Its name and caption are replaced, and the pointer is stored in the
        // member.
        QAction* a = target.first->toggleViewAction();
        a->setObjectName(target.second);
        a->setText(captions[i++]);
        mnuToolBars->addAction(a);
        *member = a;
    }
    mnuToolBars->addSeparator();
    mnuToolBars->addAction(mnuViewStatusBar);
}

void TfrmKvnMain::createStatusBar() {
    StatusBar = statusBar();
    StatusBar->setObjectName("StatusBar");
    auto pane = [&](const char* name, int width, int stretch) {
        auto* l = new QLabel(StatusBar);
        l->setObjectName(name);
        // Width 0 leaves a pane unfixed; HintPanel, with stretch 1, takes the rest of the bar.
        if (width > 0) l->setFixedWidth(width);
        StatusBar->addWidget(l, stretch);
        return l;
    };
    StatusPane = pane("StatusPane", 250, 0);
    NumLockPane = pane("NumLockPane", 40, 0);
    CapsLockPane = pane("CapsLockPane", 40, 0);
    ScrollLockPane = pane("ScrollLockPane", 40, 0);
    HintPanel = pane("HintPanel", 0, 1);
}

void TfrmKvnMain::connectCommands() {
    // Enables the action and connects it; an action never passed here stays disabled.
    auto on = [&](QAction* a, auto handler) {
        a->setEnabled(true);
        connect(a, &QAction::triggered, this, handler);
    };
    on(mnuFileNew, [this] { mnuFileNewClick(); });
    on(mnuFileUpdateDb, [this] { mnuFileUpdateDbClick(); });
    on(mnuFileOpen, [this] { mnuFileOpenClick(); });
    on(mnuFileSaveDb, [this] { mnuFileSaveDbClick(); });
    on(mnuFileExit, [this] { mnuFileExitClick(); });
    on(mnuViewSaveOptions, [this] { mnuViewSaveOptionsClick(); });
    // The menu item and the tool bar button share one handler.
    for (QAction* a : {mnuPlanAircraft, btnAircraft}) on(a, [this] { mnuPlanAircraftClick(); });
    for (QAction* a : {mnuOptPref, btnPref}) on(a, [this] { mnuOptPrefClick(); });
    connect(mnuViewStatusBar, &QAction::triggered, this, [this](bool shown) { StatusBar->setVisible(shown); });

    // The view toggles: the menu item and the tool bar button of each flip
    // the same flag and show it together.
    for (const ToggleInfo& t : ToggleTable) {
        // Actions are found by object name; a name with no such action is skipped.
        for (const char* name : {t.menuItem, t.button}) {
            QAction* a = findChild<QAction*>(name);
            if (!a) continue;
            a->setCheckable(true);
            on(a, [this, flag = t.flag] { flip(flag); });
        }
    }
    // Zoom In and Zoom Out differ only in the MapView member called. Its bool result is ignored,
    // and the location text and map are refreshed either way.
    auto zoom = [this](bool (MapView::*op)()) {
        (Scene.view.*op)();
        LocationBar();
        RepaintMap();
    };
    for (QAction* a : {mnuViewZoomIn, btnZoomIn}) on(a, [zoom] { zoom(&MapView::ZoomIn); });
    for (QAction* a : {mnuViewZoomOut, btnZoomOut}) on(a, [zoom] { zoom(&MapView::ZoomOut); });
    for (QAction* a : {mnuViewZoomAll, btnZoomAll})
        on(a, [this] {
            Scene.view.ZoomAll();
            LocationBar();
            RepaintMap();
        });
    for (QAction* a : {mnuViewFlat, btnFlat}) on(a, [this] { setProjection(true); });
    for (QAction* a : {mnuViewRound, btnRound}) on(a, [this] { setProjection(false); });

    // Any change of family, size or style rebuilds Scene.font and repaints.
    connect(cmbFonts, &QFontComboBox::currentFontChanged, this, [this] { setMapFontFromControls(); });
    connect(edtFontSize, &QSpinBox::valueChanged, this, [this] { setMapFontFromControls(); });
    for (QAction* a : {popStyleBold, popStyleItalic, popStyleUnderlined})
        connect(a, &QAction::toggled, this, [this] { setMapFontFromControls(); });
    connectMapCommands();
    connectPluginCommands();
    connectFixTableCommands();
}

// ---- start and end ----

int DefaultMapFontIndex(const QComboBox& fonts) {
    // Arial comes first, then the general font's family; -1 when the list holds neither.
    if (const int arial = fonts.findText(QStringLiteral("Arial")); arial >= 0) return arial;
    // The general font may be named by an alias ("Sans Serif"): the family
    // it resolves to comes first, the alias where the list has only that.
    const QFont general = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    for (const QString& family : {QFontInfo(general).family(), general.family()})
        if (const int at = fonts.findText(family); at >= 0) return at;
    return -1;
}

void TfrmKvnMain::FormCreate() {
    const std::string program = ProgramFolder();
    loadToolBars();
    // InstallPath is first the stored setting, then (below) the program folder, which is also
    // written back as InstalledTo.
    InstallPath = folderSetting("InstalledTo");
    readColors();
    HelpFile = WithSlash(ProgramEntry(program, "HELP")) + "KORVANE.CHM";
    setWindowTitle(ApplicationTitle());
    settings::WriteString("InstalledTo", program);
    InstallPath = program;
    FplExportPath = WithSlash(ProgramEntry(program, "FPLEXP"));
    ForceFolders(ProgramEntry(program, "DATABASE"));
    // Sets the view toggles, font controls and folder settings; the SystemPath it reads is
    // replaced just below by SystemFolder().
    RegGetStr();
    OpenCenterDatabase();

    SystemPath = SystemFolder();
    LoadMaps(SystemPath, Scene.outline);
    InstallPluginMenu();

    InitBglArray(20000);
    InitSubArray();
    InitMvTable(65160);
    // MAGVAR.DB is read only when MagTableExists reports no table.
    if (!MagTableExists()) LoadMagVarFile(SystemPath + "MAGVAR.DB");
    SceneryFiles.clear();
    PlanCreate();

    LocationBar();
    EnsureDefaultAircraft();
    // The tip item shows only when TIPS.TXT is in the system folder.
    mnuHelpTip->setVisible(fileExists(ProgramEntry(SystemPath, "TIPS.TXT")));
    LastCacheFile = SystemPath + "sysdefs.kvd";
    // Applies the font controls that RegGetStr has set.
    setMapFontFromControls();
    createFlightPlanWindow();
}

void TfrmKvnMain::RegGetStr() {
    krv::Settings& store = krv::Settings::Instance();
    ReadViewSettings(store, Scene.toggles, Scene.view);
    // Each toggle's menu item and button take the stored flag.
    for (const ToggleInfo& t : ToggleTable)
        SetCheck(findChild<QAction*>(t.menuItem), findChild<QAction*>(t.button), Scene.toggles.*t.flag);
    mnuViewLargeSymbols->setChecked(Scene.view.LargeSymbols);
    // In flat view the grid controls follow ShowGrid; in round view they are disabled.
    if (Scene.view.FlatView)
        GridBtnEn(Grid1, btnGrid, Scene.toggles.ShowGrid);
    else
        GridBtnDis(Grid1, btnGrid);

    // The map font is the Preferences' choice, an index into the font list.
    // Without one, Arial where the machine has it, else the desktop's
    // general font; the choice is stored so that Preferences shows it.
    if (store.valueExists(krv::SettingsKey, "FontIndex")) {
        const int fontIndex = settings::ReadInt("FontIndex");
        // A stored index outside the list falls back to the first font.
        cmbFonts->setCurrentIndex(fontIndex >= 0 && fontIndex < cmbFonts->count() ? fontIndex : 0);
    } else if (const int fontIndex = DefaultMapFontIndex(*cmbFonts); fontIndex >= 0) {
        cmbFonts->setCurrentIndex(fontIndex);
        settings::WriteInt("FontIndex", fontIndex);
    }
    // A stored 0 becomes 3, and a stored 100 becomes 48.
    edtFontSize->setValue(std::clamp(settings::ReadInt("FontSize"), 3, 48));
    ShowTips = settings::ReadBool("ShowTips");

    FsPath = folderSetting("FsPath");
    // With no stored simulator folder, the detected one is used, with a trailing slash.
    if (FsPath.empty()) FsPath = WithSlash(ChooseDetectedSimulator());
    PlanPath = folderSetting("PlanPath");
    if (PlanPath.empty()) ShowError(LoadStr(StrId::NoPlanPath));
    // ProgramPath is rewritten every time as the program's System entry and read back, so
    // SystemPath gets folderSetting's host form and trailing slash.
    settings::WriteString("ProgramPath", ProgramEntry(ProgramFolder(), "System"));
    SystemPath = folderSetting("ProgramPath");
    if (SystemPath.empty()) ShowError(LoadStr(StrId::NoSystemPath));
    EnsurePluginList(ProgramEntry(SystemPath, "PLUGINS.LST"));
    // Humour shows only when TAGLINE.LST is in the system folder.
    mnuOptHumour->setVisible(fileExists(ProgramEntry(SystemPath, "TAGLINE.LST")));
    PluginsPath = folderSetting("PluginsPath");
    ReadRwy = settings::ReadBool("ReadRwy");
}

void TfrmKvnMain::FormDestroy() {
    // Runs once, even when called again.
    if (destroyed_) return;
    destroyed_ = true;
    // Layout and placement are saved while the widgets still exist, before the timers stop and the
    // tables are freed.
    saveToolBars();
    saveFormStorage();
    FlyTimer->stop();
    LinkTimer->stop();
    IpcObject.reset();
    FreeMvTable();
    FreeSubArray();
    FreeBglArray();
    CloseCenterDatabase();
    PlanFree();
    // Routing settings are saved only when the flight plan window exists; a failure is logged, not
    // shown.
    if (FltPlan && !SaveRoutingOptions(FltPlan->Routing))
        qWarning("%s: the routing settings could not be written", ProductName);
}

void TfrmKvnMain::readColors() {
    // An unreadable stored set is replaced by the defaults, which are written back so the next
    // start reads them.
    if (ReadColorSet(krv::Settings::Instance(), Scene.colors)) return;
    Scene.colors = DefaultColorSet;
    WriteColorSet(krv::Settings::Instance(), Scene.colors);
}

void TfrmKvnMain::loadToolBars() {
    krv::Profile ini(DefaultIniPath());
    QByteArray state(0, '\0');
    const auto text = ini.getString(kToolBarsSection, kToolBarsLayout);
    if (text && text->size() >= 2) {
        // A stored text of 2n+2 characters holds n bytes: 10 characters give a 4-byte state. Text
        // shorter than 2 characters leaves the state empty.
        state.resize(qsizetype(text->size() / 2 - 1));
        // A failed read clears the state, so the default layout stays.
        if (!ini.readStruct(kToolBarsSection, kToolBarsLayout, state.data(), size_t(state.size()))) state.clear();
    }
    if (!state.isEmpty()) restoreState(state, kToolBarsVersion);
    // Each tool bar's show/hide action takes the visibility that restoreState left.
    for (QToolBar* t : {tlbNavaids, tlbTools, tlbFlightPlan, tlbFonts, tlbZoom})
        t->toggleViewAction()->setChecked(!t->isHidden());
}

void TfrmKvnMain::saveToolBars() {
    krv::Profile ini(DefaultIniPath());
    const QByteArray state = saveState(kToolBarsVersion);
    // A failed write is only logged.
    if (!ini.writeStruct(kToolBarsSection, kToolBarsLayout, state.constData(), size_t(state.size())))
        qWarning("%s: tool bars not saved to %s", ProductName, ini.path().c_str());
}

void TfrmKvnMain::restoreFormStorage() {
    krv::Profile ini(KorvaneIniPath());
    RestoreFormPlacement(*this, ini, kMapSection);
    // The font face and size kept here are written for the file's sake only:
    // at start the map font is the one of Preferences ("FontIndex", "FontSize").
    dlgBglList.folder = qs(ini.readString(kMapSection, "dlgBglList.InitialDir", DatabaseFolder()));
    // Only the bold style is kept in the file; italic and underline start unchecked.
    popStyleBold->setChecked(ini.readInt(kMapSection, "popStyleBold.Checked", 0) != 0);
    const bool statusShown = ini.readInt(kMapSection, "StatusBar.Visible", 1) != 0;
    // The menu check falls back to the bar's stored visibility. The bar itself follows
    // StatusBar.Visible even when the check differs.
    mnuViewStatusBar->setChecked(ini.readInt(kMapSection, "mnuViewStatusBar.Checked", statusShown) != 0);
    StatusBar->setVisible(statusShown);
    MRUFiles.load(ini, kMapSection);
    rebuildReopenMenu();
    // Called again so the restored bold style reaches Scene.font.
    setMapFontFromControls();
}

void TfrmKvnMain::saveFormStorage() {
    krv::Profile ini(KorvaneIniPath());
    bool ok = SaveFormPlacement(*this, ini, kMapSection);
    // Each write comes before "&& ok", so every value is written even after one fails, and ok ends
    // false if any write failed.
    ok = ini.writeInt(kMapSection, "edtFontSize.Value", edtFontSize->value()) && ok;
    ok = ini.writeString(kMapSection, "cmbFonts.FontName", cmbFonts->currentText().toStdString()) && ok;
    ok = ini.writeString(kMapSection, "dlgBglList.InitialDir", dlgBglList.folder.toStdString()) && ok;
    ok = ini.writeInt(kMapSection, "popStyleBold.Checked", popStyleBold->isChecked()) && ok;
    ok = ini.writeInt(kMapSection, "mnuViewStatusBar.Checked", mnuViewStatusBar->isChecked()) && ok;
    ok = ini.writeInt(kMapSection, "StatusBar.Visible", !StatusBar->isHidden()) && ok;
    ok = MRUFiles.save(ini, kMapSection) && ok;
    if (!ok) qWarning("%s: window placement not saved to %s", ProductName, ini.path().c_str());
}

// ---- activation and the default database ----

void TfrmKvnMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Where no window manager activates windows, the first showing stands
    // in for the first activation.
    if (!activated_)
        QTimer::singleShot(0, this, [this] {
            if (!activated_) FormActivate();
        });
    // The lock panes are read again at each showing.
    updateKeyPanes();
}

bool TfrmKvnMain::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::WindowActivate:
        // Falls through to QMainWindow, so the activation is handled there too.
        FormActivate();
        break;
    case QEvent::StatusTip:
        // Status tips go to HintPanel and the event is consumed, so QMainWindow does not also show
        // them as a status bar message.
        HintPanel->setText(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    default:
        break;
    }
    return QMainWindow::event(event);
}

bool TfrmKvnMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_NumLock || key == Qt::Key_CapsLock || key == Qt::Key_ScrollLock)
            QTimer::singleShot(50, this, [this] { updateKeyPanes(); });
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmKvnMain::FormActivate() {
    // Tips and the default database come only with the first activation; every activation repaints
    // the map.
    if (!activated_) {
        activated_ = true;
        if (ShowTips && fileExists(ProgramEntry(SystemPath, "TIPS.TXT"))) showTips(false);
        LoadDefaultCacheFile();
    }
    RepaintMap();
}

void TfrmKvnMain::LoadDefaultCacheFile() {
    // A missing default file loads nothing and leaves the arrays as they are.
    if (!fileExists(LastCacheFile)) return;
    CacheReadFromFile(LastCacheFile.c_str());
    MainArrayToSubArrays();
}

void TfrmKvnMain::SetDefaultCacheFile() {
    // The default name is used when none is set yet.
    if (LastCacheFile.empty()) LastCacheFile = SystemPath + "sysdefs.kvd";
    const bool existed = fileExists(LastCacheFile);
    // Replacing an existing default file asks first, while a new file is written without asking.
    // Only a replaced file reports success.
    if (existed && Ask(kUpdateDefault) != QMessageBox::Yes) return;
    const DatabaseExportResult r = ExportDatabaseFile(LastCacheFile);
    // An empty database gives a warning; any other result that is not a written file gives an
    // error.
    if (r.status == DatabaseExportResult::Empty)
        ShowWarning(qs(DatabaseExportMessage(r, LastCacheFile)));
    else if (r.status != DatabaseExportResult::Written)
        ShowError(qs(DatabaseExportMessage(r, LastCacheFile)));
    else if (existed)
        ShowInfo(qs(kSavedTo + LastCacheFile));
}

// ---- database commands ----

void TfrmKvnMain::openDatabases(const std::vector<std::string>& files) {
    // The plan and all loaded navaids are cleared before any file is read, so the result holds
    // only these files.
    Scene.toggles.PlanShown = false;
    PlanClear();
    if (FltPlan) FltPlan->WMRebuild();
    ClearBglArray();
    ClearSubArray(0);
    QStringList failed;
    for (const std::string& file : files) {
        // A return of 1 means the file was read; only such files join the recent-files list.
        if (CacheReadFromFile(file.c_str()) == 1)
            MRUFiles.add(file);
        else
            failed << qs(file);
    }
    // The sub-arrays are rebuilt once, after all files, not once per file.
    MainArrayToSubArrays();
    rebuildReopenMenu();
    // Failed files are listed one per line in a single error, after the others have been loaded.
    if (!failed.isEmpty()) ShowError(Txt(SharedText::CantOpen) + failed.join("\r"));
    // With nothing loaded there is nothing to make the default.
    if (GetBglItemsCount() > 0) SetDefaultCacheFile();
    RepaintMap();
}

void TfrmKvnMain::mnuFileOpenClick() {
    dlgBglList.title.clear();
    dlgBglList.filter = kOpenFilter;
    dlgBglList.defaultExt = "kvd";
    dlgBglList.multiSelect = true;
    // Without a remembered folder, the dialog starts in the database folder.
    if (dlgBglList.folder.isEmpty()) dlgBglList.folder = qs(DatabaseFolder());
    if (!ChooseOpenFile(dlgBglList)) return;
    std::vector<std::string> files;
    for (const QString& f : dlgBglList.fileNames) files.push_back(f.toStdString());
    // The next dialog opens in the first chosen file's folder.
    if (!files.empty()) dlgBglList.folder = QFileInfo(qs(files.front())).absolutePath();
    openDatabases(files);
}

void TfrmKvnMain::MRUFilesClick(const std::string& path) {
    if (!fileExists(path)) {
        // A recent file that is gone replaces nothing.
        ShowError(Txt(SharedText::CantOpen) + qs(path));
        // The file is also dropped from the recent list, and the menu is rebuilt.
        MRUFiles.remove(path);
        rebuildReopenMenu();
        return;
    }
    SetDuplicateMode(0);
    openDatabases({path});
}

void TfrmKvnMain::rebuildReopenMenu() {
    mnuFileReopen->clear();
    int n = 0;
    for (const std::string& path : MRUFiles.items()) {
        // Items are numbered from 1 with an accelerator, as "&1 path".
        QAction* a = mnuFileReopen->addAction(QString("&%1 %2").arg(++n).arg(qs(path)));
        // The path is captured by value, so it stays valid after the list changes.
        connect(a, &QAction::triggered, this, [this, path] { MRUFilesClick(path); });
    }
    // An empty list leaves Reopen disabled.
    mnuFileReopen->setEnabled(n > 0);
}

void TfrmKvnMain::mnuFileSaveDbClick() {
    // With nothing loaded, no dialog opens.
    if (GetBglItemsCount() == 0) {
        ShowWarning(kNothingToSave);
        return;
    }
    FileDialogOptions dlg;
    dlg.title = "Save database as";
    dlg.folder = qs(DatabaseFolder());
    dlg.defaultExt = "KVD";
    dlg.filter = kSaveFilter;
    if (!ChooseSaveFile(dlg)) return;
    // The filter decides the kind of file; the file name's extension follows
    // it. Under "All files" the extension decides.
    QFileInfo chosen(dlg.fileName);
    const QString ext = chosen.suffix().toLower();
    const bool dbf = dlg.filterIndex == 2 || (dlg.filterIndex != 1 && ext == "dbf");
    QString path = dlg.fileName;
    // With DBF chosen (2), "route.kvd" becomes "route.dbf"; with KVD chosen (1), "route.dbf"
    // becomes "route.kvd". With all files (3), "route.dbf" counts as DBF and keeps its name.
    if (ext == (dbf ? "kvd" : "dbf")) path = chosen.path() + "/" + chosen.completeBaseName() + (dbf ? ".dbf" : ".kvd");
    // A DBF choice ends here with a notice, and nothing is written.
    if (dbf) {
        ShowInfo(kNoDbfExport);
        return;
    }
    const std::string target = path.toStdString();
    const DatabaseExportResult r = ExportDatabaseFile(target);
    // Any result but a written file is shown as an error naming the target.
    if (r.status != DatabaseExportResult::Written) ShowError(qs(DatabaseExportMessage(r, target)));
}

void TfrmKvnMain::mnuViewSaveOptionsClick() {
    const MapToggles& t = Scene.toggles;
    // Setting names pair with the current flags; ViewGps stores ShowFixes.
    const std::pair<const char*, bool> values[] = {
        {"LargeSymbols", Scene.view.LargeSymbols}, {"ViewVor", t.ShowVor},   {"ViewOms", t.ShowOm},
        {"ViewNdb", t.ShowNdb},       {"ViewMms", t.ShowMm},        {"ViewIms", t.ShowIm},
        {"ViewIls", t.ShowIls},       {"ViewGps", t.ShowFixes},     {"ViewAtis", t.ShowAtis},
        {"ViewApt", t.ShowAirports},  {"ViewZones", t.ShowZones},   {"ViewGrid", t.ShowGrid},
        {"ViewMap", t.ShowMap},       {"ShowJRoutes", t.ShowJRoutes}, {"ShowVAwys", t.ShowVAwys},
    };
    bool ok = true;
    // Each value is written even after a failure; one error then names the settings file and its
    // last code.
    for (const auto& [name, value] : values) ok = settings::WriteBool(name, value) && ok;
    if (!ok)
        ShowSysError("Can't save the options to " + qs(krv::Settings::Instance().file().string()),
                     krv::Settings::Instance().lastError());
}

void TfrmKvnMain::mnuPlanAircraftClick() {
    ExecAircraftDialog(this, qs(SystemPath));
    if (FltPlan) FltPlan->WMRebuild();
}

void TfrmKvnMain::mnuFileExitClick() { close(); }

void TfrmKvnMain::mnuOptPrefClick() {
    // The map takes the colours (and the folders) the dialog wrote, after
    // each Apply and when it closes, whichever button closed it.
    auto takeSettings = [this] {
        Scene.colors = ReadColorsOrDefault(krv::Settings::Instance());
        FsPath = folderSetting("FsPath");
        PlanPath = folderSetting("PlanPath");
        if (FltPlan) FltPlan->SetPlanFolder(PlanPath);
        PluginsPath = folderSetting("PluginsPath");
        RepaintMap();
    };
    TfrmPref dlg(this);
    connect(&dlg, &TfrmPref::SettingsWritten, this, takeSettings);
    RunPlanDialog(dlg);
    takeSettings();
}

void TfrmKvnMain::closeEvent(QCloseEvent* event) {
    // Closing is always allowed; full screen is left first.
    if (FullScreen) setFullScreen(false);
    event->accept();
}

// Only mode 2 counts as manual altitude, while for speed any nonzero mode does.
bool TfrmKvnMain::IsManualAltitude() const { return settings::ReadInt("AltitudeMode") == 2; }

bool TfrmKvnMain::IsManualSpeed() const { return settings::ReadInt("SpeedMode") != 0; }

// ---- the map ----

void TfrmKvnMain::RepaintMap() { Map->Invalidate(); }

void TfrmKvnMain::LocationBar() {
    const QString text = qs(Scene.view.LocationBarText());
    // A text 300 pixels wide sets the pane to 310; any text up to 240 pixels keeps 250.
    StatusPane->setText(text);
    // At least the pane's 250 pixels, wider when the text needs it.
    StatusPane->setFixedWidth(std::max(250, StatusPane->fontMetrics().horizontalAdvance(text) + 10));
}

void TfrmKvnMain::flip(bool MapToggles::*flag) {
    const ToggleInfo* t = FindToggle(flag);
    // A flag with no entry in the toggle table is ignored.
    if (!t) return;
    FlipToggle(Scene.toggles.*flag, findChild<QAction*>(t->menuItem), findChild<QAction*>(t->button));
    RepaintMap();
}

void TfrmKvnMain::setProjection(bool flat) {
    SetProjection(Scene.view, Scene.toggles, flat, Grid1, btnGrid);
    LocationBar();
    RepaintMap();
}

void TfrmKvnMain::setMapFontFromControls() {
    const QString family = cmbFonts->currentText();
    // An empty family (nothing chosen) falls back to Arial.
    Scene.font.family = family.isEmpty() ? QStringLiteral("Arial") : family;
    Scene.font.size = edtFontSize->value();
    Scene.font.bold = popStyleBold->isChecked();
    Scene.font.italic = popStyleItalic->isChecked();
    Scene.font.underline = popStyleUnderlined->isChecked();
    RepaintMap();
}

void TfrmKvnMain::updateKeyPanes() {
    NumLockPane->setText(lockLedOn("numlock") ? "NUM" : "");
    CapsLockPane->setText(lockLedOn("capslock") ? "CAPS" : "");
    ScrollLockPane->setText(lockLedOn("scrolllock") ? "SCRL" : "");
}

// ---- messages ----

int64_t TfrmKvnMain::WndProc(const WindowMessage& m) {
    switch (m.msg) {
    case WM_KRV_ACTIVATE:
        bringForward();
        return 1;
    case WM_USER + 2:
        // Both parameters are read as signed 32-bit values and scaled: wParam 5000875 gives 90.0,
        // and lParam 8388608 gives 180.0. Negative values give negative arguments.
        Scene.view.CenterAt(double(int32_t(m.wParam)) * 90.0 / 5000875.0,
                            double(int32_t(m.lParam)) * 360.0 / 16777216.0);
        LocationBar();
        RepaintMap();
        return 0;
    default:
        // Other messages are ignored and answered with 0.
        return 0;
    }
}

void TfrmKvnMain::bringForward() {
    // A minimized window is restored before it is raised.
    if (isMinimized())
        showNormal();
    else
        show();
    // An open modal dialog comes forward first. Otherwise the last other window that had focus
    // does, if it is still visible and enabled; else the main window does.
    QWidget* popup = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : lastPopup_.data();
    QWidget* target = popup && popup->isVisible() && popup->isEnabled() ? popup : this;
    target->raise();
    target->activateWindow();
}

// "&New": the database build wizard. The new database is not loaded: the
// user opens it with "&Open". The build may have replaced the variation
// table, so the map is painted again.
void TfrmKvnMain::mnuFileNewClick() {
    ExecNewDatabaseWizard(this);
    RepaintMap();
}

// "Up&date database": a database file brought up to date with the scenery;
// like "&New", it is not loaded, and the variation table may have changed.
void TfrmKvnMain::mnuFileUpdateDbClick() {
    if (ExecUpdateDatabase(this)) RepaintMap();
}
