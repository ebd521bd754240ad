#include "magvardb.h"

#include "bufferedfile.h"
#include "navengine.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int kLatitudes = 181;
constexpr int kLongitudes = 360;
constexpr size_t kWords = kMagVarFileSize / 2;

size_t wordIndex(int lat, int lon) { return size_t(lon) * kLatitudes + size_t(lat + 90); }

}  // namespace

bool LoadMagVarFile(const std::string& path) {
    if (MagTableExists()) return false;
    krv::BufferedFile f;
    if (!f.open(path, krv::BufferedFile::Read, krv::BufferedFile::OpenExisting, kMagVarFileSize))
        return false;
    std::vector<uint8_t> bytes(kMagVarFileSize);
    const size_t got = f.read(bytes.data(), bytes.size());
    f.close();
    if (got < kMagVarFileSize) return false;
    for (int lat = -90; lat <= 90; ++lat) {
        for (int lon = 0; lon < kLongitudes; ++lon) {
            uint16_t value;
            std::memcpy(&value, bytes.data() + 2 * wordIndex(lat, lon), 2);
            AddMvItem(&value, lat, lon);
        }
    }
    return true;
}

bool SaveMagVarFile(const std::string& path, MagVarFileError* error) {
    MagVarFileError failure;
    auto fail = [&](MagVarFileError::Stage stage, int code) {
        failure.stage = stage;
        failure.code = code;
        if (error) *error = failure;
        return false;
    };
    std::vector<uint8_t> bytes(kMagVarFileSize);
    for (size_t i = 0; i < kWords; ++i) {
        const uint16_t value = uint16_t(GetMvItem(int(i)));
        std::memcpy(bytes.data() + 2 * i, &value, 2);
    }
    krv::BufferedFile f;
    if (!f.open(path, krv::BufferedFile::Write, krv::BufferedFile::CreateAlways, kMagVarFileSize))
        return fail(MagVarFileError::Create, f.lastError());
    // The size query writes back what the buffer still holds, so a short or
    // failed write shows here rather than at closing.
    if (!f.write(bytes.data(), bytes.size()) || f.size() != int64_t(kMagVarFileSize)) {
        const int code = f.lastError();
        f.close();
        return fail(MagVarFileError::Write, code);
    }
    if (!f.close()) return fail(MagVarFileError::Close, f.lastError());
    if (error) *error = failure;
    return true;
}
