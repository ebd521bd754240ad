#include "testsupport.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

namespace krvtest {

static fs::path makeTemp(const char* stem) {
    std::string templ = (fs::temp_directory_path() / (std::string(stem) + "XXXXXX")).string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    return templ;
}

TempDir::TempDir() : path_(makeTemp("krvtest-")) {}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

namespace {
// Every test program runs against a settings folder of its own, so that no
// test ever reads or writes the user's real settings.
struct SettingsFolder {
    fs::path dir;
    SettingsFolder() : dir(makeTemp("krvsettings-")) {
        setenv("KORVANE_SETTINGS", dir.c_str(), 1);
        // Widgets never need a screen in tests; message boxes must not block.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        setenv("KORVANE_TEST", "1", 1);
    }
    ~SettingsFolder() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};
SettingsFolder& folder() {
    static SettingsFolder f;
    return f;
}
[[maybe_unused]] const bool settingsReady = (folder(), true);
}  // namespace

const fs::path& settingsDir() { return folder().dir; }

fs::path distDir() {
    const char* d = std::getenv("KORVANE_DIST");
    return d ? fs::path(d) : fs::path(KRV_DIST_DIR);
}

}  // namespace krvtest
