// The flight calculator's formulas and texts. Expectations come from the
// physics (flight time, the turn of a banked aircraft, the standard
// atmosphere, the wind triangle as vectors) or are worked out by hand; the
// texts are checked as the pages show them.
#include "utilities/calcformulas.h"

#include "shell/coordtext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>
#include <string>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kKnotInFeetPerSecond = 1852.0 / 0.3048 / 3600.0;  // 1.68781
constexpr double kGravity = 32.174;                                // ft/s²

std::string fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// ---- rate of climb ----

TEST(ClimbRate, AltitudeChangeOverTheFlightTime) {
    struct Case {
        double tas, current, desired, distance;
        std::optional<double> minutes;  // flight time; nothing when the page keeps its result
        double change;
    } cases[] = {
        {120, 3000, 9000, 30, 15.0, 6000},   // 30 NM at 2 NM a minute
        {150, 10000, 2000, 50, 20.0, 8000},  // a descent gives the same positive rate
        {480, 0, 35000, 100, 12.5, 35000},
        {0, 3000, 9000, 30, std::nullopt, 0},
        {120, 5000, 5000, 30, std::nullopt, 0},
        {120, 3000, 9000, 0, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tas << " kt " << c.current << "->" << c.desired << " ft " << c.distance);
        const std::optional<double> rate = AverageClimbRate(c.tas, c.current, c.desired, c.distance);
        ASSERT_EQ(rate.has_value(), c.minutes.has_value());
        if (rate) {
            EXPECT_NEAR(*rate, c.change / *c.minutes, 1e-9);
        }
    }
    EXPECT_EQ(ClimbRateText(*AverageClimbRate(120, 3000, 9000, 30)), "400.0 fps");
    EXPECT_EQ(ClimbRateText(0), "0.0 fps");
}

// ---- coordinates ----

TEST(CoordinatePages, DegreesMinutesSecondsAndDecimalDegrees) {
    const CoordPageResult west = DmsToDecimal("W122:18:40");
    EXPECT_TRUE(west.ok);
    EXPECT_EQ(west.result, "Result: " + fixed(-(122 + 18 / 60.0 + 40 / 3600.0), 6));
    EXPECT_EQ(west.rewritten, "W122° 18' 40.00\"");

    const CoordPageResult north = DmsToDecimal("N47:30");
    EXPECT_EQ(north.result, "Result: 47.500000");
    EXPECT_EQ(north.rewritten, "E047° 30' 0.00\"");  // read as a longitude

    // Longitudes up to 180 are accepted, as the page reads every value as one.
    EXPECT_TRUE(DmsToDecimal("179:59:59").ok);

    const CoordPageResult back = DecimalToDms("-122.3111111");
    EXPECT_TRUE(back.ok);
    EXPECT_EQ(back.result, "Result: W122° 18' 40.00\"");
    EXPECT_EQ(back.rewritten, "");

    // Errors show the parser's text behind the marker; the input stays.
    struct Bad {
        const char* text;
    } bad[] = {{""}, {"abc"}, {"181"}, {"12:75"}};
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.text);
        double ignored;
        const int code = ParseCoordinate(b.text, ignored, true);
        ASSERT_NE(code, CoordOk);
        for (const CoordPageResult& r : {DmsToDecimal(b.text), DecimalToDms(b.text)}) {
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.result, std::string("*** ERROR *** ") + CoordinateErrorText[code]);
            EXPECT_EQ(r.rewritten, "");
        }
    }
    EXPECT_EQ(DmsToDecimal("").result, "*** ERROR *** String cannot be empty");
}

TEST(CoordinatePages, GreatCircleDistanceAndBearing) {
    // Along the equator and along a meridian the distance is the arc of the
    // sphere the calculator uses; the course is due east, north or south.
    const double radius = 6367311.808277459;
    const double nmPerDegree = radius * kPi / 180 / 1852;
    struct Case {
        std::array<std::string, 4> fields;
        double degrees;
        const char* bearing;
    } cases[] = {
        {{"0", "0", "0", "1"}, 1, "90.0"},
        {{"N10", "E20", "N20", "E20"}, 10, "0.0"},
        {{"10:30", "-5", "-10:30", "-5"}, 21, "180.0"},
        {{"0", "10", "0", "-20"}, 30, "270.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields[0] + " " + c.fields[1] + " " + c.fields[2] + " " + c.fields[3]);
        const GreatCirclePageResult r = GreatCircleFromFields(c.fields);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.result, "Result: Distance " + fixed(c.degrees * nmPerDegree, 0) +
                                " nautical miles, Bearing: " + c.bearing + " degrees.");
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(r.rewritten[i].has_value()) << i;
    }
    // Latitudes are written as latitudes, longitudes as longitudes.
    const GreatCirclePageResult written = GreatCircleFromFields({"47.5", "-122.5", "45.25", "-122.75"});
    EXPECT_EQ(*written.rewritten[0], "N47° 30' 0.00\"");
    EXPECT_EQ(*written.rewritten[1], "W122° 30' 0.00\"");
    EXPECT_EQ(*written.rewritten[2], "N45° 15' 0.00\"");
    EXPECT_EQ(*written.rewritten[3], "W122° 45' 0.00\"");
}

TEST(CoordinatePages, TheFirstFieldThatFailsStopsTheReading) {
    double ignored;
    const int abcCode = ParseCoordinate("abc", ignored, true);
    ASSERT_NE(abcCode, CoordOk);

    // "abc" as end longitude: the three fields before it are rewritten.
    const GreatCirclePageResult end = GreatCircleFromFields({"47.5", "-122.5", "45.25", "abc"});
    EXPECT_FALSE(end.ok);
    EXPECT_EQ(end.result, std::string("(Ending longitude) ") + CoordinateErrorText[abcCode]);
    EXPECT_TRUE(end.rewritten[0] && end.rewritten[1] && end.rewritten[2]);
    EXPECT_FALSE(end.rewritten[3]);

    struct Case {
        std::array<std::string, 4> fields;
        int failing;
        const char* label;
    } cases[] = {
        {{"", "1", "2", "3"}, 0, "(Starting latitude) "},
        {{"1", "200", "2", "3"}, 1, "(Starting longitude) "},
        {{"1", "2", "91", "3"}, 2, "(Ending latitude) "},  // 91 is no latitude, though a longitude
        {{"1", "2", "3", "-181"}, 3, "(Ending longitude) "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const int code = ParseCoordinate(c.fields[c.failing], ignored, c.failing % 2 == 1);
        const GreatCirclePageResult r = GreatCircleFromFields(c.fields);
        EXPECT_EQ(r.result, std::string(c.label) + CoordinateErrorText[code]);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(r.rewritten[i].has_value(), i < c.failing) << i;
    }
}

// ---- turns ----

TEST(Turns, RadiusRateAndPivotalAltitudeFollowThePhysics) {
    // r = v² / (g tan β), rate = v / r, pivotal altitude = v² / g (v in ft/s).
    // The page's constants round g and the degree; within 1 % of the physics.
    const double speeds[] = {90, 120, 250, 480};
    const double banks[] = {10, 25, 30, 45, 60};
    for (double tas : speeds) {
        const double v = tas * kKnotInFeetPerSecond;
        for (double bank : banks) {
            SCOPED_TRACE(testing::Message() << tas << " kt, bank " << bank);
            const double physics = v * v / (kGravity * std::tan(bank * kPi / 180));
            const std::optional<double> r = TurnRadius(tas, bank);
            ASSERT_TRUE(r);
            EXPECT_NEAR(*r / physics, 1.0, 0.01);
            const std::optional<double> rate = TurnRate(tas, *r);
            ASSERT_TRUE(rate);
            EXPECT_NEAR(*rate / (v / *r * 180 / kPi), 1.0, 0.01);
        }
        EXPECT_NEAR(PivotalAltitude(tas) / (v * v / kGravity), 1.0, 0.01);
    }
    // The texts: the page's own constants, meters from feet.
    const double r = 120.0 * 120.0 / (std::tan(30 * 0.01745) * 11.23);
    EXPECT_EQ(TurnRadiusText(120, 30), "Radius: " + fixed(r, 2) + " feet (" + fixed(r * 0.3048, 2) + " meters)");
    EXPECT_EQ(TurnRateText(120, 2000), "Rate: " + fixed(120 * 96.7 / 2000, 2) + " degs/sec");
    EXPECT_EQ(TurnRateText(-120, -2000), TurnRateText(120, 2000));
    EXPECT_EQ(PivotalAltitudeText(120), "Result: " + fixed(14400 / 11.23, 2) + " feet");
}

TEST(Turns, NoBankOrNoRadiusIsADivisionByZero) {
    EXPECT_FALSE(TurnRadius(120, 0));
    EXPECT_EQ(TurnRadiusText(120, 0), "Error - division by 0");
    EXPECT_FALSE(TurnRate(120, 0));
    EXPECT_EQ(TurnRateText(120, 0), "Error - division by 0");
}

// ---- airspeeds ----

TEST(Airspeeds, StandardAtmosphere) {
    // Pressure ratio of the standard atmosphere (troposphere).
    struct Case {
        double feet, pressureRatio;
    } cases[] = {{0, 1.0}, {10000, 0.6877}, {20000, 0.4595}, {36089, 0.2234}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.feet);
        EXPECT_NEAR(InversePressureRatio(c.feet) * c.pressureRatio, 1.0, 0.002);
    }
    EXPECT_EQ(InversePressureRatio(140001), 0);

    // The speed of sound: sqrt(1.4 * 287.053 * T) m/s, in knots.
    for (double oat : {-56.5, 0.0, 15.0, 30.0}) {
        SCOPED_TRACE(oat);
        const double sound = std::sqrt(1.4 * 287.053 * (oat + 273.15)) * 3600 / 1852;
        EXPECT_NEAR(MachFromTas(sound, oat), 1.0, 0.002);
        EXPECT_NEAR(TasFromMach(0.8, oat) / (0.8 * sound), 1.0, 0.002);
    }
    EXPECT_EQ(MachFromTas(300, -273.15), 0);
    EXPECT_EQ(TasFromMach(0.8, -300), 0);
}

TEST(Airspeeds, IndicatedAirspeedAndMach) {
    // At sea level the indicated airspeed is the Mach number times 661.5 kt.
    for (double mach : {0.1, 0.3, 0.5, 0.9}) EXPECT_NEAR(IasFromMach(mach, 0), 661.5 * mach, 1e-9) << mach;
    // Known points: M 0.8 at FL350 is about 272 kt indicated, M 0.5 at 10000 ft about 276 kt.
    EXPECT_NEAR(IasFromMach(0.8, 35000), 272, 1.5);
    EXPECT_NEAR(IasFromMach(0.5, 10000), 276, 1.5);
    // The two directions undo each other.
    for (double mach : {0.2, 0.6, 0.85, 1.5})
        for (double feet : {0.0, 12000.0, 31000.0, 45000.0})
            EXPECT_NEAR(MachFromIas(IasFromMach(mach, feet), feet), mach, 1e-9) << mach << " at " << feet;
    // Above the model's ceiling there is no indicated airspeed, not an endless one.
    EXPECT_EQ(IasFromMach(2, 150000), 0);
    EXPECT_EQ(MachFromIas(300, 150000), 0);
    EXPECT_EQ(MachToSpeedText(2, 150000, -50).substr(0, 14), "IAS: 0.0, TAS:");
}

TEST(Airspeeds, PageTexts) {
    // TAS 400 kt at 30000 ft and -45 °C: Mach from the speed of sound, IAS from Mach.
    const double mach = 400.0 / 39 / std::sqrt(-45 + 273.15);
    const double ias = IasFromMach(mach, 30000);
    EXPECT_EQ(TasToIasText(400, 30000, -45), "IAS: " + fixed(ias, 1) + ", Mach: " + fixed(mach, 2));
    // Back from that IAS: the same TAS.
    EXPECT_EQ(IasToTasText(ias, 30000, -45), "TAS: " + fixed(400, 1) + ", Mach: " + fixed(mach, 2));
    EXPECT_EQ(MachToSpeedText(mach, 30000, -45), "IAS: " + fixed(ias, 1) + ", TAS: " + fixed(400, 1));
}

// ---- wind ----

// The ground track of HEADING at TAS in the wind from WINDFROM at SPEED.
double groundTrack(double heading, double tas, double windFrom, double speed) {
    const double rad = kPi / 180;
    const double east = tas * std::sin(heading * rad) - speed * std::sin(windFrom * rad);
    const double north = tas * std::cos(heading * rad) - speed * std::cos(windFrom * rad);
    double track = std::atan2(east, north) / rad;
    return track < 0 ? track + 360 : track;
}

double angleBetween(double a, double b) {
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180 ? 360 - d : d;
}

TEST(Wind, TheHeadingToFlyHoldsTheCourse) {
    struct Case {
        double from, speed, tas, course;
    } cases[] = {
        {90, 20, 100, 0}, {270, 20, 100, 0}, {0, 20, 100, 0},   {180, 35, 120, 0},
        {350, 30, 120, 350}, {45, 40, 250, 300}, {200, 60, 90, 135}, {10, 99, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << " kt from " << c.from << ", TAS " << c.tas << ", course "
                                        << c.course);
        const WindTriangleResult w = WindTriangle(c.from, c.speed, c.tas, c.course);
        const double a = (c.from - c.course) * kPi / 180;
        EXPECT_NEAR(w.headWind, c.speed * std::cos(a), 1e-9);
        EXPECT_NEAR(w.crossWind, c.speed * std::sin(a), 1e-9);
        ASSERT_FALSE(w.tooStrong);
        EXPECT_GE(w.heading, 0);
        EXPECT_LT(w.heading, 360);
        const double track = groundTrack(w.heading, c.tas, c.from, c.speed);
        EXPECT_NEAR(angleBetween(track, c.course), 0, 1e-6);
        // The drift angle turns the heading into the track.
        EXPECT_NEAR(angleBetween(w.heading + w.drift, track), 0, 1e-6);
    }
}

TEST(Wind, PageTexts) {
    // 20 kt square from the right: no head wind, 20 kt across, a heading of
    // arcsin(0.2) = 11.5° to the right and a drift of as much to the left.
    const WindTriangleResult right = WindTriangle(90, 20, 100, 0);
    EXPECT_EQ(HeadWindText(right), "HeadWind: 0.0 kts");
    EXPECT_EQ(CrossWindText(right), "CrossWind: 20.0 kts");
    EXPECT_NEAR(right.heading, std::asin(0.2) * 180 / kPi, 1e-9);
    EXPECT_EQ(WindCorrectionText(right), "WCA: -11.5, New Course: 11.5");
    // From the left the heading lies left of north.
    EXPECT_EQ(WindCorrectionText(WindTriangle(270, 20, 100, 0)), "WCA: 11.5, New Course: 348.5");
    // Straight on the nose: no correction, and no "-0.0".
    const WindTriangleResult nose = WindTriangle(0, 20, 100, 0);
    EXPECT_EQ(HeadWindText(nose), "HeadWind: 20.0 kts");
    EXPECT_EQ(CrossWindText(nose), "CrossWind: 0.0 kts");
    EXPECT_EQ(WindCorrectionText(nose), "WCA: 0.0, New Course: 0.0");
    EXPECT_EQ(HeadWindText(WindTriangle(180, 20, 100, 0)), "HeadWind: -20.0 kts");
}

TEST(Wind, TooStrongToHold) {
    struct Case {
        double from, speed, tas, course;
    } cases[] = {{90, 150, 100, 0}, {270, 101, 100, 0}, {90, 20, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << " kt from " << c.from << ", TAS " << c.tas);
        const WindTriangleResult w = WindTriangle(c.from, c.speed, c.tas, c.course);
        EXPECT_TRUE(w.tooStrong);
        EXPECT_EQ(WindCorrectionText(w), "Wind too strong!");
        // The components are still shown.
        EXPECT_EQ(CrossWindText(w), "CrossWind: " + fixed(c.speed * std::sin((c.from - c.course) * kPi / 180), 1) + " kts");
    }
    // A wind stronger than TAS along the course can still be flown into.
    EXPECT_FALSE(WindTriangle(0, 150, 100, 0).tooStrong);
}

}  // namespace
