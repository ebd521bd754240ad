// Spherical geometry shared inside the engine.
#pragma once

namespace geodesy {

constexpr double kDegToRad = 0.01745330363111111;
constexpr double kRadToDeg = 57.295743037293285;
constexpr double kTwoEarthRadii = 12734615.509405514;    // metres, for distances
constexpr double kInterpolationRadius = 6367311.80825677;  // metres
constexpr double kMetresToNm = 0.0005399568034557236;

// Great-circle distance in metres from point 1 to point 2, and the initial
// true course (0 <= course < 360) through COURSE. For identical points the
// distance is 0 and *COURSE is not touched. Leaves the engine's LastCourse
// alone.
double distanceCourse(double lat1, double lon1, double lat2, double lon2, double* course);

// The course-recording form behind GetDist and GetBearing: the distance in
// metres, with the initial course kept as the engine's LastCourse (left as it
// was for identical points).
double distanceRecordCourse(double lat1, double lon1, double lat2, double lon2);

// The course of the most recent course-recording distance computation.
double lastCourse();

}  // namespace geodesy
