/*
 * Computes the flight calculator's values and formats the texts its pages show, so the dialog only
 * passes field values in and shows what comes back. Each page has a computation that returns a
 * number, an optional (nothing where a divisor would be zero) or a result struct, and a text
 * function that rounds through Shown. Shown keeps a value that prints as zero from carrying a
 * minus sign. The coordinate pages read input with ParseCoordinate and write it back with
 * FormatLatLon. The speed texts always go through the Mach number when converting between true and
 * indicated airspeed.
 */
#include "calcformulas.h"

#include "scanner/airwaynet.h"
#include "shell/coordtext.h"
#include "shell/sharedtexts.h"
#include "shell/textformat.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;
constexpr const char* kDivisionByZeroText = "Error - division by 0";

// V as it is shown with DECIMALS decimals, without the minus sign of a value
// that shows as zero ("-0.0").
double Shown(double v, int decimals) {
    // Half a unit of the last shown digit: with 1 decimal that is 0.05, so Shown(-0.04, 1) gives
    // 0.0 and "%0.1f" prints "0.0" instead of "-0.0".
    const double half = 0.5 * std::pow(10.0, -decimals);
    return std::fabs(v) < half ? 0.0 : v;
}

std::string ErrorText(int code) {
    // The marker goes before the reading's error text; CODE is a non-OK result of ParseCoordinate
    // and indexes CoordinateErrorText.
    return std::string(Txt(SharedText::ErrorMarker)) + CoordinateErrorText[code];
}

}  // namespace

// ---- rate of climb or descent ----

std::optional<double> AverageClimbRate(double tas, double current, double desired, double distance) {
    const double change = std::fabs(desired - current);
    // A zero speed or distance would divide by zero, and no altitude change gives no rate; the
    // caller then keeps its previous text.
    if (tas == 0 || change == 0 || distance == 0) return std::nullopt;
    // distance / tas is hours of flight and times 60 gives minutes: TAS 120, 1000 to 5000 feet
    // over 20 NM gives 4000 / 10 = 400.
    return change / (distance / tas * 60);
}

std::string ClimbRateText(double rate) { return FormatText("%0.1f fps", Shown(rate, 1)); }

// ---- coordinates ----

CoordPageResult DmsToDecimal(std::string_view input) {
    double value = 0;
    // True reads the text as a longitude, the same flag GreatCircleFromFields passes for its
    // longitude fields.
    const int code = ParseCoordinate(input, value, true);
    if (code != CoordOk) return {false, ErrorText(code), {}};
    return {true, FormatText("Result: %0.6f", Shown(value, 6)), FormatLatLon(CoordLongitude, value)};
}

CoordPageResult DecimalToDms(std::string_view input) {
    double value = 0;
    const int code = ParseCoordinate(input, value, true);
    if (code != CoordOk) return {false, ErrorText(code), {}};
    // Rewritten stays empty, so this page leaves the input as typed.
    return {true, "Result: " + FormatLatLon(CoordLongitude, value), {}};
}

GreatCirclePageResult GreatCircleFromFields(const std::array<std::string, 4>& fields) {
    static constexpr const char* names[4] = {"(Starting latitude) ", "(Starting longitude) ",
                                             "(Ending latitude) ", "(Ending longitude) "};
    GreatCirclePageResult out;
    double values[4];
    for (int i = 0; i < 4; ++i) {
        // Odd indexes are the longitudes, matching the field order start latitude, start
        // longitude, end latitude, end longitude.
        const bool longitude = i % 2 == 1;
        const int code = ParseCoordinate(fields[i], values[i], longitude);
        if (code != CoordOk) {
            // Returning here leaves ok false and this and every later rewritten slot empty, so
            // only the fields read before the failure get rewritten.
            out.result = std::string(names[i]) + CoordinateErrorText[code];
            return out;
        }
        out.rewritten[i] = FormatLatLon(longitude ? CoordLongitude : CoordLatitude, values[i]);
    }
    const DistanceCourse dc = DistanceAndCourse({values[0], values[1]}, {values[2], values[3]});
    out.ok = true;
    // The distance is divided by 1852 and printed as nautical miles with no decimals.
    out.result = FormatText("Result: Distance %0.0f nautical miles, Bearing: %0.1f degrees.",
                            Shown(dc.Distance / 1852, 0), Shown(dc.Course, 1));
    return out;
}

// ---- turns ----

std::optional<double> TurnRadius(double tas, double bank) {
    if (bank == 0) return std::nullopt;
    // A bank of 0 makes the tangent, and so the denominator, 0, which the check above turns into
    // nothing.
    return tas * tas / (std::tan(bank * 0.01745) * 11.23);
}

std::string TurnRadiusText(double tas, double bank) {
    const std::optional<double> r = TurnRadius(tas, bank);
    if (!r) return kDivisionByZeroText;
    return FormatText("Radius: %0.2f feet (%0.2f meters)", Shown(*r, 2), Shown(*r * 0.3048, 2));
}

std::optional<double> TurnRate(double tas, double radius) {
    if (radius == 0) return std::nullopt;
    // The absolute values keep the rate positive whatever the signs of the inputs.
    return std::fabs(tas) * 96.7 / std::fabs(radius);
}

std::string TurnRateText(double tas, double radius) {
    const std::optional<double> r = TurnRate(tas, radius);
    if (!r) return kDivisionByZeroText;
    return FormatText("Rate: %0.2f degs/sec", Shown(*r, 2));
}

double PivotalAltitude(double tas) { return tas * tas / 11.23; }

std::string PivotalAltitudeText(double tas) { return FormatText("Result: %0.2f feet", Shown(PivotalAltitude(tas), 2)); }

// ---- airspeeds ----

double InversePressureRatio(double altitude) {
    // The base 1 - h * 3.566 / 518670 reaches zero a little above 145000 feet, where the negative
    // power would blow up; at 140000 it is still about 0.037. The 0 returned here marks that no
    // pressure is left.
    if (altitude > 140000) return 0;
    return std::pow(1 - altitude * 3.566 / 518670, -5.2563);
}

double MachFromTas(double tas, double oat) {
    const double t = oat + 273.15;
    // A temperature at or below -273.15 would need the square root of a negative number or a
    // division by zero, so it gives 0.
    if (t <= 0) return 0;
    return tas / 39 / std::sqrt(t);
}

double TasFromMach(double mach, double oat) {
    const double t = oat + 273.15;
    if (t <= 0) return 0;
    return std::sqrt(t) * mach * 39;
}

double IasFromMach(double mach, double altitude) {
    const double k = InversePressureRatio(altitude);
    // No pressure to speak of: no indicated airspeed (instead of an endless one).
    if (k == 0) return 0;
    const double p = (std::pow(1 + 0.2 * mach * mach, 3.5) - 1) / k + 1;
    if (p < 0) return 0;
    const double q = 5 * (std::pow(p, 2.0 / 7.0) - 1);
    if (q < 0) return 0;
    // Mach 0 gives p = 1 and so q = 0, an IAS of 0.
    return 661.5 * std::sqrt(q);
}

double MachFromIas(double ias, double altitude) {
    const double d = 1 + 0.2 * ias * ias / 437582.25;
    if (d < 0) return 0;
    // Above 140000 feet the ratio is 0, so e is 1, the radicand 0 and the Mach number 0.
    const double e = InversePressureRatio(altitude) * (std::pow(d, 3.5) - 1) + 1;
    if (e < 0) return 0;
    const double radicand = 5 * (std::pow(e, 2.0 / 7.0) - 1);
    if (radicand < 0) return 0;
    return std::sqrt(radicand);
}

std::string TasToIasText(double tas, double altitude, double oat) {
    const double mach = MachFromTas(tas, oat);
    return FormatText("IAS: %0.1f, Mach: %0.2f", Shown(IasFromMach(mach, altitude), 1), Shown(mach, 2));
}

std::string IasToTasText(double ias, double altitude, double oat) {
    const double mach = MachFromIas(ias, altitude);
    return FormatText("TAS: %0.1f, Mach: %0.2f", Shown(TasFromMach(mach, oat), 1), Shown(mach, 2));
}

std::string MachToSpeedText(double mach, double altitude, double oat) {
    return FormatText("IAS: %0.1f, TAS: %0.1f", Shown(IasFromMach(mach, altitude), 1),
                      Shown(TasFromMach(mach, oat), 1));
}

// ---- wind ----

WindTriangleResult WindTriangle(double windFrom, double windSpeed, double tas, double course) {
    WindTriangleResult w;
    const double a = (windFrom - course) * kDegToRad;
    w.headWind = windSpeed * std::cos(a);
    w.crossWind = windSpeed * std::sin(a);
    // A value of 2 is outside asin's range, which sends a zero TAS to tooStrong without dividing
    // by it.
    const double s = tas == 0 ? 2 : windSpeed / tas * std::sin(a);
    // |s| above 1 means the cross wind is stronger than TAS and asin has no answer.
    if (tas == 0 || s < -1 || s > 1) {
        w.tooStrong = true;
        return w;
    }
    // Example: wind from 90 at 20, TAS 100, course 0 gives headwind 0, crosswind 20, s = 0.2 and
    // heading 11.5. The drift is atan2(20 sin(-78.5), 100 - 20 cos(-78.5)), about -11.5, bringing
    // the track back onto the course.
    double heading = course + std::asin(s) / kDegToRad;
    heading = std::fmod(heading, 360.0);
    // fmod keeps the sign, so a heading of -11.5 becomes 348.5.
    if (heading < 0) heading += 360;
    // Adding 360 to a tiny negative heading can round to exactly 360, which this brings back to 0.
    if (heading >= 360) heading -= 360;
    w.heading = heading;
    const double off = (heading - windFrom) * kDegToRad;
    w.drift = std::atan2(windSpeed * std::sin(off), tas - windSpeed * std::cos(off)) / kDegToRad;
    return w;
}

std::string HeadWindText(const WindTriangleResult& w) { return FormatText("HeadWind: %0.1f kts", Shown(w.headWind, 1)); }

std::string CrossWindText(const WindTriangleResult& w) {
    return FormatText("CrossWind: %0.1f kts", Shown(w.crossWind, 1));
}

std::string WindCorrectionText(const WindTriangleResult& w) {
    if (w.tooStrong) return "Wind too strong!";
    // A heading that shows as 360.0 is north, 0.0.
    const double heading = w.heading >= 359.95 ? 0.0 : w.heading;
    return FormatText("WCA: %0.1f, New Course: %0.1f", Shown(w.drift, 1), Shown(heading, 1));
}
