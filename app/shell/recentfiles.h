// The list of recently used files of a window (newest first), kept in a
// section of "KORVANE.INI" with the window's placement.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace krv { class Profile; }

class RecentFiles {
public:
    explicit RecentFiles(size_t capacity = 10) : capacity_(capacity) {}

    // Puts PATH at the top; an equal entry further down goes, and the oldest
    // entry beyond the capacity drops off.
    void add(const std::string& path);
    void remove(const std::string& path);
    void clear() { items_.clear(); }
    const std::vector<std::string>& items() const { return items_; }
    size_t capacity() const { return capacity_; }

    // Keys "<PREFIX>0", "<PREFIX>1", ... of SECTION. Loading takes the
    // entries up to the first missing or empty key (at most the capacity);
    // saving replaces every key of the prefix. Saving returns false when the
    // file could not be written.
    void load(krv::Profile& ini, std::string_view section, std::string_view prefix = "MRUFiles");
    bool save(krv::Profile& ini, std::string_view section, std::string_view prefix = "MRUFiles") const;

private:
    size_t capacity_;
    std::vector<std::string> items_;
};
