// A file with one read/write buffer, as the engine uses for its binary files:
// reads refill the buffer from the file position, writes collect in it and are
// written back when the window moves, on a size query and on close.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace krv {

class BufferedFile {
public:
    enum Access : unsigned { Read = 1, Write = 2, ReadWrite = 3 };
    enum Creation { OpenExisting, CreateAlways, OpenAlways };

    static constexpr size_t kMaxBuffer = 65533;

    BufferedFile() = default;
    ~BufferedFile();
    BufferedFile(const BufferedFile&) = delete;
    BufferedFile& operator=(const BufferedFile&) = delete;

    // Opens PATH; the buffer is BUFFERSIZE bytes, capped at kMaxBuffer.
    // SEQUENTIAL passes the sequential-scan hint to the system.
    bool open(const std::string& path, unsigned access, Creation creation, size_t bufferSize,
              bool sequential = false);
    bool isOpen() const { return fd_ >= 0; }

    // Reads up to COUNT bytes; returns the number of bytes read.
    size_t read(void* dest, size_t count);
    // Writes COUNT bytes; false (and lastError()) when the system refused.
    bool write(const void* src, size_t count);
    // Moves to the absolute position POS.
    bool seek(uint64_t pos);
    uint64_t position() const { return bufStart_ + bufPos_; }
    // Size of the file, after writing back what the buffer holds.
    int64_t size();
    // Writes back, closes; false when writing back or closing failed.
    bool close();

    // The system error code of the last failed operation (0 when none).
    int lastError() const { return lastError_; }

private:
    bool flush();
    bool fill();

    int fd_ = -1;
    unsigned char* buf_ = nullptr;
    size_t bufSize_ = 0;
    uint64_t bufStart_ = 0;  // file position of buf_[0]
    size_t bufPos_ = 0;      // position inside the buffer
    size_t bufValid_ = 0;    // valid bytes in the buffer
    bool dirty_ = false;
    size_t dirtyEnd_ = 0;    // highest buffer position written
    int lastError_ = 0;
};

}  // namespace krv
