// The main window's simulator link: Link (the map follows the simulator's
// aircraft), Fly To (the autopilot heading toward the map centre), Move To
// (the aircraft to the map centre), the link options, and the flight track
// import.
//
// Both ticks run on the user-interface thread; a tick that comes while the
// other one is still at work (a message box is open) does nothing, so that
// the two never overlap. The shared block lives from Open to Close within
// one tick or command.
#include "kvnmain.h"

#include "drawmap.h"
#include "linkview.h"
#include "tfrmlinkoptions.h"

#include "shell/dialogs.h"
#include "shell/settingstable.h"
#include "shell/sharedtexts.h"
#include "shell/textformat.h"

#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace {

constexpr char kActivateLinkFirst[] = "Please activate link first (choose Link menu voice).";
constexpr char kSimNotRunning[] = "Flight Simulator is not running";
constexpr char kSimNotRunningCaption[] = "Error";
constexpr char kCantFindSim[] = "Can't find Flight Simulator, is it running?";
constexpr char kMoveFailed[] = "Flight Simulator did not take the new position of the aircraft.";
constexpr char kTrackFilter[] = "FltRec Files (*.DAT)|*.DAT|All files (*.*)|(*.*)";
constexpr char kCantClose[] = "Can't close ";
constexpr char kCantRead[] = "Can't read ";
constexpr char kCantWrite[] = "Can't write ";
constexpr char kTrackLeftover[] = "%s ends with %d bytes that make no whole track record; they were left out.";
constexpr char kLastPathFile[] = "lastpath.txt";

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Seconds of a timer setting, held within 1 second and 1 hour.
int timerSeconds(std::string_view name, int def) { return std::clamp(settings::ReadInt(name, def), 1, 3600); }

// Sets a flag for as long as it lives.
class Busy {
public:
    explicit Busy(bool& flag) : flag_(flag) { flag_ = true; }
    ~Busy() { flag_ = false; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    bool& flag_;
};

}  // namespace

void TfrmKvnMain::createLink() {
    IpcObject = std::make_unique<TKrvIpcObject>();
    LinkTimer = new QTimer(this);
    LinkTimer->setObjectName("LinkTimer");
    connect(LinkTimer, &QTimer::timeout, this, [this] { Linktrd(); });
    FlyTimer = new QTimer(this);
    FlyTimer->setObjectName("FlyTimer");
    connect(FlyTimer, &QTimer::timeout, this, [this] { FlyThread(); });
    // The aircraft is drawn over every copy of the map while the link is on.
    Map->overlay = [this](QPainter& screen) {
        if (LinkOn && AircraftDrawn) DrawLinkHelper(screen, DrawnAircraft);
    };
    auto on = [&](QAction* a, auto handler) {
        a->setEnabled(true);
        connect(a, &QAction::triggered, this, handler);
    };
    for (QAction* a : {mnuLink, mnuFlyTo}) a->setCheckable(true);
    on(mnuLinkOptions, [this] { mnuLinkOptionsClick(); });
    on(mnuLink, [this] { mnuLinkClick(); });
    on(mnuMoveTo, [this] { mnuMoveToClick(); });
    on(mnuFlyTo, [this] { mnuFlyToClick(); });
    on(mnuImportFlightTrack, [this] { mnuImportFlightTrackClick(); });
    on(mnuClearFlightTrack, [this] { mnuClearFlightTrackClick(); });
}

void TfrmKvnMain::viewCentre(double& lat, double& lon) {
    const MapView& v = Scene.view;
    lat = v.FlatView ? v.FlatMidLat() : v.CenterLat;
    lon = v.FlatView ? v.FlatMidLon() : v.CenterLon;
}

void TfrmKvnMain::stopLink() {
    LinkOn = LinkConnected = false;
    LinkTimer->stop();
    mnuLink->setChecked(false);
}

void TfrmKvnMain::stopFlyTo() {
    Scene.toggles.FlyToActive = false;
    FlyTimer->stop();
    mnuFlyTo->setChecked(false);
}

// ---- Link ----

void TfrmKvnMain::mnuLinkClick() {
    const int seconds = timerSeconds("IpcMapUpdateTime", 5);
    if (LinkOn) {
        stopLink();
    } else {
        LinkOn = LinkConnected = true;
        // No symbol until a tick has read the aircraft.
        AircraftDrawn = false;
        LinkTimer->start(seconds * 1000);
    }
    mnuLink->setChecked(LinkOn);
    RepaintMap();
}

void TfrmKvnMain::Linktrd() {
    if (linkTickRunning_) return;
    Busy busy(linkTickRunning_);
    if (!IpcObject->IsSimRunning()) return;
    LinkConnected = true;
    TFsAircraftData raw{};
    const bool read = IpcObject->Open() && IpcObject->ReadAircraft(raw);
    IpcObject->Close();
    if (!read) {
        LinkConnected = false;
        return;
    }
    Aircraft = ConvertAircraft(raw);
    DrawLink();
}

void TfrmKvnMain::DrawLink() {
    // The map follows the aircraft.
    int32_t x, y;
    if (!Scene.view.LtoC(x, y, Aircraft.Lon, Aircraft.Lat)) CenterAt(Aircraft.Lat, Aircraft.Lon);
    // The old symbol goes with the copy of the map under it; the new one is
    // drawn over the next copy.
    DrawnAircraft = {Aircraft.Lat, Aircraft.Lon, Aircraft.Heading, Aircraft.Alt, Aircraft.Speed};
    AircraftDrawn = true;
    const MapToggles& t = Scene.toggles;
    HintPanel->setText(
        qs(LinkStatusText(Scene.view, DrawnAircraft, Aircraft.MagVar, t.FlyToActive, t.FlyToLat, t.FlyToLon)));
    Map->update();
}

void TfrmKvnMain::DrawLinkHelper(QPainter& canvas, const LinkSymbol& values) {
    const LinkSymbolLines lines = AircraftSymbolLines(Scene.view, values);
    if (lines.visible) {
        QPoint at;
        const QImage part = NotXorSymbol(Map->ScreenBitmap, lines, ToQColor(Scene.colors.MapColor), at);
        if (!part.isNull()) canvas.drawImage(at, part);
    }
    const MapToggles& t = Scene.toggles;
    HintPanel->setText(
        qs(LinkStatusText(Scene.view, values, Aircraft.MagVar, t.FlyToActive, t.FlyToLat, t.FlyToLon)));
}

// ---- Fly To ----

void TfrmKvnMain::mnuFlyToClick() {
    MapToggles& t = Scene.toggles;
    if (!LinkConnected) {
        mnuFlyTo->setChecked(t.FlyToActive);
        ShowInfo(kActivateLinkFirst);
        return;
    }
    FlyToInterval = timerSeconds("IpcFlyToUpdateTime", 10);
    AutopilotOn = settings::ReadBool("IpcAutoPilot", false);
    if (t.FlyToActive) {
        stopFlyTo();
    } else {
        t.FlyToActive = true;
        mnuFlyTo->setChecked(true);
        viewCentre(t.FlyToLat, t.FlyToLon);
        FlyTimer->start(FlyToInterval * 1000);
    }
    RepaintMap();
}

void TfrmKvnMain::FlyThread() {
    if (linkTickRunning_) return;
    Busy busy(linkTickRunning_);
    if (!IpcObject->IsSimRunning()) {
        // Fly To ends, and the link with it: its menu item shows it off.
        stopFlyTo();
        stopLink();
        RepaintMap();
        ShowErrorCaption(kSimNotRunningCaption, kSimNotRunning);
        return;
    }
    if (!LinkOn) {
        stopFlyTo();
        RepaintMap();
        return;
    }
    TFsPositionData raw{};
    if (IpcObject->Open() && IpcObject->ReadPositionAndVariation(raw)) {
        const TFsPosition position = raw.Position;
        double lat = 0, lon = 0;
        ConvertPosition(position, lat, lon);
        const MapToggles& t = Scene.toggles;
        LastAutopilotHeading = FlyToHeadingValue(Scene.view, lat, lon, raw.MagVar, t.FlyToLat, t.FlyToLon);
        IpcObject->SetAutopilot(LastAutopilotHeading, 1, 0, 1, 0, AutopilotOn);
    }
    IpcObject->Close();
}

// ---- Move To ----

void TfrmKvnMain::mnuMoveToClick() {
    if (!IpcObject->IsSimRunning()) {
        ShowError(kCantFindSim);
        return;
    }
    double lat = 0, lon = 0;
    viewCentre(lat, lon);
    // A centre beyond a pole of the flat map is the place it stands for.
    MapView::Fixup(lon, lat);
    const bool moved = IpcObject->Open() && IpcObject->MoveAircraft(lat, lon);
    IpcObject->Close();
    RepaintMap();
    if (!moved) ShowError(kMoveFailed);
}

void TfrmKvnMain::mnuLinkOptionsClick() { TfrmLinkOptions::Execute(this, qs(HelpFile)); }

// ---- flight tracks ----

void TfrmKvnMain::mnuImportFlightTrackClick() {
    // The database dialog's settings stay as they were.
    FileDialogOptions dlg = dlgBglList;
    dlg.title.clear();
    dlg.fileName.clear();
    dlg.fileNames.clear();
    dlg.filter = kTrackFilter;
    dlg.filterIndex = 1;
    dlg.defaultExt = "DAT";
    dlg.multiSelect = false;
    dlg.mustExist = true;
    if (!ChooseOpenFile(dlg)) return;
    const std::string path = dlg.fileName.toStdString();

    const FlightTrackFile file = ReadFlightTrack(path);
    if (file.status == FlightTrackFile::CantOpen) {
        ShowError(Txt(SharedText::CantOpen) + dlg.fileName);
        return;
    }
    Scene.toggles.TrackShown = false;
    Scene.FlightTrack.clear();
    if (file.status != FlightTrackFile::Read) {
        RepaintMap();
        ShowSysError((file.status == FlightTrackFile::CantClose ? kCantClose : kCantRead) + dlg.fileName, file.error);
        return;
    }
    Scene.FlightTrack = file.entries;
    Scene.toggles.TrackShown = true;
    RepaintMap();
    const std::string lastPath = QDir::current().filePath(kLastPathFile).toStdString();
    if (const int error = WriteTextFile(lastPath, LastPathText(Scene.FlightTrack)))
        ShowSysError(kCantWrite + qs(lastPath), error);
    if (file.leftover > 0) ShowWarning(FormatQ(kTrackLeftover, path, int64_t(file.leftover)));
}

void TfrmKvnMain::mnuClearFlightTrackClick() {
    Scene.toggles.TrackShown = false;
    Scene.FlightTrack.clear();
    RepaintMap();
}
