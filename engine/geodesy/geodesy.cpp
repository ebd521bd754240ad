// Distances, courses and great-circle points exported by the engine.
#include "navengine.h"
#include "geodesy/geodesy_internal.h"

#include <algorithm>
#include <cmath>

namespace {

// Initial course of the most recent course-recording distance computation.
double g_lastCourse = 0.0;

}  // namespace

namespace geodesy {

double distanceRecordCourse(double lat1, double lon1, double lat2, double lon2) {
    return distanceCourse(lat1, lon1, lat2, lon2, &g_lastCourse);
}

double lastCourse() { return g_lastCourse; }

}  // namespace geodesy

extern "C" {

KRV_API double KRV_STDCALL GetDist(double lat1, double lon1, double lat2, double lon2) {
    return geodesy::distanceRecordCourse(lat1, lon1, lat2, lon2);
}

KRV_API double KRV_STDCALL GetBearing(double lat1, double lon1, double lat2, double lon2) {
    geodesy::distanceRecordCourse(lat1, lon1, lat2, lon2);
    return g_lastCourse;
}

KRV_API void KRV_STDCALL GetDistEx(double lat1, double lon1, double lat2, double lon2,
                                   double* dist, double* course) {
    double d = geodesy::distanceRecordCourse(lat1, lon1, lat2, lon2);
    if (dist) *dist = d;
    if (course) *course = g_lastCourse;
}

KRV_API void KRV_STDCALL GetBearingEx(double lat1, double lon1, double lat2, double lon2,
                                      double* course) {
    double c = GetBearing(lat1, lon1, lat2, lon2);
    if (course) *course = c;
}

// Interpolates along the chord between the two points on the sphere and
// projects the result back onto it: the point lies on the great circle through
// both, spaced by the chord rather than the arc.
KRV_API void KRV_STDCALL gcDistInterpolate(double lat1, double lon1, double lat2, double lon2,
                                           double fraction, double* lat, double* lon) {
    using geodesy::kDegToRad;
    using geodesy::kRadToDeg;
    constexpr double R = geodesy::kInterpolationRadius;
    const double t1 = (90.0 - lat1) * kDegToRad, l1 = lon1 * kDegToRad;
    const double t2 = (90.0 - lat2) * kDegToRad, l2 = lon2 * kDegToRad;
    const double x1 = R * std::sin(t1) * std::cos(l1), y1 = R * std::sin(t1) * std::sin(l1),
                 z1 = R * std::cos(t1);
    const double x2 = R * std::sin(t2) * std::cos(l2), y2 = R * std::sin(t2) * std::sin(l2),
                 z2 = R * std::cos(t2);
    const double x = x1 + fraction * (x2 - x1);
    const double y = y1 + fraction * (y2 - y1);
    const double z = z1 + fraction * (z2 - z1);
    const double norm = std::sqrt(x * x + y * y + z * z);
    // The midpoint of two antipodal points is the centre: no direction at all.
    const double ratio = norm > 0.0 ? std::clamp(z / norm, -1.0, 1.0) : 0.0;
    if (lat) *lat = 90.0 - std::acos(ratio) * kRadToDeg;
    if (lon) *lon = std::atan2(y, x) * kRadToDeg;
}

}  // extern "C"
