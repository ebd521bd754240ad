// Small helpers shared by the fuzz targets of configuration and map files:
// a scratch folder made once per process and the writing of an input into a
// file of it.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace krvfuzz {

// A new folder under /tmp ("/tmp/krvfuzz-NAME-XXXXXX"); aborts when it cannot
// be made, as nothing could be fuzzed then.
inline std::string scratchFolder(const char* name) {
    std::string pattern = std::string("/tmp/krvfuzz-") + name + "-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    return pattern;
}

// Replaces PATH by SIZE bytes at DATA (truncating it first).
inline void writeInput(const std::string& path, const uint8_t* data, size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror(path.c_str());
        std::abort();
    }
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) std::abort();
        done += size_t(n);
    }
    ::close(fd);
}

// True for about one input in K, always the same ones (a hash of the bytes).
// The steps that write files and flush them to disk run only for those, so
// that the rest of the reading gets most of the time.
inline bool oneIn(unsigned k, const uint8_t* data, size_t size) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
    return h % k == 0;
}

// The whole contents of PATH (empty when it cannot be read).
inline std::string readFile(const std::string& path) {
    std::string out;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return out;
    char buf[65536];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
    ::close(fd);
    return out;
}

}  // namespace krvfuzz
