// The settings store: registry keys and values kept in one text file,
// "registry.reg", in the registry's export format so that people can read,
// edit and compare it:
//
//   REGEDIT4
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Quillon\Korvane\2.8]
//   "InstalledTo"="/opt/korvane/"
//   "AltitudeMode"=dword:00000000
//   "Colors"=hex:ff,00,00,00,...
//
// Key paths and value names compare case-insensitively, as in the registry.
// Several programs share the file (the engine library, the aircraft library,
// kvn, the GUI): every read first checks whether the file changed on disk and
// reloads it then; every change is written back at once, atomically, under a
// writer lock, on top of the newest contents of the file. The store never
// throws; a failed write returns false and leaves its error code in
// lastError().
//
// Unreadable lines of a damaged file are moved, never dropped: they are
// appended to "registry.reg.bad" beside it, and the file is rewritten
// without them.
//
// Simulator keys are also looked up, read-only, in the Wine prefix's
// registry (system.reg for HKEY_LOCAL_MACHINE, user.reg for
// HKEY_CURRENT_USER) when the store itself has no such value.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "winpath.h"

namespace krv {

// Registry value types (the registry's own numbers).
enum class ValueType : uint32_t { None = 0, String = 1, ExpandString = 2, Binary = 3, Dword = 4 };

// Where a value was found.
enum class ValueSource { None, Ours, Wine };

// One value: TYPE says how DATA holds it (String: the text; Dword: 4 bytes,
// little-endian; anything else: the raw bytes).
struct RegValue {
    uint32_t type = 0;
    std::string data;
};

// Key paths: "HKEY_LOCAL_MACHINE\SOFTWARE\..."; "HKLM"/"HKCU" stand for
// HKEY_LOCAL_MACHINE/HKEY_CURRENT_USER, and a path without a root key means
// HKEY_LOCAL_MACHINE. Doubled, leading and trailing backslashes are ignored.
// The value name "" is the key's default value ("@" in the file).
class Settings {
public:
    // The store in FOLDER/registry.reg. Nothing is read or created yet.
    explicit Settings(std::filesystem::path folder);
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // $KORVANE_SETTINGS when set and not empty, else $XDG_CONFIG_HOME/korvane,
    // else ~/.config/korvane.
    static std::filesystem::path DefaultFolder();
    // The process's store in DefaultFolder() (looked up again on every call,
    // so a changed environment takes effect).
    static Settings& Instance();

    const std::filesystem::path& file() const { return file_; }

    // ---- reading (never fails; defaults stand in for what is missing) ----
    bool keyExists(std::string_view key);  // the key or any key below it
    bool valueExists(std::string_view key, std::string_view name);
    ValueType valueType(std::string_view key, std::string_view name);
    std::optional<RegValue> readValue(std::string_view key, std::string_view name);

    // Text of a string value; a dword reads as its signed decimal text.
    std::optional<std::string> getString(std::string_view key, std::string_view name);
    std::string readString(std::string_view key, std::string_view name, std::string_view def = {});
    // A dword (taken as signed 32-bit), or a string holding a decimal integer
    // (surrounding blanks allowed); anything else yields DEF.
    int32_t readInt(std::string_view key, std::string_view name, int32_t def);
    // The bytes of a binary value (hex: or hex(n): in the file); nullopt for
    // a missing value or one of another type.
    std::optional<std::vector<uint8_t>> readBinary(std::string_view key, std::string_view name);

    // Value names of KEY in file order, and the names of its direct sub-keys.
    std::vector<std::string> valueNames(std::string_view key);
    std::vector<std::string> subKeyNames(std::string_view key);

    // ---- writing (each call writes the file; false + lastError() on failure,
    // and then the store keeps what the file holds) ----
    bool writeString(std::string_view key, std::string_view name, std::string_view text);
    bool writeInt(std::string_view key, std::string_view name, int32_t value);  // dword
    bool writeBinary(std::string_view key, std::string_view name, const void* data, size_t size);
    bool writeBinary(std::string_view key, std::string_view name, const std::vector<uint8_t>& bytes) {
        return writeBinary(key, name, bytes.data(), bytes.size());
    }
    bool writeValue(std::string_view key, std::string_view name, const RegValue& value);
    // Creates KEY (and the keys above it) without values.
    bool createKey(std::string_view key);
    // True when the value is gone afterwards (also when it never existed).
    bool deleteValue(std::string_view key, std::string_view name);
    // Deletes KEY with all its values and every key below it; true when
    // nothing of it is left.
    bool deleteKey(std::string_view key);

    // errno of the last failed write (0 when none failed yet).
    int lastError() const { return lastError_; }

    // ---- simulator keys: ours first, then the Wine prefix (read-only) ----
    // The string value and where it came from; nullopt when neither has it.
    std::optional<std::string> readWithFallback(std::string_view key, std::string_view name,
                                                ValueSource* source = nullptr);
    // The Wine prefix used for the fallback (WinePrefix() unless set).
    void setWinePrefix(std::filesystem::path prefix) { winePrefix_ = std::move(prefix); }
    std::filesystem::path winePrefix() const;

    // The in-memory form of the file; public so the file format can be
    // tested and reused (Wine's registry files share the value syntax).
    struct Key {
        std::string path;  // as first written, normalised
        std::vector<std::pair<std::string, RegValue>> values;
    };
    // Orders folded paths so that a key's sub-keys follow it directly.
    struct TreeOrder {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    struct Model {
        std::map<std::string, Key, TreeOrder> keys;  // by folded path
    };

private:
    template <class F> bool change(F&& edit);
    void refresh(bool repair = true);

    std::filesystem::path folder_, file_;
    std::mutex mutex_;
    Model model_;
    FileStamp stamp_;
    bool loaded_ = false;
    int lastError_ = 0;
    std::optional<std::filesystem::path> winePrefix_;
};

// ---- the text formats, for the store and its tests ----

// The normalised key path ("HKEY_LOCAL_MACHINE\SOFTWARE\X"); empty when KEY
// names nothing.
std::string NormalizeKeyPath(std::string_view key);

// Parses registry export text (REGEDIT4). Lines that cannot be understood
// (and values whose key line could not be) are appended to BAD, each with
// its line end.
Settings::Model ParseRegistryText(std::string_view text, std::string* bad);
// Writes registry export text (REGEDIT4, keys in tree order, LF line ends).
std::string FormatRegistryText(const Settings::Model& model);

// Looks up one value in a Wine registry file ("WINE REGISTRY Version 2",
// key names relative to the hive, backslashes doubled). KEY is relative to
// the hive too ("Software\Microsoft\...").
std::optional<RegValue> FindWineValue(std::string_view text, std::string_view key,
                                      std::string_view name);

}  // namespace krv
