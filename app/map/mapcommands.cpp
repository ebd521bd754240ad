// The main window's map interaction and the small commands of its menus:
// the mouse on the map (re-centring, the measuring band, the pop-up menu),
// the keys, full screen, the "Center at", transition and symbol commands,
// the picture exports, the tips and about windows, and the hints.
#include "kvnmain.h"

#include "drawmap.h"
#include "mapexport.h"
#include "shell/printwhole.h"
#include "mapmouse.h"
#include "tformtips.h"
#include "tfrmaboutbox.h"
#include "tfrmcntat.h"
#include "tfrmprintpreview.h"

#include "plan/tfmrfltplan.h"
#include "plan/tfrminsertfix.h"
#include "plan/tfrmplandialog.h"
#include "plan/tfrmtransition.h"
#include "utilities/tcalcmain.h"
#include "shell/coordtext.h"
#include "shell/programpaths.h"
#include "shell/settingstable.h"
#include "shell/sharedtexts.h"
#include "shell/textformat.h"

#include "craftdlg.h"
#include "navengine.h"
#include "settings.h"
#include "winpath.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>

#include <cmath>
#include <filesystem>

namespace {

// Each filter is made of "description|pattern" pairs joined by '|', and is handed to
// ChooseSaveFile through FileDialogOptions.filter.
constexpr char kWmfFilter[] = "Windows Metafile (*.WMF)|*.WMF";
constexpr char kWvsFilter[] = "WVS Files (*.dat)|*.dat|All files (*.*)|*.*";
constexpr char kNoCoastlines[] = "No coastlines are loaded. Nothing to export.";
constexpr char kComingSoon[] = "This feature coming soon...";

QString qs(const std::string& s) { return QString::fromStdString(s); }

bool fileExists(const std::string& path) {
    // This is the error_code overload: a path that is missing or can't be checked gives false
    // instead of throwing. An empty path is refused before that check.
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

QString cantWrite(const std::string& path) { return "Can't write " + qs(path); }

}  // namespace

// ---- building: the pop-up menu and the commands --------------------------------

void TfrmKvnMain::createPopMap() {
    // The window is the parent of the menu, so the window owns it.
    PopMap = new QMenu(this);
    PopMap->setObjectName("PopMap");
    // The object names let findChild find these actions by name.
    auto item = [&](QMenu* m, const char* name, const char* caption) {
        QAction* a = m->addAction(caption);
        a->setObjectName(name);
        return a;
    };
    popAddToPlan = PopMap->addMenu("&Add to flight plan");
    popAddToPlan->setObjectName("popAddToPlan");
    PopAddFp = item(popAddToPlan, "PopAddFp", "&Add as the last waypoint");
    popFpInsertbefore = item(popAddToPlan, "popFpInsertbefore", "In&sert before");
    PopMap->addSeparator();
    popZoomIn = item(PopMap, "popZoomIn", "Zoom &In");
    popZoomOut = item(PopMap, "popZoomOut", "Zoom &Out");
    popZoomAll = item(PopMap, "popZoomAll", "&Zoom All");
    PopMap->addSeparator();
    popCenteronclosestnavaid = item(PopMap, "popCenteronclosestnavaid", "&Center on closest navaid");
    popInsertFix = item(PopMap, "popInsertFix", "&Insert Fix");
    popMagVar = item(PopMap, "popMagVar", "&MagVar");
    PopMap->addSeparator();
    // The link commands are the main menu's own items (their check marks
    // and handlers are shared).
    popFs6Ipc = PopMap->addMenu("F&S6 IPC");
    popFs6Ipc->setObjectName("popFs6Ipc");
    // These actions must exist before createPopMap runs, because the submenu adds the same QAction
    // objects.
    popFs6Ipc->addActions({mnuLinkOptions, mnuLink, mnuMoveTo, mnuFlyTo});
}

void TfrmKvnMain::connectMapCommands() {
    // Must run first: the pop-up actions connected below are created there.
    createPopMap();
    // Every action given to on is enabled, whatever its state was before.
    auto on = [&](QAction* a, auto handler) {
        a->setEnabled(true);
        connect(a, &QAction::triggered, this, handler);
    };
    // The map: mouse, pop-up menu, focus.
    Map->setFocusPolicy(Qt::StrongFocus);
    Map->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Map, &DrawMap::MouseDown, this, &TfrmKvnMain::DrawMapMouseDown);
    connect(Map, &DrawMap::MouseMove, this, &TfrmKvnMain::DrawMapMouseMove);
    connect(Map, &DrawMap::MouseUp, this, &TfrmKvnMain::DrawMapMouseUp);
    connect(Map, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The pop-up menu is held back during a measure, because Ctrl+right press starts
        // measuring.
        if (!Measuring) PopMap->popup(Map->mapToGlobal(at));
    });
    // Every paint takes the focus from the font controls.
    connect(Map, &DrawMap::Painted, this, [this] {
        QWidget* focus = QApplication::focusWidget();
        if (focus && tlbFonts->isAncestorOf(focus)) Map->setFocus();
    });
    // A typed size counts when it is complete (Enter, or leaving the box).
    edtFontSize->setKeyboardTracking(false);

    on(PopAddFp, [this] { PopAddFpClick(); });
    on(popFpInsertbefore, [this] { popFpInsertbeforeClick(); });
    on(popCenteronclosestnavaid, [this] { popCenteronclosestnavaidClick(); });
    on(popMagVar, [this] { popMagVarClick(); });
    for (auto [pop, twin] : {std::pair{popZoomIn, mnuViewZoomIn}, std::pair{popZoomOut, mnuViewZoomOut},
                             std::pair{popZoomAll, mnuViewZoomAll}, std::pair{popInsertFix, MnuUtilInsertFix}})
        connect(pop, &QAction::triggered, twin, &QAction::trigger);

    // The tool bar button and the menu item share one handler.
    for (QAction* a : {mnuPlanFlightPlan, btnFlightPlan}) on(a, [this] { mnuPlanFlightPlanClick(); });
    on(mnuPlanClear, [this] { mnuPlanClearClick(); });
    on(MnuUtilInsertFix, [this] { MnuUtilInsertFixClick(); });
    for (QAction* a : {mnuUtilCalculator, btnCalculator}) on(a, [this] { TCalcMain::Execute(this, qs(HelpFile)); });
    on(mnuViewCenterAt, [this] { mnuViewCenterAtClick(); });
    on(mnuViewFullScreen, [this] { mnuViewFullScreenClick(); });
    on(mnuViewTransition, [this] { mnuViewTransitionClick(); });
    on(mnuViewLargeSymbols, [this] { mnuViewLargeSymbolsClick(); });
    on(mnuControlCenters, [this] { mnuControlCentersClick(); });
    on(mnuDbDataBase, [this] { mnuDbDataBaseClick(); });
    for (QAction* a : {mnuDbFind, btnFind}) on(a, [this] { mnuDbFindClick(); });
    on(mnuFileAreaMan, [this] { mnuFileAreaManClick(); });
    on(mnuFileImportRoutes, [this] { mnuFileImportfixesClick(); });
    on(MnuExportWMF, [this] { MnuExportWMFClick(); });
    on(mnuCopytoClipboard, [this] { mnuCopytoClipboardClick(); });
    on(mnuFilePrint, [this] { mnuFilePrintClick(); });
    on(mnuFilePrinterSetup, [this] { mnuFilePrinterSetupClick(); });
    on(mnuPrintPreview, [this] { mnuPrintPreviewClick(); });
    on(mnuFileExportMap, [this] { mnuFileExportMapClick(); });
    on(mnuHelpTip, [this] { mnuHelpTipClick(); });
    on(mnuOptHumour, [this] { mnuOptHumourClick(); });
    for (QAction* a : {MnuHelpContents, btnHelp}) on(a, [this] { MnuHelpContentsClick(); });
    on(About1, [this] { About1Click(); });
    AssignHints();
}

void TfrmKvnMain::AssignHints() {
    // Tool bar buttons and their menu items: whichever has a hint gives it
    // to the other.
    std::vector<std::pair<QAction*, QAction*>> twins = {
        {btnZoomIn, mnuViewZoomIn},       {btnZoomOut, mnuViewZoomOut},   {btnZoomAll, mnuViewZoomAll},
        {btnFlat, mnuViewFlat},           {btnRound, mnuViewRound},       {btnFlightPlan, mnuPlanFlightPlan},
        {btnAdventure, mnuPlanAdventures}, {btnAircraft, mnuPlanAircraft}, {btnFind, mnuDbFind},
        {btnPref, mnuOptPref},            {btnCalculator, mnuUtilCalculator}, {btnHelp, MnuHelpContents},
        {btnPlugin, mnuPlgExecute},
    };
    // findChild returns null for a name it can't find; such pairs are skipped below.
    for (const ToggleInfo& t : ToggleTable)
        twins.emplace_back(findChild<QAction*>(t.button), findChild<QAction*>(t.menuItem));
    for (auto [button, item] : twins) {
        if (!button || !item) continue;
        // A hint on the menu item wins. When both have one, neither changes. When the item has
        // none, it takes the button's hint, which may be empty too.
        if (item->statusTip().isEmpty())
            item->setStatusTip(button->statusTip());
        else if (button->statusTip().isEmpty()) {
            button->setStatusTip(item->statusTip());
            button->setToolTip(item->statusTip());
        }
    }
    // The pop-up items take the hints of the main menu's.
    for (auto [pop, twin] : {std::pair{popZoomIn, mnuViewZoomIn}, std::pair{popZoomOut, mnuViewZoomOut},
                             std::pair{popZoomAll, mnuViewZoomAll}, std::pair{popInsertFix, MnuUtilInsertFix}})
        pop->setStatusTip(twin->statusTip());
}

// ---- the view ------------------------------------------------------------------

void TfrmKvnMain::CenterAt(double lat, double lon) {
    // The order matters: the view moves first, so the location bar and the repaint both see the
    // new centre.
    Scene.view.CenterAt(lat, lon);
    LocationBar();
    RepaintMap();
}

// ---- the mouse -----------------------------------------------------------------

void TfrmKvnMain::DrawMapMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
    // The modifiers must match exactly, so Ctrl+Shift+right press does not start a measure.
    if (button == Qt::RightButton && shift == Qt::ControlModifier) {
        Measuring = true;
        // The start of the band is fixed here; the mouse-move handler updates MeasureLastX and
        // MeasureLastY.
        MeasureStartX = MeasureLastX = x;
        MeasureStartY = MeasureLastY = y;
    } else if (button == Qt::LeftButton && shift == Qt::NoModifier) {
        double lon, lat;
        // Off the globe, and in the flat view far outside the world, a
        // click moves nothing.
        if (Scene.view.CtoL(x, y, lon, lat) &&
            !(Scene.view.FlatView && (std::fabs(lon) > 200 || std::fabs(lat) > 110)))
            CenterAt(lat, lon);
    }
    // The map takes the focus so that later keys reach FormKeyDown.
    Map->setFocus();
}

void TfrmKvnMain::DrawMapMouseMove(Qt::KeyboardModifiers, int x, int y) {
    // The pop-up commands use this last mouse position as the place where the menu was opened.
    MouseX = x;
    MouseY = y;
    if (!Measuring) return;
    double lon1, lat1, lon2, lat2;
    MapView& v = Scene.view;
    // When either end is off the globe, the band and the status text keep their last values.
    if (!v.CtoL(MeasureStartX, MeasureStartY, lon1, lat1) || !v.CtoL(x, y, lon2, lat2)) return;
    Map->SetBand(RubberBandLines(v, MeasureStartX, MeasureStartY, x, y));
    const QString text = qs(MeasureText(v, lat1, lon1, lat2, lon2));
    StatusPane->setText(text);
    // The status pane is sized to the text plus 10 pixels.
    StatusPane->setFixedWidth(StatusPane->fontMetrics().horizontalAdvance(text) + 10);
    MeasureLastX = x;
    MeasureLastY = y;
}

void TfrmKvnMain::DrawMapMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    // Measuring ends with whichever button or key goes first; the band goes
    // with it.
    Measuring = false;
    // An empty list of lines removes the band.
    Map->SetBand({});
    LocationBar();
}

// ---- the keys ------------------------------------------------------------------

void TfrmKvnMain::keyPressEvent(QKeyEvent* event) {
    // The keypad flag is dropped so that keypad arrows and +/- compare equal to the main keys.
    // Keys that FormKeyDown does not handle go to the base class.
    if (!FormKeyDown(event->key(), event->modifiers() & ~Qt::KeypadModifier, event->text()))
        QMainWindow::keyPressEvent(event);
}

bool TfrmKvnMain::FormKeyDown(int key, Qt::KeyboardModifiers shift, const QString& text) {
    // A key pressed while the focus is in the font controls moves the focus back to the map.
    if (QWidget* focus = QApplication::focusWidget(); focus && tlbFonts->isAncestorOf(focus)) Map->setFocus();
    // Other modifiers, such as Meta, are ignored in the checks below.
    const Qt::KeyboardModifiers mods = shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (key == Qt::Key_Escape) {
        // Escape is handled only in full screen; otherwise it goes on to the base class.
        if (!FullScreen) return false;
        setFullScreen(false);
        return true;
    }
    if (key == Qt::Key_Home && mods == Qt::AltModifier) {
        mnuViewFullScreenClick();
        return true;
    }
    if (mods == Qt::NoModifier || mods == Qt::ShiftModifier) {
        // The arrows act as a click beside the centre: Shift+Left clicks 5 pixels left of it, so
        // the map pans 5 pixels; without Shift it pans 20.
        const int step = mods == Qt::ShiftModifier ? 5 : 20;
        const int cx = Map->width() / 2, cy = Map->height() / 2;
        switch (key) {
        // A simulated click that lands off the globe moves nothing, as DrawMapMouseDown checks.
        case Qt::Key_Left: DrawMapMouseDown(Qt::LeftButton, Qt::NoModifier, cx - step, cy); return true;
        case Qt::Key_Right: DrawMapMouseDown(Qt::LeftButton, Qt::NoModifier, cx + step, cy); return true;
        case Qt::Key_Up: DrawMapMouseDown(Qt::LeftButton, Qt::NoModifier, cx, cy - step); return true;
        case Qt::Key_Down: DrawMapMouseDown(Qt::LeftButton, Qt::NoModifier, cx, cy + step); return true;
        // '=' works as well as '+', the same key without Shift.
        case Qt::Key_Plus:
        case Qt::Key_Equal: mnuViewZoomIn->trigger(); return true;
        case Qt::Key_Minus: mnuViewZoomOut->trigger(); return true;
        default: break;
        }
        // Matched on the typed text, so the keyboard layout decides; Shift gives "N".
        if (text == "n" || text == "N") {
            popCenteronclosestnavaidClick();
            return true;
        }
        return false;
    }
    // In full screen the menu bar is away; its Ctrl keys come here.
    if (FullScreen && mods == Qt::ControlModifier) {
        QAction* target = nullptr;
        switch (key) {
        case Qt::Key_B: target = mnuViewStatusBar; break;
        case Qt::Key_D: target = mnuDbDataBase; break;
        case Qt::Key_F: target = mnuDbFind; break;
        case Qt::Key_R: target = mnuPlanAircraft; break;
        case Qt::Key_T: target = mnuPlanAdventures; break;
        // Other Ctrl keys go on to the base class.
        default: return false;
        }
        // The key is used up even when the target action is disabled.
        if (target->isEnabled()) target->trigger();
        return true;
    }
    return false;
}

// ---- full screen ---------------------------------------------------------------

void TfrmKvnMain::mnuViewFullScreenClick() { setFullScreen(!FullScreen); }

void TfrmKvnMain::setFullScreen(bool on) {
    // A repeated call does nothing, so the saved position is never overwritten with the
    // full-screen one.
    if (on == FullScreen) return;
    FullScreen = on;
    if (on) {
        // The position is saved before going full screen and restored after showNormal.
        SavedLeft = x();
        SavedTop = y();
        menuBar()->hide();
        showFullScreen();
    } else {
        showNormal();
        menuBar()->show();
        move(SavedLeft, SavedTop);
    }
}

// ---- pop-up commands at the mouse position -------------------------------------

void TfrmKvnMain::popCenteronclosestnavaidClick() {
    double lon, lat;
    if (!Scene.view.CtoL(MouseX, MouseY, lon, lat)) return;
    const int index = NearestNavaid(Scene.view, Scene.toggles, lat, lon, NearestFor::Center);
    // A negative index means no navaid was found.
    if (index < 0) return;
    BglItem record;
    GetBglItem(&record, index);
    CenterAt(record.Lat, record.Lon);
}

void TfrmKvnMain::popMagVarClick() {
    double lon, lat;
    if (!Scene.view.CtoL(MouseX, MouseY, lon, lat)) return;
    ShowInfo(qs("Magnetic variation at " + FormatLatLon(CoordLatitude, lat) + ", " +
                FormatLatLon(CoordLongitude, lon) + " is " + FormatText("%0.2f", GetMagVar(lat, lon))));
}

void TfrmKvnMain::MnuUtilInsertFixClick() {
    // At the mouse position; off the globe, at the centre of the view.
    double lon, lat;
    if (!Scene.view.CtoL(MouseX, MouseY, lon, lat)) {
        lat = Scene.view.CenterLat;
        lon = Scene.view.CenterLon;
    }
    // The map is repainted only when the dialog is accepted.
    if (TfrmInsertFix::Execute(this, lat, lon)) RepaintMap();
}

// ---- View menu -----------------------------------------------------------------

void TfrmKvnMain::mnuViewCenterAtClick() {
    double lat = Scene.view.CenterLat, lon = Scene.view.CenterLon;
    if (TfrmCntAt::Execute(this, lat, lon)) CenterAt(lat, lon);
}

void TfrmKvnMain::mnuViewTransitionClick() {
    int value = 0;
    // The transition value is applied only when the dialog is accepted.
    if (!TfrmTransition::Execute(this, &value)) return;
    Scene.view.SymbolTransition = value;
    RepaintMap();
}

void TfrmKvnMain::mnuViewLargeSymbolsClick() {
    Scene.view.LargeSymbols = !Scene.view.LargeSymbols;
    // The check mark follows the new state.
    mnuViewLargeSymbols->setChecked(Scene.view.LargeSymbols);
    RepaintMap();
}

// ---- Database and File menus ---------------------------------------------------

void TfrmKvnMain::mnuControlCentersClick() {
    // The centre database is closed while ExecCenters runs and opened again before the repaint.
    CloseCenterDatabase();
    ExecCenters(Scene.view.CenterLat, Scene.view.CenterLon);
    OpenCenterDatabase();
    RepaintMap();
}

void TfrmKvnMain::mnuFileAreaManClick() { ShowInfo(kComingSoon); }

QPrinter& TfrmKvnMain::MapPrinter() {
    // Made once and shared by print, preview and setup, so the choices made in printer setup stay
    // in force for the next print.
    if (!printer_) {
        // At the screen's resolution the map's one-pixel lines, symbols and
        // labels come out on paper as they look on the screen.
        printer_ = std::make_shared<QPrinter>(QPrinter::ScreenResolution);
        // Without a printer the map goes to a PDF file.
        if (QPrinterInfo::availablePrinters().isEmpty() || printer_->printerName().isEmpty()) {
            printer_->setOutputFormat(QPrinter::PdfFormat);
            printer_->setOutputFileName(QDir::home().filePath("KRV Map View.pdf"));
        }
    }
    return *printer_;
}

void TfrmKvnMain::mnuFilePrintClick() {
    QPrinter& printer = MapPrinter();
    QPrintDialog dialog(&printer, this);
    if (RunPlanDialog(dialog) != QDialog::Accepted) return;
    // The map is repainted whether or not printing succeeded.
    const bool printed = PrintWhole(printer, [&] { return PrintMap(Scene, printer); });
    RepaintMap();
    if (!printed) {
        // The error names the PDF file or the printer, whichever was the target.
        const QString where = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName()
                                                                            : printer.printerName();
        ShowError("Can't print the map on " + where);
    }
}

void TfrmKvnMain::mnuPrintPreviewClick() {
    // The preview's print action runs the whole print command, dialog included.
    TfrmPrintPreview::Execute(this, Scene, MapPrinter(), [this] { mnuFilePrintClick(); });
}

void TfrmKvnMain::mnuFilePrinterSetupClick() {
    QPrintDialog dialog(&MapPrinter(), this);
    dialog.setWindowTitle("Printer setup");
    // The result is ignored; what the user chose stays in the shared printer object.
    RunPlanDialog(dialog);
}

void TfrmKvnMain::MnuExportWMFClick() {
    FileDialogOptions dlg;
    dlg.title = "Save map view as";
    dlg.filter = kWmfFilter;
    dlg.defaultExt = "WMF";
    if (!ChooseSaveFile(dlg)) return;
    // ScreenBitmap is painted again first, so the file gets the current map; the clipboard copy
    // below does the same.
    Map->PaintBitmap();
    const std::string path = dlg.fileName.toStdString();
    // A nonzero code from WriteWmfFile is shown together with the system's text for it.
    if (const int error = WriteWmfFile(path, Map->ScreenBitmap)) ShowSysError(cantWrite(path), error);
}

void TfrmKvnMain::mnuCopytoClipboardClick() {
    Map->PaintBitmap();
    QGuiApplication::clipboard()->setImage(Map->ScreenBitmap);
}

void TfrmKvnMain::mnuFileExportMapClick() {
    if (!Scene.outline.MapLoaded) {
        ShowWarning(kNoCoastlines);
        return;
    }
    FileDialogOptions dlg;
    dlg.filter = kWvsFilter;
    dlg.defaultExt = "dat";
    dlg.folder = qs(settings::ReadSubKeyString(settings::FilePathsKey, "LastWvsPath"));
    if (!ChooseSaveFile(dlg)) return;
    const std::string path = dlg.fileName.toStdString();
    // The folder is saved before the export, so it is remembered even when the export fails.
    settings::WriteSubKeyString(settings::FilePathsKey, "LastWvsPath",
                                 QFileInfo(dlg.fileName).absolutePath().toStdString());
    if (const int error = ExportCoastlines(path, Scene.outline)) ShowSysError(cantWrite(path), error);
}

// ---- Help and Options ----------------------------------------------------------

void TfrmKvnMain::showTips(bool humour) {
    const std::string file = ProgramEntry(SystemPath, humour ? "TAGLINE.LST" : "TIPS.TXT");
    // A missing list file means no window opens and no message is shown.
    if (!fileExists(file)) return;
    // An open tips window is closed before the new one is shown; WA_DeleteOnClose then frees each
    // window when it closes.
    if (tips_) tips_->close();
    auto* tips = new TFormTips(file, humour ? TFormTips::Humour : TFormTips::Tips, this);
    tips->setAttribute(Qt::WA_DeleteOnClose);
    tips_ = tips;
    tips->show();
    tips->raise();
}

void TfrmKvnMain::mnuHelpTipClick() { showTips(false); }

void TfrmKvnMain::mnuOptHumourClick() { showTips(true); }

void TfrmKvnMain::MnuHelpContentsClick() {
    // The help file name is matched without regard to case before the existence check.
    const std::string help = krv::ResolveCaseInsensitive(HelpFile);
    if (!fileExists(help)) {
        ShowError(Txt(SharedText::CantOpen) + qs(help));
        return;
    }
    // The help file is opened by the desktop's handler for its file type.
    QDesktopServices::openUrl(QUrl::fromLocalFile(qs(help)));
}

void TfrmKvnMain::About1Click() {
    TfrmAboutBox about(this);
    // The about box is a stack object, so it is destroyed when RunPlanDialog returns.
    RunPlanDialog(about);
}
