// The scenery index of a database file: which scenery files the database
// was built from and what each of them gave (a ScanRecording), so that an
// update scans again only the files that are new or changed.
//
// It lies beside the database: "world.kvd" has "world.kvx" (the extension
// replaced; a name without one gets ".kvx" appended). Layout, little-endian:
//
//   start    "KRVSCIDX", version u32 (3)
//   entries  per file: length u32 (of what follows), hash u64 (of what
//            follows it), path length u16, path (lower-cased, as the build
//            found it), size i64, modification time i64 (ns), scenery
//            generation u8 (TSimType), the file's recording (scanrecording.h)
//   table    settings length u32, settings text, database size u64,
//            database modification time i64 (ns), file count u32, then
//            the offset u64 of each file's entry in the build's order;
//            folder count u32, then per folder listed by the walk (host
//            path, sorted): path length u16, path, device u64, inode u64,
//            modification and status change time i64 (ns), subfolder count
//            u32, file count u32, then each name as length u16 and bytes
//            (the folder listings of scenerypath.h)
//   end      table offset u64, table length u64, hash u64 (of the table
//            and the two fields before it), "KRVSCEND"
//
// An update that writes over the database it came from appends the entries
// of the files it decoded, a new table and a new end to the index in place;
// the entries of unchanged files stay where they are. Only the last table
// counts. A torn append leaves no valid end at the end of the file, so the
// next update scans everything. The index is written anew (beside, then
// renamed) by a full build, for another database file, and when the entries
// no table refers to any more take up as much as the live ones.
//
// The settings text holds the build the database came from, one
// "key=value" per line (sim, library, fs-path, duplicates, area=mask for
// each checked area). An index is used only when its version is known,
// its end and table are sound, every entry of the table has the right hash
// and a well-formed recording, and the database file beside it still has
// the size and modification time written into it; otherwise the update
// scans everything.
#pragma once
#include "scenerypath.h"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The index path of the database file DATABASE (a host path).
std::string SceneryIndexPath(const std::string& database);

// What a scenery file looked like when it was scanned.
struct ScannedFileState {
    int64_t size = 0;
    int64_t mtimeNs = 0;
    uint8_t simType = 0;
    bool operator==(const ScannedFileState&) const = default;
};

// The build settings kept in an index.
struct SceneryIndexSettings {
    int simulator = 0;  // BuildSimulator
    std::string library, fsFolder;
    bool removeDuplicates = false;
    std::vector<std::string> areas;  // masks of the checked areas
};

class SceneryIndex {
public:
    struct Entry {
        std::string_view path;
        ScannedFileState state;
        std::string_view recording;
        std::string_view stored;  // the whole stored entry, its length field included
    };

    // Reads the index of the database file DATABASE (host path). False with
    // the reason in WHY when there is none or it cannot be used.
    bool Load(const std::string& database, std::string& why);
    // Only the build settings of the index of DATABASE, from its header (the
    // files are not looked at, nor is the database). False with WHY.
    static bool ReadSettings(const std::string& database, SceneryIndexSettings& settings, std::string& why);
    // The entry of the scenery file PATH (lower-cased), or null. A walk
    // that meets the files in the order of the index finds each as the one
    // after the last found; others are looked up by name.
    const Entry* Find(const std::string& path) const;
    size_t size() const { return entries_.size(); }

    SceneryIndex() = default;
    SceneryIndex(const SceneryIndex&) = delete;
    SceneryIndex& operator=(const SceneryIndex&) = delete;
    SceneryIndex& operator=(SceneryIndex&& other) noexcept;
    ~SceneryIndex() { unmap(); }

    SceneryIndexSettings Settings;
    // The folder listings of the walk that wrote the index, by host path.
    std::map<std::string, FolderListing> Folders;

private:
    friend class SceneryIndexWriter;
    void unmap();

    const char* data_ = nullptr;  // the index file, mapped
    size_t size_ = 0;
    size_t liveBytes_ = 0;        // of the entries the table refers to
    std::string path_;            // the index file
    uint64_t device_ = 0, inode_ = 0;  // of the file mapped
    std::vector<Entry> entries_;  // in the order of the table
    mutable size_t next_ = 0;     // the entry after the last found
    mutable std::unordered_map<std::string_view, size_t> byPath_;  // made on the first miss
};

// The index of a new database, file by file in the build's order.
class SceneryIndexWriter {
public:
    // An entry of a loaded index, taken over as it is stored (the index must
    // live until Write).
    void Reuse(const SceneryIndex::Entry& entry);
    // A file scanned now.
    void Add(const std::string& path, const ScannedFileState& state, const std::string& recording);
    void Clear();
    size_t size() const { return pieces_.size(); }

    // Writes the index of the database file DATABASE (host path, already in
    // place): appended to PREVIOUS when that is the loaded index of the same
    // file and not too wasteful, else atomically anew. False with ERR (errno)
    // when it cannot be written; an index left from before is removed then.
    // FOLDERS, when given, are the walk's folder listings to keep.
    bool Write(const std::string& database, const SceneryIndexSettings& settings, int& err,
               const SceneryIndex* previous = nullptr,
               const std::map<std::string, FolderListing>* folders = nullptr) const;

private:
    std::vector<std::string_view> pieces_;  // each a whole stored entry
    std::deque<std::string> owned_;         // the entries added, stored form
};

// The scanned state of the scenery file at HOSTPATH; false when it is not a
// regular file that can be examined.
bool ScannedStateOf(const std::string& hostPath, uint8_t simType, ScannedFileState& state);
