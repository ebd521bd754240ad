// The magnetic variation table and the variation lookup.
#include "navengine.h"
#include "geodesy/geodesy_internal.h"
#include "navdb/navdb_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kLatitudes = 181;   // -90..90
constexpr int kLongitudes = 360;  // 0..359
constexpr int kEntries = kLatitudes * kLongitudes;
// Only stations nearer than this take part in the nearest-VOR lookup.
constexpr double kFarthestStation = 20003500.0;

uint16_t g_table[kEntries];
int g_count = 0;

int entryIndex(int lat, int lon) { return (lat + 90) + lon * kLatitudes; }

double tableVariation(double lat, double lon) {
    const int i = std::clamp(int(std::floor(lat + 0.5)), -90, 90);
    // Whole degrees east, wrapped into 0..359 for any input.
    const double east = std::fmod(std::floor(lon + 0.5), 360.0);
    const int j = (int(east) + 360) % 360;
    const uint16_t v = g_table[entryIndex(i, j)];
    double d = v * 360.0 / 65536.0;
    if (d > 180.0) d -= 360.0;
    return -d;
}

// MagDev of the nearest VOR, 0 without one. Walks the VOR index list when it
// is filled and the main array otherwise; equal distances go to the record
// that comes first in the main array either way.
double nearestVorVariation(double lat, double lon) {
    const BglItem* items = navdb::items();
    const int count = navdb::count();
    if (!items) return 0.0;
    double best = kFarthestStation;
    int bestIndex = -1;
    auto consider = [&](int index) {
        if (index < 0 || index >= count || items[index].Type != NAV_VOR) return;
        const double d = navdb::distanceMetres(lat, lon, items[index].Lat, items[index].Lon);
        if (d < best || (d == best && bestIndex >= 0 && index < bestIndex)) {
            best = d;
            bestIndex = index;
        }
    };
    const int32_t* vors = GetSubDatabasePtr(NAV_VOR);
    const int vorCount = GetSubArrayCount(NAV_VOR);
    if (vors && vorCount > 0) {
        for (int k = 0; k < vorCount; ++k) consider(vors[k]);
    } else {
        for (int i = 0; i < count; ++i) consider(i);
    }
    return bestIndex >= 0 ? items[bestIndex].MagDev : 0.0;
}

}  // namespace

extern "C" {

KRV_API int KRV_STDCALL InitMvTable(int) { return ClearMvItems(); }

KRV_API void KRV_STDCALL FreeMvTable(void) { ClearMvItems(); }

KRV_API int KRV_STDCALL ClearMvItems(void) {
    std::memset(g_table, 0, sizeof(g_table));
    g_count = 0;
    return 0;
}

// Positions outside the table are refused and leave the count as it was.
KRV_API int KRV_STDCALL AddMvItem(const uint16_t* value, int lat, int lon) {
    if (!value || lat < -90 || lat > 90 || lon < 0 || lon >= kLongitudes) return g_count;
    g_table[entryIndex(lat, lon)] = *value;
    return ++g_count;
}

KRV_API int KRV_STDCALL GetMvItem(int index) {
    return index >= 0 && index < kEntries ? g_table[index] : 0;
}

KRV_API int KRV_STDCALL GetMvCount(void) { return g_count; }

KRV_API int KRV_STDCALL MagTableExists(void) { return g_count > 0 ? 1 : 0; }

KRV_API double KRV_STDCALL GetMagVar(double lat, double lon) {
    if (!std::isfinite(lat) || !std::isfinite(lon)) return 0.0;
    return g_count > 0 ? tableVariation(lat, lon) : nearestVorVariation(lat, lon);
}

KRV_API void KRV_STDCALL GetMagVarEx(double lat, double lon, double* var) {
    const double v = GetMagVar(lat, lon);
    if (var) *var = v;
}

}  // extern "C"
