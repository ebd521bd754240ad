// A Windows drive C: for tests that reach scenery through Windows paths
// ("C:\FS2002\scenery.cfg"): a Wine prefix of its own, named by WINEPREFIX
// while the object lives, whose drive_c takes the files.
#pragma once
#include "testsupport.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace krvtest {

class WineDrive {
public:
    WineDrive() : root_(prefix_.path() / "drive_c") {
        setenv("WINEPREFIX", prefix_.path().c_str(), 1);
        fs::create_directories(root_);
    }
    ~WineDrive() { unsetenv("WINEPREFIX"); }
    WineDrive(const WineDrive&) = delete;
    WineDrive& operator=(const WineDrive&) = delete;

    // The host folder of C:\.
    const fs::path& root() const { return root_; }

    // Writes RELATIVE ("FS2002/scenery.cfg") below C:\, its folders made;
    // returns the host path.
    std::string put(const std::string& relative, const std::vector<uint8_t>& bytes) const {
        const fs::path p = root_ / relative;
        fs::create_directories(p.parent_path());
        writeFile(p.string(), bytes);
        return p.string();
    }
    std::string put(const std::string& relative, const std::string& text) const {
        return put(relative, std::vector<uint8_t>(text.begin(), text.end()));
    }

private:
    TempDir prefix_;
    fs::path root_;
};

}  // namespace krvtest
