/*
 * Turns Windows scenery paths into host paths and lists scenery folders. FolderWalk::list stats
 * the folder and refuses any device/inode pair this walk has already seen. It reuses a
 * FolderListingCache listing while the identity and both times still match, and otherwise reads
 * the directory, keeping only subfolders and "*.bgl" names, each sorted.
 */
#include "scenerypath.h"

#include "winpath.h"

#include <algorithm>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>

std::string HostPath(const std::string& text) { return krv::ToHostPath(text); }

std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

bool IsBglName(const std::string& name) {
    // Example: "World.BGL" matches, while "bgl" (too short) and "x.bglx" do not.
    return name.size() >= 4 && LowerAscii(name.substr(name.size() - 4)) == ".bgl";
}

bool FolderWalk::list(const std::string& text, std::vector<std::string>& folders,
                      std::vector<std::string>& bglFiles, std::string* hostOut) {
    folders.clear();
    bglFiles.clear();
    const std::string host = HostPath(text);
    // An empty host path stands for the current folder "."; hostOut gets it even when the listing
    // then fails.
    if (hostOut) *hostOut = host.empty() ? std::string(".") : host;
    struct stat st;
    if (::stat(host.empty() ? "." : host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    // The pair is recorded before listing, so a link that leads back to a listed folder returns
    // false instead of looping.
    if (!seen_.insert({uint64_t(st.st_dev), uint64_t(st.st_ino)}).second) return false;
    const std::string key = host.empty() ? std::string(".") : host;
    const auto ns = [](const timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; };
    FolderListing listing;
    listing.device = uint64_t(st.st_dev);
    listing.inode = uint64_t(st.st_ino);
    listing.mtimeNs = ns(st.st_mtim);
    listing.ctimeNs = ns(st.st_ctim);
    if (cache_) {
        const auto it = cache_->previous.find(key);
        // Identity, modification time and status change time must all be equal. The old names are
        // then handed out unread and copied into current, so the next walk can reuse them too.
        if (it != cache_->previous.end() && it->second.device == listing.device &&
            it->second.inode == listing.inode && it->second.mtimeNs == listing.mtimeNs &&
            it->second.ctimeNs == listing.ctimeNs) {
            folders = it->second.folders;
            bglFiles = it->second.bglFiles;
            ++cache_->reused;
            cache_->current.insert_or_assign(key, it->second);
            return true;
        }
    }
    // The clock is read before the directory, so a change made while listing carries times after
    // now and keeps the listing out of the cache.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    DIR* dir = ::opendir(host.empty() ? "." : host.c_str());
    if (!dir) return false;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        // The entry's type comes with the listing on most file systems; links
        // and unknown types are looked at.
        bool folder = e->d_type == DT_DIR;
        // Links and unknown types are resolved with stat, which follows links; an entry whose stat
        // fails is left out.
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            struct stat es;
            if (::stat((host + "/" + name).c_str(), &es) != 0) continue;
            folder = S_ISDIR(es.st_mode);
        }
        if (folder)
            folders.push_back(name);
        else if (IsBglName(name))
            bglFiles.push_back(name);
    }
    ::closedir(dir);
    std::sort(folders.begin(), folders.end());
    std::sort(bglFiles.begin(), bglFiles.end());
    // A listing is kept only when both times lie at least settleNs before now: with the default 2
    // s, a folder changed at 98.5 s and listed at 100 s is not stored and is read again on the
    // next walk.
    if (cache_ && listing.mtimeNs <= ns(now) - cache_->settleNs && listing.ctimeNs <= ns(now) - cache_->settleNs) {
        listing.folders = folders;
        listing.bglFiles = bglFiles;
        cache_->current.insert_or_assign(key, std::move(listing));
    }
    return true;
}
