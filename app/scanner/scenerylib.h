// Where the simulator keeps its scenery: the simulator folders of the
// registry, the scenery library "scenery.cfg" of FS2000 and FS2002, the VIS
// scenery library of FS98 and older, and the walk through an area's folders.
//
// Paths stay Windows texts here, as the simulator writes them; they become
// host paths only where a file is opened (scenerypath.h).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct FolderListingCache;

// ---- simulator folders (empty when the simulator is not installed) ----
std::string Fs2000Folder();    // "path" of the FS2000 key
std::string Fs2000CdFolder();  // "CdPath" of the FS2000 key
std::string Fs2002Folder();    // "EXE path" of the FS2002 key
std::string Fs98Folder();      // "InstalledTo" of the 6.1 key, else of the 6.0 key

// The areas of a scenery library as the build wizard shows them: titles and,
// in a parallel list, the path mask of each area ("...\*.bgl").
struct SceneryAreaList {
    std::vector<std::string> Titles;
    std::vector<std::string> AreaPaths;
    void Clear() {
        Titles.clear();
        AreaPaths.clear();
    }
};

// The areas of an FS2000/FS2002 "scenery.cfg" (its "Area.nnn" sections in
// file order). AREAS is emptied first.
void ReadSceneryCfgAreas(const std::string& cfgPath, SceneryAreaList& areas);

#pragma pack(push, 1)
// One FS98 area as read from a VIS file: 1027 bytes.
struct VisAreaRecord {
    uint8_t Used;     // 1
    uint8_t Byte1;    // copied from the VIS entry (list A only)
    uint8_t Byte2;    // copied from the VIS entry
    char Path[512];   // area path mask, NUL-terminated
    char Title[512];  // area title, NUL-terminated
};
#pragma pack(pop)
static_assert(sizeof(VisAreaRecord) == 1027, "VisAreaRecord must be 1027 bytes");

// Reader of FS98 VIS scenery library files.
class TVisFileScanEngine {
public:
    // Reads the areas of the VIS file PATH into Areas: 0, -2 when the file is
    // not a VIS file, -1 when it cannot be read.
    int32_t ReadVisFile(const std::string& path);
    // "=:\=\" at the start of PATH stands for the FS98 folder (FsFolder
    // when set, else the one of the registry).
    std::string ExpandFsPath(const std::string& path);
    // The title in the "BSTINFO" file of an area folder, or the text that
    // tells it is missing.
    std::string ReadBstInfoTitle(const std::string& directory);

    std::vector<VisAreaRecord> Areas;
    std::string FsFolder;  // stands in for the FS98 folder of the registry when set
};

// The areas of the VIS file VISPATH, in file order. AREAS is emptied first.
// FSFOLDER, when set, stands in for the FS98 folder of the registry.
void ReadVisAreas(const std::string& visPath, SceneryAreaList& areas, const std::string& fsFolder = {});

// Walks the area folder DIRECTORY (ending in "\"): every subfolder first,
// recursively, then every "*.bgl" file of the folder itself, handed to
// FILEFOUND as DIRECTORY followed by the lower-cased file name.
void ScanDirectory(const std::string& directory, const std::function<void(const std::string&)>& fileFound,
                   FolderListingCache* listings = nullptr);
