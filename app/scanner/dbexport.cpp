#include "dbexport.h"

#include "navrecord.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kBufferSize = 32768;

bool writeAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

}  // namespace

DatabaseExportResult ExportDatabaseFile(const std::string& path) {
    const int count = GetBglItemsCount();
    if (count <= 0) return {DatabaseExportResult::Empty, 0};

    // Written beside the target and renamed over it at the end.
    const std::string temp = path + ".~" + std::to_string(::getpid());
    mode_t mode = 0644;
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0) mode = old.st_mode & 07777;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) return {DatabaseExportResult::CantCreate, errno};
    ::fchmod(fd, mode);

    std::vector<uint8_t> buffer;
    buffer.reserve(kBufferSize);
    buffer.resize(kCacheHeaderSize);
    MakeCacheHeader(buffer.data());
    bool ok = true;
    BglItem item;
    for (int i = 0; i < count && ok; ++i) {
        GetBglItem(&item, i);
        const size_t at = buffer.size();
        buffer.resize(at + kNavRecordSize);
        NavaidToRecord(item, buffer.data() + at);
        if (buffer.size() + kNavRecordSize > kBufferSize) {
            ok = writeAll(fd, buffer.data(), buffer.size());
            buffer.clear();
        }
    }
    if (ok) ok = writeAll(fd, buffer.data(), buffer.size());
    if (ok) ok = ::fsync(fd) == 0;
    int err = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return {DatabaseExportResult::CantWrite, err};
    }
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
    case DatabaseExportResult::CantWrite:
        return "Can't write to " + path + "\rError Code: " + std::to_string(result.code);
    }
    return {};
}
