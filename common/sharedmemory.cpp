#include "sharedmemory.h"

#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace krv {

std::string SharedMemoryObjectName(std::string_view name) {
    if (name.empty()) return {};
    std::string out = "/";
    for (char c : name) {
        switch (c) {
        case '%': out += "%25"; break;
        case '/': out += "%2F"; break;
        case ':': out += "%3A"; break;
        case '\0': return {};
        default: out += c;
        }
    }
    // The name without its "/" must be a file name.
    if (out.size() - 1 > NAME_MAX) return {};
    return out;
}

namespace {

// A block whose creator is gone: nobody holds the creator's lock on it. Such
// a block is left behind when its creator was killed; the name then means
// nothing any more, as a mapping that dies with its last process.
bool isOrphan(int fd) {
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) return false;
    ::flock(fd, LOCK_UN);
    return true;
}

// Removes an orphaned block of that object name; true when the name is free
// now (removed, or gone meanwhile).
bool reclaimOrphan(const std::string& object) {
    const int fd = ::shm_open(object.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) return errno == ENOENT;
    bool freed = false;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        ::shm_unlink(object.c_str());
        freed = true;
    }
    ::close(fd);
    return freed;
}

}  // namespace

SharedMemory::~SharedMemory() { Close(); }

bool SharedMemory::fail(int error) {
    error_ = error ? error : EINVAL;
    return false;
}

bool SharedMemory::Create(std::string_view name, size_t size) {
    Close();
    alreadyExisted_ = false;
    const std::string object = SharedMemoryObjectName(name);
    if (object.empty() || size == 0) return fail(EINVAL);
    int fd = ::shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    int err = errno;
    if (fd < 0 && err == EEXIST && reclaimOrphan(object)) {
        fd = ::shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        err = errno;
    }
    if (fd < 0) {
        alreadyExisted_ = err == EEXIST;
        return fail(err);
    }
    // The creator holds this lock while the block lives: it tells openers,
    // and later creators, that the block has an owner.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd, off_t(size)) != 0) {
        const int e = errno;
        ::close(fd);
        ::shm_unlink(object.c_str());
        return fail(e);
    }
    void* view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    const int e = errno;
    if (view == MAP_FAILED) {
        ::close(fd);
        ::shm_unlink(object.c_str());
        return fail(e);
    }
    data_ = static_cast<unsigned char*>(view);
    size_ = size;
    objectName_ = object;
    owner_ = true;
    lockFd_ = fd;
    error_ = 0;
    return true;
}

bool SharedMemory::Open(std::string_view name, size_t size) {
    Close();
    alreadyExisted_ = false;
    const std::string object = SharedMemoryObjectName(name);
    if (object.empty() || size == 0) return fail(EINVAL);
    const int fd = ::shm_open(object.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) return fail(errno);
    if (isOrphan(fd)) {
        ::close(fd);
        return fail(ENOENT);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size < 0 || size_t(st.st_size) != size) {
        ::close(fd);
        return fail(EINVAL);
    }
    void* view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    const int e = errno;
    ::close(fd);
    if (view == MAP_FAILED) return fail(e);
    data_ = static_cast<unsigned char*>(view);
    size_ = size;
    objectName_ = object;
    owner_ = false;
    error_ = 0;
    return true;
}

void SharedMemory::Close() {
    if (data_) ::munmap(data_, size_);
    if (owner_ && !objectName_.empty()) ::shm_unlink(objectName_.c_str());
    if (lockFd_ >= 0) ::close(lockFd_);
    lockFd_ = -1;
    data_ = nullptr;
    size_ = 0;
    objectName_.clear();
    owner_ = false;
}

}  // namespace krv
