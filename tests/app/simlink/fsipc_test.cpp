// The protocol client: its block and name, the request layout as the
// simulator reads it, and Process against answers good and bad, from a
// simulator window inside the test and from fssim.
#include "fssimprocess.h"

#include "../startup/launchfixture.h"

#include "sharedmemory.h"
#include "simlink/fsipc.h"
#include "simlink/fsvalues.h"

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

using namespace krvtest;
using simtest::Fssim;

// Copies the four bytes instead of casting the pointer, so fields at any offset in the block can
// be read without alignment concerns; the byte order is the machine's own.
int32_t get32(const unsigned char* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// One request entry as the fake simulator found it: the id, offset and count from its 16-byte
// header, and a copy of the count bytes that follow that header.
struct SeenBlock {
    int32_t id, offset, count;
    std::vector<unsigned char> data;
};

// A simulator window inside the test process: maps the block a request
// names, keeps what it held, and answers as ANSWER says (by default: every
// read filled with bytes 1, 2, 3, ... and the result 1).
class FakeSim {
public:
    // The lambda sends every message the window receives into handle, so the test reacts to
    // exactly what the client posts.
    explicit FakeSim(const char* className = "FS2KMAIN")
        : window(className, [this](const WindowMessage& m) { return handle(m); }) {}

    // The most recent message received, kept so a test can check its msg, wParam, lParam and data.
    WindowMessage last;
    // Cleared on every message, so it only ever holds the entries of the latest request.
    std::vector<SeenBlock> blocks;
    // Walks the entries as handle does: a 16-byte header with the count at +8, then count bytes.
    // Reads are filled and writes are skipped. For example, a 24-byte read at 0 gets bytes 1 to
    // 24, and the next entry starts at 40. The return value of 1 is what the client sees as the
    // answer.
    std::function<int64_t(unsigned char* block)> answer = [](unsigned char* block) {
        for (size_t at = 0; get32(block + at) != kIpcEnd;) {
            const int32_t count = get32(block + at + 8);
            if (get32(block + at) == kIpcRead)
                for (int32_t i = 0; i < count; ++i) block[at + 16 + size_t(i)] = uint8_t(i + 1);
            at += 16 + size_t(count);
        }
        return int64_t(1);
    };

private:
    // Records the entries before calling answer, so blocks shows what the client wrote and not
    // what answer changed afterwards. If the named block cannot be opened at kIpcBlockSize, it
    // returns 0 and records nothing.
    int64_t handle(const WindowMessage& m) {
        last = m;
        blocks.clear();
        krv::SharedMemory block;
        if (!block.Open(m.data.toStdString(), kIpcBlockSize)) return 0;
        const unsigned char* p = block.data();
        for (size_t at = 0; get32(p + at) != kIpcEnd;) {
            const int32_t count = get32(p + at + 8);
            blocks.push_back({get32(p + at), get32(p + at + 4), count,
                              std::vector<unsigned char>(p + at + 16, p + at + 16 + count)});
            at += 16 + size_t(count);
        }
        return answer(block.data());
    }

    // Declared after last, blocks and answer, so those members exist before the window can deliver
    // a message to handle.
    MessageWindow window;
};

// SharedMemoryObjectName begins with a slash, and substr(1) drops it. The rest is the file name
// under /dev/shm, where Linux keeps POSIX shared memory objects, so a test can see a block appear
// and disappear.
std::filesystem::path shmFile(const std::string& blockName) {
    return std::filesystem::path("/dev/shm") / krv::SharedMemoryObjectName(blockName).substr(1);
}

class FsIpc : public LaunchTest {};

TEST_F(FsIpc, OpenMakesOneNewNamedBlockAndCloseTakesItAway) {
    TKrvIpcObject ipc;
    // With no window of a known class, Open fails and leaves the object closed.
    EXPECT_FALSE(ipc.Open()) << "no simulator window";
    EXPECT_FALSE(ipc.IsOpen());

    FakeSim sim;
    ASSERT_TRUE(ipc.Open());
    const int32_t first = ipc.InstanceNo;
    EXPECT_EQ(ipc.BlockName(), IpcBlockName(uint32_t(::getpid()), uint32_t(first)));
    EXPECT_EQ(ipc.SimWindow, "FS2KMAIN");
    EXPECT_EQ(ipc.RequestMsg, RegisterWindowMessage("FsasmLib:IPC"));
    EXPECT_EQ(ipc.Atom, IpcAtom(ipc.BlockName()));
    EXPECT_TRUE(std::filesystem::exists(shmFile(ipc.BlockName())));

    // A second Open without Close: refused, nothing changes.
    unsigned char* view = ipc.View;
    const std::string name = ipc.BlockName();
    EXPECT_FALSE(ipc.Open());
    EXPECT_EQ(ipc.InstanceNo, first);
    EXPECT_EQ(ipc.View, view);
    EXPECT_EQ(ipc.BlockName(), name);
    EXPECT_TRUE(ipc.IsOpen());

    // Close both unmaps the block and removes its object, and it forgets the simulator window.
    ipc.Close();
    EXPECT_FALSE(ipc.IsOpen());
    EXPECT_TRUE(ipc.SimWindow.isEmpty());
    EXPECT_FALSE(std::filesystem::exists(shmFile(name)));

    // The counter is the process's: another object goes on from it. A block
    // that somebody else made under the next name makes Open fail.
    krv::SharedMemory squatter;
    // This block takes the name that the next Open in this process would use. The failed Open
    // still uses up first + 1, so the retry gets first + 2.
    ASSERT_TRUE(squatter.Create(IpcBlockName(uint32_t(::getpid()), uint32_t(first + 1)), 16));
    TKrvIpcObject other;
    EXPECT_FALSE(other.Open());
    EXPECT_FALSE(other.IsOpen());
    EXPECT_TRUE(other.SimWindow.isEmpty());
    ASSERT_TRUE(other.Open());
    EXPECT_EQ(other.InstanceNo, first + 2);
}

// With several windows present, FindSim picks FS2KMAIN over FS98MAIN over FS95MAIN, and it loads
// the slot table of the one it picks.
TEST_F(FsIpc, FindSimTakesTheClassesInTheirOrder) {
    TKrvIpcObject ipc;
    EXPECT_FALSE(ipc.IsSimRunning());
    FakeSim fs95("FS95MAIN");
    ASSERT_TRUE(ipc.FindSim());
    EXPECT_EQ(ipc.SimWindow, "FS95MAIN");
    EXPECT_EQ(ipc.SimInfo->Slot(SlotAutopilot14), 0x914);
    {
        FakeSim fs98("FS98MAIN");
        ASSERT_TRUE(ipc.FindSim());
        EXPECT_EQ(ipc.SimWindow, "FS98MAIN");
        EXPECT_EQ(ipc.SimInfo->Slot(16), 0x23B);
        FakeSim fs2k("FS2KMAIN");
        ASSERT_TRUE(ipc.FindSim());
        EXPECT_EQ(ipc.SimWindow, "FS2KMAIN");
        EXPECT_EQ(ipc.SimInfo->Slot(SlotAutopilot14), 0x7D4);
        EXPECT_EQ(ipc.SimInfo->Slot(18), 0x24C);
    }
    // The inner windows were destroyed when their scope closed, so searching again finds only
    // FS95MAIN.
    ASSERT_TRUE(ipc.IsSimRunning());
    EXPECT_EQ(ipc.SimWindow, "FS95MAIN");
}

TEST_F(FsIpc, RequestsAreLaidOutAsTheSimulatorReadsThem) {
    FakeSim sim;
    TKrvIpcObject ipc;
    ASSERT_TRUE(ipc.Open());

    TFsAircraftData aircraft{};
    ASSERT_TRUE(ipc.ReadAircraft(aircraft));
    EXPECT_EQ(sim.last.msg, RegisterWindowMessage("FsasmLib:IPC"));
    EXPECT_EQ(sim.last.wParam, IpcAtom(ipc.BlockName()));
    // lParam is 0. The block is named by the message data and its atom, not by a pointer.
    EXPECT_EQ(sim.last.lParam, 0);
    EXPECT_EQ(sim.last.data.toStdString(), ipc.BlockName());
    struct Want {
        int32_t id, offset, count;
    };
    auto expectBlocks = [&](std::vector<Want> want) {
        ASSERT_EQ(sim.blocks.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(sim.blocks[i].id, want[i].id);
            EXPECT_EQ(sim.blocks[i].offset, want[i].offset);
            EXPECT_EQ(sim.blocks[i].count, want[i].count);
        }
    };
    // ReadAircraft sends four reads in this fixed order. Read ids are 1; write ids, below, are 2.
    expectBlocks({{1, 0x560, 24}, {1, 0x580, 4}, {1, 0x2B8, 4}, {1, 0x2A0, 2}});
    // Each read's answer lands in its part of the record.
    unsigned char bytes[sizeof aircraft];
    std::memcpy(bytes, &aircraft, sizeof bytes);
    for (int i = 0; i < 24; ++i) EXPECT_EQ(bytes[i], i + 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(bytes[24 + i], i + 1);
    // The two-byte read lands at bytes 32 and 33 of the record. The bytes for the read before it
    // are not checked here.
    EXPECT_EQ(bytes[32], 1);
    EXPECT_EQ(bytes[33], 2);

    TFsPositionData position{};
    ASSERT_TRUE(ipc.ReadPositionAndVariation(position));
    // Only the first and last reads of ReadAircraft are sent here.
    expectBlocks({{1, 0x560, 24}, {1, 0x2A0, 2}});

    // With its last argument false, only the first value is written. With it true, all five values
    // are written as five entries, in argument order.
    ASSERT_TRUE(ipc.SetAutopilot(14564, 1, 0, 1, 0, false));
    expectBlocks({{2, 0x7C8, 4}});
    EXPECT_EQ(get32(sim.blocks[0].data.data()), 14564);
    ASSERT_TRUE(ipc.SetAutopilot(910, 1, 0, 1, 0, true));
    expectBlocks({{2, 0x7C8, 4}, {2, 0x7BC, 4}, {2, 0x7BC, 4}, {2, 0x7C4, 4}, {2, 0x7D4, 4}});
    const int32_t values[] = {910, 1, 0, 1, 0};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(get32(sim.blocks[i].data.data()), values[i]) << i;

    // 45 degrees north is 5000875 latitude units; 90 west is -2^30
    // longitude units.
    ASSERT_TRUE(ipc.MoveAircraft(45.0, -90.0));
    // One 16-byte write carries latitude and then longitude, each as a low word followed by a high
    // word.
    expectBlocks({{2, 0x560, 16}});
    const unsigned char* d = sim.blocks[0].data.data();
    EXPECT_EQ(get32(d), 0);
    EXPECT_EQ(get32(d + 4), 5000875);
    EXPECT_EQ(get32(d + 8), 0);
    EXPECT_EQ(get32(d + 12), -1073741824);
    sim.blocks.clear();
    // Both an out-of-range latitude and a NaN are refused before anything is posted. blocks was
    // cleared just above, so any message sent would show up there.
    EXPECT_FALSE(ipc.MoveAircraft(91.0, 0.0));
    EXPECT_FALSE(ipc.MoveAircraft(std::nan(""), 0.0));
    EXPECT_TRUE(sim.blocks.empty()) << "nothing sent for a place that is none";

    // The destination is the client's own: an answer that rewrites the
    // destination field changes nothing of where the bytes go.
    sim.answer = [base = sim.answer](unsigned char* block) {
        const int32_t elsewhere = int32_t(0xDEADBEEF);
        std::memcpy(block + 12, &elsewhere, 4);
        return base(block);
    };
    unsigned char buffer[8] = {};
    ASSERT_TRUE(ipc.BeginRequest());
    ASSERT_TRUE(ipc.AddRead(0x560, 8, buffer));
    ASSERT_TRUE(ipc.Process());
    for (int i = 0; i < 8; ++i) EXPECT_EQ(buffer[i], i + 1);
}

TEST_F(FsIpc, RequestsStopAtTheEndOfTheBlock) {
    FakeSim sim;
    TKrvIpcObject ipc;
    std::vector<unsigned char> big(static_cast<size_t>(kIpcBlockSize));
    EXPECT_FALSE(ipc.BeginRequest()) << "closed";
    EXPECT_FALSE(ipc.AddRead(0, 4, big.data()));
    ASSERT_TRUE(ipc.Open());

    // One read that fills the block to its end marker exactly.
    const int32_t most = kIpcBlockSize - 16 - 4;
    ASSERT_TRUE(ipc.BeginRequest());
    // One byte over the limit fails for both reads and writes. A negative count or a null buffer
    // is refused just the same.
    EXPECT_FALSE(ipc.AddRead(0, most + 1, big.data()));
    EXPECT_FALSE(ipc.AddWrite(0, most + 1, big.data()));
    EXPECT_FALSE(ipc.AddRead(0, -1, big.data()));
    EXPECT_FALSE(ipc.AddRead(0, 4, nullptr));
    ASSERT_TRUE(ipc.AddWrite(0x100, most, big.data()));
    // A zero-byte read still needs a 16-byte header, and after the largest write there is no room
    // left for one.
    EXPECT_FALSE(ipc.AddRead(0, 0, big.data())) << "no room for another request";
    ASSERT_TRUE(ipc.Process());
    ASSERT_EQ(sim.blocks.size(), 1u);
    EXPECT_EQ(sim.blocks[0].count, most);

    // The cursor is back at the start after Process.
    ASSERT_TRUE(ipc.AddRead(0x560, 24, big.data()));
    ASSERT_TRUE(ipc.Process());
    EXPECT_EQ(sim.blocks.size(), 1u);
}

TEST_F(FsIpc, ReadsTheAircraftOfFssim) {
    Fssim sim({"--lat", "-33.946111", "--lon", "151.177222", "--altitude", "3280.84", "--heading", "270",
               "--speed", "250", "--variation", "-12.5", "--tick", "60000"});
    ASSERT_TRUE(sim.ready());
    TKrvIpcObject ipc;
    ASSERT_TRUE(ipc.Open());
    TFsAircraftData raw{};
    ASSERT_TRUE(ipc.ReadAircraft(raw));
    // raw already holds the answer in test memory, so the conversion does not need the block to
    // stay open.
    ipc.Close();
    const FsAircraft a = ConvertAircraft(raw);
    EXPECT_NEAR(a.Lat, -33.946111, 1e-9);
    EXPECT_NEAR(a.Lon, 151.177222, 1e-9);
    EXPECT_NEAR(a.Alt, 3280.84, 0.01);
    EXPECT_NEAR(a.Heading, 270.0, 1e-6);
    EXPECT_NEAR(a.Speed, 250.0, 0.01);
    EXPECT_NEAR(a.Variation, -12.5, 0.01);
}

TEST_F(FsIpc, ProcessFailsCleanlyOnBadAnswers) {
    // Request 1 is answered 0, 2 carries an unknown id, 3 claims more bytes
    // than were asked; 4 is fine.
    Fssim sim({"--tick", "60000", "--lat", "10", "--fault", "zero@1", "--fault", "badid@2", "--fault",
               "overcount@3"});
    ASSERT_TRUE(sim.ready());
    TKrvIpcObject ipc;
    ASSERT_TRUE(ipc.Open());
    const char* cases[] = {"answer 0", "unknown id", "more bytes than asked"};
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        // Eight bytes asked for, with a guard behind them.
        unsigned char buffer[16];
        std::memset(buffer, 0xAB, sizeof buffer);
        ASSERT_TRUE(ipc.BeginRequest());
        ASSERT_TRUE(ipc.AddRead(0x560, 8, buffer));
        ASSERT_TRUE(ipc.AddRead(0x580, 4, buffer + 8));
        EXPECT_FALSE(ipc.Process());
        for (unsigned char b : buffer) EXPECT_EQ(b, 0xAB);
        // A bad answer fails only that request. The block stays open, and request 4 then reads
        // normally.
        EXPECT_TRUE(ipc.IsOpen());
    }
    TFsPositionData position{};
    ASSERT_TRUE(ipc.ReadPositionAndVariation(position));
    const TFsPosition p = position.Position;
    double lat = 0, lon = 0;
    ConvertPosition(p, lat, lon);
    EXPECT_NEAR(lat, 10.0, 1e-9);
}

TEST_F(FsIpc, ProcessFailsOnATimeOut) {
    Fssim sim({"--tick", "60000", "--fault", "noanswer", "--hang", "30000"});
    ASSERT_TRUE(sim.ready());
    TKrvIpcObject ipc;
    ASSERT_TRUE(ipc.Open());
    const std::string name = ipc.BlockName();
    TFsAircraftData raw{};
    std::memset(&raw, 0x5A, sizeof raw);
    // Process gives up while fssim is still hanging. The record keeps its 0x5A fill because
    // nothing is copied.
    EXPECT_FALSE(ipc.ReadAircraft(raw));
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&raw);
    for (size_t i = 0; i < sizeof raw; ++i) EXPECT_EQ(bytes[i], 0x5A) << i;
    // Close still removes the block after a time-out.
    ipc.Close();
    EXPECT_FALSE(std::filesystem::exists(shmFile(name)));
    // fssim, still holding the request, ends when asked.
    sim.stop();
    EXPECT_EQ(sim.process().state(), QProcess::NotRunning);
}

}  // namespace
