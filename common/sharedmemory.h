// Named shared memory between processes (the named page-file mappings of
// the design), over POSIX shared memory objects.
//
// A design name may hold any character; POSIX wants one leading "/" and no
// other. The object name is "/" followed by the name with "%", "/" and ":"
// written as "%25", "%2F" and "%3A", so that different names never meet.
// Objects are made for the user only (mode 0600). The creator removes the
// name when it closes; an opener only maps what is there.
//
// A named mapping of the design dies with the last process that holds it;
// a POSIX object outlives a creator that was killed. So the creator holds a
// lock on its block for as long as it lives: a block nobody holds the lock
// of is an orphan, which Open treats as missing and Create replaces.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace krv {

// The POSIX object name of the design name NAME ("" when it would be too
// long for the system, or NAME is empty).
std::string SharedMemoryObjectName(std::string_view name);

class SharedMemory {
public:
    SharedMemory() = default;
    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    // Makes a new block NAME of SIZE bytes, zero-filled, mapped for reading
    // and writing. False when it could not be made, among others when a
    // block of that name exists already (alreadyExisted() is then true).
    bool Create(std::string_view name, size_t size);
    // Maps the existing block NAME for reading and writing; false when there
    // is none, or when it is not exactly SIZE bytes long.
    bool Open(std::string_view name, size_t size);
    // Unmaps the block; the creator also removes its name.
    void Close();

    bool isOpen() const { return data_ != nullptr; }
    unsigned char* data() const { return data_; }
    size_t size() const { return size_; }
    bool alreadyExisted() const { return alreadyExisted_; }
    // The system's error code of the last failure (0 after a success).
    int lastError() const { return error_; }

private:
    bool fail(int error);

    unsigned char* data_ = nullptr;
    size_t size_ = 0;
    std::string objectName_;
    bool owner_ = false;
    int lockFd_ = -1;  // the creator's descriptor, holding its lock
    bool alreadyExisted_ = false;
    int error_ = 0;
};

}  // namespace krv
