// The fix and route import: waypoints, jet routes and victor airways read
// from the simulator's scenery and written as database files and text lists.
#include "bglitem.h"
#include "bglscan.h"
#include "navrecord.h"
#include "numtext.h"
#include "scenerylib.h"
#include "scenerypath.h"
#include "shell/programpaths.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kNeedSimulator[] = "You need FS2000 or FS2002 to use waypoint/routes import feature";
const char kComputingJetRoutes[] = "Computing J-Routes";
const char kComputingVictorAirways[] = "Computing Victor Airways";
const char kSavingWaypoints[] = "Saving waypoints to ";

// A leg longer than this (metres) is not a jet route's leg.
constexpr double kLongestJetLeg = 3000000.0;

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// A file of the import: written into a temporary file beside its place and
// renamed over it by commit(), so a failure never leaves half a file and an
// earlier file of that name stays as it was until the new one is complete.
class ImportFile {
public:
    explicit ImportFile(const std::string& path)
        : path_(path), tmp_(path + ".~import" + krv::integer(::getpid())) {
        fd_ = ::open(tmp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0)
            throw EBglScanError("Error. Can't create " + path_ + "\r\rWin32 Error Code " + krv::integer(errno));
        buf_.reserve(kChunk + 4096);
    }
    ~ImportFile() {
        if (fd_ < 0) return;
        ::close(fd_);
        ::unlink(tmp_.c_str());
    }
    ImportFile(const ImportFile&) = delete;
    ImportFile& operator=(const ImportFile&) = delete;

    // The buffer to append to; call written() after appending.
    std::string& text() { return buf_; }
    void written() {
        if (buf_.size() >= kChunk) flush();
    }
    void append(const void* data, size_t size) {
        buf_.append(static_cast<const char*>(data), size);
        written();
    }
    void commit() {
        flush();
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) fail(errno);
        if (::rename(tmp_.c_str(), path_.c_str()) != 0) fail(errno);
    }
    const std::string& path() const { return path_; }

private:
    static constexpr size_t kChunk = 256 * 1024;

    void flush() {
        size_t done = 0;
        while (done < buf_.size()) {
            const ssize_t n = ::write(fd_, buf_.data() + done, buf_.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) fail(n < 0 ? errno : ENOSPC);
            done += size_t(n);
        }
        buf_.clear();
    }
    [[noreturn]] void fail(int code) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        ::unlink(tmp_.c_str());
        throw EBglScanError("Error: can't write to " + path_ + "\r\rWin32 Error Code " + krv::integer(code));
    }

    std::string path_, tmp_;
    int fd_ = -1;
    std::string buf_;
};

// A database file of the import: the 128-byte header, then 80-byte records.
class ImportDatabase : public ImportFile {
public:
    explicit ImportDatabase(const std::string& path) : ImportFile(path) {
        uint8_t header[kCacheHeaderSize];
        MakeCacheHeader(header);
        append(header, sizeof header);
    }
    void Write(const BglItem& item) {
        uint8_t record[kNavRecordSize];
        NavaidToRecord(item, record);
        append(record, sizeof record);
    }
};

// A text file of lines, each ended by CR LF.
void writeLines(const std::string& path, const std::vector<std::string>& lines) {
    ImportFile f(path);
    for (const std::string& line : lines) {
        f.text() += line;
        f.text() += "\r\n";
        f.written();
    }
    f.commit();
}

// Blanks and tabs separate the tokens of a route line.
bool isSeparator(char c) { return c == ' ' || c == '\t'; }

// The legs of the route lines of LIST: a leg from the start point to every
// further waypoint found in TABLE. The first waypoint found starts the route
// (it is normally the first after the name). With LONGLEGTEST a leg of 0 m
// or of kLongestJetLeg and more goes to the leg text only, and the start
// point stays; otherwise every leg is written and its end starts the next.
struct LegCount {
    size_t routes = 0, legs = 0;
};
LegCount writeLegs(const RouteList& list, const TWaypointTable& table, int type, bool longLegTest,
                   ImportDatabase& cache, ImportFile& legs) {
    LegCount count;
    std::vector<std::string_view> tokens;
    std::vector<int64_t> positions;
    for (const std::string& line : list) {
        tokens.clear();
        for (const char *p = line.data(), *end = p + line.size(); p < end;) {
            while (p < end && isSeparator(*p)) ++p;
            const char* start = p;
            while (p < end && !isSeparator(*p)) ++p;
            if (p > start) tokens.emplace_back(start, size_t(p - start));
        }
        if (tokens.empty()) continue;
        ++count.routes;
        const std::string_view name = tokens[0];
        // The route's waypoints asked for all at once, then looked up.
        for (size_t i = 1; i < tokens.size(); ++i) table.Prefetch(tokens[i]);
        positions.assign(tokens.size(), -1);
        for (size_t i = 1; i < tokens.size(); ++i)
            if ((positions[i] = table.Position(tokens[i])) >= 0) table.PrefetchRecord(size_t(positions[i]));

        WaypointRecord start{}, stop{};
        bool haveStart = false;
        for (size_t i = 1; i < tokens.size(); ++i) {
            if (positions[i] < 0) continue;
            stop = table.At(size_t(positions[i]));
            if (!haveStart) {
                start = stop;
                haveStart = true;
                continue;
            }
            const double startLat = start.Lat, startLon = start.Lon, endLat = stop.Lat, endLon = stop.Lon;
            std::string& t = legs.text();
            t.append(name);
            t += ' ';
            AppendFixed4(t, startLat);
            t += ' ';
            AppendFixed4(t, startLon);
            t += ' ';
            AppendFixed4(t, endLat);
            t += ' ';
            AppendFixed4(t, endLon);
            t += "\r\n";
            legs.written();
            if (longLegTest) {
                const double d = GreatCircleDistance({startLat, startLon}, {endLat, endLon});
                if (!(d > 0 && d < kLongestJetLeg)) continue;
            }
            BglItem item = bglitem::Blank(type);
            item.Lat = startLat;
            item.Lon = startLon;
            bglitem::SetText(item.Id, std::string(name.substr(0, 5)));
            bglitem::SetText(item.Name, std::string(stop.Key, strnlen(stop.Key, sizeof stop.Key)));
            item.Course = endLat;
            item.Range = endLon;
            item.ScanTag = -1;
            cache.Write(item);
            ++count.legs;
            start = stop;
        }
    }
    return count;
}

// A waypoint record read, before it goes into the table.
struct PendingWaypoint {
    char key[airwayfmt::KeyLength + 1];  // blanks replaced, NUL-terminated
    uint8_t length;
    int32_t lat, lon;  // waypoint units
};

// Closes the scenery file however the reading ends.
struct FileCloser {
    TBglScanObject& scanner;
    ~FileCloser() { scanner.ResetScanState(); }
};

}  // namespace

// ---- reading the sections ------------------------------------------------------------

int32_t TBglScanObject::ReadWaypointsAndRoutes(TWaypointTable& table, RouteList& jetList, RouteList& victorList) {
    using namespace airwayfmt;
    const ByteView v = Contents();
    if (!v.has(ChainOffset, 4)) return 0;
    int64_t at = v.i32(ChainOffset);
    if (at == 0) return 0;
    std::vector<PendingWaypoint> pending;
    const auto damaged = [this](const char* what) {
        ReportDamage(what);
        return 0;
    };
    if (!v.has(at, 4)) return damaged("waypoint and airway section");

    // Each step moves forward by at least 8 bytes, so every walk ends.
    while (v.has(at, 4) && v.i32(at) == SectionId) {
        if (!v.has(at, 12)) return damaged("waypoint and airway section");
        const int64_t size = v.i32(at + 4);
        if (size < 0 || !v.has(at, 8 + size)) return damaged("waypoint and airway section");
        const int32_t kind = v.i32(at + 8);
        if (kind == KindWaypoints) {
            // The section's waypoints are collected first and then stored,
            // their table slots asked for a few waypoints ahead.
            pending.clear();
            bool broken = false;
            for (int64_t r = at + SectionRecords; v.has(r, 4) && v.i32(r) == WaypointRecordId;) {
                const int64_t recordSize = v.i32(r + 4);
                if (!v.has(r, 28 + int64_t(KeyLength)) || recordSize < 0 || !v.has(r, 8 + recordSize)) {
                    broken = true;
                    break;
                }
                PendingWaypoint w{};
                const auto* text = reinterpret_cast<const char*>(v.data() + r + 28);
                w.length = uint8_t(strnlen(text, KeyLength));
                for (size_t i = 0; i < w.length; ++i) w.key[i] = text[i] == ' ' ? '_' : text[i];
                w.lat = v.i32(r + 12);
                w.lon = v.i32(r + 20);
                if (w.length <= 2)
                    throw EBglScanError("Import stopped: the waypoint key " + quoted(w.key) +
                                        " is too short, file: " + FileToRead);
                if (w.lat == 0 && w.lon == 0)
                    throw EBglScanError("Import stopped: the waypoint " + quoted(w.key) +
                                        " lies at 0N 0E, file: " + FileToRead);
                pending.push_back(w);
                r += 8 + recordSize;
            }
            table.Reserve(pending.size());
            constexpr size_t kAhead = 16;
            for (size_t i = 0; i < std::min(kAhead, pending.size()); ++i)
                table.Prefetch({pending[i].key, pending[i].length});
            for (size_t i = 0; i < pending.size(); ++i) {
                if (i + kAhead < pending.size()) table.Prefetch({pending[i + kAhead].key, pending[i + kAhead].length});
                const PendingWaypoint& w = pending[i];
                table.Add({w.key, w.length}, WaypointLatitude(w.lat), WaypointLongitude(w.lon));
            }
            if (broken) return damaged("waypoint record");
        } else if (kind == KindVictorAirway || kind == KindJetRoute) {
            const int64_t r = at + SectionRecords;
            if (v.has(r, 4) && v.i32(r) == AirwayNameRecordId) {
                const int64_t nameLength = v.i32(r + 4);
                if (!v.has(r, 8) || nameLength < 0 || !v.has(r + 8, nameLength)) return damaged("airway record");
                // An airway without a name would take its first waypoint's key
                // as its name.
                std::string line = BlanksToUnderscores(v.text(r + 8, size_t(nameLength)));
                if (line.empty()) line = "_";
                const size_t nameEnd = line.size();
                RouteList& list = kind == KindVictorAirway ? victorList : jetList;
                bool broken = false;
                for (int64_t p = r + 8 + nameLength; v.has(p, 4) && v.i32(p) == AirwayPointRecordId;) {
                    const int64_t recordSize = v.i32(p + 4);
                    if (!v.has(p, 8 + int64_t(KeyLength)) || recordSize < 0 || !v.has(p, 8 + recordSize)) {
                        broken = true;
                        break;
                    }
                    const std::string key = BlanksToUnderscores(v.text(p + 8, KeyLength));
                    if (kind == KindVictorAirway && key.size() <= 2)
                        throw EBglScanError("Import stopped: the waypoint key " + quoted(key) + " of victor airway " +
                                            quoted(line.substr(0, nameEnd)) + " is too short, file: " +
                                            FileToRead);
                    line += ' ';
                    line += key;
                    p += 8 + recordSize;
                }
                // The waypoints read before a damaged record make the route.
                list.push_back(std::move(line));
                if (broken) return damaged("airway record");
            }
        }
        at += 8 + size;
    }
    return 0;
}

// ---- the import ------------------------------------------------------------------------

std::string TBglScanObject::AirwayFilePath(const std::string& relative) const {
    std::string path = WithSlash(ImportFolder.empty() ? ProgramFolder() : ImportFolder);
    size_t start = 0;
    while (start < relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        path = ProgramEntry(path, relative.substr(start, end - start));
        if (end < relative.size()) path = WithSlash(path);
        start = end + 1;
    }
    return path;
}

namespace {

// The host path of RELATIVE with its folders made.
std::string outputFile(const TBglScanObject& scanner, const std::string& relative) {
    const std::string path = scanner.AirwayFilePath(relative);
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !ForceFolders(path.substr(0, slash)))
        throw EBglScanError("Error. Can't create " + path.substr(0, slash) + "\r\rWin32 Error Code " +
                            krv::integer(errno ? errno : EACCES));
    return path;
}

}  // namespace

void TBglScanObject::SaveWaypointTable(const TWaypointTable& table) {
    const std::string path = outputFile(*this, airwayfiles::Waypoints);
    if (OnWayPointSaveEvent) OnWayPointSaveEvent(this, kSavingWaypoints + path);
    ImportDatabase file(path);
    for (size_t i = 0; i < table.Count(); ++i) {
        const WaypointRecord w = table.At(i);
        const double lat = w.Lat, lon = w.Lon;
        const std::string key(w.Key, strnlen(w.Key, sizeof w.Key));
        BglItem item = bglitem::Blank(NAV_FIX);
        item.Lat = lat;
        item.Lon = lon;
        bglitem::SetText(item.Id, key.size() > 2 ? key.substr(2, 5) : std::string());
        std::string name = key.size() > 2 ? key.substr(0, 2) + "." + key.substr(2) : key;
        if (name.size() > 12) name.resize(12);
        bglitem::SetText(item.Name, name);
        item.MagDev = GetMagVar(lat, lon);
        item.ScanTag = -1;
        file.Write(item);
    }
    file.commit();
}

AirwayImportResult TBglScanObject::BuildAirwayNetwork() {
    using Outcome = AirwayImportResult::Outcome;
    AirwayImportResult result;
    std::string folder = ImportSimFolder;
    if (folder.empty()) {
        const std::string fs2002 = Fs2002Folder(), fs2000 = Fs2000Folder();
        if (!fs2002.empty() && !fs2000.empty()) {
            const int choice = OnChooseSimulator ? OnChooseSimulator() : 1;
            if (choice < 0) {
                result.outcome = Outcome::Cancelled;
                return result;
            }
            folder = choice == 0 ? fs2000 : fs2002;
        } else {
            folder = fs2002.empty() ? fs2000 : fs2002;
        }
        if (folder.empty()) {
            result.outcome = Outcome::NoSimulator;
            result.message = kNeedSimulator;
            if (OnShowError)
                OnShowError(kNeedSimulator);
            else
                std::fprintf(stderr, "%s\n", kNeedSimulator);
            return result;
        }
    }
    while (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();

    ResetScanState();
    try {
        // A simulator folder that is not there would make empty files of
        // every list and database.
        struct stat st;
        const std::string host = HostPath(folder);
        if (::stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            throw EBglScanError("The simulator folder " + folder + " cannot be found");

        std::vector<std::string> files, hostPaths;
        FindBglFilesWithHostPaths(folder, files, hostPaths);
        result.files = files.size();
        writeLines(outputFile(*this, airwayfiles::FileList), files);

        TWaypointTable table;
        RouteList jetList, victorList;
        for (size_t i = 0; i < files.size(); ++i) {
            const std::string& file = files[i];
            // Opened where the walk found it: the lower-cased text would have
            // to be matched against every folder of the path again.
            SetFileToRead(file, hostPaths[i]);
            if (OnWayPointScanEvent) OnWayPointScanEvent(this, file);
            FileCloser closer{*this};
            if (OpenSceneryFile() != 0) continue;
            if (Contents().u32(bglhdr::ExtendedMarker) == bglhdr::kExtendedMarker && SimType == stFs2000)
                ReadWaypointsAndRoutes(table, jetList, victorList);
        }
        FileToRead.clear();
        result.waypoints = table.Count();
        result.jetRoutes = jetList.size();
        result.victorAirways = victorList.size();

        const auto legs = [&](const char* event, const RouteList& list, int type, bool longLegTest,
                              const char* cachePath, const char* legsPath) {
            if (OnWayPointSaveEvent) OnWayPointSaveEvent(this, event);
            ImportDatabase cache(outputFile(*this, cachePath));
            ImportFile text(outputFile(*this, legsPath));
            const LegCount n = writeLegs(list, table, type, longLegTest, cache, text);
            cache.commit();
            text.commit();
            return n.legs;
        };
        result.jetLegs = legs(kComputingJetRoutes, jetList, NAV_JRT, true, airwayfiles::JetCache,
                              airwayfiles::JetLegs);
        result.victorLegs = legs(kComputingVictorAirways, victorList, NAV_VAWY, false, airwayfiles::VictorCache,
                                 airwayfiles::VictorLegs);
        SaveWaypointTable(table);
        writeLines(outputFile(*this, airwayfiles::JetList), jetList);
        writeLines(outputFile(*this, airwayfiles::VictorList), victorList);
    } catch (const EBglScanError& e) {
        result.outcome = Outcome::Failed;
        result.message = e.what();
    } catch (const std::bad_alloc&) {
        result.outcome = Outcome::Failed;
        result.message = "Import stopped: out of memory";
    }
    ResetScanState();
    return result;
}
