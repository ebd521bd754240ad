/*
 * Runs a function or a program in a forked child whose RLIMIT_FSIZE is lowered, and gathers what
 * the child reports through a pipe together with its exit status. forkAndCollect does the fork,
 * the reading and the wait; the two public functions differ only in what the child does with the
 * pipe's write end before it exits.
 */
#include "filelimit.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace krvtest {

namespace {

void limitFiles(uint64_t limit) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit rl{};
    ::getrlimit(RLIMIT_FSIZE, &rl);
    rl.rlim_cur = rlim_t(limit);
    // setrlimit fails when the soft limit exceeds the hard one, so the requested limit is clamped
    // to the hard maximum.
    if (rl.rlim_max != RLIM_INFINITY && rl.rlim_cur > rl.rlim_max) rl.rlim_cur = rl.rlim_max;
    ::setrlimit(RLIMIT_FSIZE, &rl);
}

void writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // Stops at the first failed or empty write and drops the rest.
        if (n <= 0) return;
        done += size_t(n);
    }
}

// Forks; CHILD runs in the child with the write end of a pipe and must not
// return. The parent collects the pipe and the exit status.
LimitedRun forkAndCollect(const std::function<void(int fd)>& child) {
    // If the pipe or the fork fails, this is returned unchanged, with status -1 and empty text.
    LimitedRun run;
    int fds[2];
    // O_CLOEXEC keeps both pipe ends out of any program the child execs, apart from the dup2 copy.
    if (::pipe2(fds, O_CLOEXEC) != 0) return run;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return run;
    }
    if (pid == 0) {
        ::close(fds[0]);
        child(fds[1]);
        ::_exit(127);
    }
    ::close(fds[1]);
    char buf[4096];
    // Reads until end of file, which comes only when every write end is closed; the parent's end
    // was closed just above, or this loop would never finish.
    for (;;) {
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n > 0) {
            run.text.append(buf, size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace

LimitedRun RunWithFileSizeLimit(uint64_t limit, const std::function<int(std::string& text)>& body) {
    return forkAndCollect([&](int fd) {
        // The limit is set only in the child, so the test process keeps its own limit.
        limitFiles(limit);
        std::string text;
        const int code = body(text);
        writeAll(fd, text);
        ::_exit(code);
    });
}

LimitedRun RunProgramWithFileSizeLimit(uint64_t limit, const std::string& exe, const std::vector<std::string>& args) {
    return forkAndCollect([&](int fd) {
        std::vector<char*> argv{const_cast<char*>(exe.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) ::dup2(null, 1);
        ::dup2(fd, 2);  // dup2 clears close-on-exec on the copy
        // The limit and the ignored SIGXFSZ both carry across execv; a failed execv exits with
        // 127.
        limitFiles(limit);
        ::execv(exe.c_str(), argv.data());
        ::_exit(127);
    });
}

}  // namespace krvtest
