/*
 * Reads a flight track file as a run of fixed-size records. From each record it decodes two 64-bit
 * position values into degrees and numbers the records from 0. A short read ends the list, and its
 * byte count is kept as leftover. Any open, read or close failure sets status and errno and
 * empties the entries.
 */
#include "flighttrack.h"

#include "simlink/fsvalues.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

template <typename T>
T field(const unsigned char* record, size_t at) {
    // Copied byte by byte, so the offsets need no alignment.
    T v;
    std::memcpy(&v, record + at, sizeof v);
    return v;
}

// Reads up to SIZE bytes; fewer only at the end of the file. -1 on failure.
ssize_t readFully(int fd, unsigned char* buffer, size_t size) {
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, buffer + got, size - got);
        // A read interrupted by a signal is retried.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += size_t(n);
    }
    return ssize_t(got);
}

}  // namespace

FlightTrackFile ReadFlightTrack(const std::string& path) {
    FlightTrackFile out;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        out.status = FlightTrackFile::CantOpen;
        out.error = errno;
        return out;
    }
    unsigned char record[kTrackRecordSize];
    for (int32_t number = 0;; ++number) {
        const ssize_t got = readFully(fd, record, sizeof record);
        if (got < 0) {
            out.status = FlightTrackFile::CantRead;
            out.error = errno;
            // Entries read before the failure are dropped.
            out.entries.clear();
            ::close(fd);
            return out;
        }
        if (size_t(got) < sizeof record) {
            // A 170-byte file gives two entries and leftover 10; an empty file gives no entries
            // and leftover 0.
            out.leftover = size_t(got);
            break;
        }
        const double latUnits = fsvalue::DecodePosition64(field<uint32_t>(record, 14), field<int32_t>(record, 18));
        const double lonUnits = fsvalue::DecodePosition64(field<uint32_t>(record, 22), field<int32_t>(record, 26));
        out.entries.push_back(
            {number, fsvalue::LatitudeFromUnits(latUnits), fsvalue::LongitudeFromUnits(lonUnits)});
    }
    if (::close(fd) != 0) {
        out.status = FlightTrackFile::CantClose;
        out.error = errno;
        out.entries.clear();
    }
    return out;
}
