// WholeFile: a file is replaced whole or left as it was, whichever handle
// the writer uses and wherever the writing stops; no temporary file stays.
#include "wholefile.h"

#include "filelimit.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace krvtest;

// The names in FOLDER, sorted.
std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

mode_t modeOf(const std::string& path) {
    struct stat st{};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

std::string pattern(size_t size) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = char('a' + i % 23);
    return s;
}

TEST(WholeFile, CommitReplacesTheFileKeepingItsModeAndFollowingALink) {
    TempDir dir;
    const std::string target = dir.file("data.bin");
    writeText(target, "old contents that are longer than the new ones");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);

    krv::WholeFile f(target);
    ASSERT_TRUE(f.ok()) << f.message();
    EXPECT_EQ(readText(target), "old contents that are longer than the new ones");  // nothing yet
    ASSERT_TRUE(f.write("new "));
    ASSERT_TRUE(f.write(std::string_view("bytes")));
    ASSERT_TRUE(f.commit()) << f.message();
    EXPECT_EQ(readText(target), "new bytes");
    EXPECT_EQ(modeOf(target), 0640u);
    EXPECT_EQ(names(dir.path()), std::vector<std::string>{"data.bin"});

    // Through a link: the file it names gets the contents, the link stays.
    fs::create_directories(dir.path() / "real");
    const std::string real = dir.file("real/plan.pln"), link = dir.file("plan.pln");
    writeText(real, "x");
    fs::create_symlink(real, link);
    int err = 0;
    ASSERT_TRUE(krv::WriteWholeFile(link, "through the link", err)) << err;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readText(real), "through the link");
    EXPECT_EQ(names(dir.path() / "real"), std::vector<std::string>{"plan.pln"});
}

TEST(WholeFile, ANewFileTakesTheUmask) {
    TempDir dir;
    const mode_t old = ::umask(027);
    int err = 0;
    const bool ok = krv::WriteWholeFile(dir.file("new.txt"), "text", err);
    ::umask(old);
    ASSERT_TRUE(ok) << err;
    EXPECT_EQ(modeOf(dir.file("new.txt")), 0640u);
}

TEST(WholeFile, EveryHandleWritesTheSameBytes) {
    TempDir dir;
    const std::string bytes = pattern(100000);
    {
        krv::WholeFile f(dir.file("stream"));
        std::FILE* s = f.stream();
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), s), bytes.size());
        ASSERT_TRUE(f.commit()) << f.message();
    }
    {
        krv::WholeFile f(dir.file("fd"));
        ASSERT_EQ(::pwrite(f.fd(), bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
        ASSERT_TRUE(f.commit());
    }
    {
        // A writer that opens the file by its name.
        krv::WholeFile f(dir.file("named"));
        writeText(f.tempPath(), bytes);
        ASSERT_TRUE(f.commit());
    }
    for (const char* name : {"stream", "fd", "named"}) EXPECT_EQ(readText(dir.file(name)), bytes) << name;
    EXPECT_EQ(names(dir.path()), (std::vector<std::string>{"fd", "named", "stream"}));
}

TEST(WholeFile, WithoutCommitNothingChanges) {
    TempDir dir;
    const std::string target = dir.file("keep.txt");
    writeText(target, "keep me");
    {
        krv::WholeFile f(target);
        ASSERT_TRUE(f.write(pattern(5000)));
    }
    {
        krv::WholeFile f(dir.file("never.txt"));
        ASSERT_TRUE(f.write("x"));
        f.discard();
        EXPECT_FALSE(f.commit());  // nothing left to commit
    }
    {
        // A failure the writer met on its own handle: nothing is put in place.
        krv::WholeFile f(target);
        ASSERT_TRUE(f.write("half"));
        f.fail(ENOSPC);
        EXPECT_FALSE(f.write("more"));
        EXPECT_FALSE(f.commit());
        EXPECT_EQ(f.error(), ENOSPC);
        EXPECT_FALSE(f.message().empty());
    }
    EXPECT_EQ(readText(target), "keep me");
    EXPECT_EQ(names(dir.path()), std::vector<std::string>{"keep.txt"});
}

// A write that stops half-way (the file size limit standing in for a full
// disk), through each handle: the old file stays byte for byte.
TEST(WholeFile, AWriteThatStopsHalfWayLeavesTheOldFile) {
    TempDir dir;
    const std::string target = dir.file("table.dat");
    const std::string old = pattern(3000);
    writeText(target, old);
    const std::string bytes = pattern(20000);
    enum Handle { Write, Stream, OneCall };
    for (Handle handle : {Write, Stream, OneCall}) {
        SCOPED_TRACE(int(handle));
        const LimitedRun run = RunWithFileSizeLimit(8192, [&](std::string& text) {
            int err = 0;
            if (handle == OneCall) {
                const bool ok = krv::WriteWholeFile(target, bytes, err);
                text = std::to_string(err);
                return ok ? 0 : 1;
            }
            krv::WholeFile f(target);
            bool wrote = true;
            if (handle == Write) {
                wrote = f.write(bytes);
            } else {
                // A stream buffers: the failure may show only when it is flushed.
                wrote = std::fwrite(bytes.data(), 1, bytes.size(), f.stream()) == bytes.size();
            }
            const bool committed = f.commit();
            text = std::to_string(f.error());
            return wrote && committed ? 0 : (committed ? 2 : 1);
        });
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.text, std::to_string(EFBIG));
        EXPECT_EQ(readText(target), old);
        EXPECT_EQ(names(dir.path()), std::vector<std::string>{"table.dat"});
    }
}

TEST(WholeFile, AFolderOrTargetThatRefusesLeavesNothingBehind) {
    TempDir dir;
    // The target is a folder: the rename fails and the folder stays.
    fs::create_directories(dir.path() / "plans" / "inside");
    krv::WholeFile f(dir.file("plans"));
    ASSERT_TRUE(f.write("text"));
    EXPECT_FALSE(f.commit());
    EXPECT_EQ(f.error(), EISDIR);
    EXPECT_TRUE(fs::is_directory(dir.path() / "plans" / "inside"));
    EXPECT_EQ(names(dir.path()), std::vector<std::string>{"plans"});

    // A missing folder: nothing can be opened.
    int err = 0;
    EXPECT_FALSE(krv::WriteWholeFile(dir.file("missing/x.txt"), "x", err));
    EXPECT_EQ(err, ENOENT);

    // A read-only folder (not read-only for the superuser).
    if (::geteuid() != 0) {
        fs::create_directories(dir.path() / "ro");
        writeText(dir.file("ro/file.txt"), "old");
        ASSERT_EQ(::chmod(dir.file("ro").c_str(), 0555), 0);
        EXPECT_FALSE(krv::WriteWholeFile(dir.file("ro/file.txt"), "new", err));
        EXPECT_EQ(err, EACCES);
        ::chmod(dir.file("ro").c_str(), 0755);
        EXPECT_EQ(readText(dir.file("ro/file.txt")), "old");
        EXPECT_EQ(names(dir.path() / "ro"), std::vector<std::string>{"file.txt"});
    }
}

// A pipe (like a device) takes what is written and cannot be replaced by a
// file: it is written in place and stays what it was.
TEST(WholeFile, APipeIsWrittenInPlaceNeverReplaced) {
    TempDir dir;
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    int err = 0;
    EXPECT_TRUE(krv::WriteWholeFile(fifo, "through the pipe", err)) << err;
    char buf[64] = {};
    const ssize_t n = ::read(reader, buf, sizeof buf);
    ::close(reader);
    EXPECT_EQ(std::string(buf, size_t(std::max<ssize_t>(n, 0))), "through the pipe");
    struct stat st{};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(names(dir.path()), std::vector<std::string>{"pipe"});
}

}  // namespace
