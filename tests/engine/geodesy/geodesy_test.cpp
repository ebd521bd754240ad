#include "navengine.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The engine's degree and radian factors are not exact inverses of each
// other, so a course due east comes out 89.99994: close, not equal.
constexpr double kCourseTolerance = 2e-4;
// Points going through the interpolation carry the same small scale error.
constexpr double kPointTolerance = 5e-4;

TEST(Geodesy, CoursesOfTheCardinalDirections) {
    struct Case { double lat1, lon1, lat2, lon2, course; } cases[] = {
        {0, 0, 0, 1, 90}, {0, 0, 1, 0, 0}, {0, 1, 0, 0, 270}, {1, 0, 0, 0, 180},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lat1 << "," << c.lon1 << " -> " << c.lat2 << "," << c.lon2);
        const double bearing = GetBearing(c.lat1, c.lon1, c.lat2, c.lon2);
        EXPECT_NEAR(bearing, c.course, kCourseTolerance);
        double course = -1, dist = -1;
        GetBearingEx(c.lat1, c.lon1, c.lat2, c.lon2, &course);
        EXPECT_EQ(course, bearing);
        course = -1;
        GetDistEx(c.lat1, c.lon1, c.lat2, c.lon2, &dist, &course);
        EXPECT_EQ(course, bearing);
        EXPECT_NEAR(dist, 111130.5556, 0.01);
    }
}

TEST(Geodesy, OneDegreeOfLatitude) {
    EXPECT_NEAR(GetDist(45, 7, 46, 7), 111130.5556, 0.01);
    // A degree of longitude on the 60th parallel is half as long, nearly.
    EXPECT_NEAR(GetDist(60, 0, 60, 1), 111130.5556 / 2, 20);
}

TEST(Geodesy, IdenticalPointsKeepThePreviousCourse) {
    const double east = GetBearing(0, 0, 0, 1);
    EXPECT_EQ(GetDist(10, 20, 10, 20), 0.0);
    EXPECT_EQ(GetBearing(10, 20, 10, 20), east);
    double dist = -1, course = -1;
    GetDistEx(10, 20, 10, 20, &dist, &course);
    EXPECT_EQ(dist, 0.0);
    EXPECT_EQ(course, east);
    GetBearingEx(-3, 7, -3, 7, &course);
    EXPECT_EQ(course, east);

    // GetDist records the course too.
    GetDist(0, 1, 0, 0);
    EXPECT_NEAR(GetBearing(5, 5, 5, 5), 270, kCourseTolerance);
}

TEST(Geodesy, InterpolationEndPointsAndChordSpacing) {
    struct Case { double t, lat, lon; } cases[] = {
        {0, 10, 20}, {1, -30, 100},
    };
    for (const auto& c : cases) {
        double lat = 99, lon = 99;
        gcDistInterpolate(10, 20, -30, 100, c.t, &lat, &lon);
        EXPECT_NEAR(lat, c.lat, kPointTolerance) << c.t;
        EXPECT_NEAR(lon, c.lon, kPointTolerance) << c.t;
    }
    // Along the equator from 0 to 90 east the points follow the chord:
    // a quarter of the way is atan(1/3), not 22.5 degrees.
    double lat = 99, lon = 99;
    gcDistInterpolate(0, 0, 0, 90, 0.25, &lat, &lon);
    EXPECT_NEAR(lat, 0, kPointTolerance);
    EXPECT_NEAR(lon, 18.434948823, kPointTolerance);
    gcDistInterpolate(0, 0, 0, 90, 0.5, &lat, &lon);
    EXPECT_NEAR(lon, 45, kPointTolerance);
    // Longitudes come back in -180..180.
    gcDistInterpolate(0, 170, 0, 200, 0.5, &lat, &lon);
    EXPECT_NEAR(lon, -175, kPointTolerance);
}

TEST(Geodesy, InterpolationBetweenAntipodesStaysFinite) {
    double lat = 99, lon = 99;
    gcDistInterpolate(0, 0, 0, 180, 0.5, &lat, &lon);
    EXPECT_TRUE(std::isfinite(lat));
    EXPECT_TRUE(std::isfinite(lon));
}

TEST(TextUtil, PjwHash) {
    // Expected values from the published algorithm worked by hand.
    struct Case { const char* text; uint32_t hash; } cases[] = {
        {"abc", 0x00006783u},
        {"", 0},
        {"\xff", 0x0FFFFF0Fu},  // bytes count as signed
        {"abcdefghij", 0x0ABAA66Au},  // high nibble folded back in
        {"Korvane flight planner", 0x095CF2D2u},
    };
    for (const auto& c : cases) EXPECT_EQ(PjwHash(c.text), c.hash) << c.text;
    EXPECT_EQ(PjwHash(nullptr), 0u);
}

}  // namespace
