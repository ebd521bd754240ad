#include "sceneryindex.h"

#include "scanrecording.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

constexpr char kMagic[8] = {'K', 'R', 'V', 'S', 'C', 'I', 'D', 'X'};
constexpr uint32_t kVersion = 1;
constexpr size_t kFixedHeader = 8 + 4 + 4 + 8 + 8 + 4;

template <class T> void put(std::string& out, const T& value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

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
    uint64_t lane[4] = {k1, k2, k1 ^ n, k2 ^ n};
    size_t at = 0;
    for (; at + 32 <= n; at += 32)
        for (int i = 0; i < 4; ++i) lane[i] = mix(lane[i], take<uint64_t>(data + at + 8 * i));
    uint64_t h = lane[0] ^ (lane[1] << 1) ^ (lane[2] << 2) ^ (lane[3] << 3);
    for (; at + 8 <= n; at += 8) h = mix(h, take<uint64_t>(data + at));
    uint64_t tail = 0;
    std::memcpy(&tail, data + at, n - at);
    h = mix(h, tail ^ (uint64_t(n - at) << 56));
    h ^= h >> 29;
    h *= k1;
    return h ^ (h >> 32);
}

bool statOf(const std::string& path, struct stat& st) {
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int64_t mtimeNs(const struct stat& st) { return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec; }

std::string settingsText(const SceneryIndexSettings& s) {
    std::string text = "sim=" + std::to_string(s.simulator) + "\nlibrary=" + s.library + "\nfs-path=" + s.fsFolder +
                       "\nduplicates=" + (s.removeDuplicates ? "1" : "0") + "\n";
    for (const std::string& area : s.areas) text += "area=" + area + "\n";
    return text;
}

void readSettings(std::string_view text, SceneryIndexSettings& s) {
    s = {};
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const size_t eq = line.find('=');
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

bool readAll(const std::string& path, std::string& out, int& err) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        err = errno;
        return false;
    }
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0;
    if (ok) {
        out.resize(size_t(st.st_size));
        size_t got = 0;
        while (ok && got < out.size()) {
            const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
            if (n < 0 && errno == EINTR) continue;
            ok = n > 0;
            if (ok) got += size_t(n);
        }
    }
    if (!ok) err = errno ? errno : EIO;
    ::close(fd);
    return ok;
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
    state = {int64_t(st.st_size), mtimeNs(st), simType};
    return true;
}

// ---- reading ---------------------------------------------------------------------

namespace {

// The header of the index in DATA: false with WHY when it cannot be used;
// else its end (the first entry) in END.
bool readHeader(const std::string& data, SceneryIndexSettings& settings, size_t& end, std::string& why) {
    const char* d = data.data();
    const size_t size = data.size();
    why = "its scenery index is damaged";
    if (size < kFixedHeader || std::memcmp(d, kMagic, sizeof kMagic) != 0) return false;
    if (take<uint32_t>(d + 8) != kVersion) {
        why = "its scenery index is of another version";
        return false;
    }
    const uint32_t settingsLength = take<uint32_t>(d + 32);
    if (size - kFixedHeader < uint64_t(settingsLength) + 8) return false;
    const size_t headerEnd = kFixedHeader + settingsLength;
    if (take<uint64_t>(d + headerEnd) != hashBytes(d, headerEnd)) return false;
    readSettings(std::string_view(d + kFixedHeader, settingsLength), settings);
    end = headerEnd + 8;
    why.clear();
    return true;
}

bool readIndexFile(const std::string& database, std::string& data, std::string& why) {
    int err = 0;
    if (readAll(SceneryIndexPath(database), data, err)) return true;
    why = err == ENOENT ? "it has no scenery index" : "its scenery index cannot be read";
    data.clear();
    return false;
}

}  // namespace

bool SceneryIndex::ReadSettings(const std::string& database, SceneryIndexSettings& settings, std::string& why) {
    std::string data;
    size_t end = 0;
    return readIndexFile(database, data, why) && readHeader(data, settings, end, why);
}

bool SceneryIndex::Load(const std::string& database, std::string& why) {
    entries_.clear();
    data_.clear();
    Settings = {};
    size_t at = 0;
    if (!readIndexFile(database, data_, why) || !readHeader(data_, Settings, at, why)) {
        data_.clear();
        return false;
    }
    const auto damaged = [&] {
        why = "its scenery index is damaged";
        entries_.clear();
        data_.clear();
        return false;
    };
    const char* d = data_.data();
    const size_t size = data_.size();
    const uint32_t count = take<uint32_t>(d + 12);
    const uint64_t dbSize = take<uint64_t>(d + 16);
    const int64_t dbTime = take<int64_t>(d + 24);

    struct stat st;
    if (!statOf(database, st) || uint64_t(st.st_size) != dbSize || mtimeNs(st) != dbTime) {
        why = "its scenery index belongs to another version of the database file";
        data_.clear();
        return false;
    }

    entries_.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        if (size - at < 4 + 8) return damaged();
        const uint32_t length = take<uint32_t>(d + at);
        if (length < 8 + 2 + 8 + 8 + 1 || size - at - 4 < length) return damaged();
        const char* e = d + at + 4;
        if (take<uint64_t>(e) != hashBytes(e + 8, length - 8)) return damaged();
        const uint16_t pathLength = take<uint16_t>(e + 8);
        const size_t fixed = 8 + 2 + size_t(pathLength) + 8 + 8 + 1;
        if (length < fixed) return damaged();
        Entry entry;
        entry.path = std::string_view(e + 10, pathLength);
        const char* f = e + 10 + pathLength;
        entry.state = {take<int64_t>(f), take<int64_t>(f + 8), uint8_t(f[16])};
        entry.recording = std::string_view(e + fixed, length - fixed);
        entry.stored = std::string_view(d + at, 4 + size_t(length));
        if (!IsValidRecording(entry.recording)) return damaged();
        entries_[entry.path] = entry;
        at += 4 + size_t(length);
    }
    if (at != size) return damaged();
    return true;
}

const SceneryIndex::Entry* SceneryIndex::Find(const std::string& path) const {
    const auto it = entries_.find(std::string_view(path));
    return it == entries_.end() ? nullptr : &it->second;
}

// ---- writing ---------------------------------------------------------------------

void SceneryIndexWriter::Reuse(const SceneryIndex::Entry& entry) { pieces_.push_back(entry.stored); }

void SceneryIndexWriter::Add(const std::string& path, const ScannedFileState& state, const std::string& recording) {
    std::string body;
    const uint16_t pathLength = uint16_t(path.size() < 0xFFFF ? path.size() : 0xFFFF);
    body.reserve(2 + pathLength + 17 + recording.size());
    put(body, pathLength);
    body.append(path.data(), pathLength);
    put(body, state.size);
    put(body, state.mtimeNs);
    body += char(state.simType);
    body += recording;
    std::string& stored = owned_.emplace_back();
    stored.reserve(12 + body.size());
    put(stored, uint32_t(8 + body.size()));
    put(stored, hashBytes(body.data(), body.size()));
    stored += body;
    pieces_.push_back(stored);
}

void SceneryIndexWriter::Clear() {
    pieces_.clear();
    owned_.clear();
}

bool SceneryIndexWriter::Write(const std::string& database, const SceneryIndexSettings& settings, int& err) const {
    const std::string path = SceneryIndexPath(database);
    const auto fail = [&](int code) {
        err = code;
        ::unlink(path.c_str());
        return false;
    };
    struct stat st;
    if (!statOf(database, st)) return fail(errno ? errno : ENOENT);

    const std::string text = settingsText(settings);
    std::string header(kMagic, sizeof kMagic);
    put(header, kVersion);
    put(header, uint32_t(pieces_.size()));
    put(header, uint64_t(st.st_size));
    put(header, mtimeNs(st));
    put(header, uint32_t(text.size()));
    header += text;
    put(header, hashBytes(header.data(), header.size()));

    const std::string temp = path + ".~new" + std::to_string(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail(errno);
    // Header and entries go out in batches of gathered writes.
    std::vector<iovec> batch;
    bool ok = true;
    const auto flush = [&] {
        size_t first = 0;
        while (ok && first < batch.size()) {
            const int n = int(std::min<size_t>(batch.size() - first, IOV_MAX));
            const ssize_t wrote = ::writev(fd, batch.data() + first, n);
            if (wrote < 0) {
                if (errno == EINTR) continue;
                ok = false;
                break;
            }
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
    batch.push_back({const_cast<char*>(header.data()), header.size()});
    for (const std::string_view piece : pieces_) {
        batch.push_back({const_cast<char*>(piece.data()), piece.size()});
        if (batch.size() == IOV_MAX) flush();
    }
    flush();
    int code = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        code = errno;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        code = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return fail(code ? code : EIO);
    }
    return true;
}
