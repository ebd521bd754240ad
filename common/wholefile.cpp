/*
 * Implements WholeFile. open() settles the real target by following a symbolic link, then either
 * opens a device, pipe or socket for writing in place or creates a hidden temporary file with a
 * unique name beside the target. write(), stream() and fail() feed that file; the first failure is
 * kept in error_, and once it is set later writes refuse. commit() flushes, syncs, closes, renames
 * and syncs the folder, stopping at the first error and then calling discard(), which closes
 * without checking and unlinks the temporary file. WriteWholeFile runs these steps in one call.
 */
#include "wholefile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace krv {

namespace {

// A name part that differs between processes, threads and attempts.
std::string uniqueSuffix(unsigned attempt) {
    // The counter keeps two calls in the same clock tick apart, even in the same process and
    // attempt.
    static std::atomic<unsigned> counter{0};
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    uint64_t v = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    v ^= uint64_t(::getpid()) << 40;
    v ^= uint64_t(counter.fetch_add(1, std::memory_order_relaxed)) * 0x9E3779B97F4A7C15ull;
    v ^= uint64_t(attempt) << 20;
    v *= 0xBF58476D1CE4E5B9ull;
    v ^= v >> 31;
    std::string s;
    // Takes eight base-36 digits from the low end of v; for example v = 37 gives 'b', then 'b',
    // then six 'a's: "bbaaaaaa".
    for (int i = 0; i < 8; ++i) {
        s += digits[v % 36];
        v /= 36;
    }
    return s;
}

}  // namespace

bool WholeFile::open(const fs::path& target) {
    discard();
    error_ = 0;
    target_ = target;
    std::error_code ec;
    // If the link cannot be resolved, the path as given stays the target.
    if (fs::is_symlink(target, ec)) {
        fs::path real = fs::weakly_canonical(target, ec);
        if (!ec) target_ = real;
    }
    fs::path dir = target_.parent_path();
    if (dir.empty()) dir = ".";
    struct stat st;
    const bool exists = ::stat(target_.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        // A device, pipe or socket cannot be replaced by a file: it is
        // written in place, as it always takes what comes.
        const int fd = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            error_ = errno;
            return false;
        }
        fd_ = fd;
        temp_ = target_.string();
        inPlace_ = true;
        return true;
    }
    // For a target ".../registry.reg" the temporary name is ".../.registry.reg." plus eight suffix
    // characters. It sits in the target's folder, so the rename never crosses file systems.
    const std::string stem = (dir / ("." + target_.filename().string() + ".")).string();
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        std::string name = stem + uniqueSuffix(attempt);
        // A new file gets 0644 less the umask from the system itself.
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            // A name clash or an interrupted open retries with a new suffix; after 100 attempts
            // the result is EEXIST.
            if (errno == EEXIST || errno == EINTR) continue;
            error_ = errno;
            return false;
        }
        fd_ = fd;
        temp_ = std::move(name);
        // The old file's bits are kept where the system lets us; the
        // contents matter more than the mode, so a refusal is no failure.
        if (exists && S_ISREG(st.st_mode)) (void)::fchmod(fd_, st.st_mode & 07777);
        return true;
    }
    error_ = EEXIST;
    return false;
}

std::FILE* WholeFile::stream() {
    if (stream_) return stream_;
    if (fd_ < 0) {
        if (!error_) error_ = EBADF;
        return nullptr;
    }
    // The stream takes over fd_, so from here on closeHandles() closes both through fclose only.
    stream_ = ::fdopen(fd_, "wb");
    if (!stream_) fail(errno);
    return stream_;
}

bool WholeFile::write(const void* data, size_t size) {
    if (fd_ < 0) {
        if (!error_) error_ = EBADF;
        return false;
    }
    if (error_) return false;
    if (stream_) {
        // Once a stream exists, bytes go through its buffer, so they stay in order after earlier
        // fwrite calls.
        if (size && std::fwrite(data, 1, size, stream_) != size) {
            fail(errno);
            return false;
        }
        return true;
    }
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd_, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno);
            return false;
        }
        // Treating a zero-byte write as EIO keeps the loop from spinning forever.
        if (n == 0) {
            fail(EIO);
            return false;
        }
        p += n;
        size -= size_t(n);
    }
    return true;
}

void WholeFile::fail(int err) {
    if (!error_) error_ = err ? err : EIO;
}

// Closes the stream or descriptor; with CHECKED a failing close is recorded.
void WholeFile::closeHandles(bool checked) {
    if (stream_) {
        const int rc = std::fclose(stream_);
        if (rc != 0 && checked) fail(errno);
        stream_ = nullptr;
        // fclose has already closed the descriptor.
        fd_ = -1;
    } else if (fd_ >= 0) {
        const int rc = ::close(fd_);
        // An interrupted close is not counted as a failure.
        if (rc != 0 && checked && errno != EINTR) fail(errno);
        fd_ = -1;
    }
}

bool WholeFile::commit() {
    if (fd_ < 0) {
        if (!error_) error_ = EBADF;
        discard();
        return false;
    }
    if (!error_ && stream_ && (std::fflush(stream_) != 0 || std::ferror(stream_))) fail(errno);
    // A file system that cannot sync (EINVAL) still gets the data by close.
    if (!error_ && ::fsync(fd_) != 0 && errno != EINVAL) fail(errno);
    // The close is checked only while nothing has failed, so a close error on otherwise good data
    // still blocks the rename.
    closeHandles(!error_);
    if (!error_ && !inPlace_ && ::rename(temp_.c_str(), target_.c_str()) != 0) fail(errno);
    if (error_) {
        discard();
        return false;
    }
    temp_.clear();
    if (inPlace_) {
        inPlace_ = false;
        return true;
    }
    fs::path dir = target_.parent_path();
    if (dir.empty()) dir = ".";
    // Syncing the folder makes the rename last. The target is already replaced by now, so a
    // failure here is ignored.
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

void WholeFile::discard() {
    closeHandles(false);
    // When writing in place, temp_ is the target itself, so it must never be unlinked.
    if (!temp_.empty() && !inPlace_) ::unlink(temp_.c_str());
    temp_.clear();
    inPlace_ = false;
}

std::string WholeFile::message() const { return error_ ? std::strerror(error_) : std::string(); }

bool WriteWholeFile(const fs::path& path, std::string_view data, int& err) {
    WholeFile f(path);
    if (f.ok() && f.write(data) && f.commit()) return true;
    // A failure without an error code is reported as EIO.
    err = f.error() ? f.error() : EIO;
    f.discard();
    return false;
}

}  // namespace krv
