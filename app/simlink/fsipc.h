// The simulator's inter-process protocol, client side.
//
// A request is a shared memory block of 0x10000 bytes, named
// "FsasmLib:IPC:<process id>:<instance>" (hexadecimal), filled with request
// blocks laid end to end; all integers 32-bit little-endian:
//
//   read   1, simulator offset, byte count n, destination tag, n bytes for the answer
//   write  2, simulator offset, byte count n, (not set),       the n data bytes
//   end    0
//
// The block is handed to the simulator's main window with the message
// RegisterWindowMessage("FsasmLib:IPC"): wParam is the block name's atom,
// lParam 0. The message layer has no atom table shared between processes,
// so the atom's name travels with the message as its data; the simulator
// maps the block of that name, answers the reads in place and returns 1.
//
// The answer is outside input. The client keeps its own list of what it
// asked for, takes a copy of the block once the answer is in and checks
// every request block against that list (id, offset and count) before it
// copies anything; the destination comes from the list, never from the
// block. The destination tag written at offset 12 is the low 32 bits of the
// destination's address, for people reading a dump; nothing reads it.
#pragma once
#include "sharedmemory.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// ---- the protocol ----
inline constexpr char kIpcMessageName[] = "FsasmLib:IPC";
inline constexpr int32_t kIpcBlockSize = 0x10000;
inline constexpr int32_t kIpcTimeoutMs = 2000;
inline constexpr int32_t kIpcRead = 1;
inline constexpr int32_t kIpcWrite = 2;
inline constexpr int32_t kIpcEnd = 0;
inline constexpr int32_t kIpcHeader = 16;  // id, offset, count, tag

// "FsasmLib:IPC:%X:%X" of a process id and an instance number.
std::string IpcBlockName(uint32_t processId, uint32_t instance);
// True when NAME has exactly that form (upper-case hexadecimal digits, no
// leading zeros, neither number empty).
bool IsIpcBlockName(const std::string& name);
// The atom of a block name (a string atom: 0xC000..0xFFFF).
uint16_t IpcAtom(const std::string& name);

// ---- the simulators ----
// A simulator's main window class and the offsets the link uses, slots 1 to
// 18 (Offsets[0] is slot 1).
struct TFSInfo {
    const char* WindowClass;
    std::array<int32_t, 18> Offsets;
    int32_t Slot(int n) const { return Offsets[size_t(n - 1)]; }
};
// "FS2KMAIN", "FS98MAIN", "FS95MAIN", in the order they are looked for.
extern const std::array<TFSInfo, 3> FSInfoTable;
// The row of CLASSNAME (nullptr when none).
const TFSInfo* FindFSInfo(const QString& className);

// Slot numbers.
enum FsSlot : int {
    SlotPosition = 1,     // 24 bytes: latitude, longitude, altitude
    SlotHeading = 7,      // 4 bytes
    SlotTas = 8,          // 4 bytes
    SlotMagVar = 9,       // 2 bytes (the offset is the slot's low 16 bits)
    SlotAutopilot10 = 10,
    SlotAutopilot11 = 11,
    SlotAutopilot12 = 12,
    SlotAutopilotHeading = 13,
    SlotAutopilot14 = 14,
};

// ---- what the link reads ----
#pragma pack(push, 1)
// Three 64-bit position values: latitude units, longitude units, altitude
// in metres (low dword first).
struct TFsPosition {
    uint32_t LatLow;
    int32_t LatHigh;
    uint32_t LonLow;
    int32_t LonHigh;
    uint32_t AltLow;
    int32_t AltHigh;
};
struct TFsAircraftData {   // ReadAircraft
    TFsPosition Position;  // slot 1
    uint32_t Heading;      // slot 7
    int32_t Tas;           // slot 8
    uint16_t MagVar;       // slot 9
};
struct TFsPositionData {   // ReadPositionAndVariation
    TFsPosition Position;  // slot 1
    uint16_t MagVar;       // slot 9
};
#pragma pack(pop)
static_assert(sizeof(TFsPosition) == 24);
static_assert(sizeof(TFsAircraftData) == 34);
static_assert(sizeof(TFsPositionData) == 26);

// The aircraft in the link's units: degrees, feet, knots; Variation is the
// simulator's (east positive), MagVar what the link keeps (its negation:
// magnetic = true + MagVar).
struct FsAircraft {
    double Lat = 0, Lon = 0, Alt = 0, Heading = 0, Speed = 0, Variation = 0, MagVar = 0;
};
FsAircraft ConvertAircraft(const TFsAircraftData& raw);
// Latitude and longitude of a position record.
void ConvertPosition(const TFsPosition& raw, double& lat, double& lon);

// ---- the client ----
class TFsIpc {
public:
    TFsIpc();
    virtual ~TFsIpc();
    TFsIpc(const TFsIpc&) = delete;
    TFsIpc& operator=(const TFsIpc&) = delete;

    // Makes a new block. False when a block is open already (nothing
    // changes), when no simulator window is known, or when the block cannot
    // be made (anything made is undone).
    virtual bool Open();
    // Forgets the window and the message, unmaps and removes the block.
    virtual void Close();

    // Starts a request: back to the block's start. False when closed.
    bool BeginRequest();
    // Appends a read of COUNT bytes at the simulator's OFFSET into DEST
    // (which must hold COUNT bytes until Process). Refused (false, nothing
    // appended) when closed, for a negative count or null destination, and
    // when the request and the end marker would pass the end of the block.
    bool AddRead(int32_t offset, int32_t count, void* dest);
    // Appends a write of COUNT bytes from SOURCE (copied now); refused as
    // AddRead.
    bool AddWrite(int32_t offset, int32_t count, const void* source);
    // Ends the request, sends it and waits for the answer (Timeout). True
    // when the simulator answered 1 and every request block fits what was
    // asked; then each read's bytes are copied to its destination. On any
    // failure nothing is copied. The request is over either way.
    bool Process();

    bool IsOpen() const { return View != nullptr; }
    // The name of the open block ("" when closed).
    const std::string& BlockName() const { return blockName_; }

    // ---- state, as the protocol names it ----
    QString SimWindow;        // class of the simulator's main window ("" when none)
    uint32_t RequestMsg = 0;  // RegisterWindowMessage("FsasmLib:IPC") while open
    int32_t Timeout = kIpcTimeoutMs;
    uint16_t Atom = 0;
    int32_t InstanceNo = 0;
    krv::SharedMemory Mapping;
    unsigned char* View = nullptr;
    size_t Cursor = 0;  // offset of the next free byte in View
    const int32_t BlockSize = kIpcBlockSize;

private:
    struct Pending {
        int32_t id, offset, count;
        void* dest;
    };
    bool add(int32_t id, int32_t offset, int32_t count, void* dest, const void* source);
    void endRequest();

    std::vector<Pending> pending_;
    std::string blockName_;
};

class TKrvIpcObject : public TFsIpc {
public:
    TKrvIpcObject() = default;

    // The first of the three simulator windows that answers becomes
    // SimWindow and selects its SimInfo row.
    bool FindSim();
    bool IsSimRunning() { return FindSim(); }
    // FindSim, then the block. An open block is left as it is (false).
    bool Open() override;

    bool ReadAircraft(TFsAircraftData& dest);
    bool ReadPositionAndVariation(TFsPositionData& dest);
    // Heading to slot 13; with ALL also VALUE10, VALUE11, VALUE12 and VALUE14
    // to slots 10, 11, 12 and 14.
    bool SetAutopilot(int32_t heading, int32_t value10, int32_t value11, int32_t value12, int32_t value14,
                      bool all);
    // LAT, LON as two 64-bit position values at slot 1. False (nothing
    // sent) for a latitude beyond the poles or a value that is no number.
    bool MoveAircraft(double lat, double lon);

    const TFSInfo* SimInfo = nullptr;
};
