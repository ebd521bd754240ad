/*
 * Computes the great-circle distance in metres with the haversine formula and the initial true
 * course from point 1 toward point 2; identical points return 0 before any trigonometry, so
 * *course keeps its old value.
 */
#include "geodesy/geodesy_internal.h"

#include <cmath>

namespace geodesy {

double distanceCourse(double lat1, double lon1, double lat2, double lon2, double* course) {
    if (lat1 == lat2 && lon1 == lon2) return 0.0;
    const double dLon = (lon2 - lon1) * kDegToRad;
    const double phi1 = lat1 * kDegToRad;
    const double phi2 = lat2 * kDegToRad;
    // The course is measured clockwise from north, then moved from atan2's -180..180 range into
    // 0..360.
    double c = std::atan2(std::sin(dLon),
                          std::tan(phi2) * std::cos(phi1) - std::cos(dLon) * std::sin(phi1)) *
               kRadToDeg;
    if (c < 0) c += 360.0;
    if (c >= 360.0) c -= 360.0;
    if (course) *course = c;
    const double sHalfLon = std::sin(dLon / 2);
    const double sHalfLat = std::sin((phi2 - phi1) / 2);
    double h = std::cos(phi1) * sHalfLon * sHalfLon * std::cos(phi2) + sHalfLat * sHalfLat;
    if (h > 1.0) h = 1.0;  // rounding on antipodal points
    return kTwoEarthRadii * std::asin(std::sqrt(h));
}

}  // namespace geodesy
