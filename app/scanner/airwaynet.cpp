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

bool TWaypointTable::makeKey(std::string_view text, Key& out) {
    if (text.size() > kMaxKey) return false;
    char bytes[12] = {};
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        bytes[i] = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
    }
    std::memcpy(&out.lo, bytes, 8);
    std::memcpy(&out.hi, bytes + 8, 4);
    return true;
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

size_t TWaypointTable::slotOf(const Key& k) const {
    const size_t mask = slots_.size() - 1;
    size_t s = size_t(hashOf(k.lo, k.hi)) & mask;
    while (slots_[s].index != 0 && !(slots_[s].lo == k.lo && slots_[s].hi == k.hi)) s = (s + 1) & mask;
    return s;
}

void TWaypointTable::grow() {
    std::vector<Slot> old(slots_.empty() ? 1024 : slots_.size() * 2);
    old.swap(slots_);
    records_.reserve(slots_.size() / 2);
    for (const Slot& o : old)
        if (o.index != 0) slots_[slotOf({o.lo, o.hi})] = o;
}

void TWaypointTable::Add(std::string_view key, double lat, double lon) {
    if (key.size() > kMaxKey) key = key.substr(0, kMaxKey);
    Key k;
    makeKey(key, k);
    WaypointRecord r;
    r.Lat = lat;
    r.Lon = lon;
    std::memset(r.Key, 0, sizeof r.Key);
    std::memcpy(r.Key, key.data(), key.size());
    // At most half the slots are taken, so probe runs stay short.
    if ((records_.size() + 1) * 2 > slots_.size()) grow();
    Slot& slot = slots_[slotOf(k)];
    if (slot.index != 0) {
        records_[slot.index - 1] = r;
        return;
    }
    records_.push_back(r);
    slot = {k.lo, k.hi, uint32_t(records_.size())};
}

bool TWaypointTable::Find(std::string_view key, WaypointRecord& out) const {
    Key k;
    if (slots_.empty() || !makeKey(key, k)) return false;
    const uint32_t at = slots_[slotOf(k)].index;
    if (at == 0) return false;
    out = records_[at - 1];
    return true;
}

int64_t TWaypointTable::Position(std::string_view key) const {
    Key k;
    if (slots_.empty() || !makeKey(key, k)) return -1;
    return int64_t(slots_[slotOf(k)].index) - 1;
}

void TWaypointTable::Prefetch(std::string_view key) const {
    Key k;
    if (slots_.empty() || !makeKey(key.substr(0, std::min(key.size(), kMaxKey)), k)) return;
    __builtin_prefetch(&slots_[size_t(hashOf(k.lo, k.hi)) & (slots_.size() - 1)]);
}

void TWaypointTable::Reserve(size_t count) {
    while ((records_.size() + count) * 2 > slots_.size()) grow();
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

double LatitudeCosine(double lat) { return std::cos(lat * kRad); }

double GreatCircleDistance(const GeoPoint& from, double cosFrom, const GeoPoint& to, double cosTo) {
    const double phi1 = from.Lat * kRad, phi2 = to.Lat * kRad;
    const double dLambda = (to.Lon - from.Lon) * kRad;
    const double sPhi = std::sin((phi2 - phi1) / 2), sLambda = std::sin(dLambda / 2);
    const double a = sPhi * sPhi + cosFrom * cosTo * sLambda * sLambda;
    // A rounding excess above 1 would make the arc sine undefined.
    return 2 * kRadius * std::asin(std::sqrt(std::fmin(a, 1.0)));
}

double GreatCircleDistance(const GeoPoint& from, const GeoPoint& to) {
    return GreatCircleDistance(from, LatitudeCosine(from.Lat), to, LatitudeCosine(to.Lat));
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

char* WriteFixed4(char* out, double value) {
    const double scaled = std::fabs(value) * 10000.0;
    // Below 1e9 the product is within 1.2e-7 of the exact decimal shift;
    // unless it lies that close to a half, its nearest integer gives the
    // correctly rounded last digit. Other values take the general path.
    if (scaled < 1.0e9) {
        const double whole = std::floor(scaled);
        const double frac = scaled - whole;
        if (std::fabs(frac - 0.5) > 1e-6) {
            const uint32_t n = uint32_t(whole) + (frac > 0.5 ? 1 : 0);
            // The whole part, the point, then four decimals.
            char* p = out;
            if (std::signbit(value)) *p++ = '-';
            p = std::to_chars(p, p + 10, n / 10000).ptr;
            const uint32_t f = n % 10000;
            p[0] = '.';
            p[1] = char('0' + f / 1000);
            p[2] = char('0' + f / 100 % 10);
            p[3] = char('0' + f / 10 % 10);
            p[4] = char('0' + f % 10);
            return p + 5;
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
