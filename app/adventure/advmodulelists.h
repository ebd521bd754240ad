// The module lists of the adventure maker and their dialogs: the write
// module list "AdvPlugs.Ini" ([Modules], keys "0", "1", ...) and the weather
// module list "WEATHER.LST" (one line per module). In both, an entry is the
// library path, a comma and a description.
#pragma once
#include "advfiles.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace adv {

enum class ModuleKind { Write, Weather };

// The file names of the modules the first run installs.
inline constexpr const char* kTowerModule = "kvtower.so";
inline constexpr const char* kRadarModule = "kvradar.so";

// "AdvPlugs.Ini" with the two default write modules of INSTALLFOLDER when
// there is no such file; false when it was missing and could not be written.
bool EnsureWriteModuleList(const std::string& path, const std::string& installFolder);

// An entry of a list line: the text before the first comma, the text after
// it up to the next comma.
WriteModule ParseModuleLine(const std::string& line);
std::vector<WriteModule> ReadWeatherModules(const std::string& path);
// The list as a whole: [Modules] erased and rewritten under "0", "1", ...;
// the weather list rewritten line by line. False when it could not be written.
bool WriteModuleList(ModuleKind kind, const std::string& path, const std::vector<WriteModule>& modules);
std::vector<WriteModule> ReadModuleList(ModuleKind kind, const std::string& path);
// Appends one entry.
bool AppendModule(ModuleKind kind, const std::string& path, const WriteModule& module);

// True when the list file PATH can be read; otherwise the file error is
// shown ("Can't open " and the path, with the system's message) and false.
bool CheckModuleListReadable(const std::string& path);

// The weather module list: "WEATHER.LST" in the program folder.
std::string WeatherModuleListPath();

}  // namespace adv

// The module choice: a list of descriptions, the first selected.
class TfrmChooseDll : public QDialog {
    Q_OBJECT
public:
    TfrmChooseDll(const QString& caption, const std::vector<adv::WriteModule>& modules, QWidget* parent = nullptr);
    QListWidget* lstModules = nullptr;
    QPushButton* btnOK = nullptr;
    // The chosen library path after OK.
    std::string ChosenPath() const { return chosen_; }
    void btnOKClick();

private:
    std::vector<adv::WriteModule> modules_;
    std::string chosen_;
};

// Installing a module: its path and description.
class TfrmInstallAdvDll : public QDialog {
    Q_OBJECT
public:
    TfrmInstallAdvDll(adv::ModuleKind kind, QWidget* parent = nullptr);
    QLineEdit* edtPath = nullptr;
    QLineEdit* edtDescription = nullptr;
    QPushButton* btnBrowse = nullptr;
    QPushButton* btnOK = nullptr;
    // The checks of OK; accepts when they pass.
    void btnOKClick();
    void btnBrowseClick();
    adv::WriteModule Entry() const;

private:
    adv::ModuleKind kind_;
};

// Editing a module list.
class TfrmedtDll : public QDialog {
    Q_OBJECT
public:
    TfrmedtDll(adv::ModuleKind kind, const std::string& listPath, QWidget* parent = nullptr);
    QListWidget* lstModules = nullptr;
    QLabel* lblPath = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnClose = nullptr;
    void btnEditClick();
    void btnDeleteClick();
    // Writes the list back as the close rules say.
    void FinishEditing();
    const std::vector<adv::WriteModule>& Modules() const { return modules_; }
    // Tests answer the install dialog of "&Edit" through this (it gets the
    // filled dialog and returns whether OK was pressed).
    std::function<bool(TfrmInstallAdvDll&)> runInstallDialog;

protected:
    void done(int r) override;

private:
    void fill();
    adv::ModuleKind kind_;
    std::string listPath_;
    std::vector<adv::WriteModule> original_, modules_;
    bool finished_ = false;
};

namespace adv {

// The commands of the Properties tab: install ("&Install") and edit
// ("&Edit") of either list. RUNINSTALL lets tests answer the install dialog.
void InstallModule(QWidget* parent, ModuleKind kind,
                   const std::function<bool(TfrmInstallAdvDll&)>& runInstall = {});
void EditModules(QWidget* parent, ModuleKind kind);

// The module choice dialog; nothing when cancelled.
std::optional<std::string> ChooseModuleDialog(QWidget* parent, const QString& caption,
                                              const std::vector<WriteModule>& modules);

}  // namespace adv
