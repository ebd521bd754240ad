// The main window: the map, its menus, tool bars and status bar, the
// program's folders and settings, the engine's stores from start to end, and
// the database commands (open, recent files, save, the default database).
//
// Menu items and tool bar buttons carry their documented object names
// ("mnuFileOpen", "btnVor", ...) and are children of the window, so every
// part of the program reaches them as members or with findChild. Items
// whose commands are not there yet are present and disabled; the part that
// brings a command enables its item and connects it.
#pragma once
#include "linkview.h"
#include "mappaint.h"

#include "plan/tfrmplanoptions.h"

#include "shell/dialogs.h"
#include "shell/recentfiles.h"
#include "shell/windowmessages.h"
#include "simlink/fsipc.h"

#include <QMainWindow>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DrawMap;
class QPainter;
class QPrinter;
class QTimer;
class TFormTips;
class TfmrFltPlan;
class QAction;
class QComboBox;
class QFontComboBox;
class QLabel;
class QMenu;
class QSpinBox;
class QStatusBar;
class QToolBar;
class QToolButton;

// The map font on a first start: the index of "Arial" in the font list FONTS,
// else of the desktop's general font family; -1 when the list has neither.
int DefaultMapFontIndex(const QComboBox& fonts);

class TfrmKvnMain : public QMainWindow {
    Q_OBJECT
public:
    // Runs FormCreate: settings, folders, engine stores, coastlines,
    // magnetic variation table, the active aircraft.
    explicit TfrmKvnMain(QWidget* parent = nullptr);
    // Runs FormDestroy: tool bars and placement saved, engine stores freed,
    // routing values written.
    ~TfrmKvnMain() override;

    // ---- folders (host paths; folders end with "/") ----
    std::string InstallPath;    // "InstalledTo": the program folder
    std::string FsPath;         // the simulator's folder
    std::string PlanPath;       // flight plans
    std::string SystemPath;     // the system folder
    std::string PluginsPath;    // plug-in modules
    std::string FplExportPath;  // program folder + "FPLEXP/": export modules
    std::string HelpFile;       // program folder + "HELP/KORVANE.CHM"
    // The default navigation database: system folder + "sysdefs.kvd".
    std::string LastCacheFile;
    // Scenery files of the current plan.
    std::vector<std::string> SceneryFiles;

    // ---- settings read at start ----
    bool ShowTips = false;
    bool ReadRwy = false;

    // The flight plan window, created with the main window (its routing
    // options are written back at exit).
    TfmrFltPlan* FltPlan = nullptr;

    // ---- the map: view state, toggles, colour set, coastlines, font ----
    MapScene Scene;

    // ---- menus (captions and shortcuts as the user sees them) ----
    QMenu *mnuFile, *mnuView, *mnuOptions, *mnuPlugins, *mnuDatabase, *mnuFlightPlan, *mnuUtilities,
        *mnuToolBars, *mnuHelp;
    QMenu *mnuFileReopen, *mnuViewDisplay, *mnuViewNavaids, *mnuPlgList, *mnuFs6Ipc;
    // File
    QAction *mnuFileNew, *mnuFileUpdateDb, *mnuFileOpen, *mnuFileSaveDb, *mnuFilePrint, *mnuPrintPreview, *mnuFilePrinterSetup,
        *mnuFileAreaMan, *mnuFileImportRoutes, *mnuFileExportMap, *mnuFileExit;
    // View
    QAction *Grid1, *mnuViewFlat, *mnuViewRound, *mnuViewMap, *mnuShowPlanOnly;
    QAction *mnuViewVor, *mnuViewFreq, *mnuViewId, *mnuViewIls, *mnuViewAirports, *mnuViewAtis, *mnuViewNdb,
        *mnuViewIm, *mnuViewMm, *mnuViewOm, *mnuViewFix, *mnuViewControlCenters, *mnuViewJRoutes, *mnuViewVawys;
    QAction *mnuViewAirportZones, *mnuViewZoomIn, *mnuViewZoomOut, *mnuViewZoomAll, *mnuViewLargeSymbols,
        *MnuExportWMF, *mnuCopytoClipboard, *mnuViewCenterAt, *mnuViewTransition, *mnuViewFullScreen,
        *mnuViewSaveOptions;
    // Options, Plug-ins, Database
    QAction *mnuOptPref, *mnuOptHumour;
    QAction *mnuPlgExecute, *mnuPlgInstall, *mnuPlgRemove;
    QAction *mnuDbDataBase, *mnuControlCenters, *mnuDbFind;
    // Flight Plan
    QAction *mnuPlanFlightPlan, *mnuPlanAircraft, *mnuPlanClear, *mnuPlanAdventures;
    // Utilities
    QAction *mnuUtilCalculator, *MnuUtilInsertFix, *mnuUtilSaveFix, *mnuUtilImportFix, *mnuUtilSaveJRoutes,
        *mnuUtilSaveVawys, *mnuUtilImportJRoutes, *mnuUtilImportVawys;
    QAction *mnuLinkOptions, *mnuLink, *mnuMoveTo, *mnuFlyTo, *mnuImportFlightTrack, *mnuClearFlightTrack;
    // ToolBars, Help
    QAction *mnutlbMapFont, *mnuTlbNavaids, *mnutlbFlightPlan, *mnutlbMapzoom, *mnutlbTools, *mnuViewStatusBar;
    QAction *mnuHelpTip, *MnuHelpContents, *About1;

    // ---- tool bars ----
    QToolBar *tlbNavaids, *tlbTools, *tlbFlightPlan, *tlbFonts, *tlbZoom;
    QAction *btnIls, *btnVor, *btnAirport, *btnNdb, *btnAtis, *btnFreq, *btnId, *btnIm, *btnMm, *btnOm, *btnFix,
        *btnAirportZones, *btnControlCenters, *btnPlanOnly, *btnVictorAirways, *btnJRoutes;
    QAction *btnHelp, *btnCalculator, *btnFind, *btnPlugin, *btnPref;
    QAction *btnFlightPlan, *btnAdventure, *btnAircraft;
    QAction *btnGrid, *btnMap, *btnZoomIn, *btnZoomOut, *btnZoomAll, *btnRound, *btnFlat;
    QFontComboBox* cmbFonts;
    QSpinBox* edtFontSize;  // 3..48
    QToolButton* btnMapFontStyle;
    QAction *popStyleBold, *popStyleItalic, *popStyleUnderlined;

    // ---- status bar ----
    QStatusBar* StatusBar;
    QLabel *StatusPane, *NumLockPane, *CapsLockPane, *ScrollLockPane, *HintPanel;

    // ---- the map area ----
    DrawMap* Map;

    // ---- dialogs and lists kept between commands ----
    FileDialogOptions dlgBglList;  // "&Open"
    RecentFiles MRUFiles;

    // ---- commands ----
    void FormActivate();
    void LoadDefaultCacheFile();
    void SetDefaultCacheFile();
    void mnuFileNewClick();
    void mnuFileUpdateDbClick();
    void mnuFileOpenClick();
    void MRUFilesClick(const std::string& path);
    void mnuFileSaveDbClick();
    void mnuViewSaveOptionsClick();
    // The aircraft dialog, modal; the flight plan window's grid is reset to
    // two rows and rebuilt afterwards once that window exists.
    void mnuPlanAircraftClick();
    // "Da&tabase": the navaids database window over what the map shows
    // (mapsearch.cpp).
    void mnuDbDataBaseClick();
    // "&Find": asks for a text (kept lower-cased in SearchText), then the
    // navaids database window over the navaids holding it.
    void mnuDbFindClick();
    void mnuFileExitClick();
    void mnuOptPrefClick();  // "&Preferences"
    bool IsManualAltitude() const;  // "AltitudeMode" 2
    bool IsManualSpeed() const;     // "SpeedMode" on

    // Repaints the map; writes the centre into the status bar.
    void RepaintMap();
    void LocationBar();

    // A message sent to this window (by class name "TfrmKvnMain"): the
    // request to come forward (WM_KRV_ACTIVATE), 0x402 to centre the map on
    // the raw cache units wParam (latitude) and lParam (longitude); 0x400 is
    // accepted and ignored.
    int64_t WndProc(const WindowMessage& message);

    // ---- map interaction and the commands of the map (mapmouse.cpp,
    // mapcommands.cpp, mapplan.cpp, mapexport.cpp) ----
    int32_t MouseX = 0, MouseY = 0;  // last mouse position over the map
    bool Measuring = false;          // Ctrl + right button held: the band
    int32_t MeasureStartX = 0, MeasureStartY = 0, MeasureLastX = 0, MeasureLastY = 0;
    bool FullScreen = false;
    int32_t SavedLeft = 0, SavedTop = 0;  // window position before full screen
    QString SearchText;

    // The map's pop-up menu (right button). Its "F&S6 IPC" sub-menu holds
    // the main menu's own link items.
    QMenu *PopMap, *popAddToPlan, *popFs6Ipc;
    QAction *PopAddFp, *popFpInsertbefore, *popZoomIn, *popZoomOut, *popZoomAll, *popCenteronclosestnavaid,
        *popInsertFix, *popMagVar;

    void DrawMapMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void DrawMapMouseMove(Qt::KeyboardModifiers shift, int x, int y);
    void DrawMapMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    // The window's keys (arrows, plus and minus, N, Esc, Alt+Home, and the
    // Ctrl keys of full screen); true when the key was used.
    bool FormKeyDown(int key, Qt::KeyboardModifiers shift, const QString& text);
    // Centres the map on LAT, LON: location bar and repaint.
    void CenterAt(double lat, double lon);

    void PopAddFpClick();              // "&Add as the last waypoint"
    void popFpInsertbeforeClick();     // "In&sert before"
    void popCenteronclosestnavaidClick();
    void popMagVarClick();
    void MnuUtilInsertFixClick();      // "&Insert Fix" at the mouse position
    void mnuPlanFlightPlanClick();     // shows the flight plan window
    void mnuPlanClearClick();
    void mnuViewCenterAtClick();
    void mnuViewFullScreenClick();
    void mnuViewTransitionClick();
    void mnuViewLargeSymbolsClick();
    void mnuControlCentersClick();
    void mnuFileAreaManClick();
    void MnuExportWMFClick();
    void mnuCopytoClipboardClick();
    void mnuFilePrintClick();
    void mnuFilePrinterSetupClick();
    void mnuPrintPreviewClick();
    void mnuFileExportMapClick();
    void mnuHelpTipClick();
    void mnuOptHumourClick();
    void MnuHelpContentsClick();
    void About1Click();
    // "I&mport Fixes and Routes" (mapairways.cpp): the scenery's fixes, jet
    // routes and victor airways written as database files, then loaded.
    void mnuFileImportfixesClick();
    // Loads the fix and route import's database files on top of the loaded
    // database, in place of the fixes and airway legs held before.
    void LoadAirwayNetwork(const std::vector<std::string>& files);
    // The fix and airway tables (mapfixtables.cpp): the loaded fixes, jet
    // routes or victor airways saved as comma text; such text, or a
    // SquawkBox waypoint file, read into a new database file.
    void MnuSaveFIXtableClick();         // "&Save FIX table"
    void mnuSaveJRoutesTableClick();     // "Save &JRoutes Table"
    void SaveVictorAirways1Click();      // "Save &Victor Airways"
    void mnuImportFIXTableClick();       // "Imp&ort FIX Table"
    void mnuImportJRoutesClick();        // "Import J-Rout&es"
    void mnuImportVictorAirwaysClick();  // "Import Victor Air&ways"
    // Hints of tool bar buttons and menu items copied to their twins; the
    // pop-up items take the commands of theirs.
    void AssignHints();
    // The printer of "&Print" and "Printer set&up" (a PDF file when the
    // system has no printer).
    QPrinter& MapPrinter();

    // ---- the simulator link (linkcommands.cpp) ----
    // The simulator's aircraft followed on the map, Fly To and Move To, and
    // the imported flight track (Scene.FlightTrack, Scene.toggles.TrackShown;
    // the Fly To target is Scene.toggles.FlyToActive, FlyToLat, FlyToLon).
    std::unique_ptr<TKrvIpcObject> IpcObject;  // created with the window
    QTimer *LinkTimer, *FlyTimer;
    bool LinkOn = false;         // Link is checked and LinkTimer runs
    bool LinkConnected = false;  // the last link tick read the aircraft
    FsAircraft Aircraft;         // as the last link tick read it
    LinkSymbol DrawnAircraft;    // the symbol on the map
    bool AircraftDrawn = false;  // DrawnAircraft holds an aircraft that was read
    int32_t FlyToInterval = 10;  // seconds
    bool AutopilotOn = false;    // "IpcAutoPilot" as read at Fly To
    int32_t LastAutopilotHeading = 0;

    void mnuLinkClick();
    void Linktrd();       // tick of LinkTimer
    void DrawLink();      // the aircraft just read: follow it and show it
    // Draws the symbol of VALUES on CANVAS (pen mode not-xor) and writes the
    // link's status text.
    void DrawLinkHelper(QPainter& canvas, const LinkSymbol& values);
    void mnuFlyToClick();
    void FlyThread();     // tick of FlyTimer
    void mnuMoveToClick();
    void mnuLinkOptionsClick();
    void mnuImportFlightTrackClick();
    void mnuClearFlightTrackClick();

    // ---- plug-ins (mapplugins.cpp) ----
    // The "&List" commands of the plug-ins marked for the menu.
    void InstallPluginMenu();
    // Runs the last plug-in of the list whose description is MENUITEM's
    // caption; a list or plug-in that cannot be found does nothing.
    void ExecPluginMenu(QAction* menuItem);
    // Calls the plug-in library at PATH with the map window; true when it
    // reported success (failures are shown).
    bool RunPlugin(const std::string& name, const std::string& path);
    void mnuPlgExecuteClick();  // "&Execute Plug-in" and btnPlugin
    void mnuPlgInstallClick();
    void mnuPlgRemoveClick();
    std::string PluginListPath() const;  // system folder + "PLUGINS.LST"

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void RegGetStr();
    void FormDestroy();
    void createMenus();
    void createToolBars();
    void createStatusBar();
    void connectCommands();
    void loadToolBars();
    void saveToolBars();
    void restoreFormStorage();
    void saveFormStorage();
    void rebuildReopenMenu();
    void setMapFontFromControls();
    void flip(bool MapToggles::*flag);
    void setProjection(bool flat);
    void updateKeyPanes();
    void bringForward();
    void readColors();
    void openDatabases(const std::vector<std::string>& files);
    void openSearchWindow(const QString& query);
    void createFlightPlanWindow();
    void createPopMap();
    void connectMapCommands();
    void connectPluginCommands();
    void connectFixTableCommands();
    void addNavaidToPlan(bool insertBefore);
    void showTips(bool humour);
    void setFullScreen(bool on);
    void createLink();
    void stopLink();
    void stopFlyTo();
    void viewCentre(double& lat, double& lon);
    bool linkTickRunning_ = false;

    MessageWindow* messages_ = nullptr;
    bool activated_ = false;   // FormActivate ran once
    bool destroyed_ = false;
    QPointer<QWidget> lastPopup_;
    std::shared_ptr<QPrinter> printer_;
    QPointer<TFormTips> tips_;
};
