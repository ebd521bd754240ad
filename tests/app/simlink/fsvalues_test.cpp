// The simulator's values: 64-bit position values, position units, the other
// conversions, and the shared memory names the blocks live under.
#include "shell/windowmessages.h"
#include "simlink/fsipc.h"
#include "simlink/fsvalues.h"

#include "sharedmemory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <unistd.h>

namespace {

using namespace fsvalue;

// 2^32: the low word is the fraction of the value, counted in units of 1/2^32.
constexpr double kTwo32 = 4294967296.0;

// The high word is the integer part rounded toward minus infinity, and the low word is what
// remains times 2^32. For example, -1.5 gives high -2 and low 0.5 * 2^32 = 0x80000000; -0.25 gives
// high -1 and low 0.75 * 2^32 = 0xC0000000.
TEST(FsValues, PositionValuesHaveTheirBytesAndComeBack) {
    struct Case {
        double value;
        uint32_t low;
        int32_t high;
    } cases[] = {
        {0.0, 0, 0},
        {0.25, 0x40000000u, 0},
        {-0.25, 0xC0000000u, -1},          // between -1 and 0 the sign stays
        {-0.5, 0x80000000u, -1},
        {-1.0, 0, -1},
        {-1.5, 0x80000000u, -2},
        {5000875.0, 0, 5000875},
        {-1073741824.0, 0, -1073741824},
        {-2147483648.0, 0, std::numeric_limits<int32_t>::min()},
        {2147483647.75, 0xC0000000u, std::numeric_limits<int32_t>::max()},
        {1.0 / kTwo32, 1, 0},
        {-1.0 / kTwo32, 0xFFFFFFFFu, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Preset to 7 so a later check can tell whether the outputs were written.
        uint32_t low = 7;
        int32_t high = 7;
        ASSERT_TRUE(EncodePosition64(c.value, low, high));
        EXPECT_EQ(low, c.low);
        EXPECT_EQ(high, c.high);
        // Exact equality: every value in the table comes back bit for bit.
        EXPECT_EQ(DecodePosition64(low, high), c.value);
    }
    // Beyond what a signed integer part holds, or no number: refused, the
    // outputs untouched.
    for (double bad : {2147483648.0, -2147483649.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        uint32_t low = 7;
        int32_t high = 7;
        // The failure cases are one past each end of the int32 range, NaN and infinity.
        EXPECT_FALSE(EncodePosition64(bad, low, high)) << bad;
        EXPECT_EQ(low, 7u);
        EXPECT_EQ(high, 7);
    }
}

// Degrees are converted to units, through the 64-bit pair and back. Tiny negative values go
// through the high word -1 path and must keep their sign, while 180 comes back as -180.
TEST(FsValues, LatitudesAndLongitudesRoundTripNearZeroAndTheDateLine) {
    struct Case {
        bool longitude;
        double degrees;
        double back;  // what comes back
    } cases[] = {
        {false, -0.000001, -0.000001},   // less than a unit south of the equator
        {false, -0.0000001, -0.0000001},
        {false, 0.000001, 0.000001},
        {false, -33.946111, -33.946111},
        {false, -90.0, -90.0},
        {false, 90.0, 90.0},
        {true, -0.00000005, -0.00000005},  // less than a unit west of Greenwich
        {true, -0.000001, -0.000001},
        {true, 179.9999999, 179.9999999},
        {true, -179.9999999, -179.9999999},
        {true, -180.0, -180.0},
        {true, 180.0, -180.0},            // the same meridian
        {true, 190.0, -170.0},
        {true, -0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.longitude ? "lon " : "lat ") << c.degrees);
        const double units = c.longitude ? LongitudeToUnits(c.degrees) : LatitudeToUnits(c.degrees);
        uint32_t low = 0;
        int32_t high = 0;
        ASSERT_TRUE(EncodePosition64(units, low, high));
        const double value = DecodePosition64(low, high);
        const double back = c.longitude ? LongitudeFromUnits(value) : LatitudeFromUnits(value);
        EXPECT_NEAR(back, c.back, 1e-12);
        // The sign is checked apart from the value, because EXPECT_NEAR cannot tell -0.0 from 0.0.
        // A longitude of -0.0 comes back positive.
        EXPECT_EQ(std::signbit(back), std::signbit(c.back));
    }
    // A longitude read above 180 (an unsigned reading of the units) is the
    // same meridian west.
    EXPECT_DOUBLE_EQ(LongitudeFromUnits(3.0 * 1073741824.0), -90.0);
    // 2^30 units are 90 degrees, so a full turn of longitude is 2^32 units. 3 * 2^30 is 270
    // degrees, which comes back as -90.
    EXPECT_DOUBLE_EQ(LongitudeFromUnits(1073741824.0), 90.0);
    EXPECT_DOUBLE_EQ(LatitudeFromUnits(10001750.0), 90.0);
}

TEST(FsValues, HeadingSpeedVariationAltitude) {
    // Heading also takes 2^32 as a full turn. HeadingToValue wraps, so -90 gives the value of 270,
    // and 360 gives 0.
    EXPECT_DOUBLE_EQ(HeadingFromValue(0x40000000u), 90.0);
    EXPECT_DOUBLE_EQ(HeadingFromValue(0xC0000000u), 270.0);
    EXPECT_DOUBLE_EQ(HeadingFromValue(0), 0.0);
    EXPECT_EQ(HeadingToValue(270.0), 0xC0000000u);
    EXPECT_EQ(HeadingToValue(-90.0), 0xC0000000u);
    EXPECT_EQ(HeadingToValue(360.0), 0u);
    // Metres per second times 256; 1852.1759 metres to the knot's mile.
    EXPECT_NEAR(TasKnots(int32_t(256 * 1852.1759 / 3600 * 250)), 250.0, 0.01);
    // 3600 / 1852.1759 knots is one metre per second, which is raw 256.
    EXPECT_EQ(TasFromKnots(3600.0 / 1852.1759), 256);
    // Variation: east positive, west above 180 in the raw value.
    EXPECT_DOUBLE_EQ(MagVarFromValue(16384), 90.0);
    EXPECT_DOUBLE_EQ(MagVarFromValue(65536 - 16384), -90.0);
    EXPECT_EQ(MagVarToValue(-90.0), 65536 - 16384);
    EXPECT_EQ(MagVarToValue(10.0), 1820);
    EXPECT_DOUBLE_EQ(AltitudeFeet(1000.0), 3280.84);
    EXPECT_EQ(AutopilotHeadingValue(90.0), 16384);
    // Unlike HeadingToValue, 360 degrees is not wrapped here and gives 65536.
    EXPECT_EQ(AutopilotHeadingValue(360.0), 65536);
    EXPECT_DOUBLE_EQ(AutopilotHeadingDegrees(16384), 90.0);
}

// LatHigh -1 with LatLow 0x80000000 is -0.5 units. LonHigh read unsigned is 3 * 2^30, 270 degrees,
// so it comes back as -90. A raw variation of 65536 - 1820 comes back as about -9.9976, within the
// 0.003 tolerance.
TEST(FsValues, AircraftRecordConverts) {
    TFsAircraftData raw{};
    TFsPosition position{};
    position.LatLow = 0x80000000u;  // -0.5 units: just south of the equator
    position.LatHigh = -1;
    position.LonLow = 0;
    position.LonHigh = int32_t(0xC0000000u);  // 270 degrees, read as -90
    position.AltLow = 0;
    position.AltHigh = 1000;
    raw.Position = position;
    raw.Heading = 0x40000000u;
    raw.Tas = 0;
    raw.MagVar = uint16_t(65536 - 1820);  // 10 degrees west
    const FsAircraft a = ConvertAircraft(raw);
    EXPECT_DOUBLE_EQ(a.Lat, -0.5 * 90 / 10001750);
    EXPECT_DOUBLE_EQ(a.Lon, -90.0);
    EXPECT_DOUBLE_EQ(a.Alt, 3280.84);
    EXPECT_DOUBLE_EQ(a.Heading, 90.0);
    EXPECT_DOUBLE_EQ(a.Speed, 0.0);
    EXPECT_NEAR(a.Variation, -10.0, 0.003);
    // MagVar is always the negated Variation.
    EXPECT_DOUBLE_EQ(a.MagVar, -a.Variation);
}

TEST(FsValues, BlockNamesAndTheirSharedMemoryObjects) {
    // Both the pid and the instance are upper-case hex with no leading zeros: 255 and 16 give FF
    // and 10.
    EXPECT_EQ(IpcBlockName(0x1A2B, 1), "FsasmLib:IPC:1A2B:1");
    EXPECT_EQ(IpcBlockName(255, 16), "FsasmLib:IPC:FF:10");
    EXPECT_TRUE(IsIpcBlockName("FsasmLib:IPC:1A2B:1"));
    // Refused names: lower-case hex, a missing part, an empty part, a leading zero, an extra part,
    // path characters, a foreign path, and nine hex digits, which is more than 32 bits.
    for (const char* bad : {"FsasmLib:IPC:1a2b:1", "FsasmLib:IPC:1A2B", "FsasmLib:IPC::1", "FsasmLib:IPC:01:1",
                            "FsasmLib:IPC:1:2:3", "FsasmLib:IPC:1/../x:1", "/dev/shm/x", "FsasmLib:IPC:123456789:1"})
        EXPECT_FALSE(IsIpcBlockName(bad)) << bad;
    EXPECT_GE(IpcAtom("FsasmLib:IPC:1A2B:1"), 0xC000);
    // The request message: the same id for the name in every process, in
    // the range of registered messages, whatever the case of the name.
    const uint32_t msg = RegisterWindowMessage("FsasmLib:IPC");
    EXPECT_GE(msg, 0xC000u);
    EXPECT_LE(msg, 0xFFFFu);
    EXPECT_EQ(RegisterWindowMessage("FSASMLIB:ipc"), msg);
    EXPECT_NE(RegisterWindowMessage("FsasmLib:IPD"), msg);

    // A leading slash is added, and ':', '/' and '%' are escaped as %3A, %2F and %25. Because '%'
    // itself is escaped, different names never map to the same object. Empty or overlong names
    // give an empty result.
    EXPECT_EQ(krv::SharedMemoryObjectName("FsasmLib:IPC:1A2B:1"), "/FsasmLib%3AIPC%3A1A2B%3A1");
    EXPECT_EQ(krv::SharedMemoryObjectName("a/b%3A"), "/a%2Fb%253A");
    EXPECT_NE(krv::SharedMemoryObjectName("a:b"), krv::SharedMemoryObjectName("a%3Ab"));
    EXPECT_EQ(krv::SharedMemoryObjectName(""), "");
    EXPECT_EQ(krv::SharedMemoryObjectName(std::string(300, 'x')), "");
}

TEST(FsValues, SharedMemoryIsNewOrSharedAndGoesWithItsCreator) {
    const std::string name = "krvtest:shm:" + std::to_string(::getpid());
    krv::SharedMemory made;
    ASSERT_TRUE(made.Create(name, 4096)) << made.lastError();
    made.data()[100] = 42;
    {
        krv::SharedMemory again;
        // Create refuses an object that already exists and reports that through alreadyExisted.
        EXPECT_FALSE(again.Create(name, 4096));
        EXPECT_TRUE(again.alreadyExisted());
        krv::SharedMemory opened;
        ASSERT_TRUE(opened.Open(name, 4096));
        EXPECT_EQ(opened.data()[100], 42);
        opened.data()[101] = 7;
        krv::SharedMemory wrongSize;
        // Open succeeds only at the size the object was created with.
        EXPECT_FALSE(wrongSize.Open(name, 8192));
    }
    EXPECT_EQ(made.data()[101], 7);
    made.Close();
    krv::SharedMemory gone;
    // Once the creator closes, the object is removed, so it can no longer be opened.
    EXPECT_FALSE(gone.Open(name, 4096));
}

}  // namespace
