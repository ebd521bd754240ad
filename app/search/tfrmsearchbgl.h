// The "Navaids database" window: a virtual list of navaids of the loaded
// database (what the map shows, or what holds a text), the details of the
// selected one (for an airport also its runways with their ILS), and the
// commands that sort and search the list, centre the map, add the navaid to
// the flight plan and start the exports for other tools.
//
// The window reads the engine's array through its own index list and never
// changes the database. The main window opens it modally (ExecSearchWindow)
// and gives it what belongs to the map and the plan through a SearchContext.
#pragma once
#include "navindexlist.h"
#include "searchlist.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QPointer>

#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;
struct ExportHooks;
enum class ExportOutcome;

// The box that asks for a text to look for, from the main window's "&Find"
// and the window's "&Query".
inline constexpr char SearchQueryCaption[] = "Find in database";
inline constexpr char SearchQueryPrompt[] = "&Text to find";
// Asks for the text, starting from TEXT; false when cancelled or left empty,
// else TEXT becomes the answer in lower case.
bool AskSearchText(QString& text);

// What the window asks of the main window and the flight plan window.
struct SearchContext {
    std::function<void(double lat, double lon)> CenterAt;  // centre the map
    std::function<void()> PlanChanged;  // rebuild and refresh the plan grid, repaint the map
    std::function<bool()> IsManualAltitude;
    std::function<bool()> IsManualSpeed;
};

// The rows of the list: one per index-list entry, the text formatted when a
// row is drawn, the symbol of its type beside it.
class NavaidListModel : public QAbstractTableModel {
public:
    explicit NavaidListModel(const NavIndexList& list, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // The list's keyboard search (rows starting with the typed text) without
    // formatting every row of a long list: rows whose ident does not start
    // with the first typed character are passed over.
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits,
                          Qt::MatchFlags flags) const override;
    // The list changed as a whole.
    void Reload();

private:
    const NavIndexList& list_;
};

// The standard find dialog of the window: a text and "&Find Next", which
// stays open while the user steps through the list.
class TfrmFindNavaid : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFindNavaid(QWidget* parent);
    QLineEdit* edtFind;
    QPushButton *btnFindNext, *btnFindCancel;
signals:
    void findNext(const QString& text);
};

class TfrmSearchBgl : public QDialog {
    Q_OBJECT
public:
    // QUERY (lower case): list the navaids holding it; empty: list what
    // FILTER (the map) shows.
    TfrmSearchBgl(const QString& query, const MapFilter& filter, SearchContext context, QWidget* parent = nullptr);
    ~TfrmSearchBgl() override;

    // ---- controls ----
    QTableView* lstSearch;
    NavaidListModel* model;
    QPlainTextEdit* memDb;
    QTreeWidget* lstRunways;
    QLabel* lblRwyLocation;
    QGroupBox* grpSortMethods;
    QRadioButton *rbSortName, *rbSortId, *rbSortKind;
    QPushButton *btnSort, *btnFind, *btnCenter, *btnToPlan, *btnQuery, *btnExport, *btnCancel;
    // "&Export": the data exports for other tools.
    QMenu* mnuExport;
    QAction *mnuExportComma, *mnuExportFltPln, *mnuExportSquawkBox, *mnuExportEfis98, *mnuExportNavDash;
    QMenu* popSearch;
    QAction *popSendToPlan, *popCenter, *popQuery, *popFind;
    QStatusBar* StatusBar;
    QLabel *LeftPane, *RightPane;
    TfrmFindNavaid* dlgFind = nullptr;  // made at the first "&Find"

    // ---- state ----
    QString Query;           // lower case; empty: the map's navaids
    NavIndexList IndexList;  // main-array indices, one per row
    int SearchPosition = 0;  // where the next "Find Next" goes on
    bool Closing = false;    // set when the window closes

    // ---- commands ----
    void FormActivate();
    void btnSortClick();
    void btnFindClick();
    // One confirmation of the find dialog.
    void FindNext(const QString& text);
    void btnCenterClick();
    void btnToPlanClick();
    void btnQueryClick();
    void lstRunwaysChange(QTreeWidgetItem* item);
    // The entries of "&Export": each asks for its file or folder (starting
    // in the remembered one), writes it while the window shows the progress
    // in its caption and refuses to close, and remembers the folder.
    void mnuExportCommaClick();
    void mnuExportFltPlnClick();
    void mnuExportSquawkBoxClick();
    void mnuExportEfis98Click();
    void mnuExportNavDashClick();

    // The selected row (0-based), -1 for none; selects ROW (-1: none).
    int SelectedRow() const;
    void SelectRow(int row);
    // The main-array index of the selected row, -1 for none.
    int SelectedNavaid() const;
    SortMethod SortMethodChosen() const;

    // The close guard of the exports: while set, the window refuses to close
    // ("Can't close window while I am exporting data").
    void SetExporting(bool on) { exporting_ = on; }
    bool Exporting() const { return exporting_; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void connectCommands();
    void fillList();
    // The list was refilled or reordered: rows, selection, panes.
    void listChanged();
    void showSelection();
    void showRunways(const BglItem& airport);
    void savePlacement();
    // Runs EXPORT under the close guard with the caption as its progress
    // display and message boxes for its failures; BUSY adds the hourglass and
    // disables the buttons and the list.
    ExportOutcome runExport(const std::function<ExportOutcome(const ExportHooks&)>& run, bool busy);
    // The folder exports: a folder asked for under the remembered one, then
    // RUN into it and the folder remembered.
    void exportToFolder(const char* remembered, ExportOutcome (*run)(const std::string&, const ExportHooks&));

    MapFilter filter_;
    SearchContext context_;
    bool exporting_ = false;
    int shownNavaid_ = -2;  // the navaid whose details are shown (-1: none)
};

// Sets the close guard of WINDOW for its lifetime.
class SearchExportGuard {
public:
    explicit SearchExportGuard(TfrmSearchBgl& window) : window_(&window) { window.SetExporting(true); }
    ~SearchExportGuard() {
        if (window_) window_->SetExporting(false);
    }
    SearchExportGuard(const SearchExportGuard&) = delete;
    SearchExportGuard& operator=(const SearchExportGuard&) = delete;

private:
    QPointer<TfrmSearchBgl> window_;
};

// Opens the window modally over PARENT; returns the query it ended with
// (empty when it listed the map's navaids and no "&Query" was made).
QString ExecSearchWindow(QWidget* parent, const QString& query, const MapFilter& filter, SearchContext context);
