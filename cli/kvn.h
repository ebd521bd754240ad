// kvn: the headless command-line tool. Each subcommand is a function taking
// its own arguments (after the subcommand name) and returning the exit status.
#pragma once
#include <string>
#include <vector>

namespace kvn {

using Args = std::vector<std::string>;

struct Command {
    const char* name;
    const char* summary;
    int (*run)(const Args& args);
};

// Registers a subcommand at start-up (one static Registration per file).
struct Registration {
    explicit Registration(Command c);
};

// Prints "kvn: MESSAGE" to stderr and returns the failure status.
int fail(const std::string& message);
bool wantsHelp(const Args& args);
// The one-line form of a message with "\r" line breaks (the parts joined by ": ").
std::string oneLine(const std::string& text);

// Loads cache files into the engine in order, as the main window's Open does:
// stores cleared, every file appended, index lists built. False (with a
// message printed) when a file is missing or not a cache file.
bool loadDatabases(const std::vector<std::string>& files);

}  // namespace kvn
