// bglscan: the scenery scanner component.
//
// TBglScanObject opens one scenery (BGL) file at a time - through the
// decompression library for compressed scenery, else by mapping it, else by
// reading it whole - decodes its navaids, airports, runways and magnetic
// variation table, and writes every navaid as one 80-byte record to the
// build's output file. Errors of a file are reported through OnBglErrorEvent
// and the scan goes on with the next file.
//
// Every decoder reads the file contents through a ByteView bounded by the
// readable size: a structure that would lead past the end stops the decoding
// of its section (what was decoded before stays) and is reported.
#pragma once
#include "airwaynet.h"
#include "bglbytes.h"
#include "duplicatelist.h"
#include "navengine.h"
#include "scanrecording.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace krv {
class BufferedFile;
}

// The scanner's exception: a missing file name, or an output file that cannot
// be created or written (which ends a whole build).
class EBglScanError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Scenery generation of the files being scanned.
enum TSimType { stFs2000, stFs98 };

// Duplicate test key of a VOR or NDB: raw position and frequency.
struct NavaidKey {
    int32_t Lat = 0;  // raw latitude (int24 of the record)
    int32_t Lon = 0;  // raw longitude (int24 of the record)
    double Freq = 0;

    // A duplicate: less than 10000 and 13000 raw units apart, same frequency.
    bool Matches(const NavaidKey& other) const;
    // The exact part of the test (the frequency's bits; false for a NaN
    // frequency, which matches nothing).
    bool Discriminator(uint64_t& out) const;
};

// Duplicate test key of an FS98 runway.
struct RunwayKey {
    int32_t Heading = 0;  // true heading, rounded
    int32_t Lat = 0;      // latitude in metres, rounded
    int32_t Lon = 0;      // raw longitude, rounded
    char Ident[8] = {};   // up to 7 characters

    // A duplicate: less than 10000 and 13000 units apart, headings less than
    // 3 degrees apart, same ident.
    bool Matches(const RunwayKey& other) const;
    bool Discriminator(uint64_t& out) const;  // the ident's 8 bytes
};

using NavaidKeyList = DuplicateList<NavaidKey>;
using RunwayKeyList = DuplicateList<RunwayKey>;

// Range in nautical miles of a range code; KIND is the navaid type (2 ILS and
// 3 VOR have their own table).
double RangeFromCode(int code, int kind);

// An airport name without the runway or "created" remarks that scenery
// designers append: cut before the first of "(CREATED", "- RUNWAY", "- RW",
// "RWY", "-" (looked for in that order, in the upper-cased name), trailing
// blanks removed, at most 30 characters.
std::string CleanAirportName(const std::string& name);

// "ATIS 47:30: 0N, 122:15: 0sW": the name of an ATIS station at LAT, LON.
std::string AtisName(double lat, double lon);

// True when the file at PATH (a Windows or host path) is longer than 127
// bytes and carries the extended-header marker 0x87654321 at offset 0x76.
bool HasExtendedHeader(const std::string& path);
// The same for a host path, taken as it is.
bool HasExtendedHeaderAt(const std::string& hostPath);

// Offsets and marker of the classic BGL header.
namespace bglhdr {
constexpr int64_t VorIls = 0x12, ChannelLow = 0x16, ChannelHigh = 0x18, Fs98Runways = 0x3A,
                  Airports = 0x42, Atis = 0x4A, Ndb = 0x4E, Markers = 0x66, MagVar = 0x6E,
                  ExtendedMarker = 0x76;
constexpr uint32_t kExtendedMarker = 0x87654321;
}  // namespace bglhdr

// The files of the fix and route import, relative to the program folder
// (each component matched without regard to case).
namespace airwayfiles {
constexpr const char* FileList = "system/awyfiles.txt";
constexpr const char* JetCache = "database/jroutes.kvd";
constexpr const char* JetLegs = "system/jroutes.rt";
constexpr const char* VictorCache = "database/vroutes.kvd";
constexpr const char* VictorLegs = "system/vroutes.rt";
constexpr const char* Waypoints = "Database/Waypoints.kvd";
constexpr const char* JetList = "system/jroutes.txt";
constexpr const char* VictorList = "system/vroutes.txt";
}  // namespace airwayfiles

// How a fix and route import ended.
struct AirwayImportResult {
    enum class Outcome {
        Imported,     // every file written
        Cancelled,    // the simulator choice was cancelled; nothing written
        NoSimulator,  // neither FS2000 nor FS2002 is installed; nothing written
        Failed,       // stopped; the files completed before stay
    };
    Outcome outcome = Outcome::Imported;
    std::string message;  // the text of NoSimulator and Failed
    // What was found and written.
    size_t files = 0, waypoints = 0, jetRoutes = 0, victorAirways = 0, jetLegs = 0, victorLegs = 0;
};

// The fix and route import's reading state (airwaybuild.cpp).
struct AirwayReading;

class TBglScanObject {
public:
    using TBglErrorEvent =
        std::function<void(TBglScanObject* Sender, uint32_t ErrorCode, const std::string& ErrorString)>;
    using TBglTextEvent = std::function<void(TBglScanObject* Sender, const std::string& Results)>;
    // Shows an error message box (error icon, application title).
    using TErrorBoxProc = std::function<void(const std::string& Text)>;

    TBglScanObject();
    virtual ~TBglScanObject();
    TBglScanObject(const TBglScanObject&) = delete;
    TBglScanObject& operator=(const TBglScanObject&) = delete;

    // ---- properties ----
    TSimType SimType = stFs2000;
    std::string FileToRead;  // full path (Windows or host form) of the file to scan
    int32_t Name = -1;       // copied into ScanTag of the navaids produced

    // ---- events (each is called only when assigned) ----
    TBglErrorEvent OnBglErrorEvent;     // error reports
    TBglTextEvent OnBglFindEvent;       // each folder FindBglFiles enters
    TBglTextEvent OnWayPointScanEvent;  // each file the airway import reads
    TBglTextEvent OnWayPointSaveEvent;  // progress texts of the airway import
    // Error boxes of the scan ("MAGVAR.DB" failures); unassigned, the text
    // goes to the standard error stream.
    TErrorBoxProc OnShowError;

    // Where "MAGVAR.DB" is written; empty means the program's "system"
    // folder (programpaths.h).
    std::string SystemFolder;

    // While set, ScanFile and ScanBuffer put what they decode, their
    // reports and the variation table into this recording instead of
    // testing, writing, reporting and loading them (scanrecording.h);
    // PlayRecording does that afterwards.
    ScanRecording* Recording = nullptr;

    // ---- the fix and route import ----
    // The simulator folder to import from; empty: the FS2002 or FS2000
    // folder of the registry.
    std::string ImportSimFolder;
    // The folder below which the import writes its files (airwayfiles);
    // empty: the program folder.
    std::string ImportFolder;
    // Asked when both FS2000 and FS2002 are installed: 0 takes FS2000, 1
    // FS2002, a negative answer cancels the import. Unassigned: FS2002.
    std::function<int()> OnChooseSimulator;

    // ---- operations ----
    // Makes FileToRead readable at Contents(): 0, or a failure code.
    virtual int32_t OpenSceneryFile();
    // Releases what OpenSceneryFile obtained.
    virtual void CloseSceneryFile();
    // Facility data of the extended header (airports, runways, helipads,
    // ATIS): ReadExtendedSections calls ReadFacilityData when the header
    // says the file has facility data; both return 0.
    virtual int32_t ReadExtendedSections();
    virtual int32_t ReadFacilityData();
    // Appends to LIST every "*.bgl" below FOLDER (subfolders first) that has
    // the extended header, lower-cased, leaving out "worldlc" and "seasons".
    virtual void FindBglFiles(const std::string& folder, std::vector<std::string>& list);
    // The same, with the host path of each file as the walk found it in
    // HOSTPATHS (parallel to LIST). TEST, when given, takes the place of the
    // extended-header test (HasExtendedHeaderAt) for each file, with its
    // lower-cased path, its host path, and a descriptor of its folder (-1
    // when that could not be opened) with its name there; it lists the file
    // by returning true.
    using BglFileTest = std::function<bool(const std::string& path, const std::string& hostPath, int folder,
                                           const std::string& name)>;
    void FindBglFilesWithHostPaths(const std::string& folder, std::vector<std::string>& list,
                                   std::vector<std::string>& hostPaths, const BglFileTest& test = nullptr);
    // Decodes FileToRead: 0 when decoded, 2 not found, 5 empty, else the
    // code of OpenSceneryFile.
    virtual int32_t ScanFile();

    // The waypoint and airway sections of the open file: waypoints into
    // TABLE, one route line per jet route into JETLIST and per victor airway
    // into VICTORLIST. A section or record that leads past the end of the
    // contents ends the file's chain with one report; what was read before
    // stays. Keys that cannot be a waypoint's end the whole import: they
    // raise EBglScanError. Returns 0.
    virtual int32_t ReadWaypointsAndRoutes(TWaypointTable& table, RouteList& jetList, RouteList& victorList);
    // The fix and route import: every scenery file of the simulator with
    // the extended header read, the airway legs and the waypoints written
    // as database files, the route lists as text (airwayfiles). Each file is
    // written completely or not at all; a failure ends the import, and the
    // files completed before stay.
    virtual AirwayImportResult BuildAirwayNetwork();
    // Writes one FIX item per waypoint of TABLE, in the table's order, to
    // the import's "Database/Waypoints.kvd". Failures raise EBglScanError.
    void SaveWaypointTable(const TWaypointTable& table);
    // The host path of the import's file RELATIVE (airwayfiles) below
    // ImportFolder, existing folders and files matched without regard to case.
    std::string AirwayFilePath(const std::string& relative) const;

    // Decodes scenery contents already in memory (SIZE bytes at DATA), as
    // ScanFile decodes an opened file; returns the last error code.
    int32_t ScanBuffer(const uint8_t* data, size_t size);

    // Plays a recording (scanrecording.h) as ScanFile would have acted on
    // the file: the duplicate tests with the engine's duplicate mode and the
    // scanner's lists, the records that pass written to the output file,
    // the reports made, the variation table loaded and saved. A damaged
    // recording raises EBglScanError (IsValidRecording tells beforehand).
    void PlayRecording(std::string_view bytes);

    // Clears the per-file state; called after each file.
    void ResetScanState();
    // Sets FileToRead to TEXT whose host path is known to be HOSTPATH.
    void SetFileToRead(const std::string& text, const std::string& hostPath);
    // Empties the VOR, NDB and runway duplicate lists (once per build).
    void ClearDuplicateLists();

    // The build's output file: created anew with the 128-byte header, one
    // 80-byte record appended per navaid. Failures raise EBglScanError.
    void CreateOutputFile(const std::string& path);
    void CloseOutputFile();
    void WriteNavaid(const BglItem& item);
    // Appends one record already converted (80 bytes).
    void WriteRecord(const uint8_t* record);
    const std::string& OutputFileName() const { return outputFileName_; }

    // Duplicate tests: true (and nothing stored) when KEY is a duplicate,
    // else KEY is stored and false comes back. Only kinds 1 (NDB) and 3 (VOR)
    // take part; other kinds count as new and are not stored.
    // The lists are indexed (duplicatelist.h), so each test costs the same
    // however long the list has grown.
    bool AddIfNotDuplicate(NavaidKeyList& list, int kind, const NavaidKey& key);
    bool AddRunwayIfNotDuplicate(const RunwayKey& key);
    NavaidKeyList& VorList() { return vorList_; }
    NavaidKeyList& NdbList() { return ndbList_; }
    RunwayKeyList& RunwayList() { return runwayList_; }

    // ---- scan state ----
    // The readable contents of the open file (empty when none is open).
    ByteView Contents() const { return ByteView(data_, size_t(fileSize_)); }
    int64_t FileSize() const { return fileSize_; }
    int32_t DecompressedSize() const { return decompressedSize_; }
    bool IsDecompressed() const { return decompressed_; }
    bool IsReadWhole() const { return readWhole_; }
    bool IsMapped() const { return view_ != nullptr; }
    uint32_t LastError() const { return lastError_; }
    int DuplicateMode() const { return duplicateMode_; }

protected:
    // Reports through OnBglErrorEvent when it is assigned.
    void ReportError(uint32_t code, const std::string& text);
    // Reports a structure of SECTION that leads past the end of the contents.
    void ReportDamage(const std::string& section);
    void SetLastError(uint32_t code) { lastError_ = code; }
    // The host path of FileToRead (worked out once until ResetScanState).
    const std::string& HostFileToRead() const;

private:
    // Takes the process-wide name of FileToRead's mapping; when another
    // scan object holds it, reports 183 and returns false.
    bool claimMappingName();
    // The fix and route import's extended-header test of the file at PATH
    // (lower-cased) and HOSTPATH, with the reading of a file it lists right
    // there: a plain file on the descriptor the test read its header from,
    // without a mapping (its bytes from the section chain on read into the
    // reading's buffer); any other opened by OpenSceneryFile and read as
    // ReadWaypointsAndRoutes reads it. Reports, and a failure that stops
    // the import, are held in READING for the file's turn.
    bool listAirwayFile(const std::string& path, const std::string& hostPath, int folder, const std::string& name,
                        AirwayReading& reading);
    void readPlainAirwayFile(int fd, int64_t fileSize, int64_t headSize, AirwayReading& reading);
    void readOpenedAirwayFile(AirwayReading& reading);
    // The section chain from AT of a file of SIZE bytes whose bytes from
    // BASE on are at DATA (the chain is read forward only, so AT >= BASE).
    // The waypoints go into TABLE section by section, or, with READING,
    // into its list of waypoints to be stored after the last file.
    void readAirwayChain(const uint8_t* data, int64_t base, int64_t size, int64_t at, TWaypointTable* table,
                         AirwayReading* reading, RouteList& jetList, RouteList& victorList);
    int32_t readWhole(const std::string& failText);
    void decodeContents();
    void decodeAirports(const ByteView& v, int64_t sec);
    void decodeVorIls(const ByteView& v, int64_t sec);
    void decodeAtis(const ByteView& v, int64_t sec);
    void decodeNdb(const ByteView& v, int64_t sec);
    void decodeMarkers(const ByteView& v, int64_t sec);
    void loadMagVarTable(const ByteView& v, int64_t table);
    void applyMagVarTable(const uint8_t* table);  // 360 x 181 words, longitude-major
    // A decoded navaid with the test that decides whether it is written:
    // recorded while Recording is set, else tested and written at once.
    void emitRecord(const BglItem& item);
    void emitVor(const BglItem& item, const NavaidKey& key);
    void emitNdb(const BglItem& item, const NavaidKey& key);
    void emitRunway(const BglItem& item, const RunwayKey& key);
    void emitAirport(const BglItem& item, const std::string& name);
    bool passesVor(const NavaidKey& key);
    bool passesNdb(const NavaidKey& key);
    bool passesRunway(const RunwayKey& key);
    bool passesAirport(const std::string& name, double lat, double lon);
    void searchFs98Runways(const ByteView& v, int64_t sec, int64_t bound);
    std::string systemFolder() const;

    // File and mapping handles and the readable contents.
    int fd_ = -1;
    std::string mappingName_;  // not empty while the mapping is held
    void* view_ = nullptr;
    size_t viewSize_ = 0;
    uint8_t* buffer_ = nullptr;  // decompressed or read-whole buffer
    const uint8_t* data_ = nullptr;
    bool decompressed_ = false;
    bool readWhole_ = false;
    int64_t fileSize_ = 0;
    int32_t decompressedSize_ = 0;
    uint32_t lastError_ = 0;
    int duplicateMode_ = 0;

    NavaidKeyList vorList_, ndbList_;
    RunwayKeyList runwayList_;

    mutable std::string hostFor_, hostPath_;  // FileToRead and its host path
    // Where ReportError puts the reports while the import holds them back.
    std::vector<std::pair<uint32_t, std::string>>* heldReports_ = nullptr;
    std::unique_ptr<krv::BufferedFile> out_;
    std::string outputFileName_;
};
