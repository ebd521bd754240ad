// Runs code in a forked child process whose files cannot grow beyond a
// limit (RLIMIT_FSIZE). SIGXFSZ is ignored there, so a write that crosses
// the limit writes what fits and the next one fails with EFBIG: the way a
// full disk shows itself half-way through a file.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace krvtest {

struct LimitedRun {
    int status = -1;   // the child's exit code; -1 when it did not exit normally
    std::string text;  // what the child reported (BODY's TEXT, or a program's standard error)
};

// Runs BODY in the child; its return value is the exit code and what it puts
// into TEXT comes back. The child ends with _exit(), so nothing of the test
// program's own state is torn down twice.
LimitedRun RunWithFileSizeLimit(uint64_t limit, const std::function<int(std::string& text)>& body);

// Runs the program EXE with ARGS in the child (standard output discarded,
// standard error returned as TEXT).
LimitedRun RunProgramWithFileSizeLimit(uint64_t limit, const std::string& exe, const std::vector<std::string>& args);

}  // namespace krvtest
