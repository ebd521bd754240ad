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
#include "mappaint.h"

#include "plan/tfrmplanoptions.h"

#include "shell/dialogs.h"
#include "shell/recentfiles.h"
#include "shell/windowmessages.h"

#include <QMainWindow>
#include <QPointer>

#include <cstdint>
#include <string>
#include <vector>

class DrawMap;
class QAction;
class QFontComboBox;
class QLabel;
class QMenu;
class QSpinBox;
class QStatusBar;
class QToolBar;
class QToolButton;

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
    // Automatic routing: read at start, written back at exit.
    RoutingOptions Routing;

    // ---- the map: view state, toggles, colour set, coastlines, font ----
    MapScene Scene;

    // ---- menus (captions and shortcuts as the user sees them) ----
    QMenu *mnuFile, *mnuView, *mnuOptions, *mnuPlugins, *mnuDatabase, *mnuFlightPlan, *mnuUtilities,
        *mnuToolBars, *mnuHelp;
    QMenu *mnuFileReopen, *mnuViewDisplay, *mnuViewNavaids, *mnuPlgList, *mnuIpc;
    // File
    QAction *mnuFileNew, *mnuFileOpen, *mnuFileSaveDb, *mnuFilePrint, *mnuPrintPreview, *mnuFilePrinterSetup,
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
    QAction *mnuIpcLinkOptions, *mnuIpcLink, *mnuIpcMoveTo, *mnuIpcFlyTo, *mnuIpcImportTrack, *mnuIpcClearTrack;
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
    void mnuFileOpenClick();
    void MRUFilesClick(const std::string& path);
    void mnuFileSaveDbClick();
    void mnuViewSaveOptionsClick();
    // The aircraft dialog, modal; the flight plan window's grid is reset to
    // two rows and rebuilt afterwards once that window exists.
    void mnuPlanAircraftClick();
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

protected:
    void closeEvent(QCloseEvent* event) override;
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

    MessageWindow* messages_ = nullptr;
    bool activated_ = false;   // FormActivate ran once
    bool destroyed_ = false;
    QPointer<QWidget> lastPopup_;
};
