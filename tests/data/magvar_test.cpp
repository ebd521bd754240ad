/*
 * Tests the path from a geomagnetic coefficient source to a table of declinations. The source is
 * parsed into four coefficient tables and an epoch, and the model is evaluated at a position and a
 * decimal year. The table covers 181 latitudes by 360 longitudes as little-endian 16-bit words.
 * Two tests compare against the package's own evaluation through node and skip when the package or
 * node is absent. The last one loads the built table into the engine with AddMvItem and reads it
 * back through GetMagVar.
 */
#include "magvar.h"
#include "navengine.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

constexpr double kPi = 3.14159265358979323846;

// A coefficient source shaped like the package's: four square array literals
// and the epoch, with the unrelated text such a file carries around them.
std::string modelSource(int degree, const std::vector<std::tuple<int, int, char, double>>& set,
                        double epoch = 2025.0) {
    // All four tables are square with degree + 1 rows; entries not named in SET stay 0.
    std::vector<std::vector<double>> g(degree + 1, std::vector<double>(degree + 1, 0.0));
    auto h = g, gt = g, ht = g;
    for (const auto& [n, m, which, v] : set) {
        // 'g' and 'h' pick the main coefficients and 'G' the yearly change of g; any other letter,
        // 'H' in the tests, picks the yearly change of h.
        auto& t = which == 'g' ? g : which == 'h' ? h : which == 'G' ? gt : ht;
        t[n][m] = v;
    }
    std::ostringstream out;
    // Seventeen significant digits let each double be read back as the same value.
    out.precision(17);
    auto table = [&](const char* name, const std::vector<std::vector<double>>& t) {
        out << "const " << name << " = [\n";
        for (const auto& row : t) {
            out << "  [";
            for (size_t i = 0; i < row.size(); ++i) out << (i ? ", " : "") << row[i];
            out << "],\n";
        }
        out << "];\n\n";
    };
    out << "// coefficients\n";
    table("gnmWmm", g);
    table("hnmWmm", h);
    table("gtnmWmm", gt);
    table("htnmWmm", ht);
    // The export block names only one table and the epoch, so the parser has to take the tables
    // from their const declarations in the surrounding text.
    out << "module.exports = {\n  gnmWmm,\n  MODEL_EPOCH: " << epoch << ",\n  MODEL_VALID_UNTIL: 2030.0\n};\n";
    return out.str();
}

mkdata::MagModel parsed(const std::string& source) {
    mkdata::MagModel model;
    std::string error;
    EXPECT_TRUE(mkdata::parseMagModel(source, model, &error)) << error;
    return model;
}

double degrees(double radians) { return radians * 180.0 / kPi; }

}  // namespace

TEST(MagVar, ReadsTheCoefficientArraysAndTheEpoch) {
    const auto model = parsed(modelSource(2, {{1, 0, 'g', -29351.8}, {2, 1, 'h', -3133.6},
                                              {1, 1, 'G', 12.5}, {2, 2, 'H', -0.75}},
                                          2025.5));
    EXPECT_EQ(model.maxDegree, 2);
    EXPECT_EQ(model.epoch, 2025.5);
    EXPECT_EQ(model.g[1][0], -29351.8);
    EXPECT_EQ(model.h[2][1], -3133.6);
    EXPECT_EQ(model.gt[1][1], 12.5);
    EXPECT_EQ(model.ht[2][2], -0.75);
    // Coefficients that were never set come through as 0.
    EXPECT_EQ(model.g[2][2], 0.0);
}

TEST(MagVar, RefusesBrokenCoefficientSources) {
    const std::string good = modelSource(2, {{1, 0, 'g', -30000}});
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        // Only the first occurrence of FROM is replaced. With degree 2, the g table ends with the
        // row "[0, 0, 0]" just before hnmWmm, and the ragged case cuts that row to two values.
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    const struct {
        const char* what;
        std::string source;
    } cases[] = {
        {"missing array", replaced("htnmWmm", "other")},
        {"ragged row", replaced("  [0, 0, 0],\n];\n\nconst hnmWmm", "  [0, 0],\n];\n\nconst hnmWmm")},
        {"not a number", replaced("-30000", "-3e0x")},
        {"row count differs", replaced("const gtnmWmm = [\n  [0, 0, 0],\n", "const gtnmWmm = [\n")},
        {"no epoch", replaced("MODEL_EPOCH", "MODEL_START")},
        {"unterminated", good.substr(0, good.find("const hnmWmm") - 10)},
    };
    // The unterminated case ends ten characters before the h table's declaration, which is inside
    // the g table.
    for (const auto& c : cases) {
        mkdata::MagModel model;
        std::string error;
        EXPECT_FALSE(mkdata::parseMagModel(c.source, model, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

// A dipole seen on the equator, where the geodetic and geocentric frames
// agree: the horizontal field is (-g10, -h11 cos(lon) + g11 sin(lon)) north
// and east, so the declination has a closed form. The yearly change moves h11.
TEST(MagVar, DipoleDeclinationOnTheEquator) {
    // With h11 at 3000 and a yearly change of 500, the year 2027 gives h11 = 3000 + 2 * 500 =
    // 4000. At longitude 60 the cosine halves 3000, giving an east component of -1500. At ±90 the
    // east component vanishes because g11 is 0.
    const auto model = parsed(modelSource(1, {{1, 0, 'g', -30000}, {1, 1, 'h', 3000}, {1, 1, 'H', 500}}));
    const struct {
        double lon, year, expected;
    } cases[] = {
        {0, 2025.0, degrees(std::atan2(-3000.0, 30000.0))},
        {180, 2025.0, degrees(std::atan2(3000.0, 30000.0))},
        {90, 2025.0, 0.0},
        {-90, 2025.0, 0.0},
        {0, 2027.0, degrees(std::atan2(-4000.0, 30000.0))},
        {60, 2025.0, degrees(std::atan2(-1500.0, 30000.0))},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(mkdata::declination(model, 0, c.lon, c.year), c.expected, 1e-9)
            << "lon " << c.lon << " year " << c.year;
    // An axial dipole has no declination anywhere, poles included.
    const auto axial = parsed(modelSource(1, {{1, 0, 'g', -30000}}));
    for (double lat : {-90.0, -45.0, 0.0, 33.3, 89.0, 90.0})
        for (double lon : {0.0, 123.0, 359.0})
            EXPECT_NEAR(mkdata::declination(axial, lat, lon, 2026), 0.0, 1e-9) << lat << " " << lon;
}

// The file words: longitude-major, 1/65536 of a turn, little-endian.
TEST(MagVar, TableOrderAndWordEncoding) {
    const auto model = parsed(modelSource(1, {{1, 0, 'g', -30000}, {1, 1, 'h', 3000}}));
    const auto words = mkdata::variationTable(model, 2025.0);
    // 181 latitudes times 360 longitudes give 65160 words, and two bytes each give the file's
    // 130320.
    ASSERT_EQ(words.size(), 65160u);
    // Words run longitude-major: the 181 latitudes of longitude 0 from -90 upward, then those of
    // longitude 1, and so on.
    auto word = [&](int lat, int lon) { return words[size_t(lon) * 181 + size_t(lat + 90)]; };
    const double d0 = degrees(std::atan2(-3000.0, 30000.0));
    EXPECT_EQ(word(0, 0), std::lround(d0 * 65536 / 360));
    // At longitude 180 the east component changes sign, so the word is the negative of the one at
    // longitude 0.
    EXPECT_EQ(word(0, 180), -std::lround(d0 * 65536 / 360));
    EXPECT_LT(word(0, 0), 0);
    const auto bytes = mkdata::variationFileBytes(words);
    ASSERT_EQ(bytes.size(), 130320u);
    // The word for latitude 0 and longitude 180 is word 180 * 181 + 90, at twice that byte offset.
    const size_t at = 2 * (180 * 181 + 90);
    EXPECT_EQ(int16_t(uint16_t(bytes[at] | bytes[at + 1] << 8)), word(0, 180));
    const size_t west = 2 * (0 * 181 + 90);
    EXPECT_EQ(bytes[west], uint8_t(uint16_t(word(0, 0)) & 0xFF));  // low byte first
    EXPECT_GE(bytes[west + 1], 0x80);  // a negative word's high byte last
}

TEST(MagVar, DecimalYears) {
    const struct {
        int64_t seconds;
        double year;
    } cases[] = {
        {0, 1970.0},
        {1735689600, 2025.0},                                   // 2025-01-01
        {1719792000, 2024.0 + 182.0 / 366.0},                   // 2024-07-01, a leap year
        {1751328000 + 43200, 2025.0 + (181.0 + 0.5) / 365.0},   // 2025-07-01 at noon
        {-86400, 1969.0 + 364.0 / 365.0},
    };
    // Negative seconds count back from 1970, so the day before lands on day 364 of 365 in 1969.
    for (const auto& c : cases) EXPECT_NEAR(mkdata::decimalYear(c.seconds), c.year, 1e-12) << c.seconds;
}

namespace {

// std::system returns 0 only when the command ran and exited with success.
bool haveNode() { return std::system("node --version >/dev/null 2>&1") == 0; }

// Runs SCRIPT with node; its standard output.
std::string runNode(const krvtest::TempDir& dir, const std::string& script, const std::string& args) {
    krvtest::writeText(dir.file("check.js"), script);
    const std::string out = dir.file("out.txt");
    // Standard output goes to a file in DIR; ARGS must arrive already quoted, as the callers pass
    // them.
    const std::string cmd = "node '" + dir.file("check.js") + "' " + args + " >'" + out + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return krvtest::readText(out);
}

const std::string kPackage = KRV_MAGVAR_PACKAGE;

}  // namespace

// Our evaluation against the package's own, at every point of the table.
TEST(MagVar, AgreesWithThePackageAtEveryGridPoint) {
    if (!std::filesystem::exists(kPackage + "/src/WMMCOF2025.js"))
        GTEST_SKIP() << "the magvar package is not unpacked at " << kPackage << " (scripts/install-deps)";
    if (!haveNode()) GTEST_SKIP() << "node is not installed; the comparison with the package is skipped";
    // The coefficients are read straight from the package's own source file, so the parser is also
    // checked on the real text.
    const auto model = parsed(krvtest::readText(kPackage + "/src/WMMCOF2025.js"));
    EXPECT_EQ(model.maxDegree, 12);
    krvtest::TempDir dir;
    krvtest::writeFile(dir.file("MAGVAR.DB"), mkdata::variationFileBytes(mkdata::variationTable(model, 2027.25)));
    const std::string script = R"(
const { magvar } = require(process.argv[2]);
const buf = require('fs').readFileSync(process.argv[3]);
let worst = 0, where = '';
for (let lon = 0; lon < 360; ++lon)
  for (let lat = -90; lat <= 90; ++lat) {
    const ours = buf.readInt16LE(2 * (lon * 181 + lat + 90)) * 360 / 65536;
    let d = Math.abs(ours - magvar(lat, lon, 0, 2027.25));
    if (d > 180) d = 360 - d;
    if (d > worst) { worst = d; where = lat + ' ' + lon; }
  }
console.log(worst + ' ' + where);
)";
    std::istringstream result(runNode(dir, script, "'" + kPackage + "' '" + dir.file("MAGVAR.DB") + "'"));
    // Starting at 1e9 makes the test fail if node printed nothing.
    double worst = 1e9;
    std::string where;
    result >> worst;
    // The rest of the line is the position of the worst point, which begins with a blank.
    std::getline(result, where);
    EXPECT_LT(worst, 0.05) << "at" << where;
}

// The table the build put into the program folder, read the way the program
// reads it, against the model today.
TEST(MagVar, BuiltTableGivesTheModelsVariationInThreeCities) {
    const std::string file = (krvtest::distDir() / "system" / "MAGVAR.DB").string();
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "no " << file << " (the magvar package is missing)";
    if (!haveNode()) GTEST_SKIP() << "node is not installed; the comparison with the package is skipped";
    const auto bytes = krvtest::readFile(file);
    ASSERT_EQ(bytes.size(), 130320u);
    // Clearing before and after keeps this table from reaching other tests that use the engine.
    ClearMvItems();
    for (int lat = -90; lat <= 90; ++lat)
        for (int lon = 0; lon < 360; ++lon) {
            const size_t at = 2 * (size_t(lon) * 181 + size_t(lat + 90));
            uint16_t w = uint16_t(bytes[at] | bytes[at + 1] << 8);
            // Each word is handed over with its latitude and longitude, read in the same
            // longitude-major order the converter writes.
            AddMvItem(&w, lat, lon);
        }
    const struct {
        const char* city;
        double lat, lon;
    } cities[] = {{"Seattle", 47.45, -122.31}, {"London", 51.47, -0.45}, {"Sydney", -33.95, 151.18}};
    krvtest::TempDir dir;
    std::ostringstream args;
    // The package is evaluated at today's decimal year, followed by each city's latitude and
    // longitude.
    args << "'" << kPackage << "' " << mkdata::decimalYear(int64_t(std::time(nullptr)));
    for (const auto& c : cities) args << ' ' << c.lat << ' ' << c.lon;
    const std::string script = R"(
const { magvar } = require(process.argv[2]);
const year = parseFloat(process.argv[3]);
for (let i = 4; i < process.argv.length; i += 2)
  console.log(magvar(parseFloat(process.argv[i]), parseFloat(process.argv[i + 1]), 0, year));
)";
    std::istringstream model(runNode(dir, script, args.str()));
    for (const auto& c : cities) {
        double expected = 0;
        // Reading fails and stops the test if node printed fewer lines than there are cities.
        ASSERT_TRUE(model >> expected) << c.city;
        // The lookup gives the correction added to a true course: minus the
        // declination.
        EXPECT_NEAR(-GetMagVar(c.lat, c.lon), expected, 0.5) << c.city;
    }
    ClearMvItems();
}
