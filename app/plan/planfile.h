// The program's own plan file (".PLN"): every plan item packed, enciphered
// and compressed on its own, plus the active aircraft, so that opening a plan
// also restores the aircraft it was computed for.
//
//   0    header, 128 bytes: length-prefixed "Korvane V3 FPF"; at 32 the MS-DOS
//        date and time of writing; 36 the version 10000; 40 the index offset;
//        44 the item count; 48, 52, 56 offset, length and checksum of the
//        aircraft blob; zeros to 128
//   128  aircraft blob: the 149-byte AircraftSpec, compressed
//   ...  item blobs: each 128-byte packed item enciphered, then compressed
//   ...  index: per item int32 checksum, length and offset of its blob
//
// The reader also takes the engine's two plain layouts and converts such a
// file in place. It never trusts a stored offset or length: a blob longer
// than 256 bytes or lying outside the file, and index entries beyond the end
// of the file, are skipped one by one.
#pragma once
#include "craftdlg.h"
#include "navengine.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <vector>

constexpr size_t kPlanFileHeaderSize = 128;
constexpr size_t kPackedPlanItemSize = 128;
constexpr size_t kPlanFileMaxBlob = 256;
constexpr int32_t kPlanFileVersion = 10000;
constexpr const char* kPlanFileSignature = "Korvane V3 FPF";

// ReadPlanFile results.
constexpr int kPlanFileRead = 0;
constexpr int kPlanFileUnreadable = -1;  // the file cannot be opened or read
constexpr int kNotAPlanFile = -2;

// The cipher key and the checksum's starting value. Writer and reader must
// agree on them: plan files travel only between installations that share
// them.
struct PlanFileKeys {
    std::array<uint8_t, 32> key;
    uint32_t checksumStart;
};

// Value names under SettingsKey, and the values used when they are absent
// (a key of another length than 32 bytes counts as absent).
constexpr const char* kPlanFileKeyValue = "PlanFileKey";
constexpr const char* kPlanFileChecksumValue = "PlanFileChecksumStart";
PlanFileKeys DefaultPlanFileKeys();
PlanFileKeys PlanFileKeysFromSettings();

// The aircraft that travels with a plan.
class AircraftExchange {
public:
    virtual ~AircraftExchange() = default;
    // The active aircraft's record; false when there is none to give.
    virtual bool activeAircraft(AircraftSpec& spec) = 0;
    // Makes SPEC the active aircraft.
    virtual void setActiveAircraft(const AircraftSpec& spec) = 0;
};

// The active aircraft of the program when it is linked with the aircraft
// library (the settings the plan computation reads, and the aircraft file's
// active aircraft or the record the last opened plan made active); otherwise
// an exchange that has no aircraft and ignores what it is given.
AircraftExchange& DefaultAircraftExchange();

using PlanItemSink = int(KRV_STDCALL*)(const PlanItem* item);
using PlanItemSource = void(KRV_STDCALL*)(PlanItem* out, int index);

// Clears the plan and reads PATH into it through SINK; the aircraft stored
// with the plan is handed to AIRCRAFT (the default exchange when null).
// kPlanFileRead, kPlanFileUnreadable or kNotAPlanFile. Damaged items are
// skipped without a message; a damaged aircraft blob leaves the aircraft as
// it was. A file is judged on its header first: one that is not a plan file
// is refused without reading the rest. A plain plan file is rewritten in this
// format and read again (one that ends inside its header holds no items and
// becomes an empty plan file); when it cannot be rewritten its items are
// still read and the file stays a plain plan file.
int ReadPlanFile(const char* path, PlanItemSink sink = PlanAddItem,
                 AircraftExchange* aircraft = nullptr);

// Writes the plan's PlanGetCount() items, fetched with SOURCE, and the active
// aircraft to PATH. 0 when written; otherwise the system error code of the
// failure (-1 when there is none), and PATH is left as it was: the file is
// written beside it and takes its place only when complete.
int WritePlanFile(const char* path, PlanItemSource source = PlanGetItem,
                  AircraftExchange* aircraft = nullptr);

// ---- the parts of the format, for the reader, the writer and their tests ----

// MS-DOS packed date and time: seconds / 2 in bits 0..4, minutes 5..10,
// hours 11..15, day 16..20, month 21..24, year - 1980 25..31.
uint32_t PackDosDateTime(const std::tm& local);

// The 128-byte packed form of a plan item, and back (TotalTime stays 0 and is
// left to the plan computation).
void PackPlanItem(const PlanItem& item, uint8_t* out);
PlanItem UnpackPlanItem(const uint8_t* packed);

// What a plan file holds.
struct PlanFileContents {
    bool hasAircraft = false;  // the aircraft blob was sound
    AircraftSpec aircraft{};
    std::vector<PlanItem> items;  // the sound items, in index order
};

std::vector<uint8_t> EncodePlanFile(const AircraftSpec& aircraft, const PlanItem* items,
                                    size_t count, uint32_t dosDateTime, const PlanFileKeys& keys);
// False when DATA[0..SIZE) is not a plan file of this format.
bool DecodePlanFile(const uint8_t* data, size_t size, const PlanFileKeys& keys,
                    PlanFileContents& out);
