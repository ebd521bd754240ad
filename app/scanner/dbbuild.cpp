/*
 * Runs a database build: the checked scenery areas are walked, each file is scanned or taken from
 * the previous build's index, and the navaid records go into a temporary file that replaces the
 * target only when complete. Run sets up the previous index, the folder listing cache, the
 * temporary file and an error handler that collects the scanner's reports into ErrorLines. It then
 * calls RunBuild, which may enter the simulator folder and calls walkAreas, which hands each file
 * to FileFinderFileFound. Each scanned file is recorded first and then played into the output, so
 * new files and reused ones take the same path. PathSet keeps each lower-cased path once.
 */
#include "dbbuild.h"

#include "numtext.h"
#include "scenerypath.h"
#include "shell/textformat.h"
#include "wholefile.h"
#include "winpath.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    // With an empty FROM the search would find a match at every position and never end.
    if (from.empty()) return text;
    // The next search starts after the inserted text, so a TO that contains FROM is not replaced
    // again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The folder part of an area mask: up to and including its last separator.
std::string maskFolder(const std::string& mask) {
    const size_t cut = mask.find_last_of("\\/");
    // "C:\FS\Scenery\*.bgl" gives "C:\FS\Scenery\". A mask without a separator gives an empty
    // folder, which listFolderFiles reads as ".".
    return cut == std::string::npos ? std::string() : mask.substr(0, cut + 1);
}

// Every file (not folder) of FOLDER, in name order, handed to FOUND as FOLDER
// followed by the name. Subfolders are not entered.
void listFolderFiles(const std::string& folder, const std::function<void(const std::string&)>& found) {
    const std::string host = HostPath(folder);
    const std::string dirPath = host.empty() ? "." : host;
    DIR* dir = ::opendir(dirPath.c_str());
    if (!dir) return;
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        // stat follows links, so a link to a file is listed and a link to a folder is not.
        if (::stat((dirPath + "/" + name).c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) names.push_back(name);
    }
    ::closedir(dir);
    // Sorted by byte value, so upper-case names come before lower-case ones.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) found(folder + name);
}

// Enters a folder for the life of the object and returns to the one before.
class CurrentFolder {
public:
    bool enter(const std::string& folder, int& err) {
        // Only the folder before the first enter is saved, so the destructor returns there however
        // many folders were entered. If it could not be read, nothing is restored.
        if (!saved_) {
            std::error_code ec;
            previous_ = fs::current_path(ec);
            saved_ = !ec;
        }
        if (::chdir(folder.c_str()) != 0) {
            err = errno;
            return false;
        }
        return true;
    }
    ~CurrentFolder() {
        std::error_code ec;
        if (saved_) fs::current_path(previous_, ec);
    }

private:
    fs::path previous_;
    bool saved_ = false;
};

}  // namespace

void ReadBuildAreas(BuildSimulator sim, const std::string& library, SceneryAreaList& areas,
                    const std::string& fsFolder) {
    // Only the FS98 areas use FSFOLDER; the other simulators read their scenery configuration from
    // LIBRARY alone.
    if (sim == BuildSimulator::Fs98)
        ReadVisAreas(library, areas, fsFolder);
    else
        ReadSceneryCfgAreas(library, areas);
}

bool WriteErrorLines(const std::string& path, const std::vector<std::string>& lines, int& err) {
    std::string text;
    // Every line, the last included, ends in CR LF.
    for (const std::string& line : lines) text += line + "\r\n";
    return krv::WriteFileAtomically(path, text, err);
}

uint64_t PathSet::hashOf(std::string_view path) {
    uint64_t h = 0xCBF29CE484222325ull;  // FNV-1a, then mixed
    // 64-bit FNV-1a over the bytes, followed by two xor-shift steps and a multiply that spread the
    // high bits into the low ones used for the slot index.
    for (const char c : path) h = (h ^ uint8_t(c)) * 0x100000001B3ull;
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ull;
    return h ^ (h >> 32);
}

std::string_view PathSet::at(uint32_t i) const {
    // ends_[i] is where path i ends in text_. After inserting "ab" and "cde", text_ is "abcde" and
    // ends_ is {2, 5}, so at(1) is the 3 characters from offset 2, "cde".
    const size_t begin = i ? ends_[i - 1] : 0;
    return std::string_view(text_).substr(begin, ends_[i] - begin);
}

uint32_t PathSet::find(std::string_view path, uint64_t hash) const {
    if (slots_.empty()) return kNone;
    const size_t mask = slots_.size() - 1;
    // Linear probing over a power-of-two table. insert keeps the table at most half full, so an
    // empty slot always ends the loop.
    for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
        const uint32_t n = slots_[i];
        if (n == kNone) return kNone;
        if (hashes_[n] == hash && at(n) == path) return n;
    }
}

bool PathSet::insert(std::string_view path) {
    const uint64_t hash = hashOf(path);
    if (find(path, hash) != kNone) return false;
    // The table grows before it would pass half full: the first insert makes 1024 slots, and the
    // 513th doubles them to 2048 ((512 + 1) * 2 > 1024). Every path is placed again from its
    // stored hash, without hashing its text again.
    if ((ends_.size() + 1) * 2 > slots_.size()) {
        slots_.assign(slots_.empty() ? 1024 : slots_.size() * 2, kNone);
        for (uint32_t n = 0; n < hashes_.size(); ++n) {
            size_t i = size_t(hashes_[n]) & (slots_.size() - 1);
            while (slots_[i] != kNone) i = (i + 1) & (slots_.size() - 1);
            slots_[i] = n;
        }
    }
    const uint32_t n = uint32_t(ends_.size());
    text_.append(path);
    ends_.push_back(text_.size());
    hashes_.push_back(hash);
    size_t i = size_t(hash) & (slots_.size() - 1);
    while (slots_[i] != kNone) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = n;
    return true;
}

void PathSet::clear() {
    text_.clear();
    ends_.clear();
    hashes_.clear();
    // The slot table keeps its size, so a cleared set fills again without growing.
    std::fill(slots_.begin(), slots_.end(), kNone);
}

// Only a reference is kept: the scanner must outlive the build.
TDatabaseBuild::TDatabaseBuild(TBglScanObject& scanner) : scanner_(scanner) {}

void TDatabaseBuild::Folder::close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    text.clear();
    host.clear();
}

bool ReadBuildSettings(const std::string& database, SceneryIndexSettings& settings, std::string& why) {
    return SceneryIndex::ReadSettings(HostPath(database), settings, why);
}

TDatabaseBuild::Result TDatabaseBuild::Run(const std::string& output) {
    ScannedFiles.clear();
    ErrorLines.clear();
    DecodedFiles.clear();
    Abort = false;
    index_.Clear();
    // Frees the indexes when the build is over, however it ends.
    struct ReleaseIndexes {
        TDatabaseBuild& build;
        ~ReleaseIndexes() {
            // Besides the indexes, the cached folder descriptor is closed and the listing cache
            // dropped, on every return and on an exception.
            build.folder_.close();
            build.index_.Clear();
            build.previous_ = SceneryIndex();
            build.usePrevious_ = false;
            build.listings_ = FolderListingCache();
        }
    } release{*this};

    // The index of the database to update is read before anything is
    // written: the update may replace that very file.
    std::string notice;
    usePrevious_ = false;
    if (!UpdateFrom.empty()) {
        std::string why;
        // A previous index that cannot be loaded only turns off reuse; the build goes on and the
        // notice says why.
        usePrevious_ = previous_.Load(HostPath(UpdateFrom), why);
        if (!usePrevious_) notice = UpdateFrom + ": " + why + "; every scenery file is scanned.";
    }
    listings_ = FolderListingCache();
    listings_.settleNs = FolderSettleNs;
    // The previous build's folder listings are handed to the listing cache, which counts the
    // folders it reused (FoldersNotListed).
    if (usePrevious_) listings_.previous = std::move(previous_.Folders);

    // Absolute, so that entering the simulator folder does not move it.
    std::error_code ec;
    const fs::path target = fs::absolute(HostPath(output), ec);
    // The message has the same form as the scanner's own output errors.
    if (ec) return {Outcome::CantCreate, "Error. Can't create " + output + "\r\rWin32 Error Code " +
                                             krv::integer(ec.value())};
    // The database is written whole: beside the target, put in place only
    // when complete.
    krv::WholeFile whole(target);
    if (!whole.isOpen())
        return {Outcome::CantCreate,
                "Error. Can't create " + output + "\r\rWin32 Error Code " + krv::integer(whole.error())};
    const std::string temp = whole.tempPath();

    auto previousHandler = std::move(scanner_.OnBglErrorEvent);
    // Every report made during the build goes to ErrorLines; RestoreHandler puts the caller's
    // handler back on every return.
    scanner_.OnBglErrorEvent = [this](TBglScanObject*, uint32_t code, const std::string& text) {
        CollectScanError(code, text);
    };
    struct RestoreHandler {
        TBglScanObject& scanner;
        TBglScanObject::TBglErrorEvent& previous;
        ~RestoreHandler() { scanner.OnBglErrorEvent = std::move(previous); }
    } restore{scanner_, previousHandler};

    // The scanner's messages name the file the user chose.
    const auto userMessage = [&](const std::exception& e) { return replaceAll(e.what(), temp, output); };

    try {
        scanner_.CreateOutputFile(temp);
    } catch (const EBglScanError& e) {
        return {Outcome::CantCreate, userMessage(e)};
    }

    Result result;
    FoldersNotListed = 0;
    try {
        // RunBuild returns normally for a missing simulator or folder, so only scanner exceptions
        // land in the handler below.
        result = RunBuild();
        FoldersNotListed = listings_.reused;
        scanner_.CloseOutputFile();
    } catch (const EBglScanError& e) {
        result = {Outcome::Failed, userMessage(e)};
        try {
            scanner_.CloseOutputFile();
        } catch (const EBglScanError&) {
            // the first failure is the one reported
        }
    }
    // Built and aborted results both count as written here. A failed commit turns the result into
    // a failure, and the target is left untouched.
    if (result.written() && !whole.commit())
        result = {Outcome::Failed, "Error. Can't create " + output + "\r\rWin32 Error Code " + krv::integer(whole.error())};
    if (!result.written()) return result;  // the temporary file goes with WHOLE
    result.notice = notice;

    SceneryIndexSettings settings;
    settings.simulator = int(Simulator);
    settings.library = Library;
    settings.fsFolder = SimulatorFolder;
    settings.removeDuplicates = GetDuplicateMode() >= 1;
    // Only the areas that are checked go into the settings; an area with no entry in Checked
    // counts as unchecked.
    for (size_t i = 0; i < Areas.AreaPaths.size() && i < Checked.size(); ++i)
        if (Checked[i]) settings.areas.push_back(Areas.AreaPaths[i]);
    int err = 0;
    // A failed index write only adds a notice; the database itself is already in place.
    if (!index_.Write(target.string(), settings, err, usePrevious_ ? &previous_ : nullptr, &listings_.current)) {
        if (!result.notice.empty()) result.notice += "\r";
        result.notice += "The scenery index of " + output + " could not be written (Win32 Error Code " +
                         krv::integer(err) + "); the next update scans every scenery file.";
    }
    return result;
}

TDatabaseBuild::Result TDatabaseBuild::RunBuild() {
    bool stopped = false;
    if (Simulator == BuildSimulator::Fs98) {
        ScannedFiles.clear();
        scanner_.ClearDuplicateLists();
        stopped = walkAreas();
    } else {
        const bool fs2002 = Simulator == BuildSimulator::Fs2002;
        // SimulatorFolder, when set, takes the place of the installed simulator's folder.
        const std::string folder =
            !SimulatorFolder.empty() ? SimulatorFolder : fs2002 ? Fs2002Folder() : Fs2000Folder();
        if (folder.empty()) {
            const std::string text = std::string("Flight Simulator ") + (fs2002 ? "2002" : "2000") +
                                     " does not seem to be installed on this machine";
            if (OnErrorBox) OnErrorBox(text);
            return {Outcome::NotInstalled, text};
        }
        // Relative area paths resolve against the simulator folder.
        CurrentFolder current;
        int err = 0;
        if (!current.enter(HostPath(folder), err)) {
            const std::string text = std::string("Could not change to ") + (fs2002 ? "FS2002" : "FS2000") +
                                     " directory\rError Code: " + krv::integer(err) + "\r(" +
                                     SysErrorMessage(err) + ")";
            if (OnErrorBox) OnErrorBox(text);
            return {Outcome::NoFolder, text};
        }
        // The lists are cleared once per build, so a navaid already written from one area counts
        // as a duplicate in every later area.
        scanner_.ClearDuplicateLists();
        stopped = walkAreas();
    }
    return {stopped ? Outcome::Aborted : Outcome::Built, {}};
}

bool TDatabaseBuild::walkAreas() {
    // Areas are walked from the last one to the first.
    const int count = int(Areas.AreaPaths.size());
    const auto found = [this](const std::string& path) { FileFinderFileFound(path); };
    int index = count - 1;
    // Abort is tested here only before each area.
    for (; index >= 0 && !Abort; --index) {
        const std::string& mask = Areas.AreaPaths[size_t(index)];
        if (size_t(index) < Checked.size() && Checked[size_t(index)] && !mask.empty()) {
            if (Simulator == BuildSimulator::Fs98) {
                scanner_.SimType = stFs98;
                listFolderFiles(maskFolder(mask), found);
            } else {
                scanner_.SimType = stFs2000;
                ScanDirectory(maskFolder(mask), found, &listings_);
            }
        }
        // Called for unchecked areas too. With 4 areas the values are 25, 50, 75 and 100 as the
        // index goes from 3 to 0.
        if (OnAreaDone) OnAreaDone((count - index) * 100 / count, index);
    }
    // An abort asked for after the last area stopped nothing.
    return index >= 0;
}

void TDatabaseBuild::FileFinderFileFound(const std::string& path) {
    const std::string lower = LowerAscii(path);
    // FileToRead is set even for a path already scanned, before the duplicate test returns.
    scanner_.FileToRead = lower;
    // Paths differing only in case are scanned once.
    if (!ScannedFiles.insert(lower)) return;
    if (OnFileScan) OnFileScan(lower);
    // The files of a folder come one after another: the folder is looked up
    // once and each file is examined within it, by the name the walk gives
    // (a file whose name differs in case is looked up on its own).
    // (Views into LOWER: most files are taken from the index, and nothing
    // is allocated for them here.)
    const size_t cut = lower.find_last_of("\\/");
    const std::string_view folder = std::string_view(lower).substr(0, cut == std::string::npos ? 0 : cut + 1);
    const char* name = lower.c_str() + folder.size();
    if (folder != folder_.text) {
        folder_.close();
        folder_.text.assign(folder);
        folder_.host = HostPath(folder.empty() ? std::string(".") : folder_.text);
        if (!folder_.host.empty() && folder_.host.back() != '/') folder_.host += '/';
        // If the folder cannot be opened, fd stays -1 and each of its files falls back to the host
        // path lookup below.
        folder_.fd = ::open(folder_.host.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    std::string host;
    ScannedFileState state;
    bool known = false, inFolder = false;
    // Only type, size and modification time are asked for.
    struct statx st;
    if (folder_.fd >= 0 &&
        ::statx(folder_.fd, name, AT_STATX_SYNC_AS_STAT, STATX_TYPE | STATX_SIZE | STATX_MTIME, &st) == 0 &&
        (st.stx_mask & (STATX_TYPE | STATX_SIZE | STATX_MTIME)) == (STATX_TYPE | STATX_SIZE | STATX_MTIME)) {
        inFolder = true;
        // A name found in the folder that is not a regular file has no known state: it is scanned
        // but never indexed or reused.
        known = S_ISREG(st.stx_mode);
        // The modification time is in nanoseconds: 1 second and 5 nanoseconds give 1000000005. The
        // scenery generation is part of the state, so a file scanned as another generation is not
        // reused.
        if (known) state = {int64_t(st.stx_size), int64_t(st.stx_mtime.tv_sec) * 1000000000 + st.stx_mtime.tv_nsec,
                            uint8_t(scanner_.SimType)};
    } else {
        host = HostPath(lower);
        known = ScannedStateOf(host, uint8_t(scanner_.SimType), state);
    }
    if (usePrevious_ && known) {
        const SceneryIndex::Entry* entry = previous_.Find(lower);
        if (entry && entry->state == state) {
            // A reused file is played from its stored recording without being opened and is not
            // added to DecodedFiles.
            scanner_.PlayRecording(entry->recording);
            index_.Reuse(*entry);
            return;
        }
    }

    if (inFolder) host = folder_.host + name;
    recording_.clear();
    int32_t scanned;
    {
        struct Reset {
            TBglScanObject& scanner;
            ~Reset() {
                // Runs even when ScanFile throws, so the scanner never keeps a pointer to
                // recording_ or a file opened for this path.
                scanner.Recording = nullptr;
                scanner.ResetScanState();
            }
        } reset{scanner_};
        // While Recording is set, ScanFile writes nothing; the recording is played below, after it
        // has been stored.
        scanner_.Recording = &recording_;
        scanner_.SetFileToRead(lower, host);
        scanned = scanner_.ScanFile();
    }
    DecodedFiles.push_back(lower);
    // A file that could not be opened is tried again by the next update.
    if (known && (scanned == 0 || scanned == 5)) index_.Add(lower, state, recording_.bytes);
    scanner_.PlayRecording(recording_.bytes);
}

void TDatabaseBuild::CollectScanError(uint32_t code, const std::string& text) {
    // Each report becomes three lines: the text with its code, the system message of that code,
    // and an empty line.
    ErrorLines.push_back(text + " - Error Code: " + krv::integer(code));
    ErrorLines.push_back(SysErrorMessage(int(code)));
    ErrorLines.push_back(std::string());
}
