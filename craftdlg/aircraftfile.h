// The aircraft file "AIRCRAFT.KVN" and the aircraft records in it.
//
// Version 2 (the current one): a 48-byte header (signature 135046 at 0, the
// index of the active aircraft at 32, every other byte kept as it was read),
// then 149-byte AircraftSpec records until fewer than 149 bytes remain.
// Version 1 (signature 135045) holds variable-length records; it is read and
// converted, never written.
//
// The records are kept sorted by name, as the aircraft list shows them, and
// the file holds them in that order. Reading sorts what it finds (a file
// written elsewhere may not be sorted) and moves the active index with its
// record.
//
// The aircraft library (craftdlg) and the aircraft dialog both use this code,
// so both see the same records in the same order.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "craftdlg.h"

namespace krv {
class Settings;
}

namespace krv::aircraft {

inline constexpr char kAircraftFileName[] = "AIRCRAFT.KVN";
inline constexpr int32_t kSignatureV2 = 135046;
inline constexpr int32_t kSignatureV1 = 135045;
inline constexpr size_t kHeaderSize = 48;
inline constexpr size_t kActiveOffset = 32;
inline constexpr size_t kRecordSize = sizeof(AircraftSpec);
inline constexpr size_t kMaxNameLength = sizeof(AircraftSpec::CraftName) - 1;  // 79
// Reliability given to aircraft converted from the first version.
inline constexpr int32_t kConvertedReliability = 100;
// Files larger than this are not aircraft files (about 450,000 records).
inline constexpr size_t kMaxFileSize = 64u << 20;

// FltPln 4.0 aircraft files (".FPA"), read only.
inline constexpr int16_t kFpaMark = 4;
inline constexpr size_t kFpaSize = 96;
inline constexpr size_t kFpaNameSize = 49;

// CraftType codes (the type list's position + 1).
enum : uint8_t { CraftTypeNone = 0, CraftTypeJet = 1, CraftTypeTurboProp = 2, CraftTypeProp = 3 };
// CraftFlags bits.
enum : int32_t { CraftHeavy = 1, CraftCopilotTakeoff = 2 };

// ---- texts -----------------------------------------------------------------
inline constexpr char kTxtCannotOpen[] = "Cannot open aircraft file: %s";
inline constexpr char kTxtCannotRead[] = "Cannot read from aircraft file: %s";
inline constexpr char kTxtCannotWrite[] = "Cannot write to aircraft file: %s";
inline constexpr char kTxtNotFpa[] = "Not a FltPln 4.0 aircraft file";
inline constexpr char kTxtWillConvert[] = "Aircraft Database will be converted to Version 2.0 format";

// ---- records ---------------------------------------------------------------

// The name of a record: the text up to its NUL, at most 79 characters.
std::string CraftNameOf(const AircraftSpec& spec);
// Sets the name, cut to 79 characters; the rest of the field is zeroed.
void SetCraftName(AircraftSpec& spec, std::string_view name);
// Order of the aircraft list: names compared without regard to ASCII case,
// then byte by byte so that the order is total.
bool CraftNameLess(const AircraftSpec& a, const AircraftSpec& b);
// True when both records hold the same 149 bytes.
bool SameRecord(const AircraftSpec& a, const AircraftSpec& b);
// TEXT without trailing blanks and control characters ("trimmed on the
// right", as names are checked and stored).
std::string TrimRight(std::string_view text);
// Makes sure the name field ends in a NUL (a record from a file may lack it).
void TerminateName(AircraftSpec& spec);

// ---- file contents ---------------------------------------------------------

struct AircraftFileData {
    // The header as read; saving writes it back with the signature and the
    // active index set.
    std::array<uint8_t, kHeaderSize> header{};
    std::vector<AircraftSpec> records;  // sorted by name
    int active = 0;                     // index into records; 0 for an empty list
};

// A fresh, empty version-2 file.
AircraftFileData NewAircraftFile();

// Sorts the records by name (stable); ACTIVE follows its record.
void SortByName(std::vector<AircraftSpec>& records, int& active);
// Inserts SPEC at its place in the sorted list (after equal names) and
// returns that position; ACTIVE follows its record.
int InsertSorted(std::vector<AircraftSpec>& records, const AircraftSpec& spec, int& active);
// The active index when it names a record, else 0.
int ValidActive(int active, size_t count);

enum class DecodeStatus {
    Version2,      // a current file
    Version1,      // a first-version file, converted (the caller rewrites it)
    TooShort,      // fewer bytes than the header
    BadSignature,  // neither signature
};

// Decodes the bytes of an aircraft file. Version 1 is converted: the header
// is copied with the version-2 signature and active index 0, every record
// gets InUse 1, flags 0, cost 0, Reliability 100 and its name cut to 79
// characters. Never reads past SIZE. OUT is set only for Version1/Version2.
DecodeStatus DecodeAircraftFile(const uint8_t* data, size_t size, AircraftFileData& out);
// The bytes of a version-2 file holding DATA.
std::vector<uint8_t> EncodeAircraftFile(const AircraftFileData& data);

// Decodes a FltPln 4.0 aircraft file into a new record (type Turbo-Prop,
// cost 0, name trimmed). False when SIZE is below 96 or the mark is not 4.
bool DecodeFpa(const uint8_t* data, size_t size, AircraftSpec& out);

// ---- files on disk ---------------------------------------------------------

// A failed file operation: the message text (with the path filled in) and
// the system error code (0 when the failure has none, such as a foreign
// file). The dialogs show it with the system's message for the code.
struct FileError {
    std::string message;
    int code = 0;
};

// Reads PATH. A first-version file is converted in memory only and
// WASVERSION1 (when given) is set; nothing is ever written here. On failure
// OUT is left as it was.
std::optional<FileError> ReadAircraftFile(const std::string& path, AircraftFileData& out,
                                          bool* wasVersion1 = nullptr);
// Writes DATA as a version-2 file. The file is replaced as a whole: a failed
// write leaves the old file on disk. A file that exists but may not be
// written (read-only, a folder) is refused, not replaced.
std::optional<FileError> WriteAircraftFile(const std::string& path, const AircraftFileData& data);
// Reads a FltPln 4.0 aircraft file.
std::optional<FileError> ReadFpaFile(const std::string& path, AircraftSpec& out);

// Reads a whole file of at most MAXSIZE bytes (larger ones fail with EFBIG).
// False with ERR = errno on failure; OPENFAILED tells whether opening failed.
// OUT is changed only on success.
bool ReadFileBytes(const std::string& path, size_t maxSize, std::vector<uint8_t>& out, int& err,
                   bool& openFailed);

// PATH of the aircraft file in the system folder SYSTEMFOLDER (a host path);
// the name is matched without regard to case when the exact one is missing.
std::string AircraftFilePath(const std::string& systemFolder);

// ---- settings --------------------------------------------------------------

// Writes the active aircraft's values for the plan computation: "CraftName",
// "CruiseAlt" (from MaxAltitude), "CruiseFuel", "CruiseSpeed", "ActiveCraft"
// (ACTIVEINDEX), "DescentFuel", "DescentRate", "DescentSpeed", "ClimbRate",
// "ClimbSpeed", "ClimbFuel", as decimal text. False with ERR = errno when a
// write failed.
bool WriteActiveAircraftSettings(Settings& settings, const AircraftSpec& spec, int activeIndex,
                                 int* err = nullptr);

}  // namespace krv::aircraft
