// "I&mport Fixes and Routes": the scanner's fix and route import run from the
// main window, its progress in the window caption; afterwards the imported
// fixes, jet routes and victor airways are loaded so that the map shows them.
#include "kvnmain.h"

#include "scanner/bglscan.h"
#include "scanner/tfrmchoosefs.h"
#include "shell/dialogs.h"
#include "shell/product.h"
#include "shell/sharedtexts.h"

#include "navengine.h"

#include <QApplication>

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The hourglass while the import works; the normal cursor while a dialog
// asks the user something.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    template <class F> auto normalDuring(F&& ask) {
        QApplication::restoreOverrideCursor();
        auto answer = ask();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        return answer;
    }
};

}  // namespace

void TfrmKvnMain::mnuFileImportfixesClick() {
    const QString caption = windowTitle();
    const QString title = qs(ApplicationTitle());
    AirwayImportResult result;
    std::vector<std::string> databases;
    {
        WaitCursor wait;
        TBglScanObject scanner;
        const auto show = [this, title](const QString& tail) {
            setWindowTitle(title + tail);
            // The caption follows the work; what the user does waits for its end.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        };
        scanner.OnWayPointScanEvent = [show](TBglScanObject*, const std::string& r) { show(" - Searching " + qs(r)); };
        scanner.OnBglFindEvent = [show](TBglScanObject*, const std::string& r) { show(" - Scanning " + qs(r)); };
        scanner.OnWayPointSaveEvent = [show](TBglScanObject*, const std::string& r) { show(" - " + qs(r)); };
        scanner.OnChooseSimulator = [this, &wait] {
            const int choice = wait.normalDuring([this] { return ExecChooseFs(this); });
            repaint();
            return choice;
        };
        scanner.OnShowError = [&wait](const std::string& text) {
            wait.normalDuring([&text] { return ShowError(qs(text)); });
        };
        result = scanner.BuildAirwayNetwork();
        for (const char* file : {airwayfiles::Waypoints, airwayfiles::JetCache, airwayfiles::VictorCache})
            databases.push_back(scanner.AirwayFilePath(file));
    }
    setWindowTitle(caption);
    switch (result.outcome) {
    case AirwayImportResult::Outcome::Imported:
        LoadAirwayNetwork(databases);
        break;
    case AirwayImportResult::Outcome::Failed:
        ShowError(qs(result.message));
        break;
    default:  // cancelled, or the simulator's absence was shown already
        break;
    }
}

void TfrmKvnMain::LoadAirwayNetwork(const std::vector<std::string>& files) {
    // The import holds the simulator's whole network: the fixes and legs of
    // an earlier import (or of any other file) give way to it, so a second
    // import does not double every route.
    const int count = GetBglItemsCount();
    std::vector<BglItem> kept;
    kept.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        BglItem item;
        GetBglItem(&item, i);
        const int type = item.Type;
        if (type != NAV_FIX && type != NAV_JRT && type != NAV_VAWY) kept.push_back(item);
    }
    if (kept.size() != size_t(count)) {
        ClearBglArray();
        for (const BglItem& item : kept) AddBglItem(&item);
    }
    QStringList failed;
    for (const std::string& file : files)
        if (CacheReadFromFile(file.c_str()) != 1) failed << qs(file);
    ClearSubArray(0);
    MainArrayToSubArrays();
    if (!failed.isEmpty()) ShowError(Txt(SharedText::CantOpen) + failed.join("\r"));
    RepaintMap();
}
