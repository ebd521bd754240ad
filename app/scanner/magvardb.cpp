/*
 * Moves the magnetic variation table between the engine and MAGVAR.DB. Loading reads the whole
 * file and hands each word to the engine with its latitude and longitude. Saving reads the
 * engine's table in word order and writes it whole.
 */
#include "magvardb.h"

#include "bufferedfile.h"
#include "wholefile.h"
#include "navengine.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int kLatitudes = 181;
constexpr int kLongitudes = 360;
constexpr size_t kWords = kMagVarFileSize / 2;

// Longitude-major: lat -90, lon 0 is word 0, and lat 0, lon 1 is 1 * 181 + 90 = 271.
size_t wordIndex(int lat, int lon) { return size_t(lon) * kLatitudes + size_t(lat + 90); }

}  // namespace

bool LoadMagVarFile(const std::string& path) {
    // An existing table wins over the file, so a second load leaves it untouched.
    if (MagTableExists()) return false;
    krv::BufferedFile f;
    if (!f.open(path, krv::BufferedFile::Read, krv::BufferedFile::OpenExisting, kMagVarFileSize))
        return false;
    std::vector<uint8_t> bytes(kMagVarFileSize);
    const size_t got = f.read(bytes.data(), bytes.size());
    f.close();
    if (got < kMagVarFileSize) return false;
    // The loops run latitude-outer, but wordIndex keeps the file's longitude-major order. Each
    // word therefore still reaches the engine with its own latitude and longitude.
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
    // Written whole: the table takes the place of the old one only when
    // complete, so a failure leaves the old table as it was.
    krv::WholeFile f(path);
    if (!f.isOpen()) return fail(MagVarFileError::Create, f.error());
    if (!f.write(bytes.data(), bytes.size())) return fail(MagVarFileError::Write, f.error());
    if (!f.commit()) return fail(MagVarFileError::Close, f.error());
    // On success ERROR is reset to stage None.
    if (error) *error = failure;
    return true;
}
