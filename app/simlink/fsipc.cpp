/*
 * Talks to a flight simulator through a shared memory block. TFsIpc writes a list of read and
 * write requests into the block and sends the simulator's window a registered message naming the
 * block. Once the window answers 1, it checks that every request header came back unchanged before
 * copying the read data out. Calls go Open, then for each exchange BeginRequest, AddRead or
 * AddWrite as often as needed, and Process. TKrvIpcObject picks the simulator by trying the window
 * classes of FSInfoTable in order and takes its slot offsets from that row.
 */
#include "fsipc.h"

#include "fsvalues.h"
#include "shell/windowmessages.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace {

// Process-wide: every Open takes the next number.
int32_t g_instanceCounter = 0;

uint64_t fnv1a(const std::string& s) {
    uint64_t h = 1469598103934665603ull;
    for (char c : s) h = (h ^ uint8_t(c)) * 1099511628211ull;
    return h;
}

void put32(unsigned char* at, int32_t v) { std::memcpy(at, &v, 4); }
int32_t get32(const unsigned char* at) {
    int32_t v;
    std::memcpy(&v, at, 4);
    return v;
}

bool isHexNumber(const std::string& s) {
    // Accepts exactly what %X prints for a 32-bit value: one to eight upper-case hex digits, with
    // no leading zero unless the number is 0 itself.
    if (s.empty() || s.size() > 8 || (s.size() > 1 && s[0] == '0')) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

}  // namespace

std::string IpcBlockName(uint32_t processId, uint32_t instance) {
    char name[64];
    // For process id 4660 and instance 1, the name ends in ":1234:1".
    std::snprintf(name, sizeof name, "%s:%X:%X", kIpcMessageName, processId, instance);
    return name;
}

bool IsIpcBlockName(const std::string& name) {
    const std::string prefix = std::string(kIpcMessageName) + ":";
    if (name.compare(0, prefix.size(), prefix) != 0) return false;
    const std::string rest = name.substr(prefix.size());
    const size_t colon = rest.find(':');
    if (colon == std::string::npos) return false;
    return isHexNumber(rest.substr(0, colon)) && isHexNumber(rest.substr(colon + 1));
}

// The low 14 bits of the hash ORed with 0xC000, so the atom always lies in 0xC000..0xFFFF.
uint16_t IpcAtom(const std::string& name) { return uint16_t(0xC000u | (fnv1a(name) & 0x3FFFu)); }

const std::array<TFSInfo, 3> FSInfoTable = {{
    {"FS2KMAIN", {0x560, 0x564, 0x568, 0x56C, 0x570, 0x574, 0x580, 0x2B8, 0x2A0, 0x7BC, 0x7BC, 0x7C4, 0x7C8, 0x7D4,
                  0x238, 0x23C, 0x240, 0x24C}},
    {"FS98MAIN", {0x560, 0x564, 0x568, 0x56C, 0x570, 0x574, 0x580, 0x2B8, 0x2A0, 0x7BC, 0x7BC, 0x7C4, 0x7C8, 0x7D4,
                  0x238, 0x23B, 0x23C, 0x246}},
    {"FS95MAIN", {0x560, 0x564, 0x568, 0x56C, 0x570, 0x574, 0x580, 0x2B8, 0x2A0, 0x7BC, 0x7BC, 0x7C4, 0x7C8, 0x914,
                  0x238, 0x23B, 0x23C, 0x246}},
}};

const TFSInfo* FindFSInfo(const QString& className) {
    for (const TFSInfo& row : FSInfoTable)
        if (className == QLatin1String(row.WindowClass)) return &row;
    return nullptr;
}

void ConvertPosition(const TFsPosition& raw, double& lat, double& lon) {
    lat = fsvalue::LatitudeFromUnits(fsvalue::DecodePosition64(raw.LatLow, raw.LatHigh));
    lon = fsvalue::LongitudeFromUnits(fsvalue::DecodePosition64(raw.LonLow, raw.LonHigh));
}

FsAircraft ConvertAircraft(const TFsAircraftData& raw) {
    FsAircraft a;
    const TFsPosition position = raw.Position;
    ConvertPosition(position, a.Lat, a.Lon);
    a.Alt = fsvalue::AltitudeFeet(fsvalue::DecodePosition64(position.AltLow, position.AltHigh));
    a.Heading = fsvalue::HeadingFromValue(raw.Heading);
    a.Speed = fsvalue::TasKnots(raw.Tas);
    a.Variation = fsvalue::MagVarFromValue(raw.MagVar);
    a.MagVar = -a.Variation;
    return a;
}

// ---- TFsIpc ----

TFsIpc::TFsIpc() = default;

TFsIpc::~TFsIpc() { TFsIpc::Close(); }

bool TFsIpc::Open() {
    // SimWindow must be set before opening. A second Open on an open object fails and changes
    // nothing.
    if (IsOpen() || SimWindow.isEmpty()) return false;
    InstanceNo = ++g_instanceCounter;
    RequestMsg = RegisterWindowMessage(QString::fromLatin1(kIpcMessageName));
    blockName_ = IpcBlockName(uint32_t(::getpid()), uint32_t(InstanceNo));
    Atom = IpcAtom(blockName_);
    // The block must be new: one that exists already is somebody else's.
    if (!Mapping.Create(blockName_, size_t(BlockSize))) {
        // Close also clears SimWindow, so the window must be set again before another Open.
        Close();
        return false;
    }
    View = Mapping.data();
    Cursor = 0;
    pending_.clear();
    return true;
}

void TFsIpc::Close() {
    SimWindow.clear();
    RequestMsg = 0;
    Atom = 0;
    Mapping.Close();
    View = nullptr;
    Cursor = 0;
    pending_.clear();
    blockName_.clear();
}

bool TFsIpc::BeginRequest() {
    if (!IsOpen()) return false;
    endRequest();
    return true;
}

void TFsIpc::endRequest() {
    Cursor = 0;
    pending_.clear();
}

bool TFsIpc::add(int32_t id, int32_t offset, int32_t count, void* dest, const void* source) {
    if (!IsOpen() || count < 0 || (count > 0 && !dest && !source)) return false;
    // The request and the end marker behind it must fit.
    const size_t needed = size_t(kIpcHeader) + size_t(count) + 4;
    // Cursor is checked first so that BlockSize - Cursor cannot wrap. A request that would leave
    // no room for the 4-byte end marker is refused, and the block and the list stay as they were.
    if (Cursor > size_t(BlockSize) || needed > size_t(BlockSize) - Cursor) return false;
    unsigned char* at = View + Cursor;
    put32(at, id);
    put32(at + 4, offset);
    put32(at + 8, count);
    put32(at + 12, int32_t(uint32_t(reinterpret_cast<uintptr_t>(dest))));
    if (id == kIpcWrite) {
        if (count > 0) std::memcpy(at + kIpcHeader, source, size_t(count));
    } else {
        std::memset(at + kIpcHeader, 0, size_t(count));
    }
    // This list is what Process checks the answer against, and it holds the destinations the read
    // data go to.
    pending_.push_back({id, offset, count, dest});
    Cursor += size_t(kIpcHeader) + size_t(count);
    return true;
}

bool TFsIpc::AddRead(int32_t offset, int32_t count, void* dest) {
    if (!dest && count > 0) return false;
    return add(kIpcRead, offset, count, dest, nullptr);
}

bool TFsIpc::AddWrite(int32_t offset, int32_t count, const void* source) {
    if (!source && count > 0) return false;
    return add(kIpcWrite, offset, count, nullptr, source);
}

bool TFsIpc::Process() {
    if (!IsOpen()) return false;
    // The list and the used size are saved before endRequest resets them, because the exchange
    // below still needs them.
    const std::vector<Pending> asked = pending_;
    const size_t used = Cursor + 4;
    put32(View + Cursor, kIpcEnd);
    endRequest();

    WindowMessage message;
    message.msg = RequestMsg;
    message.wParam = Atom;
    message.lParam = 0;
    message.data = QByteArray::fromStdString(blockName_);
    const std::optional<int64_t> result = SendWindowMessage(SimWindow, message, Timeout);
    // Any result other than exactly 1, including a time-out or an unreachable window, fails the
    // whole exchange.
    if (!result || *result != 1) return false;

    // The answer as it is now: the other side cannot change it while it is
    // checked and copied.
    const std::vector<unsigned char> answer(View, View + used);
    size_t at = 0;
    for (const Pending& p : asked) {
        const unsigned char* block = answer.data() + at;
        // Each header must come back with the id, offset and count that were sent, and the end
        // marker must follow the last one.
        if (get32(block) != p.id || get32(block + 4) != p.offset || get32(block + 8) != p.count) return false;
        at += size_t(kIpcHeader) + size_t(p.count);
    }
    if (get32(answer.data() + at) != kIpcEnd) return false;

    at = 0;
    for (const Pending& p : asked) {
        // Read areas are copied only after every check has passed, so a failed Process leaves all
        // destinations untouched.
        if (p.id == kIpcRead && p.count > 0) std::memcpy(p.dest, answer.data() + at + kIpcHeader, size_t(p.count));
        at += size_t(kIpcHeader) + size_t(p.count);
    }
    return true;
}

// ---- TKrvIpcObject ----

bool TKrvIpcObject::FindSim() {
    // Rows are tried in table order, so the first class with a reachable window is taken even when
    // several simulators are running.
    for (const TFSInfo& row : FSInfoTable) {
        const QString cls = QString::fromLatin1(row.WindowClass);
        if (FindMessageWindow(cls)) {
            SimWindow = cls;
            SimInfo = &row;
            return true;
        }
    }
    return false;
}

bool TKrvIpcObject::Open() {
    if (IsOpen()) return false;
    // FindSim runs first because TFsIpc::Open needs SimWindow to be set.
    return FindSim() && TFsIpc::Open();
}

// The reads go into a plain byte buffer laid out like the record, which is
// copied whole once the answer passed its checks.
bool TKrvIpcObject::ReadAircraft(TFsAircraftData& dest) {
    if (!SimInfo || !BeginRequest()) return false;
    unsigned char got[sizeof(TFsAircraftData)] = {};
    // The four reads land at offsets 0, 24, 28 and 32 of the buffer. && stops at the first read
    // that does not fit, and dest changes only on success.
    const bool added = AddRead(SimInfo->Slot(SlotPosition), 24, got) &&
                       AddRead(SimInfo->Slot(SlotHeading), 4, got + 24) &&
                       AddRead(SimInfo->Slot(SlotTas), 4, got + 28) &&
                       AddRead(SimInfo->Slot(SlotMagVar) & 0xFFFF, 2, got + 32);
    if (!added || !Process()) return false;
    std::memcpy(&dest, got, sizeof got);
    return true;
}

bool TKrvIpcObject::ReadPositionAndVariation(TFsPositionData& dest) {
    if (!SimInfo || !BeginRequest()) return false;
    unsigned char got[sizeof(TFsPositionData)] = {};
    const bool added = AddRead(SimInfo->Slot(SlotPosition), 24, got) &&
                       AddRead(SimInfo->Slot(SlotMagVar) & 0xFFFF, 2, got + 24);
    if (!added || !Process()) return false;
    std::memcpy(&dest, got, sizeof got);
    return true;
}

bool TKrvIpcObject::SetAutopilot(int32_t heading, int32_t value10, int32_t value11, int32_t value12,
                                 int32_t value14, bool all) {
    if (!SimInfo || !BeginRequest()) return false;
    // The heading is always written. The four other values are written only when ALL is set.
    bool added = AddWrite(SimInfo->Slot(SlotAutopilotHeading), 4, &heading);
    if (all)
        added = added && AddWrite(SimInfo->Slot(SlotAutopilot10), 4, &value10) &&
                AddWrite(SimInfo->Slot(SlotAutopilot11), 4, &value11) &&
                AddWrite(SimInfo->Slot(SlotAutopilot12), 4, &value12) &&
                AddWrite(SimInfo->Slot(SlotAutopilot14), 4, &value14);
    return added && Process();
}

bool TKrvIpcObject::MoveAircraft(double lat, double lon) {
    // A non-finite coordinate or a latitude beyond ±90 is refused before encoding, and a failed
    // encoding is refused as well.
    if (!SimInfo || !std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > 90) return false;
    uint32_t latLow = 0, lonLow = 0;
    int32_t latHigh = 0, lonHigh = 0;
    if (!fsvalue::EncodePosition64(fsvalue::LatitudeToUnits(lat), latLow, latHigh) ||
        !fsvalue::EncodePosition64(fsvalue::LongitudeToUnits(lon), lonLow, lonHigh))
        return false;
    const uint32_t value[4] = {latLow, uint32_t(latHigh), lonLow, uint32_t(lonHigh)};
    // Writes 16 bytes at the position slot, latitude then longitude, each low word first. These
    // are the first 16 of the 24 bytes the reads take there, so the last 8 are not written.
    return BeginRequest() && AddWrite(SimInfo->Slot(SlotPosition), 16, value) && Process();
}
