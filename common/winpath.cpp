/*
 * Turns Windows path text into host paths through the Wine prefix's dosdevices links, turns host
 * paths back into Windows form for display, and provides whole-file reads, appends and a writer
 * lock. ToHostPath normalises separators, maps a drive with driveRoot, and resolves what remains
 * with ResolveCaseInsensitive. ToWindowsPath runs the same drive mapping in reverse and picks the
 * deepest drive that holds the path. UpdateFileLocked chains FileWriteLock::acquire,
 * ReadWholeFile, the caller's edit and WriteFileAtomically, in that order.
 */
#include "winpath.h"
#include "wholefile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace krv {

// Only A to Z change. Other bytes, UTF-8 included, pass through, so folding never changes the
// length.
static char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

std::string FoldCase(std::string_view text) {
    std::string s(text);
    for (char& c : s) c = lowerAscii(c);
    return s;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

// Strips only spaces and tabs. The result is a view into the caller's text, so that text must
// outlive it.
std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// An empty WINEPREFIX counts as unset. With HOME also unset or empty, the result is "/.wine".
fs::path WinePrefix() {
    const char* p = std::getenv("WINEPREFIX");
    if (p && *p) return p;
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/") / ".wine";
}

bool HasDriveLetter(std::string_view text) {
    return text.size() >= 2 && text[1] == ':' &&
           ((text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z'));
}

// Uses lstat, so a dangling link counts as existing and is kept as named instead of being searched
// for.
static bool existsNoFollow(const std::string& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

// The host folder of drive LETTER (lower case) in PREFIX.
static bool driveRoot(const fs::path& prefix, char letter, fs::path& root) {
    const fs::path devices = prefix / "dosdevices";
    // The lower-case link name is tried first, then the upper-case one. An entry that is not a
    // link, such as a plain directory, is itself the root.
    for (char l : {letter, char(letter - 'a' + 'A')}) {
        const fs::path link = devices / std::string{l, ':'};
        std::error_code ec;
        const fs::file_status st = fs::symlink_status(link, ec);
        if (ec || !fs::exists(st)) continue;
        if (fs::is_symlink(st)) {
            fs::path target = fs::read_symlink(link, ec);
            if (ec) continue;
            // A relative target is taken from dosdevices. For example, "/p/dosdevices" with target
            // "../drive_c" becomes "/p/drive_c" after lexical normalisation.
            root = (target.is_absolute() ? target : devices / target).lexically_normal();
        } else {
            root = link;
        }
        return true;
    }
    // Without any link, only C falls back to drive_c. Every other letter stays unmapped.
    if (letter == 'c') {
        root = prefix / "drive_c";
        return true;
    }
    return false;
}

std::string ToHostPath(std::string_view text, const fs::path& base, const fs::path& prefix,
                       bool* mapped) {
    std::string s(text);
    std::replace(s.begin(), s.end(), '\\', '/');
    bool ok = true;
    std::string host;
    if (HasDriveLetter(s)) {
        size_t restAt = 2;
        while (restAt < s.size() && s[restAt] == '/') ++restAt;
        fs::path root;
        if (driveRoot(prefix, lowerAscii(s[0]), root)) {
            host = root.string();
            if (restAt < s.size()) {
                // This avoids a double slash when the root is "/", as for a link to "/": "Z:\etc"
                // becomes "/etc". A bare "C:" yields the root with no trailing slash.
                if (host.empty() || host.back() != '/') host += '/';
                host += s.substr(restAt);
            }
        } else {
            ok = false;
            host = s;
        }
    } else if (s.size() >= 2 && s[0] == '/' && s[1] == '/') {
        ok = false;  // a network share: nothing on this host stands for it
        host = s;
    } else if (!s.empty() && s[0] != '/' && !base.empty()) {
        host = base.string();
        if (host.back() != '/') host += '/';
        host += s;
    } else {
        host = s;
    }
    if (mapped) *mapped = ok;
    // Unmapped text is returned without resolution, since its components name nothing on this
    // host.
    return ok ? ResolveCaseInsensitive(host) : host;
}

// Empty components are dropped ("a//b" becomes "a/b"), and a leading and a trailing slash are
// remembered. For each component the exact name is tried first, and only when it is missing is the
// directory scanned. For example, if "/d/Docs" is missing while "DOCS" and "docs" both exist,
// "DOCS" is chosen because it is lower in byte order. The first component with no match, or whose
// directory cannot be opened, ends the scan.
std::string ResolveCaseInsensitive(const std::string& path) {
    if (path.empty() || existsNoFollow(path)) return path;
    const bool absolute = path[0] == '/';
    const bool trailing = path.back() == '/';
    std::vector<std::string> parts;
    for (size_t i = 0; i < path.size();) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        if (j > i) parts.emplace_back(path, i, j - i);
        i = j + 1;
    }
    std::string cur = absolute ? "/" : "";
    size_t i = 0;
    for (; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (part != "." && part != ".." && !existsNoFollow(cur + part)) {
            // A relative path starts in the working directory, since cur is still empty.
            DIR* dir = ::opendir(cur.empty() ? "." : cur.c_str());
            if (!dir) break;
            std::string best;
            while (const dirent* e = ::readdir(dir)) {
                const std::string_view name(e->d_name);
                if (EqualNoCase(name, part) && (best.empty() || name < best)) best = name;
            }
            ::closedir(dir);
            if (best.empty()) break;
            cur += best + "/";
            continue;
        }
        cur += part + "/";
    }
    for (; i < parts.size(); ++i) cur += parts[i] + "/";
    // Removes the slash added after the last component unless the input ended with one. The size
    // check keeps the lone root "/".
    if (!trailing && cur.size() > 1) cur.pop_back();
    return cur;
}

// True when PATH lies inside ROOT (both normalised absolute paths); REST gets
// the part below ROOT.
static bool under(const fs::path& path, const fs::path& root, fs::path& rest) {
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        // Iterating a path that ends in a separator yields an empty final element.
        if (r->empty()) continue;  // trailing separator of ROOT
        if (p == path.end() || *p != *r) return false;
    }
    rest.clear();
    // A path equal to ROOT leaves REST empty.
    for (; p != path.end(); ++p) rest /= *p;
    return true;
}

std::string ToWindowsPath(const std::string& hostPath, const fs::path& prefix) {
    std::error_code ec;
    // The input is made absolute against the working directory and resolved through links, so it
    // compares with roots resolved the same way. On error the text is returned as given.
    const fs::path path = fs::weakly_canonical(fs::absolute(hostPath, ec), ec);
    if (ec) return hostPath;
    size_t bestLength = 0;
    std::string best;
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        fs::path root;
        if (!driveRoot(prefix, letter, root)) continue;
        root = fs::weakly_canonical(root, ec);
        if (ec) continue;
        fs::path rest;
        const size_t length = root.string().size();
        // The longest containing root wins, so a path under drive_c maps to C: rather than to a
        // drive linked to "/". When two roots have equal length, the earlier letter is kept.
        if (!under(path, root, rest) || (!best.empty() && length <= bestLength)) continue;
        bestLength = length;
        // A path equal to the root gives "C:\" with an empty rest.
        best = std::string{char(letter - 'a' + 'A'), ':', '\\'} + rest.string();
    }
    if (best.empty()) return hostPath;
    std::replace(best.begin(), best.end(), '/', '\\');
    return best;
}

// ---- Host file layer -----------------------------------------------------

static FileStamp stampFrom(const struct stat& st) {
    FileStamp s;
    s.exists = true;
    s.dev = uint64_t(st.st_dev);
    s.ino = uint64_t(st.st_ino);
    s.size = uint64_t(st.st_size);
    // Nanosecond times let writes within the same second still give different stamps. ctime also
    // changes on metadata changes and renames.
    s.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.ctimeNs = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}

// stat follows links. Any failure gives the default stamp, which equals every other failed stamp.
FileStamp StampOf(const fs::path& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return {};
    return stampFrom(st);
}

// The stamp comes from fstat on the descriptor being read, so it describes the file actually read
// even if another is renamed over PATH meanwhile. Reading continues until read returns 0 instead
// of trusting st_size, and EINTR is retried.
bool ReadWholeFile(const fs::path& path, std::string& out, FileStamp& stamp, int& err) {
    out.clear();
    stamp = {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        err = errno;
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        err = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        return false;
    }
    stamp = stampFrom(st);
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            ::close(fd);
            out.clear();
            return false;
        }
        out.append(buf, size_t(n));
    }
    ::close(fd);
    return true;
}

// Partial writes continue from where they stopped. On failure errno is left for the caller.
static bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(size_t(n));
    }
    return true;
}

bool WriteFileAtomically(const fs::path& path, std::string_view data, int& err) {
    return WriteWholeFile(path, data, err);
}

// O_APPEND puts each write at the current end even with other appenders. Data is synced before
// close, and a close error is reported only when no earlier step failed.
bool AppendToFile(const fs::path& path, std::string_view data, int& err) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        err = errno;
        return false;
    }
    bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
    if (!ok) err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    return ok;
}

// O_CREAT supplies a file to lock when none exists. flock blocks until the lock is exclusive. The
// locked descriptor's device and inode are then compared with what PATH names now. A mismatch, or
// PATH having vanished, means the file was replaced, so the loop reopens; after 1000 tries it
// gives EAGAIN.
bool FileWriteLock::acquire(const fs::path& path, int& err) {
    release();
    // A writer that held the lock may have renamed a new file over PATH while
    // we waited; the lock on the old file then protects nothing, so try again.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            err = errno;
            return false;
        }
        int rc;
        while ((rc = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (rc != 0) {
            err = errno;
            ::close(fd);
            return false;
        }
        struct stat held, now;
        if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &now) == 0 &&
            held.st_dev == now.st_dev && held.st_ino == now.st_ino) {
            fd_ = fd;
            return true;
        }
        ::close(fd);
    }
    err = EAGAIN;
    return false;
}

bool UpdateFileLocked(const fs::path& path,
                      const std::function<bool(const std::string& old, std::string& out, int& err)>& edit,
                      int& err) {
    try {
        FileWriteLock lock;
        std::string old, out;
        FileStamp stamp;
        // Reading after locking lets EDIT see the last writer's content. The acquire creates a
        // missing file, so a new file reads as empty.
        if (!lock.acquire(path, err) || !ReadWholeFile(path, old, stamp, err) || !edit(old, out, err)) return false;
        // Unchanged output writes nothing and leaves the stamp as it was. The lock is released by
        // its destructor, after the write.
        return out == old || WriteFileAtomically(path, out, err);
    } catch (...) {
        // Any exception, from allocation or from EDIT, is reported as ENOMEM.
        err = ENOMEM;
        return false;
    }
}

// Safe to call repeatedly: fd_ of -1 means no lock is held.
void FileWriteLock::release() {
    if (fd_ >= 0) {
        ::close(fd_);  // closing drops the lock
        fd_ = -1;
    }
}

}  // namespace krv
