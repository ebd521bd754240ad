// Opening scenery files: mapped, decompressed through bglzip32, read whole;
// the failure reports; the output file.
#include "scanfixture.h"

#include "bglzip32.h"
#include "navengine.h"
#include "navrecord.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using namespace krvtest;
using scantest::ScanRig;

namespace {

// Tests opening a scenery file in three ways (memory-mapped, decompressed through the bglzip32
// library, or read whole when mapping fails), along with the error reports of scanning and the
// output file. A sample file holding one NDB comes from SceneryBuilder. ScanRig collects the
// scanner's reports and reads back the 80-byte records that follow the 128-byte header. Each
// OpenSceneryFile is paired with CloseSceneryFile or ResetScanState, which clear the mapped,
// decompressed and read-whole states, and the tests check those states after the close.
std::string bglzipTool() { return (distDir() / "bglzip").string(); }

// PADDING is handed to the builder and makes the file larger. The compressed test uses 200000 so
// that the unpacked contents dwarf the packed file.
Bytes sample(size_t padding = 0) {
    SceneryBuilder b;
    NdbRecord n;
    ndbFrequency(300, n);
    n.lat = rawLatitude(10);
    n.lon = rawLongitude(20);
    n.ident = "ND";
    b.ndbs = {n};
    b.padding = padding;
    return b.build();
}

// Copying the view into a string lets one EXPECT_EQ compare the whole contents. The view's size is
// cast because ByteView's size type is not size_t.
std::string contents(const TBglScanObject& s) {
    const ByteView v = s.Contents();
    return std::string(reinterpret_cast<const char*>(v.data()), size_t(v.size()));
}

}  // namespace

TEST(SceneryFile, PlainFileIsMapped) {
    TempDir dir;
    const Bytes bytes = sample();
    writeFile(dir.file("plain.bgl"), bytes);
    TBglScanObject s;
    s.FileToRead = dir.file("plain.bgl");
    ASSERT_EQ(s.OpenSceneryFile(), 0);
    EXPECT_TRUE(s.IsMapped());
    EXPECT_FALSE(s.IsDecompressed());
    EXPECT_EQ(s.FileSize(), int64_t(bytes.size()));
    EXPECT_EQ(contents(s), std::string(bytes.begin(), bytes.end()));
    s.CloseSceneryFile();
    // After the close the view is empty, so no pointer into the old mapping survives.
    EXPECT_EQ(s.Contents().size(), 0);
    EXPECT_FALSE(s.IsMapped());
    EXPECT_EQ(s.LastError(), 0u);
}

TEST(SceneryFile, CompressedFileThroughTheLibrary) {
    TempDir dir;
    // The NDB lies far beyond the compressed file's own length.
    const Bytes bytes = sample(200000);
    const std::string path = dir.file("packed.bgl");
    ASSERT_TRUE(writeCompressed(bglzipTool(), path, bytes));
    // The packed file must stay under 10000 bytes, so contents matching the 200000-plus byte
    // sample can only come from decompression.
    ASSERT_LT(readFile(path).size(), 10000u);

    TBglScanObject s;
    s.FileToRead = path;
    ASSERT_EQ(s.OpenSceneryFile(), 0);
    EXPECT_TRUE(s.IsDecompressed());
    EXPECT_EQ(s.DecompressedSize(), int32_t(bytes.size()));
    // FileSize reports the unpacked length, not the length of the file on disk.
    EXPECT_EQ(s.FileSize(), int64_t(bytes.size()));
    EXPECT_EQ(contents(s), std::string(bytes.begin(), bytes.end()));
    s.CloseSceneryFile();
    EXPECT_FALSE(s.IsDecompressed());

    // Called before each scan that is expected to write a record.
    InitBglArray(10);
    ScanRig rig;
    EXPECT_EQ(rig.scanPath(path), 0);
    // records() closes the output file first, so it must come after every scan of the rig.
    const auto recs = rig.records();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].id, "ND");
    EXPECT_TRUE(rig.reports.empty());
}

TEST(SceneryFile, DamagedCompressedFileIsReported) {
    TempDir dir;
    // These bytes are rejected by the library, as the BGLZIP_DAMAGED result shows.
    Bytes packed = {'K', 'B', 'Z', '1', 100, 0, 0, 0, 0x78, 0x9C, 1, 2, 3, 4, 5};
    writeFile(dir.file("bad.bgl"), packed);
    ScanRig rig;
    EXPECT_EQ(rig.scanPath(dir.file("bad.bgl")), BGLZIP_DAMAGED);
    ASSERT_EQ(rig.reports.size(), 1u);
    // The report's own code is 0, and the library's code appears only inside the text.
    EXPECT_EQ(rig.reports[0].code, 0u);
    EXPECT_EQ(rig.reports[0].text, "Scenery Uncompression failed, file: " + dir.file("bad.bgl") + " Code: 3");
    EXPECT_TRUE(rig.records().empty());
}

TEST(SceneryFile, SecondOpenOfAMappedFileFailsWith183) {
    TempDir dir;
    writeFile(dir.file("x.bgl"), sample());
    TBglScanObject first, second;
    std::vector<std::pair<uint32_t, std::string>> reports;
    second.OnBglErrorEvent = [&](TBglScanObject*, uint32_t code, const std::string& text) {
        reports.emplace_back(code, text);
    };
    first.FileToRead = second.FileToRead = dir.file("x.bgl");
    ASSERT_EQ(first.OpenSceneryFile(), 0);
    // While the first scanner holds its mapping of the same file, the second open fails and raises
    // exactly one report.
    EXPECT_EQ(second.OpenSceneryFile(), 183);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, 183u);
    EXPECT_EQ(reports[0].second, "(CreateFileMapping) Object already exists, file: " + dir.file("x.bgl"));
    EXPECT_EQ(second.ScanFile(), 183);  // skipped
    second.ResetScanState();
    // Once the first scanner lets go, the name is free again; so it is after
    // a reset that finds the file still open.
    first.CloseSceneryFile();
    ASSERT_EQ(second.OpenSceneryFile(), 0);
    // The reset alone, with no CloseSceneryFile, must release the second scanner's mapping.
    // Otherwise the first scanner's reopen below would fail with 183 again.
    second.ResetScanState();
    EXPECT_EQ(first.OpenSceneryFile(), 0);
    first.CloseSceneryFile();
}

TEST(SceneryFile, EmptyFileIsReadTheStandardWay) {
    TempDir dir;
    writeFile(dir.file("empty.bgl"), {});
    TBglScanObject s;
    std::vector<std::pair<uint32_t, std::string>> reports;
    s.OnBglErrorEvent = [&](TBglScanObject*, uint32_t code, const std::string& text) {
        reports.emplace_back(code, text);
    };
    s.FileToRead = dir.file("empty.bgl");
    ASSERT_EQ(s.OpenSceneryFile(), 0);
    EXPECT_TRUE(s.IsReadWhole());
    EXPECT_EQ(s.FileSize(), 0);
    // Mapping an empty file fails with EINVAL. The failure is reported, yet the open still returns
    // 0 because the file is read whole instead.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, uint32_t(EINVAL));
    EXPECT_EQ(reports[0].second,
              "(CreateFileMapping) File mapping failed, file: " + dir.file("empty.bgl") + " - Trying standard way.");
    s.CloseSceneryFile();
    EXPECT_FALSE(s.IsReadWhole());
}

TEST(SceneryFile, FailuresOfScanFile) {
    ScanRig rig;
    // Not found.
    EXPECT_EQ(rig.scanPath(rig.dir.file("missing.bgl")), 2);
    // Zero length, and a folder (no length worth reading).
    writeFile(rig.dir.file("zero.bgl"), {});
    // A zero-length file and a folder are both refused with 5, and each adds a bogus-length
    // report, giving three reports in all with the missing file.
    EXPECT_EQ(rig.scanPath(rig.dir.file("zero.bgl")), 5);
    EXPECT_EQ(rig.scanPath(rig.dir.path().string()), 5);
    ASSERT_EQ(rig.reports.size(), 3u);
    EXPECT_EQ(rig.reports[0].code, uint32_t(ENOENT));
    EXPECT_EQ(rig.reports[0].text, "(FindFirstFile) - Could not open " + rig.dir.file("missing.bgl"));
    EXPECT_EQ(rig.reports[1].code, 0u);
    EXPECT_EQ(rig.reports[1].text, rig.dir.file("zero.bgl") + " seems to have a bogus length, skipping it");
    // An unreadable file: the open reports it.
    writeFile(rig.dir.file("locked.bgl"), sample());
    chmod(rig.dir.file("locked.bgl").c_str(), 0);
    // chmod 0 removes every permission, but root can still read the file, so the check runs only
    // when access really fails.
    if (access(rig.dir.file("locked.bgl").c_str(), R_OK) != 0) {  // not when running as root
        EXPECT_EQ(rig.scanPath(rig.dir.file("locked.bgl")), EACCES);
        EXPECT_EQ(rig.reports.back().text, "(CreateFile) Cannot open " + rig.dir.file("locked.bgl"));
        EXPECT_EQ(rig.reports.back().code, uint32_t(EACCES));
    }
    // No file name at all.
    rig.scanner.FileToRead.clear();
    // An empty FileToRead throws EBglScanError instead of returning a code. ADD_FAILURE catches
    // the case where nothing is thrown.
    try {
        rig.scanner.ScanFile();
        ADD_FAILURE() << "no exception";
    } catch (const EBglScanError& e) {
        EXPECT_STREQ(e.what(), "FileRead property is not assigned");
    }
}

TEST(SceneryFile, WindowsPathsAndCase) {
    TempDir prefix;
    // WINEPREFIX makes drive C: resolve to the prefix's drive_c. It is unset at the end so later
    // tests in the same process do not resolve C: here.
    setenv("WINEPREFIX", prefix.path().c_str(), 1);
    fs::create_directories(prefix.path() / "drive_c" / "fs98" / "scenery");
    writeFile((prefix.path() / "drive_c" / "fs98" / "scenery" / "Area.bgl").string(), sample());
    InitBglArray(10);
    ScanRig rig;
    EXPECT_EQ(rig.scanPath("C:\\FS98\\SCENERY\\AREA.BGL"), 0);
    // Both spellings differ in case from Area.bgl on disk, and each still scans it and writes a
    // record, hence two records.
    EXPECT_EQ(rig.scanPath("c:\\fs98\\scenery\\area.bgl"), 0);
    EXPECT_EQ(rig.records().size(), 2u);
    EXPECT_TRUE(rig.reports.empty());
    unsetenv("WINEPREFIX");
}

TEST(OutputFile, HeaderRecordsAndFailures) {
    TempDir dir;
    TBglScanObject s;
    s.CreateOutputFile(dir.file("db.kvd"));
    BglItem item{};
    item.Type = NAV_FIX;
    std::strcpy(item.Id, "ABCDE");
    s.WriteNavaid(item);
    s.CloseOutputFile();
    const auto bytes = readFile(dir.file("db.kvd"));
    // CreateOutputFile writes a 128-byte header and each WriteNavaid adds one 80-byte record, so
    // 128 + 80 = 208 bytes.
    ASSERT_EQ(bytes.size(), 128u + 80u);
    uint8_t header[128];
    MakeCacheHeader(header);
    EXPECT_TRUE(std::equal(header, header + 128, bytes.begin()));

    // Runs ACTION and turns a thrown EBglScanError into its text, or into "no exception", so each
    // failure compares as one string.
    auto message = [&](auto&& action) {
        try {
            action();
        } catch (const EBglScanError& e) {
            return std::string(e.what());
        }
        return std::string("no exception");
    };
    EXPECT_EQ(message([&] { s.CreateOutputFile(dir.file("no/such/db.kvd")); }),
              "Error. Can't create " + dir.file("no/such/db.kvd") + "\r\rWin32 Error Code 2");
    if (fs::exists("/dev/full")) {
        // /dev/full can be opened but every write fails with ENOSPC (28), so the failure comes
        // from writing the header.
        EXPECT_EQ(message([&] { s.CreateOutputFile("/dev/full"); }),
                  "Error. Can't write database header to /dev/full\r\rWin32 Error Code 28");
    }
    // After the failed creates, writing a record also throws, naming the last output name.
    EXPECT_EQ(message([&] { s.WriteNavaid(item); }), "Error: can't write to /dev/full\rWin32 Error Code 9");
}

TEST(HasExtendedHeader, MarkerAndLength) {
    TempDir dir;
    Bytes marked(128, 0);
    put32(marked, 0x76, 0x87654321);
    writeFile(dir.file("marked.bgl"), marked);
    writeFile(dir.file("short.bgl"), Bytes(marked.begin(), marked.end() - 1));
    Bytes other = marked;
    put32(other, 0x76, 0x12345678);
    writeFile(dir.file("other.bgl"), other);
    // Only a file of at least 128 bytes with the marker word at 0x76 counts. A file one byte
    // short, a different word, or a missing file all give false.
    EXPECT_TRUE(HasExtendedHeader(dir.file("marked.bgl")));
    EXPECT_FALSE(HasExtendedHeader(dir.file("short.bgl")));
    EXPECT_FALSE(HasExtendedHeader(dir.file("other.bgl")));
    EXPECT_FALSE(HasExtendedHeader(dir.file("missing.bgl")));
}
