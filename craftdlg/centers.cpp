// The control-centre half of the library: the centre file of the system
// folder and its dialog.
#include <QApplication>
#include <QThread>
#include <mutex>
#include <vector>

#include "centerfile.h"
#include "centersdialog.h"
#include "craftdlg.h"
#include "systemfolder.h"

namespace {

struct CenterState {
    std::mutex mutex;
    std::vector<BglItem> entries;
};

CenterState& state() {
    static CenterState s;
    return s;
}

}  // namespace

extern "C" {

KRV_API void KRV_STDCALL OpenCenterDatabase(void) {
    std::vector<BglItem> entries;
    const std::string folder = craftdlg::SystemFolder();
    if (!folder.empty()) craftdlg::ReadCenterFile(craftdlg::CenterFilePath(folder), entries);
    CenterState& s = state();
    std::lock_guard lock(s.mutex);
    s.entries = std::move(entries);
}

KRV_API void KRV_STDCALL CloseCenterDatabase(void) {
    CenterState& s = state();
    std::lock_guard lock(s.mutex);
    s.entries.clear();
    s.entries.shrink_to_fit();
}

KRV_API int KRV_STDCALL GetCenterDatabaseCount(void) {
    CenterState& s = state();
    std::lock_guard lock(s.mutex);
    return int(s.entries.size());
}

KRV_API void KRV_STDCALL GetCenterEntry(BglItem* out, int index) {
    if (!out) return;
    CenterState& s = state();
    std::lock_guard lock(s.mutex);
    if (index < 0 || size_t(index) >= s.entries.size()) {
        *out = BglItem{};  // Flags 0: nothing to draw
        return;
    }
    *out = s.entries[size_t(index)];
}

// Shows the centre dialog with a new centre prefilled at LAT, LON and, on OK,
// writes the centre file. The dialog needs the program's QApplication on its
// own thread; without one (a program without widgets, a test) nothing is
// shown and nothing changes.
KRV_API void KRV_STDCALL ExecCenters(double lat, double lon) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread()) return;
    const std::string folder = craftdlg::SystemFolder();
    if (folder.empty()) return;
    const std::string path = craftdlg::CenterFilePath(folder);
    std::vector<BglItem> entries;
    const bool damaged = craftdlg::ReadCenterFile(path, entries) == craftdlg::CenterRead::Damaged;
    craftdlg::TfrmCenters dialog(craftdlg::CenterList(std::move(entries)),
                                 craftdlg::NewCenterFields(lat, lon), path, damaged,
                                 QApplication::activeWindow());
    dialog.exec();
}

}  // extern "C"
