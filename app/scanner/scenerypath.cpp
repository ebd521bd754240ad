#include "scenerypath.h"

#include "winpath.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

std::string HostPath(const std::string& text) { return krv::ToHostPath(text); }

std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

bool IsBglName(const std::string& name) {
    return name.size() >= 4 && LowerAscii(name.substr(name.size() - 4)) == ".bgl";
}

bool FolderWalk::list(const std::string& text, std::vector<std::string>& folders,
                      std::vector<std::string>& bglFiles, std::string* hostOut) {
    folders.clear();
    bglFiles.clear();
    const std::string host = HostPath(text);
    if (hostOut) *hostOut = host.empty() ? std::string(".") : host;
    struct stat st;
    if (::stat(host.empty() ? "." : host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (!seen_.insert({uint64_t(st.st_dev), uint64_t(st.st_ino)}).second) return false;
    DIR* dir = ::opendir(host.empty() ? "." : host.c_str());
    if (!dir) return false;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        // The entry's type comes with the listing on most file systems; links
        // and unknown types are looked at.
        bool folder = e->d_type == DT_DIR;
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
    return true;
}
