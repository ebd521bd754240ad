// The engine's plain plan files: the header, the items as they lie in memory,
// and an optional list of the scenery files the plan was made with.
#include "navengine.h"
#include "plan/plan_internal.h"

#include "bufferedfile.h"
#include "wholefile.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace plan {

namespace {

constexpr size_t kItemSize = sizeof(PlanItem);

int32_t readInt32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void appendInt32(std::vector<uint8_t>& out, int32_t v) {
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    out.insert(out.end(), p, p + 4);
}

}  // namespace

bool decodePlain(const uint8_t* data, size_t size, PlainPlan& out) {
    out = PlainPlan{};
    if (!data || size < 4) return false;
    const int32_t layout = readInt32(data);
    size_t header;
    if (layout == kSecondLayout) header = kSecondHeaderSize;
    else if (layout == kFirstLayout) header = kFirstHeaderSize;
    else return false;
    if (size < header) return false;
    // The stored end of the items, kept inside the file and after the header.
    const int64_t stored = readInt32(data + 4);
    const size_t end = size_t(std::clamp<int64_t>(stored, int64_t(header), int64_t(size)));
    const size_t count = (end - header) / kItemSize;
    out.items.resize(count);
    for (size_t i = 0; i < count; ++i) {
        PlanItem& item = out.items[i];
        std::memcpy(&item, data + header + i * kItemSize, kItemSize);
        if (layout == kFirstLayout || item.Speed == 0) item.Speed = item.GroundSpeed;
    }
    out.layout = layout;
    out.listOffset = end;
    return true;
}

std::vector<uint8_t> encodePlain(const PlanItem* items, size_t count,
                                 const std::vector<uint8_t>& list) {
    std::vector<uint8_t> out;
    out.reserve(kSecondHeaderSize + count * kItemSize + list.size());
    appendInt32(out, kSecondLayout);
    appendInt32(out, int32_t(kSecondHeaderSize + count * kItemSize));
    appendInt32(out, 1);
    for (int i = 0; i < 4; ++i) appendInt32(out, 0);
    const auto* bytes = reinterpret_cast<const uint8_t*>(items);
    if (count > 0) out.insert(out.end(), bytes, bytes + count * kItemSize);
    out.insert(out.end(), list.begin(), list.end());
    return out;
}

std::vector<std::string> decodeFileList(const uint8_t* data, size_t size) {
    std::vector<std::string> names;
    size_t i = 0;
    while (i < size) {
        if (data[i] != 1) {
            ++i;
            continue;
        }
        const uint8_t* text = data + i + 1;
        const auto* nul = static_cast<const uint8_t*>(std::memchr(text, 0, size - i - 1));
        if (!nul) break;
        const size_t length = size_t(nul - text);
        if (length <= kMaxListName) names.emplace_back(reinterpret_cast<const char*>(text), length);
        i = size_t(nul - data) + 1;
    }
    return names;
}

}  // namespace plan

namespace {

constexpr size_t kFileBuffer = 16384;

bool readWholeFile(const char* path, std::vector<uint8_t>& out) {
    krv::BufferedFile f;
    if (!f.open(path, krv::BufferedFile::Read, krv::BufferedFile::OpenExisting, kFileBuffer, true))
        return false;
    const int64_t size = f.size();
    if (size < 0) return false;
    out.resize(size_t(size));
    out.resize(f.read(out.data(), out.size()));
    return f.close();
}

// Replaces PATH by BYTES without ever leaving it half written (WholeFile):
// the old file stays until the new one is complete, and its mode is kept.
bool replaceFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    int err = 0;
    return krv::WriteWholeFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                               err);
}

// The file list records for every line of the text file LISTPATH that names
// an existing file. False when the text file cannot be read.
bool fileListRecords(const char* listPath, std::vector<uint8_t>& out) {
    std::vector<uint8_t> text;
    if (!readWholeFile(listPath, text)) return false;
    size_t start = 0;
    while (start < text.size()) {
        size_t stop = start;
        while (stop < text.size() && text[stop] != '\n') ++stop;
        std::string line(reinterpret_cast<const char*>(text.data()) + start, stop - start);
        start = stop + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.size() > plan::kMaxListName ||
            line.find('\0') != std::string::npos)
            continue;
        std::error_code ec;
        const std::filesystem::path name(line);
        if (!std::filesystem::exists(name, ec) || std::filesystem::is_directory(name, ec)) continue;
        out.push_back(1);
        out.insert(out.end(), line.begin(), line.end());
        out.push_back(0);
    }
    return true;
}

// Writes each file list record of DATA as one line of OUT.
bool writeFileList(krv::BufferedFile& out, const uint8_t* data, size_t size) {
    for (const std::string& name : plan::decodeFileList(data, size)) {
        if (!out.write(name.data(), name.size()) || !out.write("\n", 1)) return false;
    }
    return true;
}

}  // namespace

extern "C" {

KRV_API int KRV_STDCALL PlanSave(const char* path, const char* listPath) {
    if (!path || !*path) return 0;
    std::vector<uint8_t> list;
    if (listPath && !fileListRecords(listPath, list)) return 0;
    const auto bytes = plan::encodePlain(plan::items(), size_t(plan::count()), list);
    return replaceFile(path, bytes) ? 1 : 0;
}

KRV_API int KRV_STDCALL PlanRead(const char* path, const char* listOutPath) {
    PlanClear();
    std::vector<uint8_t> data;
    if (!path || !*path || !readWholeFile(path, data)) return 0;
    // The file list is written whole too: LISTOUT writes into the temporary
    // file of LISTWHOLE, which takes the place of LISTOUTPATH at the end.
    krv::WholeFile listWhole;
    krv::BufferedFile listOut;
    if (listOutPath && (!listWhole.open(listOutPath) ||
                        !listOut.open(listWhole.tempPath(), krv::BufferedFile::Write,
                                      krv::BufferedFile::OpenExisting, kFileBuffer)))
        return 2;
    plan::PlainPlan plain;
    if (!plan::decodePlain(data.data(), data.size(), plain)) {
        listOut.close();
        return 0;
    }
    if (plain.layout == plan::kFirstLayout) {
        // Convert the file in place, keeping whatever follows the items, and
        // read it again. When it cannot be rewritten the plan still holds
        // what was read and the file stays as it was.
        const std::vector<uint8_t> tail(data.begin() + ptrdiff_t(plain.listOffset), data.end());
        std::vector<uint8_t> converted;
        plan::PlainPlan again;
        if (replaceFile(path, plan::encodePlain(plain.items.data(), plain.items.size(), tail)) &&
            readWholeFile(path, converted) &&
            plan::decodePlain(converted.data(), converted.size(), again)) {
            data.swap(converted);
            plain = std::move(again);
        }
    }
    for (const PlanItem& item : plain.items)
        if (!PlanAddItem(&item)) break;
    if (!listOut.isOpen()) return 1;
    const bool listed =
        writeFileList(listOut, data.data() + plain.listOffset, data.size() - plain.listOffset);
    if (!listOut.close() || !listed) return 2;
    return listWhole.commit() ? 1 : 2;
}

}  // extern "C"
