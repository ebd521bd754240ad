// bglzip: writes a scenery file in the compressed form that bglzip32 reads,
// or (-d) writes the scenery that a compressed file holds.
//
//   bglzip INPUT OUTPUT       compress
//   bglzip -d INPUT OUTPUT    decompress
#include "bglzip32.h"
#include "filebytes.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int usage() {
    std::fprintf(stderr, "usage: bglzip [-d] INPUT OUTPUT\n");
    return 2;
}

bool writeWhole(const char* path, const unsigned char* data, size_t size) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

int fail(const std::string& text) {
    std::fprintf(stderr, "bglzip: %s\n", text.c_str());
    return 1;
}

// The output is a header of the magic and the plain size, followed by the zlib stream.
int compress(const char* in, const char* out) {
    std::vector<unsigned char> plain;
    if (!ReadFileBytes(in, plain)) return fail(std::string("cannot read ") + in);
    if (plain.size() > uint32_t(INT32_MAX)) return fail(std::string("too large: ") + in);
    // compressBound gives the worst-case packed size, so compress2 cannot run out of room; the
    // file is cut down to the real size afterwards.
    uLongf packedSize = compressBound(uLong(plain.size()));
    std::vector<unsigned char> file(BGLZIP_HEADER_SIZE + packedSize);
    std::memcpy(file.data(), BGLZIP_MAGIC, 4);
    const uint32_t size = uint32_t(plain.size());
    // The size is copied in host byte order, the same way the reader's memcpy reads it back.
    std::memcpy(file.data() + 4, &size, 4);
    if (compress2(file.data() + BGLZIP_HEADER_SIZE, &packedSize, plain.data(), uLong(plain.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        return fail(std::string("cannot compress ") + in);
    file.resize(BGLZIP_HEADER_SIZE + packedSize);
    if (!writeWhole(out, file.data(), file.size())) return fail(std::string("cannot write ") + out);
    return 0;
}

int decompress(const char* in, const char* out) {
    int32_t size = 0;
    void* buffer = nullptr;
    const int32_t rc = FSGetUncompressedBGLData(in, &size, &buffer);
    // A null buffer means the file is not compressed; any other result hands back a buffer that
    // must be returned.
    if (!buffer) return fail(std::string("not a compressed scenery file: ") + in);
    const bool ok = rc == BGLZIP_OK &&
                    writeWhole(out, static_cast<const unsigned char*>(buffer), size_t(size));
    // The buffer is given back before the codes are checked, because a damaged file still comes
    // with one.
    FSCompleteBGLOperation(size, buffer);
    if (rc != BGLZIP_OK) return fail(std::string("damaged compressed scenery file: ") + in);
    if (!ok) return fail(std::string("cannot write ") + out);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("usage: bglzip [-d] INPUT OUTPUT\n"
                    "Compresses a scenery file for bglzip32, or with -d restores it.\n");
        return 0;
    }
    // Three arguments mean compress; a decompress needs -d as the first of three.
    if (argc == 3) return compress(argv[1], argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "-d") == 0) return decompress(argv[2], argv[3]);
    return usage();
}
