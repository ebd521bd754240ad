// A file written whole or not at all. The new contents go into a temporary
// file beside the target (same folder, so the same file system); commit()
// flushes and checks every step, syncs the data to disk, renames the
// temporary file over the target and syncs the folder. Any failure, or
// destruction without commit(), removes the temporary file and leaves the
// target as it was: a crash or a full disk never leaves a half-written file
// where a good one stood.
//
// Writers use whichever handle suits them, one at a time:
//   - write() on the helper itself (plain bytes, each result checked);
//   - fd(), for code that writes a descriptor (pwritev and the like);
//   - stream(), a FILE* owned by the helper (closed by commit());
//   - tempPath(), for code that opens the file by name (BufferedFile, an
//     outside library); such a writer closes its own handle and reports a
//     failure through fail() before commit().
//
// A target that is a symbolic link is followed: the file it points to gets
// the new contents and the link stays. The target's permission bits are kept;
// a new file gets 0644 less the process's umask. A target that is a device,
// pipe or socket is never replaced: it is written in place (tempPath() is
// the target then, and commit() only checks the writing and the close).
#pragma once
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace krv {

class WholeFile {
public:
    WholeFile() = default;
    // Same as open(TARGET); check ok() afterwards.
    explicit WholeFile(const std::filesystem::path& target) { open(target); }
    ~WholeFile() { discard(); }
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // Creates the temporary file for TARGET (discarding one still open).
    // False with error() set when the folder does not take it.
    bool open(const std::filesystem::path& target);

    bool isOpen() const { return fd_ >= 0; }
    // True while nothing has failed since open().
    bool ok() const { return fd_ >= 0 && error_ == 0; }

    // The file that will be replaced (after following a link) and the
    // temporary file that is being written.
    const std::filesystem::path& target() const { return target_; }
    const std::string& tempPath() const { return temp_; }

    int fd() const { return fd_; }
    // A stream on the temporary file, made on first use; nullptr when it
    // cannot be made (error() says why). Do not fclose() it.
    std::FILE* stream();

    // Writes all of DATA at the current position; false (error() set) when
    // the system refuses or an earlier step failed.
    bool write(const void* data, size_t size);
    bool write(std::string_view data) { return write(data.data(), data.size()); }

    // Records a failure of a writer using its own handle (the first one
    // counts); commit() then discards. ERR 0 stands for EIO.
    void fail(int err);

    // Flushes, syncs, closes and renames over the target, then syncs the
    // folder. False with error() set when any step failed; the temporary
    // file is gone then and the target untouched.
    bool commit();
    // Drops the temporary file; the target stays as it was.
    void discard();

    // errno of the first failure (0 when none) and its text.
    int error() const { return error_; }
    std::string message() const;

private:
    void closeHandles(bool checked);

    std::filesystem::path target_;
    std::string temp_;
    int fd_ = -1;
    std::FILE* stream_ = nullptr;
    int error_ = 0;
    bool inPlace_ = false;  // a device or pipe written directly
};

// The one-call form: replaces PATH by DATA as above. False with ERR = errno
// on failure (nothing left behind, PATH untouched).
bool WriteWholeFile(const std::filesystem::path& path, std::string_view data, int& err);

}  // namespace krv
