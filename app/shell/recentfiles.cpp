/*
 * Keeps a newest-first list of paths capped at capacity_, and maps it to profile keys "<prefix>0",
 * "<prefix>1", and so on.
 */
#include "recentfiles.h"

#include "profile.h"
#include "winpath.h"

#include <algorithm>

void RecentFiles::add(const std::string& path) {
    if (path.empty()) return;
    // Removing first keeps each path only once. With capacity 3 and [a,b,c], add(b) gives [b,a,c],
    // and then add(d) gives [d,b,a].
    remove(path);
    items_.insert(items_.begin(), path);
    if (items_.size() > capacity_) items_.resize(capacity_);
}

void RecentFiles::remove(const std::string& path) { std::erase(items_, path); }

void RecentFiles::load(krv::Profile& ini, std::string_view section, std::string_view prefix) {
    items_.clear();
    for (size_t i = 0; i < capacity_; ++i) {
        const std::string value = ini.readString(section, std::string(prefix) + std::to_string(i));
        if (value.empty()) break;
        // Duplicates in the file are skipped, so fewer entries than the number of keys read may be
        // loaded.
        if (std::find(items_.begin(), items_.end(), value) == items_.end()) items_.push_back(value);
    }
}

bool RecentFiles::save(krv::Profile& ini, std::string_view section, std::string_view prefix) const {
    bool ok = true;
    // Erases every key that is the prefix (matched case-insensitively) followed only by digits, so
    // leftovers from an earlier, longer list go. MRUFiles7 is erased; MRUFiles and MRUFilesX are
    // kept.
    for (const std::string& key : ini.keys(section)) {
        const std::string_view k(key);
        if (k.size() > prefix.size() && krv::EqualNoCase(k.substr(0, prefix.size()), prefix) &&
            std::all_of(k.begin() + long(prefix.size()), k.end(), [](char c) { return c >= '0' && c <= '9'; }))
            ok = ini.eraseKey(section, key) && ok;
    }
    for (size_t i = 0; i < items_.size(); ++i)
        ok = ini.writeString(section, std::string(prefix) + std::to_string(i), items_[i]) && ok;
    return ok;
}
