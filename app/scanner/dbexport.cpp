/*
 * Turns the engine's loaded navaid array into a database file: a header from MakeCacheHeader, then
 * one record per item from NavaidToRecord, all built in memory and then written atomically.
 */
#include "dbexport.h"

#include "navrecord.h"

#include "winpath.h"

#include <cstdint>

DatabaseExportResult ExportDatabaseFile(const std::string& path) {
    const int count = GetBglItemsCount();
    if (count <= 0) return {DatabaseExportResult::Empty, 0};
    // Sized once and zero-filled: for example, 3 items give 128 + 3 * 80 = 368 bytes.
    std::string bytes(kCacheHeaderSize + size_t(count) * kNavRecordSize, '\0');
    auto* out = reinterpret_cast<uint8_t*>(bytes.data());
    MakeCacheHeader(out);
    BglItem item;
    for (int i = 0; i < count; ++i) {
        GetBglItem(&item, i);
        NavaidToRecord(item, out + kCacheHeaderSize + size_t(i) * kNavRecordSize);
    }
    int err = 0;
    // Only a failed write gives CantCreate, with err holding the system code that
    // DatabaseExportMessage shows.
    if (!krv::WriteFileAtomically(path, bytes, err)) return {DatabaseExportResult::CantCreate, err};
    return {};
}

std::string DatabaseExportMessage(const DatabaseExportResult& result, const std::string& path) {
    switch (result.status) {
    case DatabaseExportResult::Written:
        return {};
    case DatabaseExportResult::Empty:
        return "Database is empty. Nothing to Export";
    case DatabaseExportResult::CantCreate:
        return "Can't create " + path + "\rError Code: " + std::to_string(result.code);
    }
    return {};
}
