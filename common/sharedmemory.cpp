#include "sharedmemory.h"

#include <cerrno>
#include <climits>

#include <fcntl.h>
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
    const int fd = ::shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        alreadyExisted_ = errno == EEXIST;
        return fail(errno);
    }
    if (::ftruncate(fd, off_t(size)) != 0) {
        const int e = errno;
        ::close(fd);
        ::shm_unlink(object.c_str());
        return fail(e);
    }
    void* view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    const int e = errno;
    ::close(fd);
    if (view == MAP_FAILED) {
        ::shm_unlink(object.c_str());
        return fail(e);
    }
    data_ = static_cast<unsigned char*>(view);
    size_ = size;
    objectName_ = object;
    owner_ = true;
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
    data_ = nullptr;
    size_ = 0;
    objectName_.clear();
    owner_ = false;
}

}  // namespace krv
