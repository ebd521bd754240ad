// The flight calculator's computations and the texts its pages show. The
// dialog only reads its fields, calls these and shows what they return.
//
// Units: speeds in knots, altitudes and radii in feet, distances in nautical
// miles, angles in degrees, temperatures in degrees Celsius. Texts use "."
// as the decimal separator whatever the locale, and a value that shows as
// zero is written without a minus sign.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>

// ---- rate of climb or descent ----

// The altitude change per minute of flight from CURRENT to DESIRED over
// DISTANCE at TAS: |desired - current| / (distance / tas * 60). Nothing when
// the speed, the altitude change or the distance is 0.
std::optional<double> AverageClimbRate(double tas, double current, double desired, double distance);
// "%0.1f fps".
std::string ClimbRateText(double rate);

// ---- coordinates ----

// What a coordinate page shows: the result text and, on success, the text
// the input field is rewritten with (empty when it stays as it is).
struct CoordPageResult {
    bool ok = false;
    std::string result;
    std::string rewritten;
};

// "DD/MM/SS->Dec. Degrees": the text read as a longitude; "Result: " and the
// value with 6 decimals, the input rewritten as a longitude text; or
// "*** ERROR *** " and the reading's error text.
CoordPageResult DmsToDecimal(std::string_view input);
// "Dec. Degrees->DD/MM/SS": "Result: " and the longitude text of the value,
// or the error as above. The input stays.
CoordPageResult DecimalToDms(std::string_view input);

// "Distance(GCC)": the fields start latitude, start longitude, end latitude,
// end longitude, read in that order. Each field read before the first
// failing one is rewritten (latitude or longitude text); the first failing
// field stops the reading and the result names it in brackets followed by
// the error text. With all four read: "Result: Distance %0.0f nautical
// miles, Bearing: %0.1f degrees." (great circle, initial true course).
struct GreatCirclePageResult {
    bool ok = false;
    std::array<std::optional<std::string>, 4> rewritten;
    std::string result;
};
GreatCirclePageResult GreatCircleFromFields(const std::array<std::string, 4>& fields);

// ---- turns ----

// Radius of a turn in feet at TAS and BANK: tas^2 / (tan(bank * 0.01745) *
// 11.23). Nothing for a bank of 0.
std::optional<double> TurnRadius(double tas, double bank);
// "Radius: %0.2f feet (%0.2f meters)", or "Error - division by 0".
std::string TurnRadiusText(double tas, double bank);
// Rate of turn in degrees per second: |tas| * 96.7 / |radius|. Nothing for a
// radius of 0.
std::optional<double> TurnRate(double tas, double radius);
// "Rate: %0.2f degs/sec", or "Error - division by 0".
std::string TurnRateText(double tas, double radius);
// Pivotal altitude in feet: tas^2 / 11.23.
double PivotalAltitude(double tas);
// "Result: %0.2f feet".
std::string PivotalAltitudeText(double tas);

// ---- airspeeds (standard atmosphere) ----

// The inverse pressure ratio at ALTITUDE feet: (1 - h * 3.566 / 518670) ^
// -5.2563; 0 above 140000 feet, where the model ends.
double InversePressureRatio(double altitude);
// Mach number of TAS at OAT: tas / 39 / sqrt(T), T in kelvin; 0 when T <= 0.
double MachFromTas(double tas, double oat);
// TAS of MACH at OAT: sqrt(T) * mach * 39; 0 when T <= 0.
double TasFromMach(double mach, double oat);
// Indicated airspeed of MACH at ALTITUDE; 0 where no pressure gives it (and
// above 140000 feet).
double IasFromMach(double mach, double altitude);
// Mach number of IAS at ALTITUDE; 0 where no pressure gives it.
double MachFromIas(double ias, double altitude);
// "Tas to Ias": "IAS: %0.1f, Mach: %0.2f".
std::string TasToIasText(double tas, double altitude, double oat);
// "Ias to Tas": "TAS: %0.1f, Mach: %0.2f".
std::string IasToTasText(double ias, double altitude, double oat);
// "Mach to Speed": "IAS: %0.1f, TAS: %0.1f".
std::string MachToSpeedText(double mach, double altitude, double oat);

// ---- wind ----

// The wind triangle for flying COURSE at TAS with the wind from WINDFROM at
// WINDSPEED. HEADWIND and CROSSWIND are the wind's components along and
// across the course (positive: on the nose, from the right). When the wind
// cannot be held (TAS 0, or the cross wind stronger than TAS) TOOSTRONG is
// set and only the components count. Otherwise HEADING is the heading to
// fly (0..360) and DRIFT the angle from that heading to the track over the
// ground (negative: drifted to the left, the wind coming from the right).
struct WindTriangleResult {
    double headWind = 0;
    double crossWind = 0;
    bool tooStrong = false;
    double heading = 0;
    double drift = 0;
};
WindTriangleResult WindTriangle(double windFrom, double windSpeed, double tas, double course);
// "HeadWind: %0.1f kts".
std::string HeadWindText(const WindTriangleResult& w);
// "CrossWind: %0.1f kts".
std::string CrossWindText(const WindTriangleResult& w);
// "WCA: %0.1f, New Course: %0.1f" with the drift angle and the heading to
// fly, or "Wind too strong!".
std::string WindCorrectionText(const WindTriangleResult& w);
