/*
 * Reads and writes the scenery index kept beside a database file. Load maps the whole index
 * read-only, uses findTable to check the end block and the table hash, and uses readTable to parse
 * the settings, database state, entry offsets and folder listings. It then checks each entry's
 * hash and recording and keeps views into the mapping, which Find serves in walk order.
 * SceneryIndexWriter gathers pieces that are either views into a loaded index (Reuse) or entries
 * it builds and owns (Add). Write tells them apart by address, so a reused index must stay loaded
 * and unchanged until Write has run. Write either appends new entries, a table and an end to the
 * old file in place, or writes the whole file through krv::WholeFile.
 */
#include "sceneryindex.h"

#include "scanrecording.h"
#include "wholefile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr char kMagic[8] = {'K', 'R', 'V', 'S', 'C', 'I', 'D', 'X'};
constexpr char kEndMagic[8] = {'K', 'R', 'V', 'S', 'C', 'E', 'N', 'D'};
constexpr uint32_t kVersion = 3;
// The start is the magic and the version, 12 bytes; the end block is table offset, table length,
// hash and end magic, 32 bytes.
constexpr size_t kStart = 8 + 4;
constexpr size_t kEnd = 8 + 8 + 8 + 8;

template <class T> void put(std::string& out, const T& value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// memcpy reads at any alignment, which is needed because entries and fields in the mapping start
// at arbitrary byte offsets.
template <class T> T take(const char* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// A 64-bit hash of BYTES: four lanes of multiply-rotate over 8-byte words,
// fast enough to check megabytes of index on every update.
uint64_t hashBytes(const char* data, size_t n) {
    constexpr uint64_t k1 = 0x9E3779B97F4A7C15ull, k2 = 0xC2B2AE3D27D4EB4Full;
    const auto mix = [](uint64_t h, uint64_t w) {
        h ^= w * k2;
        h = (h << 31) | (h >> 33);
        return h * k1;
    };
    // Seeding two lanes with the length makes inputs of different lengths start from different
    // states.
    uint64_t lane[4] = {k1, k2, k1 ^ n, k2 ^ n};
    size_t at = 0;
    // The main loop consumes whole 32-byte blocks, one 8-byte word per lane. For n = 45 it runs
    // once (at = 32), the word loop then takes bytes 32..39 (at = 40), and the tail holds the last
    // 5 bytes.
    for (; at + 32 <= n; at += 32)
        for (int i = 0; i < 4; ++i) lane[i] = mix(lane[i], take<uint64_t>(data + at + 8 * i));
    uint64_t h = lane[0] ^ (lane[1] << 1) ^ (lane[2] << 2) ^ (lane[3] << 3);
    for (; at + 8 <= n; at += 8) h = mix(h, take<uint64_t>(data + at));
    uint64_t tail = 0;
    // The 0 to 7 leftover bytes are copied into a zeroed word; with n - at == 0 nothing is copied.
    std::memcpy(&tail, data + at, n - at);
    // Putting the tail length in the top byte keeps an input with trailing zero bytes from hashing
    // like a shorter one.
    h = mix(h, tail ^ (uint64_t(n - at) << 56));
    h ^= h >> 29;
    h *= k1;
    return h ^ (h >> 32);
}

bool statOf(const std::string& path, struct stat& st) {
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Seconds and nanoseconds are folded into one count, so 12 s plus 5 ns gives 12000000005.
int64_t mtimeNs(const struct stat& st) { return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec; }

std::string settingsText(const SceneryIndexSettings& s) {
    std::string text = "sim=" + std::to_string(s.simulator) + "\nlibrary=" + s.library + "\nfs-path=" + s.fsFolder +
                       "\nduplicates=" + (s.removeDuplicates ? "1" : "0") + "\n";
    for (const std::string& area : s.areas) text += "area=" + area + "\n";
    return text;
}

void readSettings(std::string_view text, SceneryIndexSettings& s) {
    // The settings are reset first, so any key missing from the text keeps its default.
    s = {};
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // A last line without a newline is still read, and the loop ends when the text runs out.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const size_t eq = line.find('=');
        // Lines without '=' and keys not listed below are skipped. The value is everything after
        // the first '=', so it may itself contain '='.
        if (eq == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, eq);
        const std::string value(line.substr(eq + 1));
        if (key == "sim")
            s.simulator = std::atoi(value.c_str());
        else if (key == "library")
            s.library = value;
        else if (key == "fs-path")
            s.fsFolder = value;
        else if (key == "duplicates")
            s.removeDuplicates = value == "1";
        else if (key == "area")
            s.areas.push_back(value);
    }
}

}  // namespace

std::string SceneryIndexPath(const std::string& database) {
    std::filesystem::path p(database);
    p.replace_extension(".kvx");
    return p.string();
}

bool ScannedStateOf(const std::string& hostPath, uint8_t simType, ScannedFileState& state) {
    struct stat st;
    if (!statOf(hostPath, st)) return false;
    // The state is changed only when the path is a regular file.
    state = {int64_t(st.st_size), mtimeNs(st), simType};
    return true;
}

// ---- reading ---------------------------------------------------------------------

namespace {

// The index file at PATH mapped into memory: false with WHY when it cannot
// be opened or mapped.
bool mapIndexFile(const std::string& path, const char*& data, size_t& size, std::string& why,
                  uint64_t* device = nullptr, uint64_t* inode = nullptr) {
    data = nullptr;
    size = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file is told apart from other open errors so the caller can report "no index"
        // rather than an unreadable one.
        why = errno == ENOENT ? "it has no scenery index" : "its scenery index cannot be read";
        return false;
    }
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok && device) *device = uint64_t(st.st_dev);
    if (ok && inode) *inode = uint64_t(st.st_ino);
    // An empty file stays unmapped with data null and size 0; findTable then refuses it on size.
    if (ok && st.st_size > 0) {
        void* map = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        ok = map != MAP_FAILED;
        if (ok) {
            data = static_cast<const char*>(map);
            size = size_t(st.st_size);
        }
    }
    ::close(fd);
    if (!ok) why = "its scenery index cannot be read";
    return ok;
}

// The last table of the index in D (SIZE bytes): false with WHY when it
// cannot be used; else where it starts and how long it is.
bool findTable(const char* d, size_t size, size_t& table, size_t& length, std::string& why) {
    // Most early returns below mean damage, so the reason is set before the checks and cleared
    // only on success.
    why = "its scenery index is damaged";
    // A usable file holds at least the 12-byte start and the 32-byte end.
    if (size < kStart + kEnd || std::memcmp(d, kMagic, sizeof kMagic) != 0) return false;
    if (take<uint32_t>(d + 8) != kVersion) {
        why = "its scenery index is of another version";
        return false;
    }
    const char* end = d + size - kEnd;
    if (std::memcmp(end + 24, kEndMagic, sizeof kEndMagic) != 0) return false;
    const uint64_t at = take<uint64_t>(end), n = take<uint64_t>(end + 8);
    // The table must end exactly where the end block begins. With size 1000 the end block starts
    // at 968, so a table at 900 must be 68 bytes long.
    if (at < kStart || at > size - kEnd || n != size - kEnd - at) return false;
    // The hash covers the table plus the offset and length fields that follow it, n + 16 bytes,
    // matching how Write hashes them.
    if (take<uint64_t>(end + 16) != hashBytes(d + at, size_t(n) + 16)) return false;
    table = size_t(at);
    length = size_t(n);
    why.clear();
    return true;
}

// The fixed part of the table at T (LENGTH bytes): the settings, the
// database state, the file count and where the offsets begin.
struct TableHead {
    uint64_t dbSize = 0;
    int64_t dbTime = 0;
    uint32_t count = 0;
    // Points into the mapped table at count unaligned u64 offsets, followed by the folder section.
    const char* offsets = nullptr;
};

void putName(std::string& out, const std::string& name) {
    put(out, uint16_t(name.size()));
    out += name;
}

void putFolders(std::string& out, const std::map<std::string, FolderListing>* folders) {
    // When no listings are given a count of zero is still written, so every table has a folder
    // section for readFolders to parse.
    put(out, uint32_t(folders ? folders->size() : 0));
    if (!folders) return;
    for (const auto& [path, f] : *folders) {
        putName(out, path);
        put(out, f.device);
        put(out, f.inode);
        put(out, f.mtimeNs);
        put(out, f.ctimeNs);
        put(out, uint32_t(f.folders.size()));
        put(out, uint32_t(f.bglFiles.size()));
        for (const std::string& name : f.folders) putName(out, name);
        for (const std::string& name : f.bglFiles) putName(out, name);
    }
}

// The folder listings from AT to END; false when they are not well formed.
bool readFolders(const char* at, const char* end, std::map<std::string, FolderListing>& folders) {
    folders.clear();
    const auto need = [&](size_t n) { return size_t(end - at) >= n; };
    const auto name = [&](std::string& out) {
        if (!need(2)) return false;
        const uint16_t n = take<uint16_t>(at);
        if (!need(2 + size_t(n))) return false;
        out.assign(at + 2, n);
        at += 2 + n;
        return true;
    };
    if (!need(4)) return false;
    uint32_t count = take<uint32_t>(at);
    at += 4;
    for (; count > 0; --count) {
        std::string path;
        FolderListing f;
        // The 40 fixed bytes are device, inode, modification time, status change time and the two
        // name counts.
        if (!name(path) || !need(40)) return false;
        f.device = take<uint64_t>(at);
        f.inode = take<uint64_t>(at + 8);
        f.mtimeNs = take<int64_t>(at + 16);
        f.ctimeNs = take<int64_t>(at + 24);
        const uint32_t subfolders = take<uint32_t>(at + 32), files = take<uint32_t>(at + 36);
        at += 40;
        // Each name takes at least its length field.
        if (uint64_t(subfolders) + files > size_t(end - at) / 2) return false;
        f.folders.resize(subfolders);
        f.bglFiles.resize(files);
        for (std::string& n : f.folders)
            if (!name(n)) return false;
        for (std::string& n : f.bglFiles)
            if (!name(n)) return false;
        // A path listed twice keeps its last listing.
        folders.insert_or_assign(std::move(path), std::move(f));
    }
    // Bytes left over after the last folder make the table invalid.
    return at == end;
}

bool readTable(const char* t, size_t length, SceneryIndexSettings& settings, TableHead& head,
               std::map<std::string, FolderListing>* folders = nullptr) {
    if (length < 4) return false;
    const uint32_t settingsLength = take<uint32_t>(t);
    // The sum is done in 64 bits so a settings length near 4 GiB cannot wrap. Twenty bytes must
    // follow the settings: database size, time and file count.
    if (length - 4 < uint64_t(settingsLength) + 8 + 8 + 4) return false;
    readSettings(std::string_view(t + 4, settingsLength), settings);
    const char* f = t + 4 + settingsLength;
    head.dbSize = take<uint64_t>(f);
    head.dbTime = take<int64_t>(f + 8);
    head.count = take<uint32_t>(f + 16);
    head.offsets = f + 20;
    // count * 8 is computed in 64 bits so a huge count cannot wrap past the check.
    if (size_t(t + length - head.offsets) < uint64_t(head.count) * 8) return false;
    // The folder section is always parsed, so a table with damaged folders is refused even when
    // the caller does not want them.
    std::map<std::string, FolderListing> ignored;
    return readFolders(head.offsets + size_t(head.count) * 8, t + length, folders ? *folders : ignored);
}

}  // namespace

SceneryIndex& SceneryIndex::operator=(SceneryIndex&& other) noexcept {
    if (this != &other) {
        // The current mapping is released first. std::exchange leaves other with null data, so its
        // destructor does not unmap what now belongs to this object.
        unmap();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        liveBytes_ = std::exchange(other.liveBytes_, 0);
        path_ = std::move(other.path_);
        device_ = std::exchange(other.device_, 0);
        inode_ = std::exchange(other.inode_, 0);
        // Entry and byPath_ views point into the mapping, which moves with data_, so they stay
        // valid after the move.
        entries_ = std::move(other.entries_);
        next_ = std::exchange(other.next_, 0);
        byPath_ = std::move(other.byPath_);
        Settings = std::move(other.Settings);
        Folders = std::move(other.Folders);
        // The moved-from containers are cleared explicitly so other is left empty rather than in
        // an unspecified state.
        other.Folders.clear();
        other.entries_.clear();
        other.byPath_.clear();
        other.path_.clear();
    }
    return *this;
}

void SceneryIndex::unmap() {
    // Entries, the path map and the listings all refer to the mapping or belong to it, so they are
    // dropped together with it.
    Folders.clear();
    entries_.clear();
    byPath_.clear();
    next_ = 0;
    if (data_) ::munmap(const_cast<char*>(data_), size_);
    data_ = nullptr;
    size_ = 0;
    liveBytes_ = 0;
    path_.clear();
}

bool SceneryIndex::ReadSettings(const std::string& database, SceneryIndexSettings& settings, std::string& why) {
    // A local index is used so that its destructor unmaps the file on every return. Entries are
    // not read and the database is not checked.
    SceneryIndex index;
    index.path_ = SceneryIndexPath(database);
    size_t table = 0, length = 0;
    TableHead head;
    if (!mapIndexFile(index.path_, index.data_, index.size_, why) ||
        !findTable(index.data_, index.size_, table, length, why))
        return false;
    if (!readTable(index.data_ + table, length, settings, head)) {
        why = "its scenery index is damaged";
        return false;
    }
    return true;
}

bool SceneryIndex::Load(const std::string& database, std::string& why) {
    unmap();
    Settings = {};
    const std::string path = SceneryIndexPath(database);
    size_t table = 0, length = 0;
    // Device and inode are kept so Write can tell whether the file on disk is still this one
    // before appending to it.
    if (!mapIndexFile(path, data_, size_, why, &device_, &inode_) || !findTable(data_, size_, table, length, why)) {
        unmap();
        return false;
    }
    const auto damaged = [&] {
        why = "its scenery index is damaged";
        unmap();
        return false;
    };
    const char* d = data_;
    TableHead head;
    if (!readTable(d + table, length, Settings, head, &Folders)) return damaged();

    struct stat st;
    // A database rewritten since the index was made, detected by size or nanosecond modification
    // time, makes the index unusable.
    if (!statOf(database, st) || uint64_t(st.st_size) != head.dbSize || mtimeNs(st) != head.dbTime) {
        why = "its scenery index belongs to another version of the database file";
        unmap();
        return false;
    }

    // Entries lie between the start and the table.
    entries_.reserve(head.count);
    size_t live = 0;
    for (uint32_t i = 0; i < head.count; ++i) {
        const uint64_t at = take<uint64_t>(head.offsets + size_t(i) * 8);
        // An entry must start after the start block, before the table, and leave room for its
        // length and hash fields.
        if (at < kStart || at > table || table - at < 4 + 8) return damaged();
        const uint32_t length = take<uint32_t>(d + at);
        // 27 is the smallest entry: hash 8, path length 2, size 8, time 8 and generation 1, with
        // an empty path and recording.
        if (length < 8 + 2 + 8 + 8 + 1 || table - at - 4 < length) return damaged();
        const char* e = d + at + 4;
        // The hash covers everything after the hash field, length - 8 bytes, as Add computes it.
        if (take<uint64_t>(e) != hashBytes(e + 8, length - 8)) return damaged();
        const uint16_t pathLength = take<uint16_t>(e + 8);
        const size_t fixed = 8 + 2 + size_t(pathLength) + 8 + 8 + 1;
        if (length < fixed) return damaged();
        Entry entry;
        entry.path = std::string_view(e + 10, pathLength);
        const char* f = e + 10 + pathLength;
        entry.state = {take<int64_t>(f), take<int64_t>(f + 8), uint8_t(f[16])};
        entry.recording = std::string_view(e + fixed, length - fixed);
        // The stored view includes the length field, so Reuse can write the entry back byte for
        // byte.
        entry.stored = std::string_view(d + at, 4 + size_t(length));
        if (!IsValidRecording(entry.recording)) return damaged();
        entries_.push_back(entry);
        live += 4 + size_t(length);
    }
    // Live bytes are the referenced entries plus the current table and end block. With size_ 10000
    // and 6000 live bytes, 4000 bytes are unreferenced or the start block.
    liveBytes_ = live + length + kEnd;
    path_ = path;
    return true;
}

const SceneryIndex::Entry* SceneryIndex::Find(const std::string& path) const {
    // A walk in index order hits here each time, with no hashing and no map.
    if (next_ < entries_.size() && entries_[next_].path == path) return &entries_[next_++];
    // The path map is built only on the first out-of-order lookup, and its keys are views into the
    // mapping.
    if (byPath_.empty() && !entries_.empty()) {
        byPath_.reserve(entries_.size());
        // Each file is indexed once, so a path names one entry.
        for (size_t i = 0; i < entries_.size(); ++i) byPath_.emplace(entries_[i].path, i);
    }
    const auto it = byPath_.find(std::string_view(path));
    if (it == byPath_.end()) return nullptr;
    // Resuming after the found entry lets a walk that jumped return to the fast path.
    next_ = it->second + 1;
    return &entries_[it->second];
}

// ---- writing ---------------------------------------------------------------------

void SceneryIndexWriter::Reuse(const SceneryIndex::Entry& entry) { pieces_.push_back(entry.stored); }

void SceneryIndexWriter::Add(const std::string& path, const ScannedFileState& state, const std::string& recording) {
    std::string body;
    // Paths are clamped to 0xFFFF bytes so the length fits its u16 field, and only that many bytes
    // are stored.
    const uint16_t pathLength = uint16_t(path.size() < 0xFFFF ? path.size() : 0xFFFF);
    // 17 is size 8, modification time 8 and generation 1.
    body.reserve(2 + pathLength + 17 + recording.size());
    put(body, pathLength);
    body.append(path.data(), pathLength);
    put(body, state.size);
    put(body, state.mtimeNs);
    body += char(state.simType);
    body += recording;
    // A deque keeps earlier strings in place as more are added, so the views in pieces_ stay
    // valid.
    std::string& stored = owned_.emplace_back();
    stored.reserve(12 + body.size());
    // The length counts the hash and the body, and the hash covers the body only, matching Load's
    // checks.
    put(stored, uint32_t(8 + body.size()));
    put(stored, hashBytes(body.data(), body.size()));
    stored += body;
    pieces_.push_back(stored);
}

void SceneryIndexWriter::Clear() {
    pieces_.clear();
    // Owned entries are freed together with the views that refer to them.
    owned_.clear();
}

namespace {

// Writes PIECES at OFFSET of FD in batches of gathered writes. False with
// errno set when a write fails.
bool writePieces(int fd, off_t offset, const std::vector<std::string_view>& pieces) {
    std::vector<iovec> batch;
    bool ok = true;
    const auto flush = [&] {
        size_t first = 0;
        while (ok && first < batch.size()) {
            // One pwritev call takes at most IOV_MAX buffers.
            const int n = int(std::min<size_t>(batch.size() - first, IOV_MAX));
            const ssize_t wrote = ::pwritev(fd, batch.data() + first, n, offset);
            if (wrote < 0) {
                // An interrupted call is retried with the same buffers and offset.
                if (errno == EINTR) continue;
                ok = false;
                break;
            }
            // pwritev does not move the file position, so the offset is advanced here.
            offset += wrote;
            // Drop what went out; a short write leaves the rest of one piece.
            size_t left = size_t(wrote);
            while (first < batch.size() && left >= batch[first].iov_len) left -= batch[first++].iov_len;
            if (left) {
                batch[first].iov_base = static_cast<char*>(batch[first].iov_base) + left;
                batch[first].iov_len -= left;
            }
        }
        batch.clear();
    };
    for (const std::string_view piece : pieces) {
        batch.push_back({const_cast<char*>(piece.data()), piece.size()});
        // Flushing at IOV_MAX keeps the batch bounded however many pieces there are.
        if (batch.size() == IOV_MAX) flush();
    }
    flush();
    return ok;
}

}  // namespace

bool SceneryIndexWriter::Write(const std::string& database, const SceneryIndexSettings& settings, int& err,
                               const SceneryIndex* previous,
                               const std::map<std::string, FolderListing>* folders) const {
    const std::string path = SceneryIndexPath(database);
    // On any failure the file at the index path is removed, including a partly appended one.
    const auto fail = [&](int code) {
        err = code;
        ::unlink(path.c_str());
        return false;
    };
    struct stat st;
    // The database size and time go into the table. When the path exists but is not a regular file
    // errno may be 0, so ENOENT is reported.
    if (!statOf(database, st)) return fail(errno ? errno : ENOENT);

    // Appended in place when the loaded index is that of this database file
    // and what no table refers to any more stays below what is live.
    const bool append = previous && previous->data_ && previous->path_ == path && previous->liveBytes_ > 0 &&
                        previous->size_ - previous->liveBytes_ < previous->liveBytes_;
    // When appending, a piece whose bytes lie inside the old mapping is a reused entry that is
    // already at its offset in the file.
    const auto inPrevious = [&](std::string_view piece) {
        return append && piece.data() >= previous->data_ && piece.data() < previous->data_ + previous->size_;
    };

    // The entries to write and the offset of every entry in the table.
    const size_t base = append ? previous->size_ : kStart;
    std::vector<std::string_view> out;
    std::string start;
    if (!append) {
        start.assign(kMagic, sizeof kMagic);
        put(start, kVersion);
        out.push_back(start);
    }
    const std::string text = settingsText(settings);
    std::string table;
    table.reserve(4 + text.size() + 20 + 8 * pieces_.size());
    put(table, uint32_t(text.size()));
    table += text;
    put(table, uint64_t(st.st_size));
    put(table, mtimeNs(st));
    put(table, uint32_t(pieces_.size()));
    uint64_t at = base;
    for (const std::string_view piece : pieces_) {
        if (inPrevious(piece)) {
            // A reused entry keeps its old offset and is not written again.
            put(table, uint64_t(piece.data() - previous->data_));
        } else {
            put(table, at);
            out.push_back(piece);
            at += piece.size();
        }
    }
    putFolders(table, folders);
    std::string end;
    // at is now the end of the last new entry, which is where the table will start.
    put(end, at);
    put(end, uint64_t(table.size()));
    // The table and the first 16 bytes of the end are hashed as one run, then the end is cut off
    // so the table is written without them.
    table.append(end);  // hashed together with the table
    const uint64_t hash = hashBytes(table.data(), table.size());
    table.resize(table.size() - end.size());
    put(end, hash);
    end.append(kEndMagic, sizeof kEndMagic);
    out.push_back(table);
    out.push_back(end);

    if (append) {
        // The file must still be the one loaded (the same file, not shorter);
        // what lies past its old end (a torn append of before) is cut off.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return fail(errno);
        struct stat now;
        // The file must not have been replaced by another file or cut shorter since it was loaded,
        // or the old offsets could point at other bytes.
        bool ok = ::fstat(fd, &now) == 0 && uint64_t(now.st_dev) == previous->device_ &&
                  uint64_t(now.st_ino) == previous->inode_ && uint64_t(now.st_size) >= previous->size_;
        // A mismatch found after a successful fstat leaves errno unset, so ESTALE is reported.
        int code = ok ? 0 : (errno ? errno : ESTALE);
        if (ok && !writePieces(fd, off_t(base), out)) {
            ok = false;
            code = errno;
        }
        const off_t length = off_t(at + table.size() + end.size());
        // Any bytes past the new end, left by an earlier torn append, are cut so the file ends
        // with this end block.
        if (ok && uint64_t(now.st_size) > uint64_t(length) && ::ftruncate(fd, length) != 0) {
            ok = false;
            code = errno;
        }
        // A close error still fails the write, so data lost at close is not reported as written.
        if (::close(fd) != 0 && ok) {
            ok = false;
            code = errno;
        }
        return ok ? true : fail(code ? code : EIO);
    }

    krv::WholeFile file(path);
    if (!file.isOpen()) return fail(file.error());
    // A failed write is handed to the WholeFile, and commit then reports the failure instead of
    // the file being committed.
    if (!writePieces(file.fd(), 0, out)) file.fail(errno);
    if (!file.commit()) return fail(file.error());
    return true;
}
