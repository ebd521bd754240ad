/*
 * Builds the magnetic variation file from World Magnetic Model coefficients. parseMagModel scans
 * the coefficient script text for four square number tables and the epoch, without running it.
 * declination evaluates the spherical harmonic sum at one geodetic point and year. variationTable
 * samples that on a one-degree grid, and variationFileBytes packs the samples as little-endian
 * 16-bit words. decimalYear turns Unix seconds into the fractional year the model takes.
 * declination relies on the maxDegree and table sizes that a successful parseMagModel sets.
 */
#include "magvar.h"

#include <charconv>
#include <cmath>
#include <cctype>
#include <cstring>

namespace mkdata {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;

// WGS84 ellipsoid and the model's reference radius, kilometres.
constexpr double kSemiMajor = 6378.137;
constexpr double kFlattening = 1.0 / 298.257223563;
constexpr double kReferenceRadius = 6371.2;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void skipSpace(std::string_view s, size_t& i) {
    while (i < s.size() && isSpace(s[i])) ++i;
}

// Position just after "NAME = " where NAME stands as a whole word followed by
// '='; npos when there is none.
size_t findAssignment(std::string_view s, std::string_view name) {
    // Every occurrence is tried, so a name embedded in a longer word, or a mention not followed by
    // '=', is skipped. For example, "gnmWmm" inside "xgnmWmm =" fails the word-start test.
    for (size_t at = s.find(name); at != std::string_view::npos; at = s.find(name, at + 1)) {
        const bool startsWord =
            at == 0 || !(std::isalnum(static_cast<unsigned char>(s[at - 1])) || s[at - 1] == '_');
        size_t i = at + name.size();
        if (!startsWord) continue;
        skipSpace(s, i);
        if (i < s.size() && s[i] == '=') {
            ++i;
            skipSpace(s, i);
            return i;
        }
    }
    return std::string_view::npos;
}

bool parseNumber(std::string_view s, size_t& i, double& out) {
    size_t start = i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    // from_chars takes no leading '+'.
    const char* first = s.data() + start + (s[start] == '+' ? 1 : 0);
    const auto [end, ec] = std::from_chars(first, s.data() + s.size(), out);
    if (ec != std::errc() || end == first) return false;
    i = static_cast<size_t>(end - s.data());
    // An infinite or NaN value counts as failure, even though i has already moved past it.
    return std::isfinite(out);
}

// A literal [[a, b, ...], [c, d, ...], ...] of numbers.
bool parseTable(std::string_view s, size_t i, std::vector<std::vector<double>>& table) {
    table.clear();
    if (i >= s.size() || s[i] != '[') return false;
    ++i;
    for (;;) {
        skipSpace(s, i);
        if (i < s.size() && s[i] == ']') return true;
        if (i >= s.size() || s[i] != '[') return false;
        ++i;
        std::vector<double> row;
        for (;;) {
            skipSpace(s, i);
            if (i < s.size() && s[i] == ']') {
                ++i;
                break;
            }
            double v = 0;
            if (!parseNumber(s, i, v)) return false;
            row.push_back(v);
            skipSpace(s, i);
            if (i < s.size() && s[i] == ',') ++i;
            else if (i >= s.size() || s[i] != ']') return false;
        }
        table.push_back(std::move(row));
        skipSpace(s, i);
        if (i < s.size() && s[i] == ',') ++i;
    }
}

bool fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

bool isLeapYear(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

bool parseMagModel(std::string_view source, MagModel& model, std::string* error) {
    const char* names[4] = {"gnmWmm", "hnmWmm", "gtnmWmm", "htnmWmm"};
    std::vector<std::vector<double>>* tables[4] = {&model.g, &model.h, &model.gt, &model.ht};
    size_t size = 0;
    for (int t = 0; t < 4; ++t) {
        const size_t at = findAssignment(source, names[t]);
        if (at == std::string_view::npos) return fail(error, std::string("no array ") + names[t]);
        if (!parseTable(source, at, *tables[t]))
            return fail(error, std::string("array ") + names[t] + " is not a table of numbers");
        // The first table sets the side length. All four must have that many rows with that many
        // numbers each; a degree-12 model needs 13-by-13 tables.
        if (t == 0) size = tables[t]->size();
        if (size < 2 || tables[t]->size() != size)
            return fail(error, std::string("array ") + names[t] + " has the wrong number of rows");
        for (const auto& row : *tables[t])
            if (row.size() != size)
                return fail(error, std::string("array ") + names[t] + " is not square");
    }
    size_t at = std::string_view::npos;
    // The epoch is matched as "MODEL_EPOCH" followed by ':', unlike the tables, which are found by
    // '='.
    for (size_t p = source.find("MODEL_EPOCH"); p != std::string_view::npos;
         p = source.find("MODEL_EPOCH", p + 1)) {
        size_t i = p + std::strlen("MODEL_EPOCH");
        skipSpace(source, i);
        if (i < source.size() && source[i] == ':') {
            at = i + 1;
            break;
        }
    }
    if (at == std::string_view::npos) return fail(error, "no MODEL_EPOCH");
    skipSpace(source, at);
    if (!parseNumber(source, at, model.epoch)) return fail(error, "MODEL_EPOCH is not a number");
    // The degree is one less than the table side, because row 0 holds degree 0.
    model.maxDegree = static_cast<int>(size) - 1;
    return true;
}

double declination(const MagModel& model, double latitude, double longitude, double year) {
    const int n = model.maxDegree;
    // dt is in years from the epoch and may be negative; the coefficients are extrapolated
    // linearly by it.
    const double dt = year - model.epoch;

    // Geodetic position on the ellipsoid to geocentric spherical coordinates.
    const double e2 = kFlattening * (2.0 - kFlattening);
    const double phi = latitude * kDeg;
    const double lambda = longitude * kDeg;
    const double sinPhi = std::sin(phi);
    // primeVertical is the ellipsoid's prime vertical radius. p and z are the distances from the
    // axis and from the equator plane, in kilometres, for a point on the ellipsoid's surface.
    const double primeVertical = kSemiMajor / std::sqrt(1.0 - e2 * sinPhi * sinPhi);
    const double p = primeVertical * std::cos(phi);
    const double z = primeVertical * (1.0 - e2) * sinPhi;
    const double r = std::hypot(p, z);
    const double phiC = std::atan2(z, p);

    // Colatitude theta: cos(theta) = sin(phiC), sin(theta) = cos(phiC) >= 0. At
    // a pole sin(theta) is held just above zero: the order-1 terms of the east
    // component then give their limit and the higher orders vanish.
    const double cosT = std::sin(phiC);
    double sinT = std::cos(phiC);
    if (sinT < 1e-10) sinT = 1e-10;

    // Associated Legendre functions of cos(theta) in Gauss normalisation and
    // their derivatives with respect to theta, by the usual recursions; the
    // Schmidt factors turn them into the model's quasi-normalisation.
    const size_t size = static_cast<size_t>(n) + 1;
    // Flat size-by-size arrays, indexed at(i, j) = i * size + j for degree i and order j; only
    // entries with j <= i are filled.
    std::vector<double> P(size * size, 0.0), dP(size * size, 0.0), S(size * size, 0.0);
    auto at = [size](int i, int j) { return static_cast<size_t>(i) * size + static_cast<size_t>(j); };
    P[at(0, 0)] = 1.0;
    S[at(0, 0)] = 1.0;
    for (int i = 1; i <= n; ++i) {
        for (int j = 0; j <= i; ++j) {
            if (j == i) {
                P[at(i, i)] = sinT * P[at(i - 1, i - 1)];
                dP[at(i, i)] = sinT * dP[at(i - 1, i - 1)] + cosT * P[at(i - 1, i - 1)];
            } else if (i == 1) {
                P[at(1, 0)] = cosT;
                dP[at(1, 0)] = -sinT;
            } else {
                // Example for i = 2, j = 0: k = (1 - 0) / (3 * 1) = 1/3.
                const double k = (double((i - 1) * (i - 1)) - double(j * j)) /
                                 (double(2 * i - 1) * double(2 * i - 3));
                P[at(i, j)] = cosT * P[at(i - 1, j)] - k * P[at(i - 2, j)];
                dP[at(i, j)] = cosT * dP[at(i - 1, j)] - sinT * P[at(i - 1, j)] - k * dP[at(i - 2, j)];
            }
            // Schmidt factors built from the previous order: S(1,0) = 1 and S(2,0) = 3/2. For j =
            // 1 the extra factor 2 gives S(1,1) = S(1,0) * sqrt(2/2) = 1.
            if (j == 0)
                S[at(i, 0)] = S[at(i - 1, 0)] * double(2 * i - 1) / double(i);
            else
                S[at(i, j)] = S[at(i, j - 1)] *
                              std::sqrt(double((i - j + 1) * (j == 1 ? 2 : 1)) / double(i + j));
        }
    }

    // Field components in the geocentric frame: north, east, down.
    double north = 0, east = 0, down = 0;
    const double ratio = kReferenceRadius / r;
    double scale = ratio * ratio;  // (a/r)^(n+2), starting at n = 0
    for (int i = 1; i <= n; ++i) {
        // Multiplied once per degree, so at degree i scale equals ratio^(i+2).
        scale *= ratio;
        for (int j = 0; j <= i; ++j) {
            // Each coefficient moves linearly from its epoch value by its yearly rate in gt or ht.
            const double g = model.g[i][j] + dt * model.gt[i][j];
            const double h = model.h[i][j] + dt * model.ht[i][j];
            const double cosM = std::cos(j * lambda), sinM = std::sin(j * lambda);
            const double schmidtP = S[at(i, j)] * P[at(i, j)];
            const double schmidtDP = S[at(i, j)] * dP[at(i, j)];
            const double cosTerm = g * cosM + h * sinM;
            north += scale * cosTerm * schmidtDP;
            east += scale * j * (g * sinM - h * cosM) * schmidtP;
            down -= scale * (i + 1) * cosTerm * schmidtP;
        }
    }
    // Dividing by sinT, held above zero earlier, turns the longitude derivative into the east
    // component.
    east /= sinT;

    // Back to the geodetic frame: the north axis tilts by the difference of the
    // two latitudes; east is the same in both.
    const double tilt = phiC - phi;
    const double northGeodetic = north * std::cos(tilt) - down * std::sin(tilt);
    // Declination in degrees, positive when magnetic north lies east of geodetic north, in the
    // range given by atan2, (-180, 180].
    return std::atan2(east, northGeodetic) / kDeg;
}

std::vector<int16_t> variationTable(const MagModel& model, double year) {
    // 360 longitudes by 181 latitudes gives 65160 words. Each longitude is a contiguous run of
    // latitudes from -90 to +90.
    std::vector<int16_t> words(65160);
    for (int lon = 0; lon < 360; ++lon)
        for (int lat = -90; lat <= 90; ++lat) {
            // A full turn is 65536 units; 10 degrees gives lround(1820.44) = 1820.
            long w = std::lround(declination(model, lat, lon, year) * 65536.0 / 360.0);
            // Exactly +180 degrees would give 32768; it wraps to -32768, which is the same angle.
            if (w > 32767) w -= 65536;
            if (w < -32768) w += 65536;
            words[static_cast<size_t>(lon) * 181 + static_cast<size_t>(lat + 90)] = static_cast<int16_t>(w);
        }
    return words;
}

std::vector<uint8_t> variationFileBytes(const std::vector<int16_t>& words) {
    std::vector<uint8_t> bytes;
    bytes.reserve(words.size() * 2);
    for (int16_t w : words) {
        const auto u = static_cast<uint16_t>(w);
        // Low byte first, then high byte, for each word.
        bytes.push_back(static_cast<uint8_t>(u & 0xFF));
        bytes.push_back(static_cast<uint8_t>(u >> 8));
    }
    return bytes;
}

double decimalYear(int64_t unixSeconds) {
    constexpr int64_t kDay = 86400;
    // Floor division, so one second before the Unix epoch lands on day -1 with secondOfDay 86399.
    const int64_t dayIndex = unixSeconds >= 0 ? unixSeconds / kDay : -((-unixSeconds + kDay - 1) / kDay);
    const int64_t secondOfDay = unixSeconds - dayIndex * kDay;
    auto length = [](int64_t y) { return isLeapYear(y) ? 366 : 365; };
    int64_t year = 1970, days = dayIndex;
    while (days < 0) days += length(--year);
    while (days >= length(year)) days -= length(year++);
    // Example: 43200 seconds is half of the first day of 1970, giving 1970 + 43200 / (365 * 86400)
    // ≈ 1970.00137.
    return double(year) + double(days * kDay + secondOfDay) / double(length(year) * kDay);
}

}  // namespace mkdata
