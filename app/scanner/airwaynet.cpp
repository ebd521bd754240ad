#include "airwaynet.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

std::string BlanksToUnderscores(std::string text) {
    for (char& c : text)
        if (c == ' ') c = '_';
    return text;
}

// ---- the waypoint table ------------------------------------------------------------

namespace {

// The word with every byte 'a'..'z' made upper case; other bytes stay.
uint64_t upperCased(uint64_t w) {
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    const uint64_t low7 = w & ~kHigh;
    const uint64_t atLeastA = low7 + (0x80 - 'a') * kOnes;  // high bit: the byte is 'a' or above
    const uint64_t aboveZ = low7 + (0x80 - 'z' - 1) * kOnes;  // high bit: above 'z'
    const uint64_t lower = atLeastA & ~aboveZ & ~w & kHigh;
    return w ^ (lower >> 2);  // 0x80 >> 2 is the case bit 0x20
}

}  // namespace

TWaypointTable::Probe TWaypointTable::Prepare(std::string_view key) const {
    Probe p;
    p.valid = key.size() <= kMaxKey;
    if (!p.valid) key = key.substr(0, kMaxKey);
    // The key's bytes NUL-padded to 12, read without going past its end.
    const char* c = key.data();
    const size_t n = key.size();
    uint64_t lo = 0, hi = 0;
    if (n >= 8) {
        std::memcpy(&lo, c, 8);
        for (size_t i = 8; i < n; ++i) hi |= uint64_t(uint8_t(c[i])) << (8 * (i - 8));
    } else if (n >= 4) {
        uint32_t first, last;  // overlapping when N < 8
        std::memcpy(&first, c, 4);
        std::memcpy(&last, c + n - 4, 4);
        lo = first | uint64_t(last) << (8 * (n - 4));
    } else {
        for (size_t i = 0; i < n; ++i) lo |= uint64_t(uint8_t(c[i])) << (8 * i);
    }
    p.lo = upperCased(lo);
    p.hi = uint32_t(upperCased(hi));
    p.hash = hashOf(p.lo, p.hi);
    if (!slots_.empty()) __builtin_prefetch(&slots_[size_t(p.hash) & (slots_.size() - 1)]);
    return p;
}

uint64_t TWaypointTable::hashOf(uint64_t lo, uint32_t hi) {
    // A multiply-xorshift mix of both words: keys differ mostly in a few
    // bytes of the first word.
    uint64_t h = lo * 0x9E3779B97F4A7C15ull ^ (uint64_t(hi) + 0x632BE59BD9B4E019ull);
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ull;
    h ^= h >> 29;
    return h;
}

size_t TWaypointTable::slotOf(uint64_t hash, uint64_t lo, uint32_t hi) const {
    const size_t mask = slots_.size() - 1;
    size_t s = size_t(hash) & mask;
    while (slots_[s].index != 0 && !(slots_[s].lo == lo && slots_[s].hi == hi)) s = (s + 1) & mask;
    return s;
}

void TWaypointTable::grow() {
    rehash(slots_.empty() ? 1024 : slots_.size() * 2);
    records_.reserve(slots_.size() / 2);
}

void TWaypointTable::rehash(size_t size) {
    std::vector<Slot> old(size);
    old.swap(slots_);
    for (const Slot& o : old)
        if (o.index != 0) slots_[slotOf(hashOf(o.lo, o.hi), o.lo, o.hi)] = o;
}

void TWaypointTable::Add(std::string_view key, double lat, double lon) {
    if (key.size() > kMaxKey) key = key.substr(0, kMaxKey);
    Add(Prepare(key), key, lat, lon);
}

void TWaypointTable::Add(const Probe& probe, std::string_view key, double lat, double lon) {
    WaypointRecord r;
    r.Lat = lat;
    r.Lon = lon;
    std::memset(r.Key, 0, sizeof r.Key);
    std::memcpy(r.Key, key.data(), key.size());
    // At most half the slots are taken, so probe runs stay short.
    if ((records_.size() + 1) * 2 > slots_.size()) grow();
    Slot& slot = slots_[slotOf(probe.hash, probe.lo, probe.hi)];
    if (slot.index != 0) {
        records_[slot.index - 1] = r;
        return;
    }
    records_.push_back(r);
    slot = {probe.lo, probe.hi, uint32_t(records_.size())};
}

bool TWaypointTable::Find(std::string_view key, WaypointRecord& out) const {
    const int64_t at = Position(Prepare(key));
    if (at < 0) return false;
    out = records_[size_t(at)];
    return true;
}

int64_t TWaypointTable::Position(const Probe& probe) const {
    if (slots_.empty() || !probe.valid) return -1;
    return int64_t(slots_[slotOf(probe.hash, probe.lo, probe.hi)].index) - 1;
}

void TWaypointTable::Reserve(size_t count) {
    // At most half the slots taken, as Add keeps it: grown once to the size
    // the doubling would reach.
    size_t size = slots_.empty() ? 1024 : slots_.size();
    while ((records_.size() + count) * 2 > size) size *= 2;
    if (size != slots_.size()) rehash(size);
    records_.reserve(records_.size() + count);
}

void TWaypointTable::Clear() {
    records_.clear();
    slots_.clear();
}

// ---- distance and course ------------------------------------------------------------

namespace {
constexpr double kRadius = 6367311.808277459;
constexpr double kRad = 3.14159265358979323846 / 180.0;
}  // namespace

double GreatCircleDistance(const GeoPoint& from, const GeoPoint& to) {
    const double phi1 = from.Lat * kRad, phi2 = to.Lat * kRad;
    const double dLambda = (to.Lon - from.Lon) * kRad;
    const double sPhi = std::sin((phi2 - phi1) / 2), sLambda = std::sin(dLambda / 2);
    const double a = sPhi * sPhi + std::cos(phi1) * std::cos(phi2) * sLambda * sLambda;
    // A rounding excess above 1 would make the arc sine undefined.
    return 2 * kRadius * std::asin(std::sqrt(std::fmin(a, 1.0)));
}

bool IsJetLeg(const GeoPoint& from, const GeoPoint& to) {
    // The differences as GreatCircleDistance takes them. With both ends
    // within 89 degrees of the equator (both cosines above 0.017) and the
    // differences within 15 degrees, the haversine is at most
    // 2 sin^2(7.5 deg) = 0.0341: the distance is at most 2,365 km. It is 0
    // exactly when both differences are 0 (the sines are 0), and above 0
    // when either is at least 1e-100 (its square in the haversine, and the
    // sum with the other, non-negative, term, stays a normal number).
    const double dPhi = to.Lat * kRad - from.Lat * kRad, dLambda = (to.Lon - from.Lon) * kRad;
    constexpr double kNear = 15 * kRad, kTiny = 1e-100;
    if (std::fabs(from.Lat) <= 89 && std::fabs(to.Lat) <= 89 && std::fabs(dPhi) <= kNear &&
        std::fabs(dLambda) <= kNear) {
        if (dPhi == 0 && dLambda == 0) return false;
        if (std::fabs(dPhi) >= kTiny || std::fabs(dLambda) >= kTiny) return true;
    }
    const double d = GreatCircleDistance(from, to);
    return d > 0 && d < kLongestJetLeg;
}

DistanceCourse DistanceAndCourse(const GeoPoint& from, const GeoPoint& to) {
    const double phi1 = from.Lat * kRad, phi2 = to.Lat * kRad;
    const double dLambda = (to.Lon - from.Lon) * kRad;
    DistanceCourse r;
    r.Distance = GreatCircleDistance(from, to);
    r.Course = std::atan2(std::sin(dLambda), std::cos(phi1) * std::tan(phi2) - std::sin(phi1) * std::cos(dLambda)) /
               kRad;
    if (r.Course < 0) r.Course += 360;
    return r;
}

// ---- numbers of the text files ----------------------------------------------------------

namespace {

// "00" to "99".
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

char* twoDigits(char* out, uint32_t n) {
    std::memcpy(out, kDigitPairs + 2 * n, 2);
    return out + 2;
}

}  // namespace

char* WriteFixed4(char* out, double value) {
    const double scaled = std::fabs(value) * 10000.0;
    // Below 1e9 the product is within 1.2e-7 of the exact decimal shift;
    // unless it lies that close to a half, its nearest integer gives the
    // correctly rounded last digit. Other values take the general path.
    if (scaled < 1.0e9) {
        const uint32_t whole = uint32_t(scaled);  // its floor
        const double frac = scaled - whole;
        if (std::fabs(frac - 0.5) > 1e-6) {
            const uint32_t n = whole + (frac > 0.5 ? 1 : 0);
            // The whole part, the point, then four decimals.
            char* p = out;
            if (std::signbit(value)) *p++ = '-';
            const uint32_t w = n / 10000, f = n % 10000;
            if (w < 10) {
                *p++ = char('0' + w);
            } else if (w < 100) {
                p = twoDigits(p, w);
            } else if (w < 1000) {
                *p++ = char('0' + w / 100);
                p = twoDigits(p, w % 100);
            } else {
                p = std::to_chars(p, p + 10, w).ptr;
            }
            *p++ = '.';
            p = twoDigits(p, f / 100);
            return twoDigits(p, f % 100);
        }
    }
    if (std::isnan(value)) return std::copy_n("nan", 3, out);
    if (std::isinf(value)) return value < 0 ? std::copy_n("-inf", 4, out) : std::copy_n("inf", 3, out);
    return std::to_chars(out, out + kFixed4Max, value, std::chars_format::fixed, 4).ptr;
}

void AppendFixed4(std::string& out, double value) {
    char buf[kFixed4Max];
    out.append(buf, WriteFixed4(buf, value));
}
