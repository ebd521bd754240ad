#include "bglzip32.h"
#include "filebytes.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// True when the file starts with the compressed form's magic. Plain scenery
// is only looked at, never read whole, here.
bool startsWithMagic(const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    char magic[4];
    const bool ok = std::fread(magic, 1, 4, f) == 4 && std::memcmp(magic, BGLZIP_MAGIC, 4) == 0;
    std::fclose(f);
    return ok;
}

// A one-byte buffer that carries a failure back to the caller, who reports it
// and gives the buffer back.
int32_t failWithBuffer(int32_t code, int32_t* size, void** buffer) {
    *buffer = std::malloc(1);
    *size = 0;
    return *buffer ? code : BGLZIP_NO_MEMORY;
}

}  // namespace

extern "C" {

BGLZIP_API int32_t BGLZIP_STDCALL FSGetUncompressedBGLData(const char* path, int32_t* size,
                                                         void** buffer) {
    if (!size || !buffer) return BGLZIP_NOT_COMPRESSED;
    *size = 0;
    *buffer = nullptr;
    std::vector<unsigned char> file;
    // A file we cannot read is left to the caller, whose own open reports it.
    if (!path || !startsWithMagic(path) || !ReadFileBytes(path, file) || file.size() < BGLZIP_HEADER_SIZE ||
        std::memcmp(file.data(), BGLZIP_MAGIC, 4) != 0)
        return BGLZIP_NOT_COMPRESSED;

    uint32_t declared;
    std::memcpy(&declared, file.data() + 4, 4);
    if (declared > uint32_t(INT32_MAX)) return failWithBuffer(BGLZIP_DAMAGED, size, buffer);

    // The output grows as the stream delivers, so a damaged size field alone
    // never makes us hold more memory than the stream really expands to.
    size_t capacity = declared < 65536 ? (declared ? declared : 1) : 65536;
    unsigned char* out = static_cast<unsigned char*>(std::malloc(capacity));
    if (!out) return failWithBuffer(BGLZIP_NO_MEMORY, size, buffer);

    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) {
        std::free(out);
        return failWithBuffer(BGLZIP_NO_MEMORY, size, buffer);
    }
    zs.next_in = file.data() + BGLZIP_HEADER_SIZE;
    zs.avail_in = uInt(file.size() - BGLZIP_HEADER_SIZE);
    size_t produced = 0;
    int rc = Z_OK;
    for (;;) {
        if (produced == capacity) {
            if (capacity >= declared) break;  // more data than declared
            size_t grown = capacity * 2 < declared ? capacity * 2 : size_t(declared);
            auto* bigger = static_cast<unsigned char*>(std::realloc(out, grown));
            if (!bigger) {
                inflateEnd(&zs);
                std::free(out);
                return failWithBuffer(BGLZIP_NO_MEMORY, size, buffer);
            }
            out = bigger;
            capacity = grown;
        }
        zs.next_out = out + produced;
        zs.avail_out = uInt(capacity - produced);
        rc = inflate(&zs, Z_NO_FLUSH);
        produced = capacity - zs.avail_out;
        if (rc == Z_STREAM_END || (rc != Z_OK && rc != Z_BUF_ERROR)) break;
        if (rc == Z_BUF_ERROR && zs.avail_in == 0) break;  // stream cut short
    }
    inflateEnd(&zs);

    *buffer = out;
    *size = int32_t(produced);
    // Only a stream that ends where the header says is good scenery.
    return rc == Z_STREAM_END && produced == declared ? BGLZIP_OK : BGLZIP_DAMAGED;
}

BGLZIP_API void BGLZIP_STDCALL FSCompleteBGLOperation(int32_t, void* buffer) { std::free(buffer); }

}  // extern "C"
