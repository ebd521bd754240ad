// Windows path texts and the host file layer.
//
// Data files and settings keep Windows paths as text ("C:\FS2002\Scenery").
// They become host paths here: "\" turns into "/", a drive letter maps
// through the Wine prefix, and a component that does not exist with its exact
// name is looked up case-insensitively, as a Windows file system would.
//
// The second half is the file layer that the settings store and the profile
// files share: whole-file reads with a change stamp, atomic replacement, and
// a writer lock that survives the replacement.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace krv {

// ASCII case folding, as names of files, keys and sections compare.
std::string FoldCase(std::string_view text);
bool EqualNoCase(std::string_view a, std::string_view b);
// TEXT without leading and trailing blanks and tabs.
std::string_view TrimBlanks(std::string_view text);
// The value of a hex digit, -1 for any other character.
int HexDigitValue(char c);

// ---- Windows paths -------------------------------------------------------

// The Wine prefix: $WINEPREFIX when set and not empty, else ~/.wine.
std::filesystem::path WinePrefix();

// True when TEXT starts with a drive letter and a colon ("C:", "d:\x").
bool HasDriveLetter(std::string_view text);

// The host path of the Windows path TEXT.
// - "\" becomes "/".
// - "X:\rest" maps through PREFIX/dosdevices/x: (a link such as ../drive_c,
//   or an absolute one such as "/" for z:); for C: without that link,
//   PREFIX/drive_c is used. "X:rest" counts as "X:\rest".
// - A relative path is put after BASE when BASE is not empty, else it stays
//   relative. A path that is already a host path ("/home/...") stays as is.
// - Every component is then resolved with ResolveCaseInsensitive.
// A drive letter that the prefix does not map leaves the text with "/"
// separators and MAPPED (when given) false; otherwise MAPPED is true.
std::string ToHostPath(std::string_view text, const std::filesystem::path& base = {},
                       const std::filesystem::path& prefix = WinePrefix(), bool* mapped = nullptr);

// PATH when it exists; otherwise the path whose components match PATH's
// case-insensitively (ASCII letters), as far as such components exist, the
// rest of PATH appended unchanged. Never fails; PATH comes back when nothing
// better exists. Among several matches the exact name wins, then the first in
// byte order.
std::string ResolveCaseInsensitive(const std::string& path);

// For display: the Windows form of a host path inside the prefix
// ("<prefix>/drive_c/FS2002" -> "C:\FS2002"), through the prefix's drive
// links; a path outside every drive comes back unchanged.
std::string ToWindowsPath(const std::string& hostPath,
                          const std::filesystem::path& prefix = WinePrefix());

// ---- Host file layer -----------------------------------------------------

// Identity and version of a file, to notice that another writer replaced or
// changed it. Two stamps are equal when the file was not touched in between.
struct FileStamp {
    bool exists = false;
    uint64_t dev = 0, ino = 0, size = 0;
    int64_t mtimeNs = 0, ctimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of PATH now (exists = false when it cannot be examined).
FileStamp StampOf(const std::filesystem::path& path);

// Reads the whole file into OUT and its stamp into STAMP, both from the same
// open file. False with ERR = errno when the file cannot be read (ENOENT when
// it does not exist); OUT is empty then.
bool ReadWholeFile(const std::filesystem::path& path, std::string& out, FileStamp& stamp, int& err);

// Replaces PATH by DATA through WholeFile (wholefile.h): written beside,
// synced and renamed into place. False with ERR = errno on failure; nothing is
// left behind then and PATH is untouched.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view data, int& err);

// Appends DATA to PATH (created when missing) and flushes it to disk.
bool AppendToFile(const std::filesystem::path& path, std::string_view data, int& err);

// Read-modify-write of a shared text file under a FileWriteLock: EDIT gets
// the current contents (empty when the file is new) and fills OUT, or
// returns false with ERR set to cancel. The file is replaced atomically when
// OUT differs. False with ERR on any failure; never throws.
bool UpdateFileLocked(const std::filesystem::path& path,
                      const std::function<bool(const std::string& old, std::string& out, int& err)>& edit,
                      int& err);

// Exclusive writer lock on a file that is replaced by renaming: the lock is
// taken on the file itself (created empty when missing) and taken again when
// another writer replaced the file while we waited. Readers need no lock.
class FileWriteLock {
public:
    FileWriteLock() = default;
    ~FileWriteLock() { release(); }
    FileWriteLock(const FileWriteLock&) = delete;
    FileWriteLock& operator=(const FileWriteLock&) = delete;

    bool acquire(const std::filesystem::path& path, int& err);
    void release();

private:
    int fd_ = -1;
};

}  // namespace krv
