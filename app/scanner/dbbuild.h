// The database build: every scenery file of the chosen areas scanned into one
// new database file. The wizard (TfrmNewDatabase) and "kvn build-db" both
// run it; neither has a build loop of its own.
//
// The build runs on the caller's thread. After each area it calls
// OnAreaDone, where a window lets its pending events run (a Cancel click
// among them may set Abort); Abort is looked at before each area, so the
// walk stops before the next one.
//
// Each file is decoded into a recording (scanrecording.h) that is played at
// once: the duplicate tests, the records written, the reports, the
// variation table. The recordings are kept beside the database as its
// scenery index (sceneryindex.h). An update (UpdateFrom) takes the
// recordings of files that did not change from the index of the database it
// updates and decodes only the others; the walk, the order and the play are
// those of a full build, so it writes the same database.
//
// The database is written into a temporary file beside the chosen one and
// put in its place when the walk has ended (also when it was aborted: what
// was scanned so far is kept). A build that fails leaves no file behind and
// an existing file of that name as it was.
#pragma once
#include "bglscan.h"
#include "scenerylib.h"
#include "sceneryindex.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A set of paths that stores them one after another in one block and finds
// them through an open-addressing table of their hashes: a build meets
// thousands of files and asks for each once.
class PathSet {
public:
    // True when PATH was not in the set (it is now).
    bool insert(std::string_view path);
    size_t count(std::string_view path) const { return find(path, hashOf(path)) != kNone ? 1 : 0; }
    size_t size() const { return ends_.size(); }
    void clear();

private:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    static uint64_t hashOf(std::string_view path);
    std::string_view at(uint32_t i) const;
    uint32_t find(std::string_view path, uint64_t hash) const;

    std::string text_;                 // the paths, end to end
    std::vector<size_t> ends_;         // where each path ends in TEXT_
    std::vector<uint64_t> hashes_;     // of each path
    std::vector<uint32_t> slots_;      // path numbers; a power of two, at most half used
};

// The simulator generation of a build; the values are the item indexes of
// the wizard's simulator choice.
enum class BuildSimulator { Fs2000 = 0, Fs98 = 1, Fs2002 = 2 };

// The areas of the scenery library LIBRARY (scenery.cfg for FS2000/FS2002,
// a VIS file for FS98), read by the reader of SIM. FSFOLDER, when set, stands
// in for the FS98 folder of the registry.
void ReadBuildAreas(BuildSimulator sim, const std::string& library, SceneryAreaList& areas,
                    const std::string& fsFolder = {});

// "Errors.txt": LINES, each ended by CR LF, written atomically. False with
// ERR (errno) when the file could not be written.
bool WriteErrorLines(const std::string& path, const std::vector<std::string>& lines, int& err);

class TDatabaseBuild {
public:
    enum class Outcome {
        Built,         // every area walked
        Aborted,       // stopped by Abort; the file holds what was scanned
        NotInstalled,  // no simulator folder; nothing written
        NoFolder,      // the simulator folder cannot be entered; nothing written
        CantCreate,    // the database file cannot be created
        Failed,        // a write to the database file failed; nothing kept
    };
    struct Result {
        Outcome outcome = Outcome::Built;
        // The text shown for a failure (the error box of NotInstalled and
        // NoFolder, the scanner's error of CantCreate and Failed).
        std::string message;
        // Said once when an update had to scan every file (the reason), or
        // when the scenery index could not be written beside the database.
        std::string notice;
        bool written() const { return outcome == Outcome::Built || outcome == Outcome::Aborted; }
    };

    // SCANNER does the scanning; its error event is taken over while a build
    // runs.
    explicit TDatabaseBuild(TBglScanObject& scanner);

    // ---- what to build ----
    BuildSimulator Simulator = BuildSimulator::Fs2000;
    SceneryAreaList Areas;
    std::vector<bool> Checked;    // parallel to Areas; an area without an entry is not checked
    std::string SimulatorFolder;  // FS2000/FS2002 folder; empty: the one of the registry
    std::string Library;          // the scenery library the areas came from (kept in the index)
    // The database file to update (a Windows or host path): files unchanged
    // since it was built are not scanned again. Empty: a full build.
    std::string UpdateFrom;

    // ---- hooks (each called only when set) ----
    std::function<void(const std::string& path)> OnFileScan;  // before a file is scanned
    // After each area, checked or not: PERCENT of the walk done and the
    // index of the area just passed.
    std::function<void(int percent, int area)> OnAreaDone;
    // Error boxes of the build itself (simulator missing, folder not reachable).
    std::function<void(const std::string& text)> OnErrorBox;

    // Set to stop the walk before the next area.
    bool Abort = false;

    // ---- state of the last build ----
    PathSet ScannedFiles;                          // lower-cased paths scanned
    std::vector<std::string> ErrorLines;           // three lines per scanner report
    std::vector<std::string> DecodedFiles;         // the files decoded, not taken from the index
    size_t FoldersNotListed = 0;                   // folders whose listing the index gave
    // How long a folder must have been left alone before its listing is
    // kept in the index (scenerypath.h); the tests shorten it.
    int64_t FolderSettleNs = 2000000000;

    // Builds the database file OUTPUT from the checked areas.
    Result Run(const std::string& output);

    // The walk itself, writing into the scanner's open output file. Errors
    // of the scanner's output file are raised (EBglScanError).
    Result RunBuild();
    // One file of an area: scanned unless this build scanned it already.
    void FileFinderFileFound(const std::string& path);
    // A scanner report as three lines of ErrorLines.
    void CollectScanError(uint32_t code, const std::string& text);

private:
    // True when Abort stopped the walk before its last area.
    bool walkAreas();

    TBglScanObject& scanner_;
    SceneryIndex previous_;      // the index of UpdateFrom
    FolderListingCache listings_;  // folder listings of the last build and of this one
    bool usePrevious_ = false;
    SceneryIndexWriter index_;   // the index of the database being built
    ScanRecording recording_;
    // The folder of the last file found, looked up once for all its files.
    struct Folder {
        std::string text, host;
        int fd = -1;
        void close();
        ~Folder() { close(); }
    } folder_;
};

// The build settings a database was built with, from the header of its
// scenery index (DATABASE a Windows or host path). False with the reason in
// WHY when the index is missing or its header cannot be used.
bool ReadBuildSettings(const std::string& database, SceneryIndexSettings& settings, std::string& why);
