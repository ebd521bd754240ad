// Small helpers shared by the test programs: temporary folders and whole-file IO.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace krvtest {

namespace fs = std::filesystem;

// A fresh folder below the system temp folder, removed with everything in it
// when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

std::vector<uint8_t> readFile(const std::string& path);
std::string readText(const std::string& path);
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
void writeText(const std::string& path, const std::string& text);

// The folder the test process uses as its settings folder (KORVANE_SETTINGS).
// Each test program gets its own, set before main() runs.
const fs::path& settingsDir();

// Folder of the built program (build/dist), from KORVANE_DIST.
fs::path distDir();

}  // namespace krvtest
