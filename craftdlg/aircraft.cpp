// The aircraft half of the library: the records of "AIRCRAFT.KVN" in the
// system folder, and the active aircraft.
//
// Records are held in the aircraft list's order (sorted by name), so the
// indexes handed out here are the aircraft dialog's indexes and the
// "ActiveCraft" setting means the same entry everywhere.
#include <cerrno>
#include <mutex>

#include "aircraftfile.h"
#include "craftdlg.h"
#include "settings.h"
#include "systemfolder.h"

namespace {

namespace ac = krv::aircraft;

struct AircraftState {
    std::mutex mutex;
    ac::AircraftFileData data;
    bool loaded = false;  // the file was read and holds at least one aircraft
};

AircraftState& state() {
    static AircraftState s;
    return s;
}

std::string trimmedName(const AircraftSpec& spec) { return ac::TrimRight(ac::CraftNameOf(spec)); }

}  // namespace

extern "C" {

KRV_API void KRV_STDCALL InitAircraftEngine(void) {
    AircraftState& s = state();
    std::lock_guard lock(s.mutex);
    s.data = ac::NewAircraftFile();
    s.loaded = false;
}

KRV_API void KRV_STDCALL DoneAircraftEngine(void) { InitAircraftEngine(); }

KRV_API int KRV_STDCALL CraftLoadFromFile(void) {
    AircraftState& s = state();
    std::lock_guard lock(s.mutex);
    s.data = ac::NewAircraftFile();
    s.loaded = false;
    const std::string folder = craftdlg::SystemFolder();
    if (folder.empty()) return 0;
    // A first-version file is converted in memory only; the aircraft dialog
    // converts the file itself, after telling the user.
    ac::AircraftFileData data;
    if (ac::ReadAircraftFile(ac::AircraftFilePath(folder), data)) return 0;
    if (data.records.empty()) return 0;
    s.data = std::move(data);
    s.loaded = true;
    return 1;
}

KRV_API int KRV_STDCALL GetActiveAircraft(void) {
    AircraftState& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.loaded || s.data.records.empty()) return -1;
    return ac::ValidActive(s.data.active, s.data.records.size());
}

KRV_API int KRV_STDCALL GetAircraftSpec(int index, AircraftSpec* out) {
    if (!out) return 0;
    AircraftState& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.loaded || index < 0 || size_t(index) >= s.data.records.size()) {
        *out = AircraftSpec{};
        return 0;
    }
    *out = s.data.records[size_t(index)];
    return 1;
}

// Makes SPEC the active aircraft: an aircraft of the same name in the file
// becomes active (the file's record wins, so the settings always describe an
// entry of the file); an aircraft the file lacks is added at its place by
// name. The file is rewritten only when it is a current one or missing; a
// damaged or first-version file is never touched, and SPEC is then kept as
// the library's only record until the next load. In every case the settings
// the plan computation reads are written. A record without a name or not in
// use (such as the empty record of a plan saved without an aircraft) changes
// nothing. Returns 1 when the settings were written.
KRV_API int KRV_STDCALL SetActiveAircraftSpec(const AircraftSpec* spec) {
    if (!spec) return 0;
    AircraftSpec record = *spec;
    ac::TerminateName(record);
    const std::string name = trimmedName(record);
    if (record.InUse != 1 || name.empty()) return 0;

    AircraftState& s = state();
    std::lock_guard lock(s.mutex);
    const std::string folder = craftdlg::SystemFolder();
    const std::string path = folder.empty() ? std::string() : ac::AircraftFilePath(folder);

    ac::AircraftFileData data;
    bool version1 = false;
    bool writable = false;
    if (path.empty()) {
        data = ac::NewAircraftFile();
    } else if (auto error = ac::ReadAircraftFile(path, data, &version1)) {
        data = ac::NewAircraftFile();
        writable = error->code == ENOENT;
    } else {
        writable = !version1;
    }

    int found = -1;
    for (size_t i = 0; i < data.records.size(); ++i) {
        if (trimmedName(data.records[i]) == name) {
            found = int(i);
            break;
        }
    }
    const bool changed = found < 0 || found != ac::ValidActive(data.active, data.records.size());
    if (found < 0) found = ac::InsertSorted(data.records, record, data.active);
    data.active = found;
    if (writable && changed) ac::WriteAircraftFile(path, data);

    const AircraftSpec active = data.records[size_t(found)];
    s.data = std::move(data);
    s.loaded = true;
    return ac::WriteActiveAircraftSettings(krv::Settings::Instance(), active, found) ? 1 : 0;
}

}  // extern "C"
