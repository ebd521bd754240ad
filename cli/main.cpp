/*
 * Runs the kvn tool: each subcommand's file registers a Command at start-up, and main matches the
 * first argument against those names and passes the remaining arguments to that command's run
 * function, whose result becomes the exit status. Usage errors exit with 2 and help with 0.
 */
#include "kvn.h"

#include "navengine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace kvn {

// A function-local static is built on first use, so Registration objects in other files can push
// into it during static initialisation in any order.
static std::vector<Command>& commands() {
    static std::vector<Command> list;
    return list;
}

Registration::Registration(Command c) { commands().push_back(c); }

int fail(const std::string& message) {
    std::fprintf(stderr, "kvn: %s\n", message.c_str());
    return 1;
}

std::string oneLine(const std::string& text) {
    std::string out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\r', start);
        if (end == std::string::npos) end = text.size();
        // Empty parts are skipped, so "a\r\rb\r" gives "a: b".
        if (end > start) out += (out.empty() ? "" : ": ") + text.substr(start, end - start);
        start = end + 1;
    }
    return out;
}

bool wantsHelp(const Args& args) {
    return std::any_of(args.begin(), args.end(),
                       [](const std::string& a) { return a == "--help" || a == "-h"; });
}

bool loadDatabases(const std::vector<std::string>& files) {
    // The engine arrays are sized once per process; later calls only clear and refill them.
    static bool ready = false;
    if (!ready) {
        if (!InitBglArray(20000)) {
            fail("out of memory");
            return false;
        }
        InitSubArray();
        ready = true;
    }
    ClearBglArray();
    ClearSubArray(0);
    for (const std::string& f : files) {
        // A result of 1 counts as loaded and 2 as a file of the wrong kind; any other value is
        // reported as unreadable. The first failing file stops the load.
        switch (CacheReadFromFile(f.c_str())) {
        case 1:
            break;
        case 2:
            fail(f + ": not a Korvane database file");
            return false;
        default:
            fail(f + ": cannot open or too short for a database file");
            return false;
        }
    }
    MainArrayToSubArrays();
    return true;
}

}  // namespace kvn

static void usage(std::FILE* out) {
    std::fprintf(out, "usage: kvn COMMAND [ARGS...]\n\nCommands:\n");
    // Sorting a copy leaves the registration order, which main searches, untouched.
    auto list = kvn::commands();
    std::sort(list.begin(), list.end(),
              [](const kvn::Command& a, const kvn::Command& b) { return std::strcmp(a.name, b.name) < 0; });
    for (const auto& c : list) std::fprintf(out, "  %-16s %s\n", c.name, c.summary);
    std::fprintf(out, "\n'kvn COMMAND --help' describes a command.\n");
}

int main(int argc, char** argv) {
    if (argc < 2) {
        usage(stderr);
        return 2;
    }
    const std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        usage(stdout);
        return 0;
    }
    for (const auto& c : kvn::commands()) {
        // Names match exactly and case-sensitively, and the first registered command with the name
        // wins.
        if (name == c.name) return c.run(kvn::Args(argv + 2, argv + argc));
    }
    kvn::fail("unknown command '" + name + "' (see 'kvn --help')");
    return 2;
}
