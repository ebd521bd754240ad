/*
 * Finds where the simulators keep their scenery, turns a scenery library into parallel lists of
 * titles and path masks, and walks area folders for BGL files. Simulator folders come from
 * registry values through krv::Settings. The "Area." sections of a "scenery.cfg" are read through
 * krv::Profile, and their Local or Remote paths are rewritten against the library's folder or the
 * CD folder. VIS files are parsed byte by byte into VisAreaRecord entries. Both folder walks use
 * one FolderWalk per call, so each folder is listed once and links back into the tree cannot make
 * the recursion endless.
 */
#include "scenerylib.h"

#include "bglscan.h"
#include "profile.h"
#include "scenerypath.h"
#include "settings.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

constexpr const char* kFs2000Key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Microsoft Games\\Flight Simulator\\7.0";
constexpr const char* kFs2002Key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Microsoft Games\\Flight Simulator\\8.0";
constexpr const char* kFs98Key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Microsoft Games\\Flight Simulator\\6.1";
constexpr const char* kFs98OldKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Games\\Flight Simulator\\6.0";

constexpr const char* kMissingBstInfo = "Missing BstInfo File: This directory might fail scan!";

// A value that is not set gives an empty string, which the Fs*Folder callers treat as "not
// installed".
std::string simulatorValue(const char* key, const char* name) {
    return krv::Settings::Instance().readWithFallback(key, name).value_or(std::string());
}

bool endsWithSeparator(const std::string& s) { return !s.empty() && (s.back() == '\\' || s.back() == '/'); }

// A "\" between FOLDER and what follows, unless FOLDER already ends in one.
std::string withBackslash(const std::string& folder) {
    // Example: "c:\fs" gives "c:\fs\", while "c:\fs\" and "/games/" come back unchanged.
    return endsWithSeparator(folder) ? folder : folder + "\\";
}

std::string trimBlanks(const std::string& s) {
    // Every byte up to 32 (space and the control characters) counts as blank at either end, so an
    // all-blank text gives "".
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
    return s.substr(b, e - b);
}

bool readWhole(const std::string& path, std::string& out) {
    // The file is read in binary mode, so no line-end translation moves the byte offsets that
    // ReadVisFile relies on; false when it cannot be opened or a read error sets badbit.
    std::ifstream in(HostPath(path), std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

// "[FS2000CD]\Scenery\Xyz": a folder on the simulator's CD.
std::string remoteAreaPath(std::string path) {
    path = trimBlanks(path);
    // Only texts opening with "[fs2" are CD paths, with f and s in either case because OR-ing 0x20
    // folds ASCII letters to lower case; any other text comes back trimmed but otherwise
    // unchanged.
    if (path.size() < 4 || path[0] != '[' || (path[1] | 0x20) != 'f' || (path[2] | 0x20) != 's' ||
        path[3] != '2')
        return path;
    const size_t open = path.find(']');
    if (open == std::string::npos) return path;
    // Example: "[FS2000CD]\Scenery\Xyz" leaves "\Scenery\Xyz" after the first "]", its leading "\"
    // is dropped, and the result is the CD folder, a "\", then "Scenery\Xyz".
    std::string rest = path.substr(open + 1);
    const size_t close = rest.find(']');
    // A second "]" ends the path there, and the spaces before it are trimmed next.
    if (close != std::string::npos) rest.resize(close);
    while (!rest.empty() && rest.back() == ' ') rest.pop_back();
    if (!rest.empty() && rest[0] == '\\') rest.erase(0, 1);
    return withBackslash(Fs2000CdFolder()) + rest;
}

// A "Local" path: "\x" is on the drive of the library file, "x\y" relative
// to its folder; anything else stays.
std::string localAreaPath(const std::string& path, const std::string& cfgFolder) {
    if (!path.empty() && path[0] == '\\') {
        const size_t first = path.find_first_not_of('\\');
        // Example: "\\scenery\x" with cfgFolder "c:\fs" gives "c:\scenery\x", because all leading
        // backslashes collapse into one. When krv::HasDriveLetter rejects cfgFolder, the result is
        // rooted with a bare "\".
        const std::string drive = krv::HasDriveLetter(cfgFolder) ? cfgFolder.substr(0, 2) : std::string();
        return drive + "\\" + (first == std::string::npos ? std::string() : path.substr(first));
    }
    // A one-character text, or one whose second character is neither ":" nor "\", is joined to the
    // library's folder: "scenery\x" with "c:\fs" gives "c:\fs\scenery\x". A text such as "c:\x"
    // keeps its drive and is returned as it is.
    if (path.size() < 2 || (path[1] != ':' && path[1] != '\\')) return withBackslash(cfgFolder) + path;
    return path;
}

template <size_t N> void setText(char (&field)[N], const std::string& text) {
    // At most N-1 bytes are copied and the rest is zero-filled, so the field always ends in NUL;
    // for example, a 600-byte text in a 512-byte field keeps 511 bytes.
    const size_t n = text.size() < N - 1 ? text.size() : N - 1;
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, N - n);
}

void walkArea(const std::string& directory, FolderWalk& walk,
              const std::function<void(const std::string&)>& fileFound) {
    std::vector<std::string> folders, files;
    // The folder is listed under its lower-cased name. A folder that cannot be listed, or that
    // this walk has already listed, ends the branch without a call.
    if (!walk.list(LowerAscii(directory), folders, files)) return;
    // The files of every subfolder reach FILEFOUND before the folder's own files do.
    for (const std::string& sub : folders) walkArea(directory + sub + "\\", walk, fileFound);
    for (const std::string& file : files) fileFound(directory + LowerAscii(file));
}

void findBglFiles(TBglScanObject& scanner, const std::string& folder, FolderWalk& walk,
                  std::vector<std::string>& list, std::vector<std::string>* hostPaths,
                  const TBglScanObject::BglFileTest& test) {
    // The event fires for every folder entered, including one that then cannot be listed.
    if (scanner.OnBglFindEvent) scanner.OnBglFindEvent(&scanner, folder);
    std::vector<std::string> folders, files;
    std::string hostFolder;
    if (!walk.list(folder, folders, files, &hostFolder)) return;
    // list always sets hostFolder to at least ".", so back() has a character to read; the "/" lets
    // a file name be appended directly.
    if (hostFolder.back() != '/') hostFolder += '/';
    // A host folder ("/games/fs2002") goes on with "/", a Windows one with "\".
    const bool host = folder.find('/') != std::string::npos && folder.find('\\') == std::string::npos;
    const std::string prefix = host ? (endsWithSeparator(folder) ? folder : folder + "/") : withBackslash(folder);
    for (const std::string& sub : folders) findBglFiles(scanner, prefix + sub, walk, list, hostPaths, test);
    // The files are opened relative to their folder for the test.
    struct Folder {
        // Holds an O_PATH handle on the folder for the test, and the destructor closes it when the
        // function returns. Without a test, or with no files, no handle is opened and fd stays -1.
        int fd;
        ~Folder() {
            if (fd >= 0) ::close(fd);
        }
    } const folderFd{test && !files.empty() ? ::open(hostFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC) : -1};
    for (const std::string& file : files) {
        const std::string path = LowerAscii(prefix + file);
        // The file as the listing found it: no search for its name's case.
        const std::string host = hostFolder + file;
        // Any path containing "worldlc" or "seasons" is skipped before its header is looked at.
        // With a test, it decides from the lower-cased path, the host path, the folder handle and
        // the bare name; otherwise HasExtendedHeaderAt checks the host file.
        if (path.find("worldlc") == std::string::npos && path.find("seasons") == std::string::npos &&
            (test ? test(path, host, folderFd.fd, file) : HasExtendedHeaderAt(host))) {
            // LIST gets the lower-cased path, and HOSTPATHS, when given, gets the host path at the
            // same index.
            list.push_back(path);
            if (hostPaths) hostPaths->push_back(host);
        }
    }
}

}  // namespace

std::string Fs2000Folder() { return simulatorValue(kFs2000Key, "path"); }
std::string Fs2000CdFolder() { return simulatorValue(kFs2000Key, "CdPath"); }
std::string Fs2002Folder() { return simulatorValue(kFs2002Key, "EXE path"); }
std::string Fs98Folder() {
    // The 6.1 key is asked first, and the older 6.0 key is read only when that gives nothing.
    std::string folder = simulatorValue(kFs98Key, "InstalledTo");
    return folder.empty() ? simulatorValue(kFs98OldKey, "InstalledTo") : folder;
}

void ReadSceneryCfgAreas(const std::string& cfgPath, SceneryAreaList& areas) {
    areas.Clear();
    // The library's folder is everything before the last "\" or "/"; a bare file name leaves it
    // empty.
    const size_t cut = cfgPath.find_last_of("\\/");
    const std::string cfgFolder = cut == std::string::npos ? std::string() : cfgPath.substr(0, cut);
    krv::Profile cfg(HostPath(cfgPath));
    for (const std::string& section : cfg.sections()) {
        // Section names are matched case-insensitively and anywhere in the name, so "Area.001" and
        // "AREA.12" both count.
        if (LowerAscii(section).find("area.") == std::string::npos) continue;
        std::string path = cfg.readString(section, "Local");
        const std::string title = cfg.readString(section, "Title");
        // A section's Local value wins; only when it is empty is Remote read, and that path then
        // goes through the CD rewrite.
        const bool remote = path.empty();
        if (remote) path = cfg.readString(section, "Remote");
        if (path.empty() || title.empty()) continue;
        path = remote ? remoteAreaPath(path) : localAreaPath(path, cfgFolder);
        // A path containing "scenedb" takes its BGL files from its "scenery" subfolder:
        // "c:\fs\scenedb\x" becomes "c:\fs\scenedb\x\scenery\*.bgl".
        const bool scenedb = LowerAscii(path).find("scenedb") != std::string::npos;
        // Title and mask are pushed together, so the two lists stay index-aligned for the wizard's
        // check boxes.
        areas.Titles.push_back(title);
        areas.AreaPaths.push_back(withBackslash(path) + (scenedb ? "scenery\\*.bgl" : "*.bgl"));
    }
}

// ---- VIS files ----------------------------------------------------------------

int32_t TVisFileScanEngine::ReadVisFile(const std::string& path) {
    // Areas is emptied first, so a failed read leaves no areas behind.
    Areas.clear();
    std::string bytes;
    if (!readWhole(path, bytes)) return -1;
    const ByteView v(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    constexpr int64_t kHeader = 36;
    // -2 when the file is shorter than the 36-byte header or the word at offset 2 is not the mark.
    if (!v.has(0, kHeader) || v.u16(2) != 0x524D) return -2;  // "MR"
    // The word at 0 bounds both lists, and the words at 10 and 12 are where they start; startB of
    // 0 means there is no second list.
    const int64_t end = v.u16(0), startA = v.u16(10), startB = v.u16(12);

    // Each entry starts with byte 1; any other byte is stepped over.
    auto walk = [&](int64_t from, int64_t to, auto&& entry) {
        // The end is clamped to the file size. Every entry handler returns a position at least 3
        // past its marker, so the loop always moves on.
        to = std::min(to, v.size());
        for (int64_t pos = from; pos < to;) {
            if (v.u8(pos) != 1) {
                ++pos;
                continue;
            }
            pos = entry(pos);
        }
    };
    // A text and the position after its NUL (a text cut by the end of the
    // file ends there).
    auto text = [&](int64_t& pos) {
        std::string s = v.text(pos);
        // The position moves past the text and its NUL: "ab" read at 10 leaves pos at 13.
        pos += int64_t(s.size()) + 1;
        return s;
    };

    // List A runs up to list B when B starts after it, and otherwise up to the header's end word.
    walk(startA, startB > startA ? startB : end, [&](int64_t pos) {
        VisAreaRecord r{};
        r.Used = 1;
        // An entry in list A holds the marker, Byte1 and Byte2, then the path (with "=:\=\"
        // expanded) and the title, each ending in NUL.
        r.Byte1 = v.u8(pos + 1);
        r.Byte2 = v.u8(pos + 2);
        pos += 3;
        setText(r.Path, ExpandFsPath(text(pos)));
        setText(r.Title, text(pos));
        Areas.push_back(r);
        return pos;
    });
    if (startB != 0) {
        walk(startB, end, [&](int64_t pos) {
            VisAreaRecord r{};
            r.Used = 1;
            // An entry in list B holds the marker and Byte2, then four skipped bytes, then the
            // area folder and the folder whose BSTINFO file gives the title.
            r.Byte2 = v.u8(pos + 1);
            pos += 6;
            // The folder becomes a mask: "c:\x" gives "c:\x\*.bgl".
            setText(r.Path, withBackslash(text(pos)) + "*.bgl");
            setText(r.Title, ReadBstInfoTitle(text(pos)));
            Areas.push_back(r);
            return pos;
        });
    }
    return 0;
}

std::string TVisFileScanEngine::ExpandFsPath(const std::string& path) {
    // Only a text opening with the five characters "=:\=\" is rewritten: "=:\=\Scenery\*.bgl" with
    // FsFolder "c:\fs98" becomes "c:\fs98\Scenery\*.bgl". With neither FsFolder nor a registry
    // folder, the text stays as it is.
    if (path.compare(0, 5, "=:\\=\\") != 0) return path;
    const std::string folder = FsFolder.empty() ? Fs98Folder() : FsFolder;
    return folder.empty() ? path : withBackslash(folder) + path.substr(5);
}

std::string TVisFileScanEngine::ReadBstInfoTitle(const std::string& directory) {
    std::string folder = directory;
    // The last character is dropped and withBackslash puts a "\" back, so "c:\a\" looks for
    // "c:\a\BSTINFO".
    if (!folder.empty()) folder.pop_back();
    std::string bytes;
    if (!readWhole(withBackslash(folder) + "BSTINFO", bytes)) return kMissingBstInfo;
    const ByteView v(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    // The title is the NUL-terminated text from byte 24 on. An unreadable file and a blank title
    // both give kMissingBstInfo.
    const std::string title = v.text(24);
    return trimBlanks(title).empty() ? kMissingBstInfo : title;
}

void ReadVisAreas(const std::string& visPath, SceneryAreaList& areas, const std::string& fsFolder) {
    areas.Clear();
    TVisFileScanEngine vis;
    vis.FsFolder = fsFolder;
    // The result code is not looked at, so an unreadable or foreign file simply yields no areas.
    vis.ReadVisFile(visPath);
    for (const VisAreaRecord& r : vis.Areas) {
        areas.AreaPaths.push_back(r.Path);
        areas.Titles.push_back(r.Title);
    }
}

// ---- folder walks ------------------------------------------------------------------

void ScanDirectory(const std::string& directory, const std::function<void(const std::string&)>& fileFound,
                   FolderListingCache* listings) {
    // Each call starts a fresh walk with an empty seen set, while LISTINGS, when given, carries
    // folder listings across calls.
    FolderWalk walk(listings);
    walkArea(directory, walk, fileFound);
}

void TBglScanObject::FindBglFiles(const std::string& folder, std::vector<std::string>& list) {
    FolderWalk walk;
    // Without a test, each file is judged by HasExtendedHeaderAt, and no host paths are collected.
    findBglFiles(*this, folder, walk, list, nullptr, nullptr);
}

void TBglScanObject::FindBglFilesWithHostPaths(const std::string& folder, std::vector<std::string>& list,
                                               std::vector<std::string>& hostPaths, const BglFileTest& test) {
    FolderWalk walk;
    findBglFiles(*this, folder, walk, list, &hostPaths, test);
}
