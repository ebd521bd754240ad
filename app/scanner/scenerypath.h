// Scenery paths: the scanner keeps the paths of scenery libraries, VIS files
// and the registry as Windows texts ("c:\fs2002\scenery\world\scenery\") and
// turns them into host paths only where a file or folder is opened.
#pragma once
#include <cstdint>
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

// One recursive walk through scenery folders. Each folder is listed once per
// walk, so links that lead back into the tree cannot make a walk endless.
class FolderWalk {
public:
    // Names of the subfolders and of the "*.bgl" files of the folder TEXT
    // (Windows or host path), each sorted. False (both empty) when the folder
    // cannot be listed or this walk listed it before. HOST, when given, gets
    // the host path of the folder.
    bool list(const std::string& text, std::vector<std::string>& folders,
              std::vector<std::string>& bglFiles, std::string* host = nullptr);

private:
    std::set<std::pair<uint64_t, uint64_t>> seen_;
};
