// Private profile (INI) files with the semantics of the Windows profile
// functions that callers rely on:
//
//   [Section]
//   Key=Value
//   ; a comment
//
// - Section and key names compare case-insensitively (ASCII); blanks around
//   names and values do not count; a value wrapped in matching quotes ('...'
//   or "...") reads without them.
// - Lines keep their order; comments, blank lines and lines that are neither
//   section headers nor "key=value" stay where they are and are written back
//   unchanged. Lines before the first section belong to no section.
// - A section that appears more than once reads as one: its keys are looked
//   up through every copy in file order (the first wins), and erasing the
//   section erases every copy.
// - Files with CR LF or LF line ends are read; every line is written back
//   with CR LF, as Windows writes profile files.
// - Every change re-reads the file under a writer lock and replaces it
//   atomically; the file is created by the first write (its folder must
//   exist). Reads notice when another writer changed the file.
// - The file name is resolved case-insensitively (ResolveCaseInsensitive)
//   when the exact name does not exist, so "KORVANE.INI" finds korvane.ini.
// - Nothing throws; an unreadable or missing file reads as empty; a failed
//   write returns false with the error code in lastError().
// - An object is cheap (it reads nothing until asked) and belongs to one
//   thread; open one per use, as the Windows functions took a file name.
//
// The structure form stores bytes as text: two upper-case hex digits per
// byte, followed by a one-byte checksum (the sum of the bytes modulo 256) in
// two more hex digits. Reading rejects a value of the wrong length, with a
// character that is not a hex digit, or with a wrong checksum.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "winpath.h"

namespace krv {

class Profile {
public:
    explicit Profile(std::filesystem::path path);
    Profile(const Profile&) = delete;
    Profile& operator=(const Profile&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // ---- reading ----
    std::optional<std::string> getString(std::string_view section, std::string_view key);
    std::string readString(std::string_view section, std::string_view key, std::string_view def = {});
    // A decimal integer, or hex after "$" or "0x", with optional sign and
    // surrounding blanks; anything else (or a missing key) yields DEF.
    int32_t readInt(std::string_view section, std::string_view key, int32_t def);
    // The structure form: true and DATA filled (SIZE bytes) when the value
    // holds exactly SIZE bytes with a matching checksum; else DATA is untouched.
    bool readStruct(std::string_view section, std::string_view key, void* data, size_t size);

    bool sectionExists(std::string_view section);
    bool keyExists(std::string_view section, std::string_view key);
    // Section names in file order (each name once, spelled as first seen).
    std::vector<std::string> sections();
    // Key names of SECTION in file order (each once).
    std::vector<std::string> keys(std::string_view section);
    // Key and value pairs of SECTION in file order (each key once, first wins).
    std::vector<std::pair<std::string, std::string>> sectionValues(std::string_view section);

    // ---- writing (false + lastError() on failure) ----
    // Replaces the first KEY of SECTION or adds it at the end of the
    // section; adds the section at the end of the file when missing. A value
    // with surrounding blanks or quotes is written in double quotes so that
    // it reads back as given. Names containing "=", "]" or line breaks, empty
    // key names and values with line breaks are refused (EINVAL).
    bool writeString(std::string_view section, std::string_view key, std::string_view value);
    bool writeInt(std::string_view section, std::string_view key, int32_t value);
    bool writeStruct(std::string_view section, std::string_view key, const void* data, size_t size);
    // True when nothing of the key (or section) is left afterwards.
    bool eraseKey(std::string_view section, std::string_view key);
    bool eraseSection(std::string_view section);

    // errno of the last failed write (0 when none failed yet).
    int lastError() const { return lastError_; }

private:
    void refresh();
    template <class F> bool change(F&& edit);

    std::filesystem::path path_;
    std::vector<std::string> lines_;
    FileStamp stamp_;
    std::filesystem::path loadedFrom_;
    bool loaded_ = false;
    int lastError_ = 0;
};

// The structure form of SIZE bytes at DATA ("0A0B15": bytes, then checksum).
std::string FormatProfileStruct(const void* data, size_t size);
// Decodes the structure form into DATA (SIZE bytes); false for a wrong
// length, a non-hex character or a wrong checksum (DATA untouched then).
bool ParseProfileStruct(std::string_view text, void* data, size_t size);

}  // namespace krv
