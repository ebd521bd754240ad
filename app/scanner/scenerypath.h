// Scenery paths: the scanner keeps the paths of scenery libraries, VIS files
// and the registry as Windows texts ("c:\fs2002\scenery\world\scenery\") and
// turns them into host paths only where a file or folder is opened.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The host path of the Windows or host path TEXT: "\" becomes "/", a drive
// letter maps through the Wine prefix, every component is resolved
// case-insensitively. A relative path stays relative to the current folder.
std::string HostPath(const std::string& text);

// ASCII lower case.
std::string LowerAscii(std::string text);

// True when NAME matches the mask "*.bgl" (any case).
bool IsBglName(const std::string& name);

// What a folder held when it was listed: its subfolders and "*.bgl" files,
// and the identity and times of the folder that vouch for them.
struct FolderListing {
    uint64_t device = 0, inode = 0;
    int64_t mtimeNs = 0, ctimeNs = 0;
    std::vector<std::string> folders, bglFiles;
};

// Listings of folders carried from one walk to the next (by the scenery
// index of a database). A folder whose identity, modification time and
// status change time are those of its listing still has the same entries:
// making, removing or renaming an entry sets both times, and the status
// change time cannot be set back. A listing is kept only when both times lie
// at least two seconds (settleNs) before the walk looked at the folder, so that a
// change within the same tick of the file system's clock cannot go unseen.
struct FolderListingCache {
    std::map<std::string, FolderListing> previous;  // by host path, from the last walk
    std::map<std::string, FolderListing> current;   // what this walk found and may keep
    size_t reused = 0;                               // folders not listed again
    int64_t settleNs = 2000000000;                   // how old both times must be to keep a listing
};

// One recursive walk through scenery folders. Each folder is listed once per
// walk, so links that lead back into the tree cannot make a walk endless.
class FolderWalk {
public:
    // CACHE, when given, supplies listings of an earlier walk and collects
    // this walk's.
    explicit FolderWalk(FolderListingCache* cache = nullptr) : cache_(cache) {}

    // Names of the subfolders and of the "*.bgl" files of the folder TEXT
    // (Windows or host path), each sorted. False (both empty) when the folder
    // cannot be listed or this walk listed it before. HOST, when given, gets
    // the host path of the folder.
    bool list(const std::string& text, std::vector<std::string>& folders,
              std::vector<std::string>& bglFiles, std::string* host = nullptr);

private:
    std::set<std::pair<uint64_t, uint64_t>> seen_;
    FolderListingCache* cache_ = nullptr;
};
