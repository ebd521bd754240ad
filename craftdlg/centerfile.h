// The control-centre file "CENTERS.KVC" in the system folder, and the data
// of the centre dialog.
//
// File layout (little-endian):
//   0  char[4]  "KVCC"
//   4  uint32   version, 1
//   8  uint32   number of entries N
//   12 uint32   entry size, 103
//   16          N entries in the navaid record layout (BglItem)
// A file whose size is not exactly 16 + N * 103 is damaged and read as
// nothing; it is moved aside to "CENTERS.KVC.bad" before a new list is
// written in its place, so nothing the user had is lost.
//
// Fields of an entry: Id (up to 5 characters; the map labels the centre with
// it), Name (up to 30), Lat, Lon (degrees), Freq (MHz), Range (nautical
// miles), Flags (1 active: the map draws only these). Type, Alt, MagDev,
// Course, Gs and Spare are 0, ScanTag is -1.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "craftdlg.h"

namespace craftdlg {

inline constexpr char kCenterFileName[] = "CENTERS.KVC";
inline constexpr char kCenterMagic[4] = {'K', 'V', 'C', 'C'};
inline constexpr uint32_t kCenterVersion = 1;
inline constexpr size_t kCenterHeaderSize = 16;
inline constexpr int32_t kCenterActive = 1;
inline constexpr size_t kCenterIdLength = sizeof(BglItem::Id) - 1;      // 5
inline constexpr size_t kCenterNameLength = sizeof(BglItem::Name) - 1;  // 30
inline constexpr size_t kMaxCenters = 100000;

// Decodes the bytes of a centre file; false (OUT untouched) when they are
// not one. Texts of the entries are made NUL-terminated.
bool DecodeCenters(const uint8_t* data, size_t size, std::vector<BglItem>& out);
std::vector<uint8_t> EncodeCenters(const std::vector<BglItem>& entries);

// The centre file of SYSTEMFOLDER (the name matched without regard to case).
std::string CenterFilePath(const std::string& systemFolder);

enum class CenterRead { Ok, Missing, Damaged };
// Reads the centre file; OUT is empty unless Ok. ERR gets the system error
// of a failed read.
CenterRead ReadCenterFile(const std::string& path, std::vector<BglItem>& out, int* err = nullptr);
// Writes the centre file as a whole (a failed write leaves the old one).
// When the file on disk could not be read (DAMAGED), it is first renamed to
// PATH + ".bad". False with ERR = errno on failure.
bool WriteCenterFile(const std::string& path, const std::vector<BglItem>& entries, bool damaged,
                     int* err = nullptr);

// ---- the dialog's data ----------------------------------------------------

// What the edit fields of the dialog hold.
struct CenterFields {
    std::string id;
    std::string name;
    double freq = 0;   // MHz
    double range = 0;  // nautical miles
    double lat = 0;
    double lon = 0;
    bool active = true;
};

// Texts the dialog shows for invalid fields.
inline constexpr char kTxtCenterNoId[] = "Enter the identifier of the control centre";
inline constexpr char kTxtCenterIdTooLong[] = "The identifier may have at most 5 characters";
inline constexpr char kTxtCenterBadLat[] = "The latitude must lie between -90 and 90 degrees";
inline constexpr char kTxtCenterBadLon[] = "The longitude must lie between -180 and 180 degrees";
inline constexpr char kTxtCenterBadFreq[] = "The frequency must lie between 0 and 1000 MHz";
inline constexpr char kTxtCenterBadRange[] = "The range must lie between 0 and 10000 nm";
inline constexpr char kTxtCenterSelect[] = "Select a control centre first";
inline constexpr char kTxtCenterTooMany[] = "No more control centres can be added";
inline constexpr char kTxtCenterCannotWrite[] = "Cannot write the control centre file: ";  // path (reason)

// The fields of a new centre at the position LAT, LON (a latitude beyond
// the poles is clamped, a longitude wrapped into -180..180).
CenterFields NewCenterFields(double lat, double lon);
CenterFields FieldsOf(const BglItem& entry);
// The first problem of FIELDS, or nullopt when they make a centre.
std::optional<std::string> ValidateCenter(const CenterFields& fields);
// The entry FIELDS describe (texts trimmed, the name cut to 30 characters).
BglItem EntryOf(const CenterFields& fields);

// The list the dialog edits: add, change and delete, with a modified flag.
class CenterList {
public:
    CenterList() = default;
    explicit CenterList(std::vector<BglItem> entries) : entries_(std::move(entries)) {}

    const std::vector<BglItem>& entries() const { return entries_; }
    int count() const { return int(entries_.size()); }
    bool modified() const { return modified_; }

    // Each returns the message to show, or nullopt when done. ADD sets INDEX
    // to the new entry's position.
    std::optional<std::string> add(const CenterFields& fields, int* index = nullptr);
    std::optional<std::string> update(int index, const CenterFields& fields);
    std::optional<std::string> remove(int index);

private:
    std::vector<BglItem> entries_;
    bool modified_ = false;
};

}  // namespace craftdlg
