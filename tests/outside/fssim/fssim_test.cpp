// fssim: the aircraft it keeps on the simulator's offsets, how it answers
// request blocks (the good ones and the damaged ones), its track records,
// and the program's options.
#include "simstate.h"

#include "fsipc.h"
#include "fsvalues.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using fssim::SimAircraft;
using fssim::StartState;

// Every test builds its aircraft on the first entry of the simulator table.
const TFSInfo& fs2k() { return FSInfoTable[0]; }

// Request blocks laid end to end, as the link writes them.
class Request {
public:
    // A read block carries COUNT placeholder bytes of 0xCC after its header, and the answer must
    // overwrite them in place.
    Request& read(int32_t offset, int32_t count) { return add(kIpcRead, offset, count, {}); }
    Request& write(int32_t offset, std::vector<unsigned char> data) {
        return add(kIpcWrite, offset, int32_t(data.size()), data);
    }
    // Writes only the four-word header (id, offset, count, a zero word) with no data after it, so
    // the damaged-request cases can state counts and ids that the bytes do not back.
    Request& raw(int32_t id, int32_t offset, int32_t count) {
        for (int32_t v : {id, offset, count, 0}) put(v);
        return *this;
    }
    // A zero id word closes the request; the no-end-marker case shows Answer refuses a block
    // without it.
    Request& end() {
        put(0);
        return *this;
    }
    std::vector<unsigned char> bytes;

private:
    Request& add(int32_t id, int32_t offset, int32_t count, const std::vector<unsigned char>& data) {
        raw(id, offset, count);
        if (data.empty())
            bytes.resize(bytes.size() + size_t(count), 0xCC);
        else
            bytes.insert(bytes.end(), data.begin(), data.end());
        return *this;
    }
    // Copies the value in host byte order, the same order that get32 reads it back in.
    void put(int32_t v) {
        unsigned char b[4];
        std::memcpy(b, &v, 4);
        bytes.insert(bytes.end(), b, b + 4);
    }
};

std::vector<unsigned char> le32(int32_t v) {
    std::vector<unsigned char> b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
}

int32_t get32(const unsigned char* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

TEST(Fssim, KeepsItsAircraftOnTheOffsets) {
    StartState start;
    start.lat = -33.5;
    start.lon = 270;  // kept as 90 west
    start.altitudeFt = 3280.84;
    start.heading = 180;
    start.speedKt = 250;
    start.variation = -12;
    const SimAircraft a(fs2k(), start, 3);
    EXPECT_NEAR(a.Lat(), -33.5, 1e-12);
    EXPECT_NEAR(a.Lon(), -90, 1e-12);
    EXPECT_NEAR(a.AltitudeFt(), 3280.84, 1e-6);
    EXPECT_NEAR(a.Heading(), 180, 1e-6);
    EXPECT_NEAR(a.SpeedKt(), 250, 0.01);
    EXPECT_NEAR(a.Variation(), -12, 0.01);
    const auto& m = a.Memory();
    // Heading at 0x580: 180 degrees is 2^31; variation at 0x2A0.
    EXPECT_EQ(uint32_t(get32(m.data() + 0x580)), 0x80000000u);
    uint16_t var;
    std::memcpy(&var, m.data() + 0x2A0, 2);
    EXPECT_EQ(var, fsvalue::MagVarToValue(-12));
    EXPECT_FALSE(a.HeadingHold());
}

TEST(Fssim, AnswersReadsAndWritesInPlace) {
    StartState start;
    start.lat = 45;
    start.lon = -90;
    SimAircraft a(fs2k(), start, 3);
    Request r;
    // Layout of the answered block: the first read's header is bytes 0–15 and its data is bytes
    // 16–31 (latitude low and high words at 16 and 20, longitude at 24 and 28); the write fills
    // 32–51, and the second read's data starts at 68.
    r.read(0x560, 16).write(0x7BC, le32(1)).read(0x7BC, 4).end();
    ASSERT_EQ(a.Answer(r.bytes.data(), r.bytes.size()), 1);
    const unsigned char* p = r.bytes.data();
    EXPECT_EQ(get32(p + 16), 0);
    // 45 degrees north reads back as 5000875 in the latitude's high word, and 90 west reads back
    // as -2^30 in the longitude's, which puts a full circle at 2^32.
    EXPECT_EQ(get32(p + 20), 5000875);
    EXPECT_EQ(get32(p + 24), 0);
    EXPECT_EQ(get32(p + 28), -1073741824);
    // The 32 + 16 + 4 + 16 steps past the first read, then the write's header and data, then the
    // second read's header.
    EXPECT_EQ(get32(p + 32 + 16 + 4 + 16), 1) << "the write is read back";
    EXPECT_FALSE(a.HeadingHold()) << "only the heading engages heading hold";

    // A written position is where the aircraft is.
    Request move;
    uint32_t low;
    int32_t high;
    // A tiny negative latitude checks that the sign survives the split into a low word and a high
    // word.
    ASSERT_TRUE(fsvalue::EncodePosition64(fsvalue::LatitudeToUnits(-0.000001), low, high));
    std::vector<unsigned char> pos(16);
    std::memcpy(pos.data(), &low, 4);
    std::memcpy(pos.data() + 4, &high, 4);
    ASSERT_TRUE(fsvalue::EncodePosition64(fsvalue::LongitudeToUnits(179.5), low, high));
    std::memcpy(pos.data() + 8, &low, 4);
    std::memcpy(pos.data() + 12, &high, 4);
    // Both coordinates go in one 16-byte write at 0x560, latitude in the first eight bytes and
    // longitude in the last eight.
    move.write(0x560, pos).end();
    ASSERT_EQ(a.Answer(move.bytes.data(), move.bytes.size()), 1);
    EXPECT_NEAR(a.Lat(), -0.000001, 1e-12);
    EXPECT_NEAR(a.Lon(), 179.5, 1e-12);
}

TEST(Fssim, RefusesDamagedRequestsWithoutLeavingTheirBounds) {
    struct Case {
        const char* name;
        Request request;
    } cases[] = {
        {"unknown id", Request().raw(3, 0x560, 4)},
        {"count past the block", Request().raw(kIpcRead, 0x560, 1000)},
        {"negative count", Request().raw(kIpcRead, 0x560, -4)},
        {"offset past the memory", Request().read(0xFFFE, 4).end()},
        {"negative offset", Request().read(-8, 4).end()},
        {"no end marker", Request().read(0x560, 4)},
        {"a piece of a header", Request().read(0x560, 4).raw(kIpcRead, 0, 0)},
        {"nothing at all", Request()},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh aircraft, so one damaged request cannot change what the next case
        // sees.
        SimAircraft a(fs2k(), {}, 3);
        // The block ends where the request ends (a header cut short too).
        std::vector<unsigned char>& b = c.request.bytes;
        // This case starts as a 20-byte read followed by a 16-byte header; cutting 6 bytes leaves
        // only 10 bytes of that second header.
        if (std::string(c.name) == "a piece of a header") b.resize(b.size() - 6);
        // Every damaged block must be refused with 0 rather than partly answered.
        EXPECT_EQ(a.Answer(b.data(), b.size()), 0);
    }
}

TEST(Fssim, FliesItsHeadingAndTurnsUnderHeadingHold) {
    StartState start;
    start.lat = 0;
    start.lon = 0;
    start.heading = 0;
    start.speedKt = 3600;  // one nautical mile, one minute of arc, per second
    start.variation = 10;
    SimAircraft a(fs2k(), start, 3);
    // With heading 0 all the motion goes into latitude, so the longitude stays at 0.
    a.Step(1.0);
    EXPECT_NEAR(a.Lat(), 1.0 / 60, 1e-7);  // the speed is kept in 1/256 m/s
    EXPECT_NEAR(a.Lon(), 0, 1e-12);

    // Autopilot heading 80 magnetic with 10 east: the aircraft turns right
    // toward 90 true, 3 degrees a second.
    Request ap;
    // Writing the autopilot heading at 0x7C8 switches heading hold on, which no other write in
    // these tests does.
    ap.write(0x7C8, le32(fsvalue::AutopilotHeadingValue(80))).end();
    ASSERT_EQ(a.Answer(ap.bytes.data(), ap.bytes.size()), 1);
    EXPECT_TRUE(a.HeadingHold());
    a.Step(1.0);
    EXPECT_NEAR(a.Heading(), 3, 1e-6);
    // With 40 more seconds, the remaining 87 degrees (29 s at 3 degrees a second) are covered with
    // time to spare, so the heading must settle on the target rather than overshoot it.
    for (int i = 0; i < 40; ++i) a.Step(1.0);
    // Both values pass through their encodings, so the expected heading includes the rounding of
    // the stored autopilot heading and variation; nominally it is 80 + 10 = 90 true.
    EXPECT_NEAR(a.Heading(),
                fsvalue::AutopilotHeadingDegrees(fsvalue::AutopilotHeadingValue(80)) +
                    fsvalue::MagVarFromValue(fsvalue::MagVarToValue(10)),
                1e-6);
}

TEST(Fssim, TrackRecordsHoldThePositionWhereTheImportReadsIt) {
    StartState start;
    start.lat = -10.25;
    start.lon = 100.5;
    const SimAircraft a(fs2k(), start, 3);
    // The argument 7 comes back as the record's first word.
    const auto r = a.TrackRecord(7);
    ASSERT_EQ(r.size(), 80u);
    EXPECT_EQ(get32(r.data()), 7);
    uint32_t low;
    // The latitude's low word is at byte 14 and its high word at 18; the longitude's are at 22 and
    // 26.
    std::memcpy(&low, r.data() + 14, 4);
    EXPECT_NEAR(fsvalue::LatitudeFromUnits(fsvalue::DecodePosition64(low, get32(r.data() + 18))), -10.25, 1e-12);
    std::memcpy(&low, r.data() + 22, 4);
    EXPECT_NEAR(fsvalue::LongitudeFromUnits(fsvalue::DecodePosition64(low, get32(r.data() + 26))), 100.5, 1e-12);
}

TEST(Fssim, ProgramSaysHowToUseItAndRefusesBadOptions) {
    int argc = 1;
    char name[] = "test_fssim";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    struct Case {
        QStringList args;
        // The expected exit code is 0 for --help and 2 for every refused option.
        int exitCode;
        const char* says;  // in the output
    } cases[] = {
        {{"--help"}, 0, "Korvane"},
        {{"--class", "FS99MAIN"}, 2, "--class must be"},
        {{"--lat", "91"}, 2, "--lat wants a number"},
        {{"--fault", "sometimes"}, 2, "unknown fault"},
        {{"--fault", "zero@0"}, 2, "unknown fault"},
        {{"stray"}, 2, "unexpected argument"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(" ").toStdString());
        QProcess p;
        // Merging the channels finds the expected text whether the program prints it to standard
        // output or to standard error.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(KRV_FSSIM, c.args);
        // A program that hangs fails this test after 20 seconds instead of stalling the run.
        ASSERT_TRUE(p.waitForFinished(20000));
        const QString out = QString::fromLocal8Bit(p.readAll());
        EXPECT_EQ(p.exitCode(), c.exitCode) << out.toStdString();
        EXPECT_TRUE(out.contains(c.says)) << out.toStdString();
    }
}

}  // namespace
