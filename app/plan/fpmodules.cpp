/*
 * Finds flight plan modules and calls them, loading each shared library only for the length of one
 * call. Construction scans the module folder: each file ending in ".so" (in any case) that exports
 * moduleproc is asked to fill a zeroed FplModuleInfo, and the record and the library's path are
 * kept side by side at the same index. Execute looks up that pair and hands it to CallModule,
 * which loads the library again, finds doexport or doimport and passes it the record, the file
 * name, this object and PlanGetItem. The import class differs only in the folder it scans and the
 * entry point it calls.
 */
#include "fpmodules.h"

#include "shell/sharedtexts.h"
#include "shell/textformat.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <filesystem>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Shared libraries are what the platform loads as modules.
constexpr const char* kModuleSuffix = ".so";

// Goes through unsigned char so that bytes above 127 don't reach tolower as negative values; used
// for the suffix test and for every name comparison.
std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// strnlen stops at the width, so a field filled to its last byte without a NUL still yields at
// most WIDTH characters.
std::string text(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

// A system error code for a library that will not load: the file is missing,
// or it is no loadable library.
int loadError(const std::string& path) {
    // errno is read right after a failing stat, e.g. ENOENT for a missing file; a file that exists
    // but did not load gives ENOEXEC.
    struct stat st;
    return ::stat(path.c_str(), &st) != 0 ? errno : ENOEXEC;
}

// Loads PATH for one call; unloads it when it goes away.
class Library {
public:
    // RTLD_NOW resolves all of the library's symbols at load, so a module with unresolved
    // references fails here rather than during the call; RTLD_LOCAL keeps its symbols out of the
    // lookup for libraries loaded later.
    explicit Library(const std::string& path) : handle_(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    ~Library() {
        if (handle_) ::dlclose(handle_);
    }
    bool loaded() const { return handle_ != nullptr; }
    void* entry(const char* name) const { return handle_ ? ::dlsym(handle_, name) : nullptr; }

private:
    void* handle_;
};

// An empty folder stays empty, so the module folder is then a path relative to the working
// directory.
std::string withSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace

TKRVExportFpObject::TKRVExportFpObject(std::string programFolder, ModuleHostUi ui)
    : TKRVExportFpObject(std::move(programFolder), std::move(ui), "fplexp") {}

TKRVExportFpObject::TKRVExportFpObject(std::string programFolder, ModuleHostUi ui, const char* folderName)
    : programFolder_(withSlash(std::move(programFolder))), folderName_(folderName), ui_(std::move(ui)) {
    // A virtual call made from a constructor runs this class's version, so construction always
    // performs the base scan.
    ScanModules();
}

TKRVExportFpObject::~TKRVExportFpObject() = default;

void TKRVExportFpObject::ScanModules() {
    // records_ and paths_ are parallel: they are cleared together here and appended together
    // below, so index i names the same module in both.
    records_.clear();
    paths_.clear();
    const std::string folder = programFolder_ + folderName_ + "/";
    std::error_code ec;
    // A failure to create the folder is ignored; it shows up as opendir failing, which leaves both
    // lists empty.
    fs::create_directories(folder, ec);
    // The order the file system lists the files in.
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> names;
    while (dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        const size_t n = std::strlen(kModuleSuffix);
        // The size test needs at least one character before the suffix, so a file named just ".so"
        // is skipped; "Route.SO" matches because its suffix is lowercased.
        if (name.size() > n && lower(name.substr(name.size() - n)) == kModuleSuffix) names.push_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : names) {
        const std::string path = folder + name;
        auto rec = std::make_unique<FplModuleInfo>();
        // Zeroed with Size set before the module sees it, so fields the module leaves alone read
        // as empty text and zero.
        std::memset(rec.get(), 0, sizeof(FplModuleInfo));
        rec->Size = FPL_MODULE_INFO_SIZE;
        Library lib(path);
        auto proc = reinterpret_cast<FplModuleProc>(lib.entry("moduleproc"));
        // A library that fails to load or lacks moduleproc is dropped without a message; GetCount
        // counts only modules that export moduleproc.
        if (!proc) continue;
        proc(0, rec.get(), 0, 0);
        // Whatever the module wrote, its texts end inside their fields.
        rec->Description[sizeof rec->Description - 1] = '\0';
        rec->Version[sizeof rec->Version - 1] = '\0';
        rec->Folder[sizeof rec->Folder - 1] = '\0';
        rec->DefaultFileName[sizeof rec->DefaultFileName - 1] = '\0';
        rec->Filter[sizeof rec->Filter - 1] = '\0';
        records_.push_back(std::move(rec));
        paths_.push_back(path);
    }
}

int TKRVExportFpObject::GetCount() const { return int(records_.size()); }

// Does nothing without an error callback; the message gets the lowercased module path and the
// lowercased program folder joined with the module folder name.
void TKRVExportFpObject::reportInvalid(const std::string& modulePath, int textId) {
    if (!ui_.showError) return;
    const std::string folder = lower(programFolder_) + folderName_;
    ui_.showError(FormatText(Txt(SharedText(textId)), lower(modulePath), folder));
}

int TKRVExportFpObject::CallModule(const std::string& modulePath, const std::string& fileName,
                                   FplModuleInfo* record, int* error) {
    // FPL_NOT_CALLED is the result for an empty plan and for a declined leg-count question, which
    // keeps those apart from a failed call.
    int result = FPL_NOT_CALLED;
    *error = 0;
    const int n = PlanGetCount();
    if (n == 0) return result;
    Library lib(modulePath);
    if (!lib.loaded()) {
        *error = loadError(modulePath);
        return FPL_FAILED;
    }
    auto proc = reinterpret_cast<FplExportProc>(lib.entry("doexport"));
    if (!proc) {
        *error = ENOSYS;
        reportInvalid(modulePath, int(SharedText::InvalidExportModule));
        return FPL_FAILED;
    }
    // MaxLegs -1 means no limit. Otherwise more items than MaxLegs need a Yes: MaxLegs 20 with 25
    // items asks, and without askYesNo the module is not called.
    if (record->MaxLegs != -1 && n > record->MaxLegs) {
        const bool go = ui_.askYesNo &&
                        ui_.askYesNo(FormatText(Txt(SharedText::PlanTooManyLegs), record->MaxLegs));
        if (!go) return result;
    }
    // The module gets the item count and PlanGetItem to fetch items by index; its return value is
    // passed through unchanged.
    return proc(record, fileName.c_str(), 0, this, n, PlanGetItem);
}

TKRVImportFpObject::TKRVImportFpObject(std::string programFolder, ModuleHostUi ui)
    : TKRVExportFpObject(std::move(programFolder), std::move(ui), "fplimp") {}

int TKRVImportFpObject::CallModule(const std::string& modulePath, const std::string& fileName,
                                   FplModuleInfo* record, int* error) {
    *error = 0;
    // Unlike export, import loads the module even when the plan is empty and passes 0 as the item
    // count.
    Library lib(modulePath);
    if (!lib.loaded()) {
        *error = loadError(modulePath);
        return FPL_FAILED;
    }
    auto proc = reinterpret_cast<FplImportProc>(lib.entry("doimport"));
    if (!proc) {
        *error = ENOSYS;
        reportInvalid(modulePath, int(SharedText::InvalidImportModule));
        return FPL_FAILED;
    }
    return proc(record, fileName.c_str(), 0, this, 0, PlanGetItem);
}

const FplModuleInfo* TKRVExportFpObject::record(int index) const {
    // Negative and too-large indexes both give null; the other lookups go through this test.
    return index >= 0 && index < GetCount() ? records_[size_t(index)].get() : nullptr;
}

int TKRVExportFpObject::Execute(int index, const std::string& fileName, int* error) {
    *error = 0;
    // An invalid index returns FPL_NOT_CALLED with *error 0 before paths_ is indexed.
    if (!record(index)) return FPL_NOT_CALLED;
    return CallModule(paths_[size_t(index)], fileName, records_[size_t(index)].get(), error);
}

void TKRVExportFpObject::GetDescriptions(std::vector<std::string>& list) const {
    list.clear();
    // One entry per record in scan order, so list positions match the indexes Execute takes.
    for (const auto& r : records_) list.push_back(text(r->Description, sizeof r->Description));
}

#define KRV_FIELD(getter, field)                                                  \
    std::string TKRVExportFpObject::getter(int index) const {                     \
        const FplModuleInfo* r = record(index);                                   \
        return r ? text(r->field, sizeof r->field) : std::string();               \
    }
KRV_FIELD(GetDescription, Description)
KRV_FIELD(GetDefaultExt, DefaultExt)
KRV_FIELD(GetFolder, Folder)
KRV_FIELD(GetDefaultFileName, DefaultFileName)
KRV_FIELD(GetFilter, Filter)
#undef KRV_FIELD

std::string TKRVExportFpObject::GetModulePath(int index) const {
    return record(index) ? paths_[size_t(index)] : std::string();
}

void TKRVExportFpObject::SetFolder(int index, const std::string& folder) {
    if (index < 0 || index >= GetCount()) return;
    FplModuleInfo* r = records_[size_t(index)].get();
    // Zeroing first and copying at most width-1 bytes keeps the last byte NUL; a longer folder is
    // cut off. The change holds until the next scan and is in the record the next Execute hands to
    // the module.
    std::memset(r->Folder, 0, sizeof r->Folder);
    std::memcpy(r->Folder, folder.data(), std::min(folder.size(), sizeof r->Folder - 1));
}

int TKRVExportFpObject::FindModule(const std::string& name) const {
    const std::string wanted = lower(name);
    // The first match in scan order wins; all comparisons are lowercased, so "MyMod", "mymod.so"
    // and "MYMOD" all find a module at mymod.so.
    for (int i = 0; i < GetCount(); ++i) {
        const fs::path p(paths_[size_t(i)]);
        if (lower(GetDescription(i)) == wanted || lower(p.filename().string()) == wanted ||
            lower(p.stem().string()) == wanted)
            return i;
    }
    return -1;
}
