// What one scenery file gives a build, kept before the build's duplicate
// tests: every navaid record in the order the decoders found it, each with
// the test that decides whether the build writes it (none, VOR, NDB, FS98
// runway, airport of the loaded database), the scanner's reports, and the
// magnetic variation table when the file has one.
//
// The build decodes each file into a recording and then plays it
// (TBglScanObject::PlayRecording); the database update plays recordings
// kept in the scenery index for files that did not change. Both go through
// the same play, so an update writes what a full build writes.
//
// A recording is a byte string of items, each a tag byte and its fields
// (little-endian):
//   'R' record[80]                                       written always
//   'V' lat i32, lon i32, freq f64, record[80]           VOR duplicate test
//   'N' lat i32, lon i32, freq f64, record[80]           NDB duplicate test
//   'W' heading i32, lat i32, lon i32, ident[8], rec[80] runway duplicate test
//   'A' lat f64, lon f64, n u8, name[n], record[80]      loaded-airport test
//   'E' code u32, n u32, text[n]                         a scanner report
//   'M' table[130320]                                    variation table
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct NavaidKey;
struct RunwayKey;

namespace scanrec {
constexpr char kRecord = 'R', kVor = 'V', kNdb = 'N', kRunway = 'W', kAirport = 'A', kReport = 'E',
               kMagVar = 'M';
constexpr size_t kRecordSize = 80;
constexpr size_t kMagVarSize = 130320;  // 360 x 181 words, as the file stores them
}  // namespace scanrec

struct ScanRecording {
    std::string bytes;

    void clear() { bytes.clear(); }
    void addRecord(const uint8_t* record);
    void addNavaid(char tag, const NavaidKey& key, const uint8_t* record);  // kVor or kNdb
    void addRunway(const RunwayKey& key, const uint8_t* record);
    void addAirport(double lat, double lon, const std::string& name, const uint8_t* record);
    void addReport(uint32_t code, const std::string& text);
    void addMagVar(const uint8_t* table);
};

// True when BYTES is a well-formed recording (every item whole, every tag
// known). Damaged recordings are refused before anything is played.
bool IsValidRecording(std::string_view bytes);
