// Opening and closing scenery files: through the decompression library for
// compressed scenery, else by mapping the file read-only, else by reading it
// whole.
#include "bglscan.h"

#include "bglzip32.h"
#include "numtext.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <set>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint32_t kAlreadyExists = 183;

// Mapping names are process-wide, as named file mappings are: while one scan
// object holds the mapping of a file, another one cannot create it again.
class MappingNames {
public:
    bool claim(const std::string& name) {
        std::lock_guard<std::mutex> lock(mutex_);
        return names_.insert(name).second;
    }
    void release(const std::string& name) {
        std::lock_guard<std::mutex> lock(mutex_);
        names_.erase(name);
    }

private:
    std::mutex mutex_;
    std::set<std::string> names_;
};

MappingNames& mappingNames() {
    static MappingNames names;
    return names;
}

// The mapping of a file is named after its path, "\" replaced by "_".
std::string mappingNameOf(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '_';
    return path;
}

uint32_t errnoOr(uint32_t fallback) { return errno ? uint32_t(errno) : fallback; }

// True when the file open at FD starts with the compressed form's magic.
bool startsWithMagic(int fd) {
    char magic[4];
    size_t got = 0;
    while (got < sizeof magic) {
        const ssize_t n = ::pread(fd, magic + got, sizeof magic - got, off_t(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += size_t(n);
    }
    return std::memcmp(magic, BGLZIP_MAGIC, sizeof magic) == 0;
}

}  // namespace

int32_t TBglScanObject::OpenSceneryFile() {
    lastError_ = 0;
    const std::string host = HostFileToRead();
    // The file is opened once for its first bytes and, when it is plain, for
    // its mapping. Only a file that starts with the compressed form's magic
    // goes to the decompression library (which opens it again); for any
    // other the library answers "not compressed" without a buffer.
    fd_ = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ >= 0 && startsWithMagic(fd_)) {
        ::close(fd_);
        fd_ = -1;
        int32_t size = 0;
        void* buffer = nullptr;
        const int32_t code = FSGetUncompressedBGLData(host.c_str(), &size, &buffer);
        decompressed_ = buffer != nullptr;
        if (!decompressed_) decompressedSize_ = 0;
        if (buffer) {
            buffer_ = static_cast<uint8_t*>(buffer);
            decompressedSize_ = size > 0 ? size : 0;
            if (code != BGLZIP_OK) {
                ReportError(0, "Scenery Uncompression failed, file: " + FileToRead + " Code: " +
                                   krv::integer(code));
                return code;
            }
            fileSize_ = decompressedSize_;
            data_ = buffer_;
            return 0;
        }
        if (code != BGLZIP_NOT_COMPRESSED) return -1;
        // The library could not read it after all: the plain way.
        fd_ = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    } else {
        decompressed_ = false;
        decompressedSize_ = 0;
    }

    // A plain file.
    if (fd_ < 0) {
        lastError_ = errnoOr(EIO);
        ReportError(lastError_, "(CreateFile) Cannot open " + FileToRead);
        return int32_t(lastError_);
    }
    if (!claimMappingName()) {
        ::close(fd_);
        fd_ = -1;
        return int32_t(kAlreadyExists);
    }

    // The mapping covers the whole file as it is now; an empty file (or
    // anything that is no regular file) cannot be mapped.
    struct stat st;
    const bool examined = ::fstat(fd_, &st) == 0;
    if (!examined || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        lastError_ = examined ? uint32_t(EINVAL) : errnoOr(EIO);
        mappingNames().release(mappingName_);
        mappingName_.clear();
        ReportError(lastError_, "(CreateFileMapping) File mapping failed, file: " + FileToRead +
                                    " - Trying standard way.");
        ::close(fd_);
        fd_ = -1;
        return readWhole("(CreateFileMapping) Standard Way failed, file: ");
    }

    const size_t length = size_t(st.st_size);
    void* view = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd_, 0);
    if (view == MAP_FAILED) {
        lastError_ = errnoOr(EIO);
        mappingNames().release(mappingName_);
        mappingName_.clear();
        ::close(fd_);
        fd_ = -1;
        ReportError(lastError_, "(MapVieOfFile) could not map file: " + FileToRead + " Trying standard way");
        return readWhole("(MapVieOfFile) Standard Way failed, file: ");
    }
    view_ = view;
    viewSize_ = length;
    data_ = static_cast<const uint8_t*>(view);
    // The readable size is what the mapping covers, whatever the directory
    // said before.
    fileSize_ = int64_t(length);
    return 0;
}

bool TBglScanObject::claimMappingName() {
    const std::string name = mappingNameOf(FileToRead);
    if (!mappingNames().claim(name)) {
        lastError_ = kAlreadyExists;
        ReportError(kAlreadyExists, "(CreateFileMapping) Object already exists, file: " + FileToRead);
        return false;
    }
    mappingName_ = name;
    return true;
}

// Reads the whole file into a buffer of its size + 1 bytes.
int32_t TBglScanObject::readWhole(const std::string& failText) {
    const std::string host = HostFileToRead();
    int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    uint8_t* buffer = nullptr;
    size_t got = 0;
    bool ok = false;
    errno = 0;
    if (fd >= 0) {
        struct stat st;
        if (::fstat(fd, &st) == 0 && st.st_size >= 0) {
            const size_t size = size_t(st.st_size);
            buffer = new (std::nothrow) uint8_t[size + 1];
            if (!buffer) errno = ENOMEM;
            ok = buffer != nullptr;
            while (ok && got < size) {
                const ssize_t n = ::read(fd, buffer + got, size - got);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    ok = n == 0;  // the file got shorter: keep what is there
                    break;
                }
                got += size_t(n);
            }
        }
        const int saved = errno;
        ::close(fd);
        errno = saved;
    }
    if (!ok) {
        lastError_ = errnoOr(EIO);
        delete[] buffer;
        ReportError(lastError_, failText + FileToRead);
        return int32_t(lastError_);
    }
    buffer_ = buffer;
    data_ = buffer;
    fileSize_ = int64_t(got);
    readWhole_ = true;
    return 0;
}

void TBglScanObject::CloseSceneryFile() {
    uint32_t failure = 0;
    if (decompressed_) {
        if (buffer_) FSCompleteBGLOperation(decompressedSize_, buffer_);
    } else if (readWhole_) {
        delete[] buffer_;
    } else if (view_) {
        if (::munmap(view_, viewSize_) != 0) {
            failure = lastError_ = errnoOr(EINVAL);
            ReportError(lastError_, "UnmapViewOfFile failed: " + FileToRead);
        }
    }
    // Every buffer is given back once: nothing of it stays behind.
    buffer_ = nullptr;
    view_ = nullptr;
    viewSize_ = 0;
    decompressed_ = false;
    readWhole_ = false;
    if (!mappingName_.empty()) {
        mappingNames().release(mappingName_);
        mappingName_.clear();
    }
    if (fd_ >= 0) {
        if (::close(fd_) != 0) {
            failure = lastError_ = errnoOr(EIO);
            ReportError(lastError_, "Cannot close File Handle (CloseHandle): " + FileToRead);
        }
        fd_ = -1;
    }
    lastError_ = failure;
    data_ = nullptr;
}
