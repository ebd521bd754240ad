// Shared pieces of the scanner tests: a scanner writing to a temporary
// output file, its error reports and the records it wrote.
#pragma once
#include "bglscan.h"
#include "scenerygen.h"
#include "testsupport.h"

#include <cstring>
#include <string>
#include <vector>

namespace scantest {

// One 80-byte record of the output file.
struct Record {
    int32_t type, lat, lon, alt;
    uint32_t freq;
    std::string id, name;
    uint16_t magdev, course;
    int32_t range, at64, at68, at72;
};

inline std::vector<Record> readRecords(const std::string& path) {
    const auto bytes = krvtest::readFile(path);
    std::vector<Record> out;
    for (size_t at = 128; at + 80 <= bytes.size(); at += 80) {
        const uint8_t* p = bytes.data() + at;
        auto i32 = [p](int off) {
            int32_t v;
            std::memcpy(&v, p + off, 4);
            return v;
        };
        auto u16 = [p](int off) {
            uint16_t v;
            std::memcpy(&v, p + off, 2);
            return v;
        };
        Record r;
        r.type = i32(0);
        r.lat = i32(4);
        r.lon = i32(8);
        r.alt = i32(12);
        r.freq = uint32_t(i32(16));
        r.id.assign(reinterpret_cast<const char*>(p + 20), strnlen(reinterpret_cast<const char*>(p + 20), 6));
        r.name.assign(reinterpret_cast<const char*>(p + 26), strnlen(reinterpret_cast<const char*>(p + 26), 30));
        r.magdev = u16(56);
        r.course = u16(58);
        r.range = i32(60);
        r.at64 = i32(64);
        r.at68 = i32(68);
        r.at72 = i32(72);
        out.push_back(r);
    }
    return out;
}

struct Report {
    uint32_t code;
    std::string text;
};

// A scanner with its output file and system folder in a temporary folder;
// error reports and error boxes are collected.
class ScanRig {
public:
    krvtest::TempDir dir;
    TBglScanObject scanner;
    std::vector<Report> reports;
    std::vector<std::string> boxes;

    ScanRig() {
        scanner.SystemFolder = dir.path().string();
        scanner.OnBglErrorEvent = [this](TBglScanObject*, uint32_t code, const std::string& text) {
            reports.push_back({code, text});
        };
        scanner.OnShowError = [this](const std::string& text) { boxes.push_back(text); };
        scanner.CreateOutputFile(output());
    }
    std::string output() const { return dir.file("out.kvd"); }

    // Writes BYTES as NAME and scans it; the output file is closed afterwards.
    int32_t scan(const krvtest::Bytes& bytes, const std::string& name = "test.bgl") {
        const std::string path = dir.file(name);
        krvtest::writeFile(path, bytes);
        return scanPath(path);
    }
    int32_t scanPath(const std::string& path) {
        scanner.FileToRead = path;
        const int32_t rc = scanner.ScanFile();
        scanner.ResetScanState();
        return rc;
    }
    std::vector<Record> records() {
        scanner.CloseOutputFile();
        return readRecords(output());
    }
};

}  // namespace scantest
