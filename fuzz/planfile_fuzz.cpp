// Fuzz target: plan files. The first input byte picks the reader, the rest
// is the file:
//   0  the program's plan file as it stands (DecodePlanFile);
//   1  the same with the checksums of the aircraft blob and of every index
//      entry made to match their blobs first, so that the inputs reach the
//      decompressor, the cipher and the item unpacking;
//   2  a compressed blob alone (planlz::Decompress), expanded with the limit
//      of a packed item, and what it gave compressed and expanded again;
//   3  the engine's plain layouts (plan::decodePlain) and the file list that
//      follows the items (plan::decodeFileList);
//   4  the whole file on disk through ReadPlanFile: a plain plan file is read
//      by the engine (PlanRead), rewritten in the program's format and read
//      again. The settings live in a temporary folder.
#include "binary_tempfile.h"
#include "plan/plan_internal.h"
#include "plancipher.h"
#include "planfile.h"
#include "planlz.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

std::unique_ptr<FuzzInputFile> g_file;
size_t g_sunk = 0;

int KRV_STDCALL sink(const PlanItem*) {
    ++g_sunk;
    return 1;
}

int32_t getI32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void putI32(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }

// Sets the checksum at CHECKSUMAT to that of the blob at OFFSET, LENGTH when
// the blob lies inside the data.
void seal(std::vector<uint8_t>& d, uint32_t start, size_t checksumAt, int32_t offset, int32_t length) {
    if (offset < 0 || length <= 0 || size_t(offset) > d.size() || size_t(length) > d.size() - size_t(offset))
        return;
    putI32(&d[checksumAt], int32_t(plancipher::Checksum(start, &d[size_t(offset)], size_t(length))));
}

void decodeSealed(const uint8_t* data, size_t size, const PlanFileKeys& keys) {
    std::vector<uint8_t> d(data, data + size);
    if (d.size() >= kPlanFileHeaderSize) {
        seal(d, keys.checksumStart, 56, getI32(&d[48]), getI32(&d[52]));
        const int32_t indexAt = getI32(&d[40]);
        const int32_t count = getI32(&d[44]);
        if (indexAt >= 0 && size_t(indexAt) <= d.size() && count > 0) {
            const size_t entries = std::min(size_t(count), (d.size() - size_t(indexAt)) / 12);
            for (size_t i = 0; i < entries; ++i) {
                const size_t at = size_t(indexAt) + i * 12;
                seal(d, keys.checksumStart, at, getI32(&d[at + 8]), getI32(&d[at + 4]));
            }
        }
    }
    PlanFileContents contents;
    DecodePlanFile(d.data(), d.size(), keys, contents);
}

void expand(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out, again;
    if (!planlz::Decompress(data, size, out, kPlanFileMaxBlob)) return;
    const auto packed = planlz::Compress(out.data(), out.size());
    if (!planlz::Decompress(packed.data(), packed.size(), again, kPlanFileMaxBlob) || again != out)
        __builtin_trap();
}

void decodePlain(const uint8_t* data, size_t size) {
    plan::PlainPlan plain;
    if (!plan::decodePlain(data, size, plain)) return;
    if (plain.listOffset > size) __builtin_trap();
    plan::decodeFileList(data + plain.listOffset, size - plain.listOffset);
}

void readFile(const uint8_t* data, size_t size) {
    g_sunk = 0;
    const int read = ReadPlanFile(g_file->write(data, size).c_str(), sink);
    if (read != kPlanFileRead && g_sunk != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_file = std::make_unique<FuzzInputFile>("FUZZ.PLN");
    setenv("KORVANE_SETTINGS", g_file->folder().c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const PlanFileKeys keys = DefaultPlanFileKeys();
    const uint8_t* file = data + 1;
    const size_t length = size - 1;
    switch (data[0] % 5) {
    case 0: {
        PlanFileContents contents;
        DecodePlanFile(file, length, keys, contents);
        break;
    }
    case 1: decodeSealed(file, length, keys); break;
    case 2: expand(file, length); break;
    case 3: decodePlain(file, length); break;
    case 4: readFile(file, length); break;
    }
    return 0;
}
