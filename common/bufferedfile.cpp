/*
 * Puts one heap buffer in front of a POSIX descriptor, used as a window onto the file: bufStart_
 * is the file offset of its first byte, bufPos_ the current position in it, and bufValid_ how many
 * of its bytes hold file data or written data. Reads refill the window through fill, writes
 * collect in it, and flush writes the dirty part back before the window moves, before a size query
 * and on close. All I/O is positioned (pread/pwrite), so the descriptor's own offset is never
 * used.
 */
#include "bufferedfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace krv {

BufferedFile::~BufferedFile() { close(); }

bool BufferedFile::open(const std::string& path, unsigned access, Creation creation,
                        size_t bufferSize, bool sequential) {
    // Closing first writes back any earlier file, so one object can be reopened.
    close();
    int flags = O_CLOEXEC;
    if ((access & ReadWrite) == ReadWrite) flags |= O_RDWR;
    else if (access & Write) flags |= O_WRONLY;
    else flags |= O_RDONLY;
    if (creation == CreateAlways) flags |= O_CREAT | O_TRUNC;
    else if (creation == OpenAlways) flags |= O_CREAT;
    // Reading back what was written needs read access too.
    if ((flags & O_ACCMODE) == O_WRONLY) flags = (flags & ~O_ACCMODE) | O_RDWR;
    int fd = ::open(path.c_str(), flags, 0644);
    // The read access added for write-only use may be refused; in that case the file is opened
    // write-only as asked.
    if (fd < 0 && (access & Write) && (access & Read) == 0 && errno == EACCES) {
        fd = ::open(path.c_str(), (flags & ~O_ACCMODE) | O_WRONLY, 0644);
    }
    if (fd < 0) {
        lastError_ = errno;
        return false;
    }
    // A size of 0 becomes 1, and anything above kMaxBuffer becomes kMaxBuffer.
    bufSize_ = std::clamp<size_t>(bufferSize, 1, kMaxBuffer);
    buf_ = static_cast<unsigned char*>(std::malloc(bufSize_));
    if (!buf_) {
        lastError_ = ENOMEM;
        ::close(fd);
        return false;
    }
#ifdef POSIX_FADV_SEQUENTIAL
    if (sequential) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    fd_ = fd;
    bufStart_ = 0;
    bufPos_ = bufValid_ = dirtyEnd_ = 0;
    dirty_ = false;
    lastError_ = 0;
    return true;
}

bool BufferedFile::flush() {
    if (!dirty_) return true;
    size_t done = 0;
    while (done < dirtyEnd_) {
        // The window is written from its start, not from the first changed byte. Bytes before a
        // write were read from the file, so they go back unchanged. The loop handles short writes
        // and retries EINTR.
        ssize_t n = ::pwrite(fd_, buf_ + done, dirtyEnd_ - done, off_t(bufStart_ + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            lastError_ = errno;
            return false;
        }
        done += size_t(n);
    }
    dirty_ = false;
    dirtyEnd_ = 0;
    return true;
}

// Starts a new window at the current position and reads into it.
bool BufferedFile::fill() {
    // The buffer is about to be overwritten, so its changes must reach the file first.
    if (!flush()) return false;
    bufStart_ += bufPos_;
    bufPos_ = bufValid_ = 0;
    for (;;) {
        ssize_t n = ::pread(fd_, buf_, bufSize_, off_t(bufStart_));
        if (n < 0) {
            if (errno == EINTR) continue;
            lastError_ = errno;
            return false;
        }
        // At end of file pread returns 0, leaving bufValid_ at 0, which makes read stop.
        bufValid_ = size_t(n);
        return true;
    }
}

size_t BufferedFile::read(void* dest, size_t count) {
    if (fd_ < 0) return 0;
    auto* out = static_cast<unsigned char*>(dest);
    size_t got = 0;
    while (got < count) {
        if (bufPos_ >= bufValid_) {
            // A short count means end of file or a failed read; only a failure sets lastError_.
            if (!fill() || bufValid_ == 0) break;
        }
        size_t n = std::min(count - got, bufValid_ - bufPos_);
        std::memcpy(out + got, buf_ + bufPos_, n);
        bufPos_ += n;
        got += n;
    }
    return got;
}

bool BufferedFile::write(const void* src, size_t count) {
    if (fd_ < 0) {
        lastError_ = EBADF;
        return false;
    }
    auto* in = static_cast<const unsigned char*>(src);
    while (count > 0) {
        // When the buffer is full, a new empty window starts at the current position; nothing is
        // read into it.
        if (bufPos_ >= bufSize_) {
            if (!flush()) return false;
            bufStart_ += bufPos_;
            bufPos_ = bufValid_ = 0;
        }
        size_t n = std::min(count, bufSize_ - bufPos_);
        std::memcpy(buf_ + bufPos_, in, n);
        bufPos_ += n;
        in += n;
        count -= n;
        dirty_ = true;
        dirtyEnd_ = std::max(dirtyEnd_, bufPos_);
        // Extending bufValid_ lets a later seek back into freshly written bytes stay in the window
        // and read them.
        bufValid_ = std::max(bufValid_, bufPos_);
    }
    return true;
}

bool BufferedFile::seek(uint64_t pos) {
    if (fd_ < 0) return false;
    // The end of the valid data is included: with bufStart_ 0 and bufValid_ 100, seek(100) only
    // moves bufPos_, while seek(101) writes back and starts an empty window at 101.
    if (pos >= bufStart_ && pos <= bufStart_ + bufValid_) {
        bufPos_ = size_t(pos - bufStart_);
        return true;
    }
    if (!flush()) return false;
    bufStart_ = pos;
    bufPos_ = bufValid_ = 0;
    return true;
}

int64_t BufferedFile::size() {
    if (fd_ < 0) return -1;
    // fstat cannot see bytes still in the buffer, so they are written first.
    if (!flush()) return -1;
    struct stat st;
    if (::fstat(fd_, &st) != 0) {
        lastError_ = errno;
        return -1;
    }
    return int64_t(st.st_size);
}

bool BufferedFile::close() {
    if (fd_ < 0) return true;
    bool ok = flush();
    // A write-back error takes precedence in lastError_ over a close error.
    if (::close(fd_) != 0 && ok) {
        lastError_ = errno;
        ok = false;
    }
    fd_ = -1;
    std::free(buf_);
    buf_ = nullptr;
    bufSize_ = bufPos_ = bufValid_ = dirtyEnd_ = 0;
    bufStart_ = 0;
    dirty_ = false;
    return ok;
}

}  // namespace krv
