// The host side of flight plan export and import modules: discovery of the
// modules in the program's "fplexp" and "fplimp" folders, and the calls.
// No module stays loaded between calls.
#pragma once
#include "fplmodule.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// What the host shows the user: an error box and a Yes/No question. The
// windows pass the program's message boxes; the command-line tool its own.
struct ModuleHostUi {
    std::function<void(const std::string& text)> showError;
    std::function<bool(const std::string& question)> askYesNo;
};

class TKRVExportFpObject {
public:
    // Scans PROGRAMFOLDER/fplexp.
    TKRVExportFpObject(std::string programFolder, ModuleHostUi ui);
    virtual ~TKRVExportFpObject();
    TKRVExportFpObject(const TKRVExportFpObject&) = delete;
    TKRVExportFpObject& operator=(const TKRVExportFpObject&) = delete;

    virtual void ScanModules();
    virtual int GetCount() const;
    // Loads MODULEPATH, calls it with FILENAME and RECORD, unloads it. The
    // result is the module's (1, 7), or 2 when the module was not called.
    virtual int CallModule(const std::string& modulePath, const std::string& fileName,
                           FplModuleInfo* record, int* error);

    int Execute(int index, const std::string& fileName, int* error);
    void GetDescriptions(std::vector<std::string>& list) const;
    std::string GetDescription(int index) const;
    std::string GetDefaultExt(int index) const;
    std::string GetFolder(int index) const;
    std::string GetDefaultFileName(int index) const;
    std::string GetFilter(int index) const;
    std::string GetModulePath(int index) const;
    void SetFolder(int index, const std::string& folder);
    // The module whose description or file name (with or without its
    // extension) is NAME; -1 when none.
    int FindModule(const std::string& name) const;

protected:
    TKRVExportFpObject(std::string programFolder, ModuleHostUi ui, const char* folderName);
    // "Invalid Flight Plan ... module" with the path and the module folder.
    void reportInvalid(const std::string& modulePath, int textId);

    std::string programFolder_;
    std::string folderName_;
    ModuleHostUi ui_;
    std::vector<std::unique_ptr<FplModuleInfo>> records_;
    std::vector<std::string> paths_;

private:
    const FplModuleInfo* record(int index) const;
};

class TKRVImportFpObject : public TKRVExportFpObject {
public:
    // Scans PROGRAMFOLDER/fplimp.
    TKRVImportFpObject(std::string programFolder, ModuleHostUi ui);
    int CallModule(const std::string& modulePath, const std::string& fileName,
                   FplModuleInfo* record, int* error) override;
};
