// The adventure maker window: everything an ATC adventure needs beyond the
// flight plan, for the plan in the engine's plan store. Every edit goes into
// the adventure record at once and the plan's settings file is saved; the
// "Save" button generates the adventure (GenerateAdventure).
//
// What other parts of the adventure maker add comes in through hooks: the
// runway commands (proposals, the runway dialog), the weather set-up, the
// module lists of the Properties tab, the module choice and the compile step
// of the generation. A command whose hook is not set leaves its button
// disabled.
#pragma once
#include "advfiles.h"
#include "advgenerate.h"
#include "advlists.h"
#include "advmessages.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

class TfrmAdvMain;

namespace adv {

enum class RunwayCommand {
    AddDepartureProposal,
    AddArrivalProposal,
    AddDeparture,
    EditDeparture,
    DeleteDeparture,
    AddArrival,
    EditArrival,
    DeleteArrival,
};
enum class WeatherPhase { Departure, Enroute, Arrival };
enum class ModuleListCommand { InstallWriteModule, EditWriteModules, InstallWeatherModule, EditWeatherModules };

struct AdventureHooks {
    // Runs after every load: fills the two proposal lists.
    std::function<void(TfrmAdvMain&)> fillRunwayProposals;
    std::function<void(TfrmAdvMain&, RunwayCommand)> runwayCommand;
    std::function<void(TfrmAdvMain&, WeatherPhase)> weatherSetup;
    std::function<void(TfrmAdvMain&, ModuleListCommand)> moduleList;
    // The module choice of the generation ("Choose adventure format").
    std::function<std::optional<std::string>(TfrmAdvMain&, const std::vector<WriteModule>&)> chooseModule;
    // The compile step of the generation; none: nothing follows the source.
    CompileStep* compileStep = nullptr;
    // Ends the program after a fatal error (no simulator folder).
    std::function<void()> terminate;
};
// The hooks every new window gets.
AdventureHooks& DefaultAdventureHooks();

}  // namespace adv

class TfrmAdvMain : public QDialog, public adv::GenerationWindow {
    Q_OBJECT
public:
    explicit TfrmAdvMain(const std::string& planFile, QWidget* parent = nullptr);
    ~TfrmAdvMain() override;

    adv::AdventureHooks hooks;

    AdventureRecord& Record() { return owner_.record(); }
    const std::string& PlanFile() const { return planFile_; }
    const std::string& SettingsFile() const { return settingsFile_; }
    const std::string& SoundFolder() const { return soundFolder_; }
    const adv::Alternate& CurrentAlternate() const { return alternate_; }
    const std::vector<std::string>& AddOns() const { return addOns_; }
    std::vector<std::string> ChatterList() const;
    int DepElevation() const { return depElevation_; }
    int ArrElevation() const { return arrElevation_; }
    // A fatal error closes the window (no simulator folder).
    bool Failed() const { return fatal_; }

    // The installed runways; after a change, RunwaysChanged refills the
    // lists and saves.
    std::vector<adv::RunwayEntry>& DepartureRunways() { return departures_; }
    std::vector<adv::RunwayEntry>& ArrivalRunways() { return arrivals_; }
    void RunwaysChanged();
    QTreeWidget* DepartureProposals() const { return lstDepProposals; }
    QTreeWidget* ArrivalProposals() const { return lstArrProposals; }

    // Reads the settings file of the plan and fills every control.
    void Load();
    // Writes the settings file; false when a section could not be written
    // ("Unable to write to %s" was shown).
    bool Save();
    // Fills the controls from the record (no save).
    void FillControls();
    // The chatter lists read again from the sound folder and ChatterFile.
    void RescanChatter();

    // ---- the commands, as the buttons run them ----
    void btnCancelClick();
    void btnSaveAtcClick();
    void btnOpenClick();
    void btnCopyClick();
    void btnAddWavClick();
    void btnRemoveWavClick();
    void btnSortWavClick();
    void btnOpenWcfClick();
    void btnSaveWcfClick();
    void btnTestWavClick();
    void lstCallSignClick();
    void btnAddCallsignClick();
    void btnEditCallsignClick();
    void btnDelCallsignClick();
    void btnAddAddOnClick();
    void btnDelAddOnClick();
    void btnSetAlternateClick();
    void btnSituationClick();
    void btnAircraftDbClick();
    void rgOutputFormatClick(int format);

    // ---- GenerationWindow ----
    int DepartureRunwayCount() override { return int(departures_.size()); }
    int ArrivalRunwayCount() override { return int(arrivals_.size()); }
    bool ChatterChanged() override { return chatterChanged_; }
    void SaveChatter() override { btnSaveWcfClick(); }
    std::vector<adv::Callsign> Callsigns() override;
    int SelectedCallsign() override;
    void FocusControl(adv::Tab tab, adv::Control control) override;
    bool SaveSettings() override { return Save(); }
    std::optional<std::string> ChooseModule(const std::vector<adv::WriteModule>& modules) override;
    void BeginWork(const std::string& caption) override;
    void EndWork() override;
    void RecordRestored() override { FillControls(); }

    // Widgets, named as the window names them.
    QTabWidget* pgcMain;
    QLabel *lblStatusItems, *lblStatusRoute;
    QPushButton *btnCancel, *btnSaveAtc, *btnOpen, *btnCopy;
    // Flags
    std::vector<QCheckBox*> switches;  // every switch with its tag as property "tag"
    QSlider *sldAtcRate, *sldChatterRate;
    QLineEdit* edtSituation;
    QPushButton* btnSituation;
    // Weather
    QRadioButton *rbWeatherNone, *rbWeatherFew, *rbWeatherHigh;
    QPushButton *btnDepWeather, *btnEnrWeather, *btnArrWeather;
    // Frequencies
    QLineEdit *edtClearance, *edtGround, *edtTower, *edtDeparture, *edtFss, *edtAtisDep;
    QLineEdit *edtArrGround, *edtArrTower, *edtApproach, *edtAtisArr;
    QLineEdit *edtInflightFreq, *edtInflightName, *edtInflightId;
    // CallSign
    QTreeWidget* lstCallSign;
    QLabel* lblCallsign;
    QLineEdit* edtAircraftId;
    QPushButton *btnAddCallsign, *btnEditCallsign, *btnDelCallsign;
    // Properties
    QRadioButton* rbFormat[4];
    QSpinBox* spnBufferSize;
    QLineEdit *edtOutputFolder, *edtCompilerPath;
    QPushButton *btnOutputFolder, *btnCompilerPath;
    QPushButton *btnInstallWriteModule, *btnEditWriteModules, *btnInstallWeatherModule, *btnEditWeatherModules;
    QCheckBox* chkStopCompiler;
    // Altitudes
    QSpinBox *spnDepMinAlt, *spnDepMaxAlt, *spnArrMinAlt, *spnArrMaxAlt, *spnMissedApproach;
    // Aircraft
    QLabel* lblAircraft;
    QPushButton* btnAircraftDb;
    QSpinBox *spnMinApprSpeed, *spnMaxApprSpeed, *spnMaxHdgDev, *spnMaxSpdDev, *spnMaxAltDev;
    QSlider* sldReliability;
    // Runways
    QTreeWidget *lstDepProposals, *lstArrProposals, *lstDepartureRwy, *lstArrivalRwy;
    QCheckBox *chkDepOpposite, *chkArrOpposite;
    QPushButton *btnAddDepProposal, *btnAddArrProposal;
    QPushButton *btnAddDepRwy, *btnEditDepRwy, *btnDelDepRwy, *btnAddArrRwy, *btnEditArrRwy, *btnDelArrRwy;
    // ATC Chatter
    QLabel* lblAvailableWav;
    QListWidget *lstWavFiles, *lstAtcSound;
    QPushButton *btnAddWav, *btnRemoveWav, *btnSortWav, *btnOpenWcf, *btnSaveWcf, *btnTestWav;
    // Add-Ons
    QLineEdit* edtAddOn;
    QPushButton *btnBrowseAddOn, *btnAddAddOn, *btnDelAddOn;
    QListWidget* lstAddOn;
    // Alternate
    QListWidget* lstAlternate;
    QPushButton* btnSetAlternate;
    QLabel* lblAlternate;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildWidgets();
    void connectControls();
    void enableHooks();
    void setPlanFile(const std::string& planFile);
    void fillCallsignList();
    void fillAlternateList();
    void fillRunwayLists();
    void fillAircraft();
    void situationRule();
    void edited();  // record changed by the user: save
    void refreshCallsignLabel();
    std::string simulatorFolder(int format);
    bool ensureSimulator();
    void runCommand(const std::function<void()>& command);

    adv::RecordOwner owner_;
    std::string planFile_, settingsFile_;
    std::string programFolder_, installFolder_, planFolder_, helpFile_;
    std::string soundFolder_, situationFolder_;
    adv::Properties properties_;
    std::vector<adv::RunwayEntry> departures_, arrivals_;
    std::vector<std::string> addOns_;
    std::vector<adv::CallsignLine> callsignLines_;
    adv::Alternate alternate_;
    int depElevation_ = 0, arrElevation_ = 0;
    bool chatterChanged_ = false;
    bool loading_ = false;
    bool loaded_ = false;
    bool dirty_ = false;       // edited since the last load
    bool destroying_ = false;
    bool fatal_ = false;
    QString savedCaption_;
};
