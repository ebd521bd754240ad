// Named shared memory: a block lives as long as its creator, and a block
// left behind by a creator that was killed counts as gone.
#include "sharedmemory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string blockName(const char* what) { return std::string("krv-test-") + what + "-" + std::to_string(getpid()); }

TEST(SharedMemory, LiveCreatorKeepsTheNameAndOpenersSeeItsBytes) {
    const std::string name = blockName("live");
    krv::SharedMemory creator;
    ASSERT_TRUE(creator.Create(name, 64));
    creator.data()[5] = 42;

    krv::SharedMemory second;
    EXPECT_FALSE(second.Create(name, 64));
    EXPECT_TRUE(second.alreadyExisted());

    krv::SharedMemory opener;
    ASSERT_TRUE(opener.Open(name, 64));
    EXPECT_EQ(opener.data()[5], 42);
    EXPECT_FALSE(opener.Open(name, 65));  // the size must match

    creator.Close();
    krv::SharedMemory late;
    EXPECT_FALSE(late.Open(name, 64));
    EXPECT_TRUE(late.Create(name, 64));
}

// A creator killed before it could close leaves its object behind: the name
// is free again for the next creator, and openers do not take the orphan for
// a live block.
TEST(SharedMemory, BlockOfAKilledCreatorIsAnOrphan) {
    const std::string name = blockName("orphan");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        krv::SharedMemory block;
        if (!block.Create(name, 128)) _exit(3);
        block.data()[0] = 7;
        raise(SIGKILL);
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended with " << status;

    krv::SharedMemory opener;
    EXPECT_FALSE(opener.Open(name, 128));
    EXPECT_EQ(opener.lastError(), ENOENT);

    krv::SharedMemory creator;
    ASSERT_TRUE(creator.Create(name, 128));
    EXPECT_FALSE(creator.alreadyExisted());
    EXPECT_EQ(creator.data()[0], 0);  // a new block, not the orphan's bytes
}

// A creator in another process that is still running keeps its block.
TEST(SharedMemory, CreatorInAnotherProcessKeepsItsBlock) {
    const std::string name = blockName("other");
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        krv::SharedMemory block;
        const char ok = block.Create(name, 32) ? 'y' : 'n';
        if (write(ready[1], &ok, 1) != 1) _exit(3);
        char c;
        if (read(done[0], &c, 1) < 0) _exit(4);
        _exit(0);
    }
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    krv::SharedMemory other;
    EXPECT_FALSE(other.Create(name, 32));
    EXPECT_TRUE(other.alreadyExisted());
    krv::SharedMemory opener;
    EXPECT_TRUE(opener.Open(name, 32));
    opener.Close();
    ASSERT_EQ(write(done[1], "x", 1), 1);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    krv::SharedMemory after;
    EXPECT_TRUE(after.Create(name, 32));
    for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
}

}  // namespace
