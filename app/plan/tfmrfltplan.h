// The flight plan window ("Flight Plan"): the editor of the one plan that the
// engine keeps in its plan store. The window holds no copy of the plan; every
// refresh reads the items again, and every change goes through the engine's
// plan operations followed by PlanBuild.
//
// The main window creates it once (non-modal, shown and hidden) and wires it:
//
//   FltPlan = new TfmrFltPlan(this, InstallPath, SystemPath);
//   FltPlan->SetPlanFolder(PlanPath);
//   FltPlan->SetPlanRouteQuery([this] { return Scene.toggles.PlanShown; });
//   connect(FltPlan, &TfmrFltPlan::planRouteDisplayRequested, ...);  // set PlanShown
//   connect(FltPlan, &TfmrFltPlan::repaintMapRequested, ...);        // RepaintMap
//   connect(FltPlan, &TfmrFltPlan::centerMapRequested, ...);         // CenterAt
//
// Entries whose commands live in other windows (the database search behind
// "&Add ->", the adventure maker, the altitude chart, the printed log) stay
// disabled until something connects to their signal.
//
// Other parts that change the plan store refresh the window with WMRebuild
// (the private message 0x403, also reachable by class name "TfmrFltPlan"
// through SendWindowMessage) or with RebuildTable and UpdateGrid.
#pragma once
#include "tfrmplanoptions.h"
#include "tfrmprintflightplan.h"

#include "navengine.h"
#include "shell/dialogs.h"
#include "shell/windowmessages.h"

#include <QMainWindow>
#include <QPointer>
#include <QSpinBox>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class MessageWindow;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPrinter;
class QPushButton;
class QTableWidget;
class QToolBar;

// ---- the window's rules, without widgets ------------------------------------

// The private message that asks the window to rebuild its grid.
inline constexpr uint32_t WM_REBUILDPLAN = WM_USER + 3;

// True when item TYPE is a top of climb or beginning of descent.
bool IsTocBod(int type);
// The index of the first STAR item (types 20..22) of the plan, -1 for none.
int FirstStarIndex();

// Where the item at INDEX goes when moved up (UP) or down: the neighbour,
// passing over up to two top-of-climb / beginning-of-descent items; -1 when
// there is nowhere to go (first item up, last item down). Reads the plan.
int MoveTarget(int index, bool up);

// Why the altitude of the item shown in grid row ROW (from 1) of a plan of
// COUNT items may not be changed: the message, or null when it may.
const char* AltitudeRefusal(int row, int count, int type);

// The row to select after the item of row ROW was deleted and the plan was
// rebuilt to NEWCOUNT items: ROW while the plan still has an item there and
// holds more than one, else the last row; 0 when the plan is empty.
int RowAfterDelete(int row, int newCount);

// A number as the grid shows it, read leniently: the locale's group
// separators are dropped and its decimal separator read as "."; a leading
// point gets a 0 before it ("-." too), a trailing point is dropped, and a
// text that is not a number gives 0.
double LenientNumber(const QString& text);

// ---- the window ----------------------------------------------------------------

// A spin box whose Page Up / Page Down step by PAGE.
class PagedSpinBox : public QSpinBox {
    Q_OBJECT
public:
    PagedSpinBox(const char* name, int high, int step, int page, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int page_;
};

class TfmrFltPlan : public QMainWindow {
    Q_OBJECT
public:
    // MAINWINDOW owns the window (it stays above it); PROGRAMFOLDER holds the
    // module folders and "HELP", SYSTEMFOLDER the aircraft file.
    TfmrFltPlan(QWidget* mainWindow, std::string programFolder, std::string systemFolder);
    ~TfmrFltPlan() override;

    // The main window's plan folder: where Open and Save start from now on
    // (Save starts there again each time the window is shown). A new folder
    // also drops the folder of the last file chosen.
    void SetPlanFolder(const std::string& folder);
    // How the window learns whether the map shows the plan route. Without a
    // query the window keeps the state of its own requests.
    void SetPlanRouteQuery(std::function<bool()> query);
    bool PlanRouteShown() const;

    // The routing options of "O&ptions" and "&Auto", kept while the program
    // runs; they start from the settings (LoadRoutingOptions), and the main
    // window writes them at exit (SaveRoutingOptions).
    RoutingOptions Routing;

    // ---- refreshing ----
    // UseForSidStar, PlanBuild with the window's build state, "%d legs".
    void RebuildTable();
    // Headers and one row per item; AUTOSIZE sizes the columns to their texts.
    void UpdateGrid(bool autosize = false);
    void UseForSidStar();
    void AltitudeControls();
    // The private message 0x403: RebuildTable, UpdateGrid, map repaint.
    void WMRebuild();
    int64_t WndProc(const WindowMessage& message);
    // Shows TEXT in the right status pane (the application's hints go there
    // while the window is visible).
    void ShowHint(const QString& text);

    // ---- state ----
    int BuildState = 0;  // handed to every PlanBuild and PlanReverse
    // The selected grid row: 1 for the first item, 0 for none.
    int SelectedRow() const;
    void SelectRow(int row);

    // ---- commands ----
    void btnOkClick();
    void btnClearClick();
    void btnAddClick();
    void btnDeleteClick();
    void btnMoveUpClick();
    void btnMoveDownClick();
    void btnOptionsClick();
    void btnAutoRouteClick();
    void btnHelpClick();
    void btnAdjGridClick();
    void btnCenterClick();
    void btnWindClick();
    void btnPlaneClick();
    void btnBendClick();
    void btnOpenClick();
    void btnSaveClick();
    void btnPrintClick();
    void btnAdvClick();
    void mnuExportClick();
    void mnuImportClick();
    void mnuReverseClick();
    // The Sid/Star menu.
    void mnuSaveAsSidStarClick();
    void mnuInsertSidClick();
    void mnuInsertStarClick();
    void mnuClearSidClick();
    void mnuClearStarClick();
    void mnuImportSidStarClick();
    // TAG 0 exports the SID items, 1 the STAR items (any other tag counts as 0).
    void mnuExportSidStarClick(int tag);
    void grdFlightPlanClick();
    void cmbModeChange();
    void chkTocBodClick();
    void chkManualSpeedClick();
    void edtDefAltChange();
    void edtDefSpeedChange();
    void edtCurWayPointAltChange();
    void edtCurLegSpeedChange();

    // ---- controls (named as the user's documentation names them) ----
    QTableWidget* grdFlightPlan;
    QPushButton *btnOk, *btnClear, *btnAdd, *btnDelete, *btnMoveUp, *btnMoveDown, *btnOptions, *btnAutoRoute,
        *btnHelp;
    QToolBar* tlbPlan;
    QAction *btnAdjGrid, *btnCenter, *btnWind, *btnPlane, *btnBend, *btnOpen, *btnSave, *btnPrint, *btnAdv;
    QMenu *mnuFile, *mnuOptions, *mnuView, *mnuSidStar;
    QAction *mnuFileExport, *mnuFileImport, *mnuOptClear, *mnuOptRouting, *mnuOptReverse, *mnuAircraft;
    QAction *mnuSaveAsSidStar, *mnuInsertSid, *mnuInsertStar, *mnuClearSid, *mnuClearStar, *mnuImportSidStar,
        *mnuExportSid, *mnuExportStar;
    QComboBox* cmbMode;
    QCheckBox *chkTocBod, *chkManualSpeed;
    QLabel *lblDefAlt, *lblCurAlt, *lblDefSpeed, *lblCurSpeed;
    PagedSpinBox *edtCurWayPointAlt, *edtDefAlt, *edtDefSpeed, *edtCurLegSpeed;
    QLabel *StatusLegs, *StatusHint;

    // The file dialogs of Open and Save; the export/import chooser borrows
    // them.
    FileDialogOptions dlgOpen, dlgSave;

signals:
    // The plan changed: the map repaints its route.
    void repaintMapRequested();
    // Centre the map on the position.
    void centerMapRequested(double lat, double lon);
    // Turn the map's plan-route display on or off.
    void planRouteDisplayRequested(bool on);
    // "&Add ->": run the database search (modally); its add command appends
    // to the plan.
    void databaseSearchRequested();
    // "&Atc Adventures": the adventure maker command of the main window.
    void adventureMakerRequested();
    // "View Altitudes Chart" with two or more items: the flight profile chart.
    void profileChartRequested();
    // Print with two or more items, after the print options dialog's OK: the
    // printed log on PRINTER.
    void printReportRequested(QPrinter* printer, const PrintFlightPlanOptions& options);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void connectNotify(const QMetaMethod& signal) override;

private:
    void createControls();
    void createMenus();
    void connectCommands();
    // Refresh after a change of the plan: RebuildTable, UpdateGrid, map.
    void refresh();
    void setPlanRoute(bool on);
    void move(bool up);
    // Insert Sid (KIND 1) or Insert Star (KIND 2).
    void insertProcedure(int kind);
    // Writes a setting; a failure is shown.
    void writeSetting(const char* name, int value);
    // The item of the selected row; false when no item row is selected.
    bool selectedItem(PlanItem& item, int& index) const;
    // Selects the first row showing an item like ITEM (type, identifier, name,
    // position).
    void selectLike(const PlanItem& item);
    void showCurrentLegValues();
    void savePlacement();
    static void KRV_STDCALL routeProgress(const char* name);

    std::string programFolder_, systemFolder_, planFolder_;
    std::function<bool()> planRouteQuery_;
    bool planRouteOwn_ = false;
    bool editingAlt_ = false, editingSpeed_ = false;
    bool opening_ = false, showing_ = false;
    bool hintsCaught_ = false;
    std::unique_ptr<QPrinter> printer_;
    MessageWindow* messages_ = nullptr;
};
