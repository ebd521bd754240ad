/*
 * Reads coastline files into one flat array of raw latitude and longitude points, and builds unit
 * vectors from that array on demand. LoadMaps collects the folder's ".map" files, sorts them by
 * path and passes each to LoadMap. LoadMap reads in fixed loads, hands the whole records to
 * AppendMapRecords, and moves the bytes of a split record to the front of the buffer for the next
 * read. UnitVectors rebuilds its cache when the point array's data pointer or size differs from
 * the last build, so it has to be called again after loading.
 */
#include "mapoutline.h"

#include "mapview.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace {

// The file is read in loads of this many bytes (a whole number of records).
constexpr size_t kLoadBytes = 65520;
// After the carried bytes are moved to the front, fewer than 8 remain, so a full buffer always
// splits into whole records.
static_assert(kLoadBytes % 8 == 0);

// Builds the value byte by byte, so the result does not depend on the host's byte order. For
// example, bytes 00 00 00 40 give 0x40000000, which is 2^30, or 45 degrees of latitude.
int32_t readInt32(const uint8_t* p) {
    uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return int32_t(v);
}

// Names shorter than four characters never match. "X.MAP" and ".map" both match.
bool endsWithMap(const std::string& name) {
    if (name.size() < 4) return false;
    std::string ext = name.substr(name.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".map";
}

}  // namespace

const std::vector<MapOutline::Vec>& MapOutline::UnitVectors() const {
    // Growing the vector can move its storage, which changes the data pointer and triggers a
    // rebuild.
    if (vectorsOf_ != MapPoints.data() || vectors_.size() != MapPoints.size()) {
        vectors_.resize(MapPoints.size());
        for (size_t i = 0; i < MapPoints.size(); ++i)
            MapView::LtoSe(MapPoints[i].lon * MapLonUnit, MapPoints[i].lat * MapLatUnit, vectors_[i].x,
                           vectors_[i].y, vectors_[i].z);
        vectorsOf_ = MapPoints.data();
    }
    return vectors_;
}

size_t AppendMapRecords(const uint8_t* data, size_t size, std::vector<MapPoint>& points) {
    // The count is rounded down. For example, 20 bytes give 2 records, and the last 4 bytes are
    // left for the caller to carry over.
    const size_t n = size / 8;
    for (size_t i = 0; i < n; ++i)
        points.push_back({readInt32(data + 8 * i), readInt32(data + 8 * i + 4)});
    return n;
}

bool LoadMap(const std::string& path, MapOutline& outline) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::vector<uint8_t> buffer(kLoadBytes);
    size_t held = 0;  // bytes of a partial record carried to the next load
    bool ok = true;
    for (;;) {
        // Reads into the space after the carried bytes, so a record that straddles two reads is
        // completed.
        const ssize_t got = ::read(fd, buffer.data() + held, kLoadBytes - held);
        if (got < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        // At end of file, any held bytes (fewer than 8) are dropped.
        if (got == 0) break;
        held += size_t(got);
        // For example, if held is 13, then whole is 8, and the remaining 5 bytes move to the
        // front.
        const size_t whole = AppendMapRecords(buffer.data(), held, outline.MapPoints) * 8;
        std::memmove(buffer.data(), buffer.data() + whole, held - whole);
        held -= whole;
    }
    ::close(fd);
    // A later failed file never clears MapLoaded once an earlier file has set it.
    if (ok) outline.MapLoaded = true;
    return ok;
}

int LoadMaps(const std::string& folder, MapOutline& outline) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code ec;
    // The error_code overloads keep this loop from throwing. An iteration error ends the scan with
    // the files found so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fileEc;
        // An error on a single entry makes is_regular_file false, so that entry is skipped.
        if (it->is_regular_file(fileEc) && endsWithMap(it->path().filename().string()))
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    // Keeps a larger existing capacity.
    outline.MapPoints.reserve(std::max<size_t>(outline.MapPoints.capacity(), 90000));
    int loaded = 0;
    for (const auto& f : files)
        if (LoadMap(f.string(), outline)) ++loaded;
    return loaded;
}
