// The magnetic variation file "MAGVAR.DB": 65160 signed 16-bit little-endian
// words, longitude-major (word index = longitude * 181 + latitude + 90), the
// same order as the engine's variation table.
#pragma once
#include <cstddef>
#include <string>

constexpr size_t kMagVarFileSize = 130320;

// Fills the engine's variation table from PATH, only while the engine has no
// table. True when the table was filled from the file; false when a table
// already existed (it is left alone) or when the file is missing or shorter
// than kMagVarFileSize (the table stays empty).
bool LoadMagVarFile(const std::string& path);

// Where writing the file failed, and the system error code.
struct MagVarFileError {
    enum Stage { None, Create, Write, Close } stage = None;
    int code = 0;
};

// Writes the engine's current table to PATH (created anew). False on any
// failure, with the stage and error code in ERROR when given.
bool SaveMagVarFile(const std::string& path, MagVarFileError* error = nullptr);
