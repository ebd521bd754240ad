/*
 * Implements the scanner's free helpers (range codes, airport name cleanup, ATIS names, the
 * extended-header test) and the parts of TBglScanObject that hold per-file state, route reports,
 * key the duplicate lists and write the output file. ReportError sends each report to exactly one
 * place: the held list while the airway import holds reports, else the recording, else
 * OnBglErrorEvent. CreateOutputFile must come before WriteNavaid or WriteRecord; without an open
 * file, WriteRecord throws with code EBADF.
 */
#include "bglscan.h"

#include "bufferedfile.h"
#include "navrecord.h"
#include "numtext.h"
#include "scenerypath.h"
#include "shell/programpaths.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// "<text><path>\r\rWin32 Error Code <code>", the tail of every output file error.
std::string outputError(const char* text, const std::string& path, int code) {
    return text + path + "\r\rWin32 Error Code " + krv::integer(code);
}

// Only 'a' to 'z' change, so the result keeps the input's length and each character's position,
// which CleanAirportName relies on when it cuts the original name at an offset found in this copy.
std::string upperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// VALUE printed as "%2.0f": no decimals, at least two characters.
std::string width2(double value) {
    std::string s = krv::fixed(value, 0);
    // For example 5 gives " 5" and 12 gives "12"; longer results are left as they are.
    return s.size() < 2 ? std::string(2 - s.size(), ' ') + s : s;
}

// "d:m:ss" of ABS(VALUE) degrees.
std::string dms(double value) {
    const double a = std::fabs(value);
    const int deg = int(a);
    const int min = int((a - deg) * 60.0);
    // For example 47.5 gives 47 degrees, 30 minutes and 0 seconds, printed "47:30: 0"; the sign is
    // dropped, and AtisName adds the hemisphere letter.
    const double sec = (a - deg - min / 60.0) * 3600.0;
    return krv::integer(deg) + ":" + krv::integer(min) + ":" + width2(sec);
}

}  // namespace

// ---- helpers ---------------------------------------------------------------

double RangeFromCode(int code, int kind) {
    // Codes missing from both tables fall through to the formula, including ILS and VOR codes:
    // code 10 gives 10 * 2.048 * 1.8532, about 37.95.
    if (kind == NAV_ILS || kind == NAV_VOR) {
        switch (code) {
        case 16: return 27;
        case 22: return 37;
        case 36: return 60;
        case 85: return 85;
        }
    } else {
        switch (code) {
        case 1: return 22.5;
        case 2: return 37.5;
        case 3: return 50;
        case 4: return 75;
        }
    }
    return code * 2048.0 / 1000.0 * 1.8532;
}

std::string CleanAirportName(const std::string& name) {
    const std::string upper = upperAscii(name);
    std::string clean = name;
    // The marks are tried in this order, and the first one found anywhere in the name wins, even
    // when a later mark sits earlier. "A-B (CREATED" is cut at "(CREATED" and becomes "A-B".
    // "Boeing Fld - RWY 13" is cut at "- RW" (offset 11) and becomes "Boeing Fld" once the
    // trailing blank is removed. A lone "-" also cuts hyphenated names.
    for (const char* mark : {"(CREATED", "- RUNWAY", "- RW", "RWY", "-"}) {
        const size_t at = upper.find(mark);
        if (at == std::string::npos) continue;
        clean.resize(at);
        while (!clean.empty() && clean.back() == ' ') clean.pop_back();
        break;
    }
    // The 30-character limit applies after the cut, whether or not a mark was found.
    if (clean.size() > 30) clean.resize(30);
    return clean;
}

std::string AtisName(double lat, double lon) {
    return "ATIS " + dms(lat) + (lat >= 0 ? "N" : "S") + ", " + dms(lon) + "s" + (lon >= 0 ? "E" : "W");
}

bool HasExtendedHeader(const std::string& path) { return HasExtendedHeaderAt(HostPath(path)); }

bool HasExtendedHeaderAt(const std::string& hostPath) {
    const int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    uint8_t head[128];
    size_t got = 0;
    // Reads until 128 bytes arrive, end of file is reached or an error occurs; an EINTR read is
    // retried. A shorter file gives false.
    while (got < sizeof head) {
        const ssize_t n = ::read(fd, head + got, sizeof head - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    ::close(fd);
    // The four marker bytes at 0x76 end at 0x7A, inside the 128 bytes read.
    return got == sizeof head && ByteView(head, sizeof head).u32(bglhdr::ExtendedMarker) == bglhdr::kExtendedMarker;
}

// ---- the component ------------------------------------------------------------

TBglScanObject::TBglScanObject() { ResetScanState(); }

TBglScanObject::~TBglScanObject() {
    // The output file is closed directly rather than through CloseOutputFile, so a failed close
    // does not throw out of the destructor.
    CloseSceneryFile();
    if (out_) out_->close();
}

void TBglScanObject::ReportError(uint32_t code, const std::string& text) {
    if (heldReports_) {
        heldReports_->emplace_back(code, text);
        return;
    }
    if (Recording) {
        Recording->addReport(code, text);
        return;
    }
    if (OnBglErrorEvent) OnBglErrorEvent(this, code, text);
}

void TBglScanObject::ReportDamage(const std::string& section) {
    ReportError(0, "Damaged scenery data: the " + section + " runs past the end of the file, file: " +
                       FileToRead);
}

void TBglScanObject::SetFileToRead(const std::string& text, const std::string& hostPath) {
    FileToRead = text;
    hostFor_ = text;
    hostPath_ = hostPath;
}

const std::string& TBglScanObject::HostFileToRead() const {
    // Worked out once per file: each open of a scenery file needs it several times.
    if (hostFor_ != FileToRead || hostPath_.empty()) {
        hostPath_ = HostPath(FileToRead);
        hostFor_ = FileToRead;
    }
    return hostPath_;
}

std::string TBglScanObject::systemFolder() const {
    return SystemFolder.empty() ? ::SystemFolder() : SystemFolder;
}

void TBglScanObject::ResetScanState() {
    // Whatever is still open is released first: a mapping left behind would
    // keep its name taken for the rest of the process.
    if (fd_ >= 0 || view_ || buffer_ || !mappingName_.empty()) CloseSceneryFile();
    buffer_ = nullptr;
    data_ = nullptr;
    view_ = nullptr;
    viewSize_ = 0;
    Name = -1;
    lastError_ = 0;
    fileSize_ = 0;
    decompressedSize_ = 0;
    decompressed_ = false;
    readWhole_ = false;
    fd_ = -1;
    mappingName_.clear();
    hostFor_.clear();
    // Clearing the cached pair makes the next file's HostFileToRead work its host path out anew.
    hostPath_.clear();
}

// ---- duplicate lists ------------------------------------------------------------

void TBglScanObject::ClearDuplicateLists() {
    vorList_.clear();
    ndbList_.clear();
    runwayList_.clear();
}

bool NavaidKey::Matches(const NavaidKey& other) const {
    // The differences are taken in 64 bits, so raw values of opposite sign cannot overflow int32.
    // The frequency must be exactly equal.
    return std::llabs(int64_t(other.Lat) - Lat) < 10000 && std::llabs(int64_t(other.Lon) - Lon) < 13000 &&
           other.Freq == Freq;
}

bool NavaidKey::Discriminator(uint64_t& out) const {
    if (std::isnan(Freq)) return false;
    // Matches treats 0 and -0 as equal, so both must give the same bits. NaN equals nothing, so it
    // gets no discriminator.
    const double f = Freq == 0 ? 0.0 : Freq;  // -0 equals 0
    std::memcpy(&out, &f, sizeof out);
    return true;
}

bool RunwayKey::Matches(const RunwayKey& other) const {
    return std::llabs(int64_t(other.Lat) - Lat) < 10000 && std::llabs(int64_t(other.Lon) - Lon) < 13000 &&
           std::llabs(int64_t(other.Heading) - Heading) < 3 && std::strncmp(other.Ident, Ident, sizeof Ident) == 0;
}

static_assert(sizeof(RunwayKey::Ident) == sizeof(uint64_t), "the ident is the runway list's discriminator");

bool RunwayKey::Discriminator(uint64_t& out) const {
    char bytes[sizeof Ident] = {};
    // Only the bytes before the first NUL are copied into a zeroed buffer. Bytes after the
    // terminator therefore do not change the value, just as strncmp in Matches stops at the first
    // NUL.
    std::memcpy(bytes, Ident, strnlen(Ident, sizeof Ident));
    std::memcpy(&out, bytes, sizeof out);
    return true;
}

bool TBglScanObject::AddIfNotDuplicate(NavaidKeyList& list, int kind, const NavaidKey& key) {
    if (kind != NAV_NDB && kind != NAV_VOR) return false;
    return list.TestAndAdd(key);
}

bool TBglScanObject::AddRunwayIfNotDuplicate(const RunwayKey& key) { return runwayList_.TestAndAdd(key); }

// ---- output file -----------------------------------------------------------------

void TBglScanObject::CreateOutputFile(const std::string& path) {
    // An output file left open is closed first; a failure there throws before the new file is
    // created.
    CloseOutputFile();
    outputFileName_ = path;
    auto file = std::make_unique<krv::BufferedFile>();
    if (!file->open(HostPath(path), krv::BufferedFile::Write, krv::BufferedFile::CreateAlways,
                    krv::BufferedFile::kMaxBuffer))
        throw EBglScanError(outputError("Error. Can't create ", path, file->lastError()));
    uint8_t header[kCacheHeaderSize];
    MakeCacheHeader(header);
    // The size query writes the header through at once.
    if (!file->write(header, sizeof header) || file->size() < 0) {
        const int code = file->lastError();
        file->close();
        throw EBglScanError(outputError("Error. Can't write database header to ", path, code));
    }
    out_ = std::move(file);
}

void TBglScanObject::CloseOutputFile() {
    if (!out_) return;
    // out_ is emptied before close is tried, so after a failed close a second call does nothing.
    auto file = std::move(out_);
    if (!file->close())
        throw EBglScanError(outputError("Error. Can't close ", outputFileName_, file->lastError()));
}

void TBglScanObject::WriteNavaid(const BglItem& item) {
    uint8_t record[kNavRecordSize];
    NavaidToRecord(item, record);
    WriteRecord(record);
}

void TBglScanObject::WriteRecord(const uint8_t* record) {
    if (!out_ || !out_->write(record, kNavRecordSize)) {
        const int code = out_ ? out_->lastError() : EBADF;
        throw EBglScanError("Error: can't write to " + outputFileName_ + "\rWin32 Error Code " +
                            krv::integer(code));
    }
}
