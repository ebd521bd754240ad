/*
 * The adventure maker's main window builds a tab page of controls, loads the adventure settings
 * that belong to the open flight plan, and writes each change straight back to that plan's
 * settings file. The per-plan state is the shared AdventureRecord reached through Record(),
 * together with the runway, add-on and alternate lists held as members. Load reads all of it, and
 * FillControls copies the record into the controls while loading_ is set, so that their change
 * handlers do not write it back. A user edit changes the record and calls edited, which marks the
 * window dirty and saves the whole file. Runway, weather, module, module-choice and compile
 * actions go through the AdventureHooks table, and tool-wide properties go to krv::Settings.
 */
#include "tfrmadvmain.h"

#include "advrunwaytab.h"
#include "advcompile.h"
#include "advmodulehooks.h"
#include "advmodulelists.h"
#include "advsound.h"
#include "aircraft/tfrmaircraft.h"
#include "navengine.h"
#include "plan/planfile.h"
#include "profile.h"
#include "settings.h"
#include "shell/dialogs.h"
#include "shell/programpaths.h"
#include "shell/settingstable.h"
#include "shell/sharedtexts.h"
#include "shell/startup.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;

namespace adv {

// The hook table is built once, on the first call (a function-local static), and each later call
// returns that same object. The runway and module installers add their entries after the terminate
// hook is set.
AdventureHooks& DefaultAdventureHooks() {
    static AdventureHooks hooks = [] {
        AdventureHooks h;
        h.terminate = [] { RequestTermination(); };
        InstallRunwayHooks(h);
        InstallModuleHooks(h);
        return h;
    }();
    return hooks;
}

}  // namespace adv

namespace {

// These helpers use UTF-8 (fromStdString/toStdString), while the fixed-width record fields further
// down are converted as Latin-1.
QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& q) { return q.toStdString(); }

// Each char is cast to unsigned char before toupper, because passing a negative char value to
// toupper is undefined.
std::string upper(std::string t) {
    for (char& c : t) c = char(std::toupper(static_cast<unsigned char>(c)));
    return t;
}

// The comparison ignores case character by character, and strings of different length are never
// equal. It is used for duplicate callsign names and add-on file names.
bool sameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

// An empty path or any filesystem error gives false instead of an exception, and directories also
// count as missing.
bool fileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

// Tokens that stand for the window in WindowHandle: never 0.
int32_t nextWindowToken() {
    // The counter starts above zero and only goes up, so each window gets a distinct non-zero
    // token; the first one is 0x4AD1.
    static int32_t token = 0x4AD0;
    return ++token;
}

// Each filter is a list of "description|pattern" pairs. btnSituationClick acts on the filter index
// the dialog reports, so reordering these entries changes which files get copied.
constexpr const char* kSituationFilter =
    "FS2000 Flight Files (*.FLT)|*.FLT|FS98 Situation Files (*.STN)|*.STN|All Files (*.*)|*.*";
constexpr const char* kChatterFilter = "Chat Combination Files (*.WCF)|*.WCF|All files (*.*)|*.*";
constexpr const char* kAddOnFilter = "All files (*.*)|*.*|APL Files (*.APL)|*.APL|Text Files (*.TXT)|*.TXT";

// The small dialog of the callsign commands: a sound file and a description.
struct CallsignAnswer {
    std::string sound, description;
};
// The dialog has two steps. Cancelling either step, or entering a description that is blank after
// trimming, gives no answer, and so does nothing to the callsign file.
std::optional<CallsignAnswer> callsignDialog(QWidget* parent, const QString& caption, const std::string& soundFolder,
                                             const CallsignAnswer& start) {
    // The sound file comes from a file dialog, the description from an
    // input box (both answerable by tests).
    FileDialogOptions dlg;
    dlg.owner = parent;
    dlg.title = caption;
    dlg.folder = q(soundFolder);
    dlg.fileName = q(start.sound);
    dlg.filter = "WAV Files (*.WAV)|*.WAV";
    dlg.defaultExt = "WAV";
    if (!ChooseOpenFile(dlg)) return std::nullopt;
    QString description = q(start.description);
    if (!InputQuery(caption, "&CallSign Description (30 chars. max.)", description)) return std::nullopt;
    // The description is trimmed first and then cut to MaxCallsignDescription characters, so
    // leading blanks do not use up the limit.
    description = description.trimmed().left(MaxCallsignDescription);
    if (description.isEmpty()) return std::nullopt;
    // Only the file name is kept and the chosen folder is dropped, so the callsign file records a
    // bare sound file name.
    return CallsignAnswer{s(QFileInfo(dlg.fileName).fileName()), s(description)};
}

}  // namespace

// ---- creation --------------------------------------------------------------

TfrmAdvMain::TfrmAdvMain(const std::string& planFile, QWidget* parent)
    : QDialog(parent), hooks(adv::DefaultAdventureHooks()), owner_(adv::ProgramRecord()) {
    // The widgets have to exist before anything below sets values on them or connects to them.
    setObjectName("TfrmAdvMain");
    setWindowTitle(Txt(SharedText::AdventureMakerCaption));
    buildWidgets();

    // WithSlash gives a trailing separator, so the help path can be joined by plain concatenation.
    installFolder_ = WithSlash(settings::ReadString("InstalledTo"));
    helpFile_ = installFolder_ + "HELP/KORVANE.CHM";
    programFolder_ = adv::AdventureProgramFolder();
    planFolder_ = settings::ReadString("PlanPath");

    // outputFormat is used as an index into the four format buttons, so InitProperties has to
    // supply a value from 0 to 3.
    properties_ = adv::InitProperties();
    loading_ = true;
    rbFormat[properties_.outputFormat]->setChecked(true);
    spnBufferSize->setValue(properties_.bufferSize);
    edtOutputFolder->setText(q(properties_.outputFolder));
    edtCompilerPath->setText(q(properties_.compilerPath));
    // The stop-compiler box is connected only after its initial setChecked, so reading the setting
    // does not write it straight back.
    chkStopCompiler->setChecked(krv::Settings::Instance().readInt(adv::kToolKey, adv::kStopCompilerValue, 0) != 0);
    connect(chkStopCompiler, &QCheckBox::toggled, this, [](bool on) {
        krv::Settings::Instance().writeInt(adv::kToolKey, adv::kStopCompilerValue, on ? 1 : 0);
    });
    loading_ = false;

    // The callsign list is filled even when the file could not be written, in which case it shows
    // whatever can be read.
    const std::string callsigns = ProgramEntry(programFolder_, adv::kCallsignFileName);
    if (!adv::EnsureCallsignFile(callsigns)) ShowErrorFmt(Txt(SharedText::UnableToWrite), callsigns);
    fillCallsignList();
    // The bool in each pair picks the ensure function: false writes the default chatter file and
    // true writes the weather module list, which also needs the install folder.
    for (auto [name, ok] : {std::pair{ProgramEntry(programFolder_, adv::kDefaultChatterName), false},
                            std::pair{ProgramEntry(programFolder_, adv::kWeatherListName), true}}) {
        const bool written = ok ? adv::EnsureWeatherList(name, installFolder_) : adv::EnsureDefaultChatter(name);
        if (!written) ShowErrorFmt(Txt(SharedText::UnableToWrite), name);
    }
    const std::string writeModules = adv::WriteModuleListPath();
    if (!adv::EnsureWriteModuleList(writeModules, installFolder_))
        ShowErrorFmt(Txt(SharedText::UnableToWrite), writeModules);

    // The token is stored in the record. Load and btnCopyClick keep it across reading or copying a
    // record, and generation receives it through ProgramGenerationInput.
    Record().WindowHandle = nextWindowToken();
    // When the record owner reports a replaced record, the controls are refilled from it and the
    // settings are saved. Save does nothing until the window is shown.
    owner_.onReplaced = [this] {
        FillControls();
        Save();
    };
    owner_.Listen();

    // The plan file comes first because settingsFile_ and the alternate list depend on it.
    // Controls are connected only after all initial values are set, so setting them up triggers no
    // saves. Load waits for the first show.
    setPlanFile(planFile);
    fillAlternateList();
    connectControls();
    enableHooks();
}

// destroying_ lets Save write even though the window is no longer visible. After a fatal
// simulator-path error nothing is saved.
TfrmAdvMain::~TfrmAdvMain() {
    // The settings are saved once more as the window goes, when something
    // was changed since they were loaded.
    destroying_ = true;
    if (dirty_ && !fatal_) Save();
}

// With no plan file the settings file stays empty, and that turns Save into a no-op. The title
// shows the plan path only when one is given.
void TfrmAdvMain::setPlanFile(const std::string& planFile) {
    planFile_ = planFile;
    settingsFile_ = planFile.empty() ? std::string() : adv::SettingsFileFor(planFile);
    if (!planFile.empty())
        setWindowTitle(QApplication::applicationName() + " - " + q(planFile));
}

// Each helper parents its widget to the window and sets the object name that findChild and tests
// use to find it.
void TfrmAdvMain::buildWidgets() {
    auto button = [&](const char* name, const char* caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        return b;
    };
    auto spin = [&](const char* name, int lo, int hi, int step) {
        auto* sp = new QSpinBox(this);
        sp->setObjectName(name);
        sp->setRange(lo, hi);
        sp->setSingleStep(step);
        return sp;
    };
    auto slider = [&](const char* name, int lo, int hi) {
        auto* sl = new QSlider(Qt::Horizontal, this);
        sl->setObjectName(name);
        sl->setRange(lo, hi);
        sl->setTickPosition(QSlider::TicksBelow);
        return sl;
    };
    auto edit = [&](const char* name, int maxLength) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        if (maxLength > 0) e->setMaxLength(maxLength);
        return e;
    };
    auto tree = [&](const char* name, QStringList columns) {
        auto* t = new QTreeWidget(this);
        t->setObjectName(name);
        t->setColumnCount(int(columns.size()));
        t->setHeaderLabels(columns);
        t->setRootIsDecorated(false);
        t->setAllColumnsShowFocus(true);
        t->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
        return t;
    };
    auto page = [&](const char* caption) {
        auto* w = new QWidget;
        pgcMain->addTab(w, caption);
        return w;
    };

    pgcMain = new QTabWidget(this);
    pgcMain->setObjectName("pgcMain");

    // Flags
    {
        QWidget* w = page("Flags");
        auto* grid = new QGridLayout(w);
        auto* group = new QGroupBox("Switches", w);
        auto* g = new QGridLayout(group);
        int n = 0;
        QCheckBox* useStn = nullptr;
        QCheckBox* tocBod = nullptr;
        QCheckBox* weather = nullptr;
        // Each switch carries a tag from kSwitches. Tags 10, 15 and 16 are placed by hand (10
        // beside the situation file, 16 on its own row, 15 on the Weather tab), and the rest fill
        // the Switches box.
        for (const adv::Switch& sw : adv::kSwitches) {
            auto* c = new QCheckBox(sw.caption, this);
            c->setObjectName(sw.control);
            c->setProperty("tag", sw.tag);
            switches.push_back(c);
            if (sw.tag == 10)
                useStn = c;
            else if (sw.tag == 15)
                weather = c;
            else if (sw.tag == 16)
                tocBod = c;
            else {
                // The remaining switches fill the grid column by column, seven rows each: the
                // eighth such switch (n = 7) goes to row 0 of column 1.
                g->addWidget(c, n % 7, n / 7);
                ++n;
            }
        }
        grid->addWidget(group, 0, 0, 1, 3);
        grid->addWidget(tocBod, 1, 0, 1, 3);
        sldAtcRate = slider("sldAtcRate", 0, 25);
        sldChatterRate = slider("sldChatterRate", 0, 10);
        grid->addWidget(new QLabel("Air Traffic Control Rate", w), 2, 0);
        grid->addWidget(sldAtcRate, 2, 1, 1, 2);
        grid->addWidget(new QLabel("ATC Chatter Rate", w), 3, 0);
        grid->addWidget(sldChatterRate, 3, 1, 1, 2);
        edtSituation = edit("edtSituation", 255);
        btnSituation = button("btnSituation", "...");
        grid->addWidget(useStn, 4, 0);
        grid->addWidget(edtSituation, 4, 1);
        grid->addWidget(btnSituation, 4, 2);
        grid->setRowStretch(5, 1);
        (void)weather;
    }
    // Weather
    {
        QWidget* w = page("Weather");
        auto* v = new QVBoxLayout(w);
        // The weather switch was created with the others and is found again by its tag, so the
        // Weather tab shows the same checkbox that FillControls and Save handle.
        for (QCheckBox* c : switches)
            if (c->property("tag").toInt() == 15) v->addWidget(c);
        auto* group = new QGroupBox("Weather Conditions", w);
        auto* gl = new QVBoxLayout(group);
        rbWeatherNone = new QRadioButton("&No changes", group);
        rbWeatherFew = new QRadioButton("&Few Changes", group);
        rbWeatherHigh = new QRadioButton("&High Changes", group);
        rbWeatherNone->setObjectName("rbWeatherNone");
        rbWeatherFew->setObjectName("rbWeatherFew");
        rbWeatherHigh->setObjectName("rbWeatherHigh");
        for (QRadioButton* r : {rbWeatherNone, rbWeatherFew, rbWeatherHigh}) gl->addWidget(r);
        v->addWidget(group);
        auto* setup = new QGroupBox("Weather set-up", w);
        auto* sl = new QHBoxLayout(setup);
        btnDepWeather = button("btnDepWeather", "&Departure");
        btnEnrWeather = button("btnEnrWeather", "&Enroute");
        btnArrWeather = button("btnArrWeather", "&Arrival");
        for (QPushButton* b : {btnDepWeather, btnEnrWeather, btnArrWeather}) sl->addWidget(b);
        v->addWidget(setup);
        v->addStretch(1);
    }
    // Frequencies
    {
        QWidget* w = page("Frequencies");
        auto* h = new QHBoxLayout(w);
        auto freq = [&](const char* name) {
            QLineEdit* e = edit(name, 0);
            // The mask keeps every frequency field in the ddd.dd form before its text goes into
            // the record.
            e->setInputMask("999.99");
            return e;
        };
        auto* dep = new QGroupBox("Departure", w);
        auto* df = new QFormLayout(dep);
        df->addRow("Clearance", edtClearance = freq("edtClearance"));
        df->addRow("Ground", edtGround = freq("edtGround"));
        df->addRow("Tower", edtTower = freq("edtTower"));
        df->addRow("Departure", edtDeparture = freq("edtDeparture"));
        df->addRow("Flight Service", edtFss = freq("edtFss"));
        df->addRow("ATIS", edtAtisDep = freq("edtAtisDep"));
        auto* arr = new QGroupBox("Arrival", w);
        auto* af = new QFormLayout(arr);
        af->addRow("Ground", edtArrGround = freq("edtArrGround"));
        af->addRow("Tower", edtArrTower = freq("edtArrTower"));
        af->addRow("Approach", edtApproach = freq("edtApproach"));
        af->addRow("ATIS", edtAtisArr = freq("edtAtisArr"));
        auto* inflight = new QGroupBox("In-flight ATC", w);
        auto* inf = new QFormLayout(inflight);
        inf->addRow("Frequency", edtInflightFreq = freq("edtInflightFreq"));
        inf->addRow("Name", edtInflightName = edit("edtInflightName", 9));
        inf->addRow("Id", edtInflightId = edit("edtInflightId", 9));
        h->addWidget(dep);
        h->addWidget(arr);
        h->addWidget(inflight);
    }
    // CallSign
    {
        QWidget* w = page("CallSign");
        auto* grid = new QGridLayout(w);
        lblCallsign = new QLabel(w);
        lblCallsign->setObjectName("lblCallsign");
        // The callsign tree has two columns: the name, and the sound file column that
        // fillCallsignList fills in upper case.
        lstCallSign = tree("lstCallSign", {"Name", "File"});
        lstCallSign->setWindowTitle("TfrmAdvMain.CallSignList");
        btnAddCallsign = button("btnAddCallsign", "&Add");
        btnEditCallsign = button("btnEditCallsign", "&Edit");
        btnDelCallsign = button("btnDelCallsign", "&Delete");
        edtAircraftId = edit("edtAircraftId", 30);
        grid->addWidget(lblCallsign, 0, 0, 1, 2);
        grid->addWidget(lstCallSign, 1, 0, 4, 1);
        grid->addWidget(btnAddCallsign, 1, 1);
        grid->addWidget(btnEditCallsign, 2, 1);
        grid->addWidget(btnDelCallsign, 3, 1);
        auto* idRow = new QHBoxLayout;
        idRow->addWidget(new QLabel("Aircraft ID", w));
        idRow->addWidget(edtAircraftId);
        grid->addLayout(idRow, 5, 0, 1, 2);
        grid->setRowStretch(4, 1);
    }
    // Properties
    {
        QWidget* w = page("Properties");
        auto* grid = new QGridLayout(w);
        auto* format = new QGroupBox("Output format", w);
        auto* fl = new QVBoxLayout(format);
        // A button's id in the group equals its index in rbFormat and the format value passed to
        // rgOutputFormatClick.
        const char* captions[4] = {"&Create for FS95", "C&reate for FS98", "Create for FS &2000", "Create for FS 2&002"};
        auto* group = new QButtonGroup(this);
        group->setObjectName("rgOutputFormat");
        for (int i = 0; i < 4; ++i) {
            rbFormat[i] = new QRadioButton(captions[i], format);
            rbFormat[i]->setObjectName(QString("rbFormat%1").arg(i));
            group->addButton(rbFormat[i], i);
            fl->addWidget(rbFormat[i]);
        }
        grid->addWidget(format, 0, 0, 3, 1);
        auto* files = new QFormLayout;
        // The buffer size goes from 0 to 262144 bytes in steps of 100. The constructor sets the
        // stored value before any handler is connected.
        spnBufferSize = spin("spnBufferSize", 0, 262144, 100);
        files->addRow("Output buffer (bytes)", spnBufferSize);
        edtOutputFolder = edit("edtOutputFolder", 255);
        btnOutputFolder = button("btnOutputFolder", "...");
        auto* of = new QHBoxLayout;
        of->addWidget(edtOutputFolder);
        of->addWidget(btnOutputFolder);
        files->addRow("Adventure output folder", of);
        edtCompilerPath = edit("edtCompilerPath", 255);
        btnCompilerPath = button("btnCompilerPath", "...");
        auto* cp = new QHBoxLayout;
        cp->addWidget(edtCompilerPath);
        cp->addWidget(btnCompilerPath);
        files->addRow("WAPLC32 path", cp);
        chkStopCompiler = new QCheckBox("&Stop WAPLC32 if it doesn't respond", w);
        chkStopCompiler->setObjectName("chkStopCompiler");
        files->addRow(chkStopCompiler);
        grid->addLayout(files, 0, 1, 1, 2);
        auto* writers = new QGroupBox("Adventure Write Modules", w);
        auto* wl = new QHBoxLayout(writers);
        btnInstallWriteModule = button("btnInstallWriteModule", "&Install");
        btnEditWriteModules = button("btnEditWriteModules", "&Edit");
        wl->addWidget(btnInstallWriteModule);
        wl->addWidget(btnEditWriteModules);
        auto* weather = new QGroupBox("Weather modules", w);
        auto* wel = new QHBoxLayout(weather);
        btnInstallWeatherModule = button("btnInstallWeatherModule", "&Install");
        btnEditWeatherModules = button("btnEditWeatherModules", "&Edit");
        wel->addWidget(btnInstallWeatherModule);
        wel->addWidget(btnEditWeatherModules);
        grid->addWidget(writers, 1, 1);
        grid->addWidget(weather, 1, 2);
        grid->setRowStretch(3, 1);
    }
    // Altitudes
    {
        QWidget* w = page("Altitudes");
        auto* f = new QFormLayout(w);
        f->addRow("Departure minimum altitude (ft)", spnDepMinAlt = spin("spnDepMinAlt", 0, 18000, 10));
        f->addRow("Departure maximum altitude (ft)", spnDepMaxAlt = spin("spnDepMaxAlt", 0, 18000, 10));
        f->addRow("Arrival minimum altitude (ft)", spnArrMinAlt = spin("spnArrMinAlt", 0, 18000, 10));
        f->addRow("Arrival maximum altitude (ft)", spnArrMaxAlt = spin("spnArrMaxAlt", 0, 18000, 10));
        f->addRow("Missed approach altitude (ft)", spnMissedApproach = spin("spnMissedApproach", 0, 18000, 10));
    }
    // Aircraft
    {
        QWidget* w = page("Aircraft");
        auto* grid = new QGridLayout(w);
        lblAircraft = new QLabel(w);
        lblAircraft->setObjectName("lblAircraft");
        btnAircraftDb = button("btnAircraftDb", "&Aircraft Database");
        grid->addWidget(lblAircraft, 0, 0);
        grid->addWidget(btnAircraftDb, 0, 1, Qt::AlignTop);
        auto* f = new QFormLayout;
        f->addRow("Min. approach speed (kts)", spnMinApprSpeed = spin("spnMinApprSpeed", 70, 250, 1));
        f->addRow("Max. approach speed (kts)", spnMaxApprSpeed = spin("spnMaxApprSpeed", 70, 250, 1));
        f->addRow("Max. heading Deviation (\u00b0)", spnMaxHdgDev = spin("spnMaxHdgDev", 0, 15, 1));
        f->addRow("Max. speed Deviation (kts)", spnMaxSpdDev = spin("spnMaxSpdDev", 0, 30, 1));
        f->addRow("Max. Altitude Deviation (feet)", spnMaxAltDev = spin("spnMaxAltDev", 0, 500, 1));
        f->addRow("Reliability", sldReliability = slider("sldReliability", 0, 100));
        // This starting speed lasts only until FillControls sets the record's value.
        spnMinApprSpeed->setValue(160);
        grid->addLayout(f, 1, 0, 1, 2);
        grid->setRowStretch(2, 1);
    }
    // Runways
    {
        QWidget* w = page("Runways");
        auto* grid = new QGridLayout(w);
        const QStringList proposal = {"ID", "Hdg", "Length", "Lat", "Lon"};
        lstDepProposals = tree("lstDepProposals", proposal);
        lstArrProposals = tree("lstArrProposals", proposal);
        lstDepartureRwy = tree("lstDepartureRwy", {"ID", "Hdg", "Length", "Lat", "Lon"});
        lstArrivalRwy =
            tree("lstArrivalRwy", {"ID", "Hdg", "Lenght", "Appr.", "Alt.", "Lat", "Lon", "ILS", "GS", "Type"});
        lstDepartureRwy->setWindowTitle("TfrmAdvMain.DepartureRwyList");
        lstArrivalRwy->setWindowTitle("TfrmAdvMain.ArrivalRwyList");
        chkDepOpposite = new QCheckBox("&Add opposite Rwy. End", w);
        chkArrOpposite = new QCheckBox("A&dd opposite Rwy. End", w);
        chkDepOpposite->setObjectName("chkDepOpposite");
        chkArrOpposite->setObjectName("chkArrOpposite");
        btnAddDepProposal = button("btnAddDepProposal", "Add");
        btnAddArrProposal = button("btnAddArrProposal", "Add");
        btnAddDepRwy = button("btnAddDepRwy", "Add");
        btnEditDepRwy = button("btnEditDepRwy", "Edit");
        btnDelDepRwy = button("btnDelDepRwy", "Delete");
        btnAddArrRwy = button("btnAddArrRwy", "Add");
        btnEditArrRwy = button("btnEditArrRwy", "Edit");
        btnDelArrRwy = button("btnDelArrRwy", "Delete");
        // Each runway box stacks its list above a row of its buttons, with a stretch that pushes
        // the buttons to the left.
        auto column = [&](const char* title, QTreeWidget* list, std::initializer_list<QWidget*> below) {
            auto* box = new QGroupBox(title, w);
            auto* v = new QVBoxLayout(box);
            v->addWidget(list);
            auto* h = new QHBoxLayout;
            for (QWidget* b : below) h->addWidget(b);
            h->addStretch(1);
            v->addLayout(h);
            return box;
        };
        grid->addWidget(column("Closest runways to departure", lstDepProposals, {btnAddDepProposal, chkDepOpposite}), 0, 0);
        grid->addWidget(column("Closest runways to arrival", lstArrProposals, {btnAddArrProposal, chkArrOpposite}), 0, 1);
        grid->addWidget(column("Departure runways", lstDepartureRwy, {btnAddDepRwy, btnEditDepRwy, btnDelDepRwy}), 1, 0);
        grid->addWidget(column("Arrival runways", lstArrivalRwy, {btnAddArrRwy, btnEditArrRwy, btnDelArrRwy}), 1, 1);
    }
    // ATC Chatter
    {
        QWidget* w = page("ATC Chatter");
        auto* grid = new QGridLayout(w);
        lblAvailableWav = new QLabel(w);
        lblAvailableWav->setObjectName("lblAvailableWav");
        lstWavFiles = new QListWidget(w);
        lstWavFiles->setObjectName("lstWavFiles");
        // Extended selection lets several available files be chosen at once. btnAddWavClick takes
        // every selected item.
        lstWavFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
        lstAtcSound = new QListWidget(w);
        lstAtcSound->setObjectName("lstAtcSound");
        lstAtcSound->setWindowTitle("TfrmAdvMain.AtcSoundList");
        lstAtcSound->setSelectionMode(QAbstractItemView::ExtendedSelection);
        lstAtcSound->setUniformItemSizes(true);
        lstAtcSound->setStyleSheet("QListWidget::item { height: 18px; }");
        btnAddWav = button("btnAddWav", "&Add");
        btnRemoveWav = button("btnRemoveWav", "&Remove");
        btnSortWav = button("btnSortWav", "S&ort");
        btnOpenWcf = button("btnOpenWcf", "&Open");
        btnSaveWcf = button("btnSaveWcf", "&Save");
        btnTestWav = button("btnTestWav", "&Test");
        auto* buttons = new QVBoxLayout;
        for (QPushButton* b : {btnAddWav, btnRemoveWav, btnSortWav, btnOpenWcf, btnSaveWcf, btnTestWav})
            buttons->addWidget(b);
        buttons->addStretch(1);
        grid->addWidget(lblAvailableWav, 0, 0);
        grid->addWidget(new QLabel("ATC chatter combination", w), 0, 2);
        grid->addWidget(lstWavFiles, 1, 0);
        grid->addLayout(buttons, 1, 1);
        grid->addWidget(lstAtcSound, 1, 2);
    }
    // Add-Ons
    {
        QWidget* w = page("Add-Ons");
        auto* grid = new QGridLayout(w);
        edtAddOn = edit("edtAddOn", 255);
        btnBrowseAddOn = button("btnBrowseAddOn", "...");
        btnAddAddOn = button("btnAddAddOn", "&Add");
        btnDelAddOn = button("btnDelAddOn", "&Delete");
        lstAddOn = new QListWidget(w);
        lstAddOn->setObjectName("lstAddOn");
        lstAddOn->setWindowTitle("TfrmAdvMain.AddOnList");
        grid->addWidget(new QLabel("Add-on source file", w), 0, 0);
        grid->addWidget(edtAddOn, 1, 0);
        grid->addWidget(btnBrowseAddOn, 1, 1);
        grid->addWidget(btnAddAddOn, 1, 2);
        grid->addWidget(lstAddOn, 2, 0, 1, 2);
        grid->addWidget(btnDelAddOn, 2, 2, Qt::AlignTop);
    }
    // Alternate
    {
        QWidget* w = page("Alternate");
        auto* grid = new QGridLayout(w);
        lstAlternate = new QListWidget(w);
        lstAlternate->setObjectName("lstAlternate");
        lstAlternate->setWindowTitle("TfrmAdvMain.AlternateList");
        btnSetAlternate = button("btnSetAlternate", "Set");
        lblAlternate = new QLabel(w);
        lblAlternate->setObjectName("lblAlternate");
        grid->addWidget(lstAlternate, 0, 0);
        grid->addWidget(btnSetAlternate, 0, 1, Qt::AlignTop);
        grid->addWidget(lblAlternate, 1, 0, 1, 2);
    }

    // The bottom row puts Open and Copy on the left and Save and Cancel on the right. The status
    // row below shows the item count and the route set by Load.
    btnCancel = button("btnCancel", "Cancel");
    btnSaveAtc = button("btnSaveAtc", "Save");
    btnSaveAtc->setToolTip("Generate adventure source - optionally compile it");
    btnOpen = button("btnOpen", "Open");
    btnCopy = button("btnCopy", "Copy");
    lblStatusItems = new QLabel(this);
    lblStatusItems->setObjectName("lblStatusItems");
    lblStatusRoute = new QLabel(this);
    lblStatusRoute->setObjectName("lblStatusRoute");

    auto* bottom = new QHBoxLayout;
    for (QPushButton* b : {btnOpen, btnCopy}) bottom->addWidget(b);
    bottom->addStretch(1);
    for (QPushButton* b : {btnSaveAtc, btnCancel}) bottom->addWidget(b);
    auto* status = new QHBoxLayout;
    status->addWidget(lblStatusItems);
    status->addWidget(lblStatusRoute, 1);
    auto* main = new QVBoxLayout(this);
    main->addWidget(pgcMain, 1);
    main->addLayout(bottom);
    main->addLayout(status);
    resize(900, 540);
}

void TfrmAdvMain::connectControls() {
    // Every edit: into the record, then the settings are saved.
    auto onInt = [this](QSpinBox* sp, auto apply) {
        connect(sp, &QSpinBox::valueChanged, this, [this, apply](int v) {
            if (loading_) return;
            apply(Record(), v);
            edited();
        });
    };
    onInt(spnDepMinAlt, [](AdventureRecord& r, int v) { r.DepMinAlt = v; });
    onInt(spnDepMaxAlt, [](AdventureRecord& r, int v) { r.DepMaxAlt = v; });
    onInt(spnArrMinAlt, [](AdventureRecord& r, int v) { r.ArrMinAlt = v; });
    onInt(spnArrMaxAlt, [](AdventureRecord& r, int v) { r.ArrMaxAlt = v; });
    onInt(spnMissedApproach, [](AdventureRecord& r, int v) { r.MissedApproachAlt = v; });
    onInt(spnMinApprSpeed, [](AdventureRecord& r, int v) { r.MinApproachSpeed = v; });
    onInt(spnMaxApprSpeed, [](AdventureRecord& r, int v) { r.MaxApproachSpeed = v; });
    onInt(spnMaxHdgDev, [](AdventureRecord& r, int v) { r.MaxHeadingDeviation = v; });
    onInt(spnMaxSpdDev, [](AdventureRecord& r, int v) { r.MaxSpeedDeviation = v; });
    onInt(spnMaxAltDev, [](AdventureRecord& r, int v) { r.MaxAltitudeDeviation = v; });
    auto onSlider = [this](QSlider* sl, auto apply) {
        connect(sl, &QSlider::valueChanged, this, [this, apply](int v) {
            if (loading_) return;
            apply(Record(), v);
            edited();
        });
    };
    onSlider(sldAtcRate, [](AdventureRecord& r, int v) { r.ControllerRate = v; });
    onSlider(sldChatterRate, [](AdventureRecord& r, int v) { r.ChatterRate = v; });
    // The slider range 0 to 100 fits the record's uint8_t reliability field.
    onSlider(sldReliability, [](AdventureRecord& r, int v) { r.Reliability = uint8_t(v); });

    // FIELD points into the record as it is at connect time, so the record must keep its address
    // for the window's life. Assigning into it, as btnCopyClick does, keeps the address. The text
    // is stored as Latin-1, upper-cased for the frequencies, and given to adv::SetFieldText with
    // the field's full width.
    auto onText = [this](QLineEdit* e, char* field, size_t width, bool upperCase) {
        connect(e, &QLineEdit::textEdited, this, [this, e, field, width, upperCase](const QString& text) {
            if (loading_) return;
            std::string t = text.toLatin1().toStdString();
            if (upperCase) t = upper(t);
            adv::SetFieldText(field, width, t);
            (void)e;
            edited();
        });
    };
    AdventureRecord& r = Record();
    onText(edtClearance, r.ClearanceFreq, sizeof r.ClearanceFreq, true);
    onText(edtGround, r.GroundFreq, sizeof r.GroundFreq, true);
    onText(edtTower, r.TowerFreq, sizeof r.TowerFreq, true);
    onText(edtDeparture, r.DepartureFreq, sizeof r.DepartureFreq, true);
    onText(edtFss, r.FssFreq, sizeof r.FssFreq, true);
    onText(edtAtisDep, r.AtisDepFreq, sizeof r.AtisDepFreq, true);
    onText(edtArrGround, r.ArrGroundFreq, sizeof r.ArrGroundFreq, true);
    onText(edtArrTower, r.ArrTowerFreq, sizeof r.ArrTowerFreq, true);
    onText(edtApproach, r.ApproachFreq, sizeof r.ApproachFreq, true);
    onText(edtAtisArr, r.AtisArrFreq, sizeof r.AtisArrFreq, true);
    onText(edtInflightFreq, r.InflightAtcFreq, sizeof r.InflightAtcFreq, true);
    onText(edtInflightName, r.InflightAtcName, sizeof r.InflightAtcName, false);
    onText(edtInflightId, r.InflightAtcId, sizeof r.InflightAtcId, false);
    onText(edtAircraftId, r.AircraftId, sizeof r.AircraftId, false);

    // A switch change reaches the record's Flags only when Save rebuilds the flag word from the
    // checkboxes. situationRule runs first so that the position switch is already cleared when
    // that happens.
    for (QCheckBox* c : switches)
        connect(c, &QCheckBox::toggled, this, [this](bool) {
            if (loading_) return;
            situationRule();
            edited();
        });
    // Only the button that turns on writes a value, so one click in the group writes once instead
    // of twice.
    for (auto [radio, value] : {std::pair{rbWeatherNone, 0}, std::pair{rbWeatherFew, 1}, std::pair{rbWeatherHigh, 2}})
        connect(radio, &QRadioButton::toggled, this, [this, value = value](bool on) {
            if (loading_ || !on) return;
            Record().WeatherConditions = value;
            edited();
        });
    for (int i = 0; i < 4; ++i)
        connect(rbFormat[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (!loading_ && on) rgOutputFormatClick(i);
        });
    // The buffer size is both a tool-wide setting and a per-plan record field, so it goes to both
    // before the save.
    connect(spnBufferSize, &QSpinBox::valueChanged, this, [this](int v) {
        if (loading_) return;
        krv::Settings::Instance().writeInt(adv::kToolKey, adv::kBufferSizeValue, v);
        properties_.bufferSize = v;
        Record().BufferSize = v;
        edited();
    });
    // The output folder and compiler path are tool-wide properties only, so they skip edited(). No
    // loading_ check is needed because setText never emits textEdited.
    connect(edtOutputFolder, &QLineEdit::textEdited, this, [this](const QString& t) {
        properties_.outputFolder = s(t);
        krv::Settings::Instance().writeString(adv::kToolKey, adv::kOutputFolderValue, s(t));
    });
    connect(edtCompilerPath, &QLineEdit::textEdited, this, [this](const QString& t) {
        properties_.compilerPath = s(t);
        krv::Settings::Instance().writeString(adv::kToolKey, adv::kCompilerPathValue, s(t));
    });
    connect(btnOutputFolder, &QPushButton::clicked, this, [this] {
        FileDialogOptions dlg;
        dlg.owner = this;
        dlg.title = "Adventure output folder";
        dlg.folder = edtOutputFolder->text();
        if (!ChooseFolder(dlg)) return;
        edtOutputFolder->setText(dlg.folder);
        // textEdited is emitted by hand because setText does not emit it. This sends the chosen
        // folder through the handler above, which stores it.
        emit edtOutputFolder->textEdited(dlg.folder);
    });
    connect(btnCompilerPath, &QPushButton::clicked, this, [this] {
        FileDialogOptions dlg;
        dlg.owner = this;
        dlg.title = "WAPLC32 path";
        dlg.fileName = edtCompilerPath->text();
        dlg.filter = "WAPLC32 (WAPLC32.EXE)|WAPLC32.EXE|All files (*.*)|*.*";
        if (!ChooseOpenFile(dlg)) return;
        edtCompilerPath->setText(dlg.fileName);
        emit edtCompilerPath->textEdited(dlg.fileName);
    });

    // click binds each button to a member function through a pointer to member, so the slots need
    // no extra wiring.
    auto click = [this](QPushButton* b, void (TfrmAdvMain::*f)()) {
        connect(b, &QPushButton::clicked, this, [this, f] { (this->*f)(); });
    };
    click(btnCancel, &TfrmAdvMain::btnCancelClick);
    click(btnSaveAtc, &TfrmAdvMain::btnSaveAtcClick);
    click(btnOpen, &TfrmAdvMain::btnOpenClick);
    click(btnCopy, &TfrmAdvMain::btnCopyClick);
    click(btnAddWav, &TfrmAdvMain::btnAddWavClick);
    click(btnRemoveWav, &TfrmAdvMain::btnRemoveWavClick);
    click(btnSortWav, &TfrmAdvMain::btnSortWavClick);
    click(btnOpenWcf, &TfrmAdvMain::btnOpenWcfClick);
    click(btnSaveWcf, &TfrmAdvMain::btnSaveWcfClick);
    click(btnTestWav, &TfrmAdvMain::btnTestWavClick);
    click(btnAddCallsign, &TfrmAdvMain::btnAddCallsignClick);
    click(btnEditCallsign, &TfrmAdvMain::btnEditCallsignClick);
    click(btnDelCallsign, &TfrmAdvMain::btnDelCallsignClick);
    click(btnAddAddOn, &TfrmAdvMain::btnAddAddOnClick);
    click(btnDelAddOn, &TfrmAdvMain::btnDelAddOnClick);
    click(btnSetAlternate, &TfrmAdvMain::btnSetAlternateClick);
    click(btnSituation, &TfrmAdvMain::btnSituationClick);
    click(btnAircraftDb, &TfrmAdvMain::btnAircraftDbClick);
    connect(lstCallSign, &QTreeWidget::itemClicked, this, [this] { lstCallSignClick(); });
    connect(lstCallSign, &QTreeWidget::itemDoubleClicked, this, [this] { btnEditCallsignClick(); });
    connect(lstAlternate, &QListWidget::itemDoubleClicked, this, [this] { btnSetAlternateClick(); });
    // The add-on field listens to textChanged, unlike the other edits, so a path set by the browse
    // button is also upper-cased. The nested setText fires the signal again, but the text is then
    // already upper case and the loop stops.
    connect(edtAddOn, &QLineEdit::textChanged, this, [this](const QString& t) {
        const QString up = t.toUpper();
        if (up != t) {
            const int pos = edtAddOn->cursorPosition();
            edtAddOn->setText(up);
            edtAddOn->setCursorPosition(pos);
        }
        btnAddAddOn->setEnabled(!up.trimmed().isEmpty());
    });
    // The Add button starts disabled because the field is empty and textChanged has not fired yet.
    btnAddAddOn->setEnabled(false);
    connect(btnBrowseAddOn, &QPushButton::clicked, this, [this] {
        FileDialogOptions dlg;
        dlg.owner = this;
        dlg.title = "Add-on source file";
        dlg.filter = kAddOnFilter;
        if (ChooseOpenFile(dlg)) edtAddOn->setText(dlg.fileName);
    });
}

void TfrmAdvMain::enableHooks() {
    using adv::RunwayCommand;
    // Each table maps a control to the command its hook receives. A button whose hook is missing
    // is disabled, and the click handler checks the hook again before calling it.
    const std::pair<QPushButton*, RunwayCommand> runwayButtons[] = {
        {btnAddDepProposal, RunwayCommand::AddDepartureProposal},
        {btnAddArrProposal, RunwayCommand::AddArrivalProposal},
        {btnAddDepRwy, RunwayCommand::AddDeparture},
        {btnEditDepRwy, RunwayCommand::EditDeparture},
        {btnDelDepRwy, RunwayCommand::DeleteDeparture},
        {btnAddArrRwy, RunwayCommand::AddArrival},
        {btnEditArrRwy, RunwayCommand::EditArrival},
        {btnDelArrRwy, RunwayCommand::DeleteArrival},
    };
    for (auto [b, command] : runwayButtons) {
        b->setEnabled(bool(hooks.runwayCommand));
        connect(b, &QPushButton::clicked, this, [this, command = command] {
            if (hooks.runwayCommand) hooks.runwayCommand(*this, command);
        });
    }
    // Double-clicking a proposal adds it, and double-clicking a chosen runway edits it, through
    // the same runway hook as the buttons.
    const std::pair<QTreeWidget*, RunwayCommand> runwayLists[] = {
        {lstDepProposals, RunwayCommand::AddDepartureProposal},
        {lstArrProposals, RunwayCommand::AddArrivalProposal},
        {lstDepartureRwy, RunwayCommand::EditDeparture},
        {lstArrivalRwy, RunwayCommand::EditArrival},
    };
    for (auto [list, command] : runwayLists)
        connect(list, &QTreeWidget::itemDoubleClicked, this, [this, command = command] {
            if (hooks.runwayCommand) hooks.runwayCommand(*this, command);
        });
    const std::pair<QPushButton*, adv::WeatherPhase> weatherButtons[] = {
        {btnDepWeather, adv::WeatherPhase::Departure},
        {btnEnrWeather, adv::WeatherPhase::Enroute},
        {btnArrWeather, adv::WeatherPhase::Arrival},
    };
    for (auto [b, phase] : weatherButtons) {
        b->setEnabled(bool(hooks.weatherSetup));
        connect(b, &QPushButton::clicked, this, [this, phase = phase] {
            if (hooks.weatherSetup) hooks.weatherSetup(*this, phase);
        });
    }
    const std::pair<QPushButton*, adv::ModuleListCommand> moduleButtons[] = {
        {btnInstallWriteModule, adv::ModuleListCommand::InstallWriteModule},
        {btnEditWriteModules, adv::ModuleListCommand::EditWriteModules},
        {btnInstallWeatherModule, adv::ModuleListCommand::InstallWeatherModule},
        {btnEditWeatherModules, adv::ModuleListCommand::EditWeatherModules},
    };
    for (auto [b, command] : moduleButtons) {
        b->setEnabled(bool(hooks.moduleList));
        connect(b, &QPushButton::clicked, this, [this, command = command] {
            if (hooks.moduleList) hooks.moduleList(*this, command);
        });
    }
}

// ---- load and save -----------------------------------------------------------

void TfrmAdvMain::showEvent(QShowEvent* event) {
    // The first show is what triggers Load, so the constructor finishes and the window is visible
    // before Load may show warnings or save; Save writes only while visible.
    QDialog::showEvent(event);
    if (!loaded_) {
        loaded_ = true;
        Load();
    }
}

void TfrmAdvMain::closeEvent(QCloseEvent* event) { QDialog::closeEvent(event); }

void TfrmAdvMain::Load() {
    // dirty_ is reset so that only changes made after this load make the destructor save again.
    loading_ = true;
    dirty_ = false;
    const int count = PlanGetCount();
    lblStatusItems->setText(FormatQ("%d items", count));
    // With an empty plan, first and last stay zero-initialised, so the route label shows their
    // empty ids.
    adv::PlanElevations(depElevation_, arrElevation_);
    PlanItem first{}, last{};
    if (count > 0) {
        PlanGetItem(&first, 0);
        PlanGetItem(&last, count - 1);
    }
    lblStatusRoute->setText(FormatQ("%s (%d feet) to %s (%d feet)", adv::FieldText(first.Id), depElevation_,
                                    adv::FieldText(last.Id), arrElevation_));

    // What cannot be read falls back to the defaults; the user hears of it
    // once, and the file stays as it is until something is changed.
    AdventureRecord& r = Record();
    // LoadRecord fills the whole record, so the window's token is kept aside and restored
    // afterwards.
    const int32_t handle = r.WindowHandle;
    std::vector<std::string> damaged;
    krv::Profile file(settingsFile_);
    // Whether the record key exists is checked before reading. A missing record gives defaults
    // without a word, while a present record that cannot be read, or a read one that RepairRecord
    // had to correct, is reported. The two checks exclude each other, so "[SETTINGS]" is listed at
    // most once.
    const bool hasRecord = file.keyExists(adv::kSettingsSection, adv::kRecordKey);
    const bool read = adv::LoadRecord(settingsFile_, r);
    if (hasRecord && !read) damaged.push_back("[SETTINGS]");
    if (read && adv::RepairRecord(r) > 0) damaged.push_back("[SETTINGS]");
    // The record always carries the path of the file it belongs to, even when it came from
    // defaults.
    adv::SetFieldText(r.SettingsFile, settingsFile_);
    r.WindowHandle = handle;
    // A chatter file that no longer exists is replaced by the default chatter file in the program
    // folder. RescanChatter later reads the list from this file.
    if (!fileExists(adv::FieldText(r.ChatterFile)))
        adv::SetFieldText(r.ChatterFile, ProgramEntry(programFolder_, adv::kDefaultChatterName));

    departures_ = adv::ReadRunways(settingsFile_, adv::kDepartureRunways);
    arrivals_ = adv::ReadRunways(settingsFile_, adv::kArrivalRunways);
    addOns_ = adv::ReadAddOns(settingsFile_);
    fillRunwayLists();
    lstAddOn->clear();
    for (const std::string& a : addOns_) lstAddOn->addItem(q(a));

    // fillAircraft runs while loading_ is still set, so its slider change does not go through the
    // slider handler and save.
    fillAircraft();
    if (adv::ReadAlternate(settingsFile_, alternate_) == adv::ReadState::Damaged) damaged.push_back("[Alternate]");
    lblAlternate->setText(q(adv::AlternateLabel(alternate_)));
    // loading_ is cleared here because FillControls sets and clears it on its own, and the
    // proposal hook and switch checks below run outside it.
    loading_ = false;

    FillControls();
    if (hooks.fillRunwayProposals) hooks.fillRunwayProposals(*this);
    for (QCheckBox* c : switches) {
        const int tag = c->property("tag").toInt();
        // The tag 13 and 14 switches can be used only when HasSid or HasStar report something for
        // the plan.
        if (tag == 13) c->setEnabled(HasSid() != 0);
        if (tag == 14) c->setEnabled(HasStar() != 0);
    }
    if (!damaged.empty()) {
        std::string sections;
        // The damaged sections are joined with ", ", so two of them read "[SETTINGS],
        // [Alternate]".
        for (const std::string& d : damaged) sections += (sections.empty() ? "" : ", ") + d;
        ShowWarning(FormatQ("Some adventure settings in %s could not be read (%s).\rDefaults are used for them.",
                            settingsFile_, sections));
    }
}

void TfrmAdvMain::FillControls() {
    loading_ = true;
    const AdventureRecord& r = Record();
    const int32_t flags = r.Flags;
    for (QCheckBox* c : switches) {
        const int tag = c->property("tag").toInt();
        // Tag t owns bit t-1 of Flags: tag 1 is bit 0 and tag 16 is bit 15 (32768). A tag of 0 or
        // less owns no bit and is left as it is.
        if (tag > 0) c->setChecked(flags & (1 << (tag - 1)));
    }
    spnDepMinAlt->setValue(r.DepMinAlt);
    spnDepMaxAlt->setValue(r.DepMaxAlt);
    spnArrMinAlt->setValue(r.ArrMinAlt);
    spnArrMaxAlt->setValue(r.ArrMaxAlt);
    spnMissedApproach->setValue(r.MissedApproachAlt);
    edtAircraftId->setText(q(adv::FieldText(r.AircraftId)));
    const std::pair<QLineEdit*, std::string> texts[] = {
        {edtClearance, adv::FieldText(r.ClearanceFreq)},     {edtGround, adv::FieldText(r.GroundFreq)},
        {edtTower, adv::FieldText(r.TowerFreq)},             {edtDeparture, adv::FieldText(r.DepartureFreq)},
        {edtFss, adv::FieldText(r.FssFreq)},                 {edtAtisDep, adv::FieldText(r.AtisDepFreq)},
        {edtArrGround, adv::FieldText(r.ArrGroundFreq)},     {edtArrTower, adv::FieldText(r.ArrTowerFreq)},
        {edtApproach, adv::FieldText(r.ApproachFreq)},       {edtAtisArr, adv::FieldText(r.AtisArrFreq)},
        {edtInflightFreq, adv::FieldText(r.InflightAtcFreq)}, {edtInflightName, adv::FieldText(r.InflightAtcName)},
        {edtInflightId, adv::FieldText(r.InflightAtcId)},
    };
    for (const auto& [e, t] : texts) e->setText(QString::fromLatin1(t.c_str()));
    spnMaxHdgDev->setValue(r.MaxHeadingDeviation);
    spnMaxSpdDev->setValue(r.MaxSpeedDeviation);
    spnMaxAltDev->setValue(r.MaxAltitudeDeviation);
    spnMinApprSpeed->setValue(r.MinApproachSpeed);
    spnMaxApprSpeed->setValue(r.MaxApproachSpeed);
    sldReliability->setValue(r.Reliability);
    edtSituation->setText(QString::fromLatin1(adv::FieldText(r.SituationFile).c_str()));

    int index = r.CallsignIndex;
    // A stored index outside the list selects the first callsign, while the record keeps its old
    // index until the user clicks a callsign.
    if (index < 0 || index >= lstCallSign->topLevelItemCount()) index = 0;
    if (lstCallSign->topLevelItemCount() > 0) lstCallSign->setCurrentItem(lstCallSign->topLevelItem(index));
    refreshCallsignLabel();
    const int weather = r.WeatherConditions;
    (weather == 0 ? rbWeatherNone : weather == 2 ? rbWeatherHigh : rbWeatherFew)->setChecked(true);
    sldAtcRate->setValue(r.ControllerRate);
    sldChatterRate->setValue(r.ChatterRate);
    // loading_ is cleared before RescanChatter and situationRule, which handle loading_
    // themselves.
    loading_ = false;
    RescanChatter();
    situationRule();
}

bool TfrmAdvMain::Save() {
    // Without a settings file, or while the window is neither shown nor being destroyed, nothing
    // is written and success is reported, so edits made during construction never reach a file.
    if (settingsFile_.empty() || !(isVisible() || destroying_)) return true;
    // The switches make the flag word; bits no switch owns stay clear.
    int32_t flags = 0;
    for (QCheckBox* c : switches) {
        const int tag = c->property("tag").toInt();
        // Example: tags 1 and 3 checked give flags 1 | 4 = 5.
        if (tag > 0 && c->isChecked()) flags |= 1 << (tag - 1);
    }
    Record().Flags = flags;
    adv::SettingsContent content{Record(), addOns_, departures_, arrivals_};
    std::string failed;
    if (!adv::SaveSettingsFile(settingsFile_, content, &failed)) {
        ShowErrorFmt(Txt(SharedText::UnableToWrite), settingsFile_);
        return false;
    }
    return true;
}

void TfrmAdvMain::edited() {
    // Every edit rewrites the whole settings file immediately, and dirty_ makes the destructor
    // write once more.
    dirty_ = true;
    Save();
}

void TfrmAdvMain::RunwaysChanged() {
    // The lists are redrawn from departures_ and arrivals_, so the vectors must already hold the
    // change before this is called.
    fillRunwayLists();
    edited();
}

void TfrmAdvMain::fillRunwayLists() {
    lstDepartureRwy->clear();
    for (const adv::RunwayEntry& w : departures_)
        lstDepartureRwy->addTopLevelItem(new QTreeWidgetItem({q(w.id), q(w.heading), q(w.length), q(w.lat), q(w.lon)}));
    lstArrivalRwy->clear();
    // The arrival rows carry the approach distance and altitude, ILS frequency, glide slope and
    // type as well, matching the ten columns set up in buildWidgets.
    for (const adv::RunwayEntry& w : arrivals_)
        lstArrivalRwy->addTopLevelItem(new QTreeWidgetItem({q(w.id), q(w.heading), q(w.length), q(w.approachDistance),
                                                            q(w.approachAltitude), q(w.lat), q(w.lon), q(w.ilsFreq),
                                                            QString::number(w.glideSlope), q(w.ilsType)}));
}

void TfrmAdvMain::fillAircraft() {
    AircraftSpec craft{};
    if (DefaultAircraftExchange().activeAircraft(craft)) {
        // The displayed name is bounded by the field size with strnlen, so a name that fills the
        // whole field without a terminator is still read correctly.
        const int32_t speed = craft.CruiseSpeed, ceiling = craft.MaxAltitude, failure = craft.Reliability;
        const QString name = QString::fromLatin1(craft.CraftName, int(strnlen(craft.CraftName, sizeof craft.CraftName)));
        lblAircraft->setText(FormatQ("Name:\t\t%s", s(name)) + "\n" + FormatQ("Speed:\t\t%d", speed) + "\n" +
                             FormatQ("Max. ceiling:\t\t%d", ceiling));
        // Reliability is 100 minus the aircraft's failure value, clamped: 15 gives 85, 130 gives 0
        // and -5 gives 100.
        const int reliability = std::clamp(100 - failure, 0, 100);
        sldReliability->setValue(reliability);
        // The value goes into the record directly. Both callers hold loading_, so no save happens
        // here and it is written with the next edit.
        Record().Reliability = uint8_t(reliability);
    } else {
        lblAircraft->clear();
    }
}

void TfrmAdvMain::situationRule() {
    // The rule depends on kSwitches creating checkboxes named chkUseStn and chkPositionAircraft.
    QCheckBox* useStn = findChild<QCheckBox*>("chkUseStn");
    QCheckBox* position = findChild<QCheckBox*>("chkPositionAircraft");
    const bool use = useStn->isChecked();
    if (use) {
        // The position switch is unchecked with loading_ set so that its toggle handler neither
        // calls this rule again nor saves. The caller's loading_ state is then restored.
        const bool was = loading_;
        loading_ = true;
        position->setChecked(false);
        loading_ = was;
    }
    // A situation file and the position switch exclude each other: the file controls are usable
    // only while chkUseStn is checked.
    position->setEnabled(!use);
    edtSituation->setEnabled(use);
    btnSituation->setEnabled(use);
}

// ---- the bottom buttons --------------------------------------------------------

void TfrmAdvMain::btnCancelClick() { reject(); }

void TfrmAdvMain::btnSaveAtcClick() {
    adv::GenerationInput input = adv::ProgramGenerationInput(Record().WindowHandle);
    input.depElevation = depElevation_;
    input.arrElevation = arrElevation_;
    input.outputFolder = properties_.outputFolder;
    // Without a compile hook, generation still runs, but the batch-file and compile steps do
    // nothing.
    struct NoCompile : adv::CompileStep {
        void WriteBatchFile(const std::string&, const std::string&, const AdventureRecord&) override {}
        void Compile(const std::string&, const std::string&, const AdventureRecord&) override {}
    } none;
    adv::GenerateAdventure(owner_, *this, hooks.compileStep ? *hooks.compileStep : none, input);
}

void TfrmAdvMain::btnOpenClick() {
    // The current plan's settings are saved before the dialog, so switching plans loses no edit.
    Save();
    FileDialogOptions dlg;
    dlg.owner = this;
    dlg.title = "Open flight plan";
    dlg.filter = "Flight Plan Files (*.PLN)|*.PLN|All files (*.*)|*.*";
    dlg.folder = q(planFolder_);
    if (!ChooseOpenFile(dlg)) return;
    const std::string path = s(dlg.fileName);
    // A plan file that cannot be read leaves the current plan, settings file and controls
    // unchanged.
    if (ReadPlanFile(path.c_str()) != kPlanFileRead) {
        ShowErrorFmt(Txt(SharedText::InvalidPlanFormat), path);
        return;
    }
    setPlanFile(path);
    fillAlternateList();
    Load();
}

void TfrmAdvMain::btnCopyClick() {
    FileDialogOptions dlg;
    dlg.owner = this;
    dlg.title = "Copy settings from";
    dlg.filter = "Flight Plan Files (*.PLN)|*.PLN|All files (*.*)|*.*";
    dlg.folder = q(planFolder_);
    if (!ChooseOpenFile(dlg)) return;
    const std::string other = adv::SettingsFileFor(s(dlg.fileName));
    AdventureRecord copy;
    // A plan that has no readable settings record is refused, and the current record stays as it
    // is.
    if (!fileExists(other) || !adv::LoadRecord(other, copy)) {
        ShowErrorFmt("(%s) this flight plan file\rwas not used for creating an adventure, yet.", s(dlg.fileName));
        return;
    }
    adv::RepairRecord(copy);
    AdventureRecord& r = Record();
    const int32_t handle = r.WindowHandle;
    // Only the record is copied; runways, add-ons and the alternate stay this plan's. The own
    // settings path and window token are put back after the copy.
    r = copy;
    adv::SetFieldText(r.SettingsFile, settingsFile_);
    r.WindowHandle = handle;
    FillControls();
    dirty_ = true;
    // Save must come before Load: Load reads the file again, and without the save it would
    // overwrite the copied record with the old one. If the save fails the controls keep the copy
    // and dirty_ stays set.
    if (Save()) Load();
}

// ---- chatter ---------------------------------------------------------------------

std::string TfrmAdvMain::simulatorFolder(int format) {
    std::array<std::string, 4> folders;
    // Bit i of the mask says whether the simulator of format i was found. The requested format's
    // folder is used when present, otherwise the highest detected format. Example: format 1 with
    // mask 0b0101 gives folders[2].
    const int mask = DetectSimulators(folders);
    if (format >= 0 && format < 4 && (mask & (1 << format))) return WithSlash(folders[size_t(format)]);
    for (int i = 3; i >= 0; --i)
        if (mask & (1 << i)) return WithSlash(folders[size_t(i)]);
    return {};
}

bool TfrmAdvMain::ensureSimulator() {
    // simulatorFolder falls back to any detected simulator, so this is empty only when none was
    // found at all.
    if (!simulatorFolder(0).empty()) return true;
    ShowWarning("Can't find Flight Simulator path\rPlease enter Flight Simulator Exe file directory now\r(This "
                "message is shown one time only)");
    FileDialogOptions dlg;
    dlg.owner = this;
    dlg.title = "Flight Simulator folder";
    if (ChooseFolder(dlg) && !dlg.folder.isEmpty()) {
        // The chosen folder is written to the registry key under "path" and accepted without being
        // checked.
        krv::Settings::Instance().writeString(
            "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Microsoft Games\\Flight Simulator\\7.0", "path", s(dlg.folder));
        return true;
    }
    ShowError("FATAL: FS Path not valid. Program must terminate.\rPlease make sure you enter a valid FS directory "
              "next time.");
    // fatal_ stops any later rescan from asking again and keeps the destructor from saving.
    fatal_ = true;
    return false;
}

void TfrmAdvMain::RescanChatter() {
    // After a fatal path error the rescan is skipped, and the window is already on its way out.
    if (fatal_) return;
    if (!ensureSimulator()) {
        // The window goes (once its event loop runs); the entry command
        // restores the plan, then the program ends.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        if (hooks.terminate) hooks.terminate();
        return;
    }
    // The caption is swapped for a progress text while scanning and restored at the end; the wait
    // cursor is pushed and popped as a pair.
    const QString caption = windowTitle();
    setWindowTitle("Rescanning ADV/WAV subfolder...");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::string sim = simulatorFolder(Record().OutputFormat);
    // Both folders derive from the simulator of the record's output format, so changing the format
    // changes where situations and sounds are looked for.
    situationFolder_ = ProgramEntry(sim, "PILOTS") + "/";
    soundFolder_ = WithSlash(ProgramEntry(WithSlash(ProgramEntry(sim, "ADV")), "WAV"));
    lstWavFiles->clear();
    QDir dir(q(soundFolder_));
    // Available sound files are listed by name, ignoring case.
    for (const QString& name : dir.entryList({"*.wav"}, QDir::Files, QDir::Name | QDir::IgnoreCase))
        lstWavFiles->addItem(name);
    lblAvailableWav->setText("Available Wav Files in\n" + q(soundFolder_).toLower());
    lstAtcSound->clear();
    // The chatter combination is read from the record's chatter file, so a rescan discards unsaved
    // changes to the list; chatterChanged_ is reset to match.
    for (const std::string& e : adv::ReadChatterFile(adv::FieldText(Record().ChatterFile))) lstAtcSound->addItem(q(e));
    chatterChanged_ = false;
    QApplication::restoreOverrideCursor();
    setWindowTitle(caption);
}

std::vector<std::string> TfrmAdvMain::ChatterList() const {
    // The list is returned in display order, which is the order in which it is written to a chat
    // combination file.
    std::vector<std::string> out;
    for (int i = 0; i < lstAtcSound->count(); ++i) out.push_back(s(lstAtcSound->item(i)->text()));
    return out;
}

void TfrmAdvMain::btnAddWavClick() {
    std::vector<std::string> chosen;
    for (int i = 0; i < lstWavFiles->count(); ++i)
        if (lstWavFiles->item(i)->isSelected()) chosen.push_back(s(lstWavFiles->item(i)->text()));
    std::vector<std::string> list = ChatterList();
    // AddChatter changes LIST in place, and the chatter list is redrawn from it in full. Hitting
    // the limit and finding duplicates are reported separately, and both can happen in one call.
    const adv::ChatterAddResult r = adv::AddChatter(list, chosen);
    lstAtcSound->clear();
    for (const std::string& e : list) lstAtcSound->addItem(q(e));
    if (r.added > 0) chatterChanged_ = true;
    if (r.limitReached) ShowWarning(FormatQ(Txt(SharedText::WavLimitReached), MaxChatterFiles));
    if (r.duplicates) ShowWarning("Could not add some items: duplicates.");
}

void TfrmAdvMain::btnRemoveWavClick() {
    // Items are removed from the end backwards, so the indices still to visit stay valid as items
    // are taken out.
    for (int i = lstAtcSound->count() - 1; i >= 0; --i)
        if (lstAtcSound->item(i)->isSelected()) delete lstAtcSound->takeItem(i);
    // An empty list counts as unchanged, both here and after sorting.
    chatterChanged_ = lstAtcSound->count() > 0;
}

void TfrmAdvMain::btnSortWavClick() {
    lstAtcSound->sortItems();
    chatterChanged_ = lstAtcSound->count() > 0;
}

void TfrmAdvMain::btnOpenWcfClick() {
    FileDialogOptions dlg;
    dlg.owner = this;
    dlg.title = "Open Chat combination file";
    dlg.folder = q(programFolder_);
    dlg.filter = kChatterFilter;
    if (!ChooseOpenFile(dlg)) return;
    lstAtcSound->clear();
    for (const std::string& e : adv::ReadChatterFile(s(dlg.fileName))) lstAtcSound->addItem(q(e));
    // The opened file becomes the record's chatter file and is saved with the settings, so the
    // next Load lists it again.
    adv::SetFieldText(Record().ChatterFile, s(dlg.fileName));
    edited();
    chatterChanged_ = true;
}

void TfrmAdvMain::btnSaveWcfClick() {
    if (lstAtcSound->count() == 0) {
        ShowError("List is empty. Nothing to save");
        return;
    }
    FileDialogOptions dlg;
    dlg.owner = this;
    dlg.title = "Save Chat combination file";
    dlg.folder = q(programFolder_);
    dlg.fileName = q(adv::FieldText(Record().ChatterFile));
    dlg.filter = kChatterFilter;
    dlg.defaultExt = "WCF";
    // The record's chatter file changes only after the list has been written, so a failed write
    // leaves it pointing at the previous file.
    if (!ChooseSaveFile(dlg)) return;
    const std::string path = s(dlg.fileName);
    if (!adv::WriteChatterFile(path, ChatterList())) {
        ShowErrorFmt("Can't save file: %s", path);
        return;
    }
    adv::SetFieldText(Record().ChatterFile, path);
    chatterChanged_ = false;
    edited();
}

void TfrmAdvMain::btnTestWavClick() {
    QListWidgetItem* item = lstWavFiles->currentItem();
    // A selected available file is played first; otherwise the current chatter item is played. In
    // both cases the path is taken from the sound folder.
    if (!item || !item->isSelected()) item = lstAtcSound->currentItem();
    if (!item) {
        ShowError("Select a file to play first");
        return;
    }
    const std::string path = ProgramEntry(soundFolder_, s(item->text()));
    if (!adv::PlaySoundFile(path)) ShowErrorFmt("Can't open file: %s", path);
}

// ---- callsigns -----------------------------------------------------------------

void TfrmAdvMain::fillCallsignList() {
    // The list is read again from the callsign file each time, so callsignLines_ and the tree rows
    // stay in the same order. The second column shows adv::CallsignFileColumn of the sound in
    // upper case.
    callsignLines_ = adv::ReadCallsignFile(ProgramEntry(programFolder_, adv::kCallsignFileName));
    lstCallSign->clear();
    for (const adv::CallsignLine& l : callsignLines_)
        lstCallSign->addTopLevelItem(new QTreeWidgetItem({q(l.name), q(upper(adv::CallsignFileColumn(l.sound)))}));
}

std::vector<adv::Callsign> TfrmAdvMain::Callsigns() {
    std::vector<adv::Callsign> out;
    for (int i = 0; i < lstCallSign->topLevelItemCount(); ++i)
        out.push_back({s(lstCallSign->topLevelItem(i)->text(0)), s(lstCallSign->topLevelItem(i)->text(1))});
    return out;
}

int TfrmAdvMain::SelectedCallsign() {
    QTreeWidgetItem* item = lstCallSign->currentItem();
    return item ? lstCallSign->indexOfTopLevelItem(item) : -1;
}

void TfrmAdvMain::refreshCallsignLabel() {
    QTreeWidgetItem* item = lstCallSign->currentItem();
    lblCallsign->setText(FormatQ("Available callsigns (Current: %s)", item ? s(item->text(0)) : std::string()));
}

void TfrmAdvMain::lstCallSignClick() {
    const int index = SelectedCallsign();
    // Clicking where no item is current is reported and leaves the record unchanged.
    if (index < 0) {
        ShowError(Txt(SharedText::NoItemsSelected));
        return;
    }
    QTreeWidgetItem* item = lstCallSign->topLevelItem(index);
    AdventureRecord& r = Record();
    r.CallsignIndex = index;
    // The record takes the displayed file column and the name cut to MaxCallsignDescription
    // characters.
    adv::SetFieldText(r.CallsignWav, s(item->text(1)));
    adv::SetFieldText(r.CallsignName, s(item->text(0)).substr(0, MaxCallsignDescription));
    refreshCallsignLabel();
    edited();
}

void TfrmAdvMain::btnAddCallsignClick() {
    auto answer = callsignDialog(this, "Add a new callsign file", soundFolder_, {});
    if (!answer) return;
    // An existing name, compared without case, only asks for confirmation; one Yes allows the
    // duplicate.
    for (const adv::CallsignLine& l : callsignLines_)
        if (sameText(l.name, answer->description)) {
            if (Ask("Callsign exists already.\rDo You want to add it?") != QMessageBox::Yes) return;
            break;
        }
    // The new line is added to a copy and written out. The list is then read again from the file,
    // so on a failed write both the file and the shown list stay as they were.
    std::vector<adv::CallsignLine> lines = callsignLines_;
    lines.push_back({answer->description, answer->sound});
    const std::string path = ProgramEntry(programFolder_, adv::kCallsignFileName);
    if (!adv::WriteCallsignFile(path, lines)) {
        ShowErrorFmt(Txt(SharedText::UnableToWrite), path);
        return;
    }
    fillCallsignList();
    refreshCallsignLabel();
}

void TfrmAdvMain::btnEditCallsignClick() {
    const int index = SelectedCallsign();
    // The index is also checked against callsignLines_, because the edited line is taken from
    // there.
    if (index < 0 || size_t(index) >= callsignLines_.size()) {
        ShowError(Txt(SharedText::NoItemsSelected));
        return;
    }
    const adv::CallsignLine old = callsignLines_[size_t(index)];
    auto answer = callsignDialog(this, "Edit callsign file", soundFolder_, {old.sound, old.name});
    if (!answer) return;
    std::vector<adv::CallsignLine> lines = callsignLines_;
    lines[size_t(index)] = {answer->description, answer->sound};
    const std::string path = ProgramEntry(programFolder_, adv::kCallsignFileName);
    if (!adv::WriteCallsignFile(path, lines)) {
        ShowErrorFmt(Txt(SharedText::UnableToWrite), path);
        return;
    }
    fillCallsignList();
    refreshCallsignLabel();
}

void TfrmAdvMain::btnDelCallsignClick() {
    const int index = SelectedCallsign();
    if (index < 0) {
        ShowError(Txt(SharedText::NoItemsSelected));
        return;
    }
    QTreeWidgetItem* item = lstCallSign->topLevelItem(index);
    // A No leaves the list and the file unchanged.
    if (Ask(q("Do You want to delete callsign (" + s(item->text(0)) + ")")) != QMessageBox::Yes) return;
    delete lstCallSign->takeTopLevelItem(index);
    std::vector<adv::CallsignLine> lines;
    for (int i = 0; i < lstCallSign->topLevelItemCount(); ++i)
        lines.push_back({s(lstCallSign->topLevelItem(i)->text(0)), s(lstCallSign->topLevelItem(i)->text(1)) + ".WAV"});
    const std::string path = ProgramEntry(programFolder_, adv::kCallsignFileName);
    if (!adv::WriteCallsignFile(path, lines)) ShowErrorFmt(Txt(SharedText::UnableToWrite), path);
    fillCallsignList();
    // The selection moves to the first callsign, and the record's callsign stays as it was until
    // the next click.
    if (lstCallSign->topLevelItemCount() > 0) lstCallSign->setCurrentItem(lstCallSign->topLevelItem(0));
    refreshCallsignLabel();
}

// ---- add-ons, alternate, situation, aircraft, properties -----------------------

void TfrmAdvMain::btnAddAddOnClick() {
    const std::string name = s(edtAddOn->text().trimmed());
    if (name.empty()) {
        ShowError("Can't add an empty filename string");
        return;
    }
    // Names are compared without case, so "A.APL" and "a.apl" count as the same add-on.
    for (const std::string& a : addOns_)
        if (sameText(a, name)) {
            ShowError(Txt(SharedText::ItemExists));
            return;
        }
    addOns_.push_back(name);
    lstAddOn->addItem(q(name));
    edtAddOn->clear();
    edited();
}

void TfrmAdvMain::btnDelAddOnClick() {
    const int row = lstAddOn->currentRow();
    // The row indexes addOns_ directly; the list widget and the vector are kept in the same order
    // by Load, add and delete.
    if (row < 0 || size_t(row) >= addOns_.size()) {
        ShowError(Txt(SharedText::NoItemsSelected));
        return;
    }
    addOns_.erase(addOns_.begin() + row);
    delete lstAddOn->takeItem(row);
    edited();
}

void TfrmAdvMain::fillAlternateList() {
    lstAlternate->clear();
    const int count = PlanGetCount();
    if (count <= 0) return;
    PlanItem last{};
    PlanGetItem(&last, count - 1);
    // Candidates are taken near the last plan item, which is the arrival.
    const double lat = last.Lat, lon = last.Lon;
    std::vector<std::pair<QString, int>> lines;
    const int n = GetBglItemsCount();
    for (int i = 0; i < n; ++i) {
        BglItem b{};
        GetBglItem(&b, i);
        const double blat = b.Lat, blon = b.Lon;
        // Only items of type 4 whose latitude and longitude are both within 4 degrees qualify. For
        // an arrival at 47.5, 8.5 that means latitudes from 43.5 to 51.5 and longitudes from 4.5
        // to 12.5.
        if (b.Type != 4 || std::fabs(blat - lat) > 4 || std::fabs(blon - lon) > 4) continue;
        char line[160];
        std::snprintf(line, sizeof line, "%s\t%-5s\t%.2f\t%.2f\t%d", adv::FieldText(b.Name).c_str(),
                      adv::FieldText(b.Id).c_str(), blat, blon, int(b.Alt));
        lines.emplace_back(QString::fromLatin1(line), i);
    }
    // The pairs sort by their text, whose first column is the name, and then by index. Each row
    // keeps its item index in UserRole, so btnSetAlternateClick can fetch the item again.
    std::sort(lines.begin(), lines.end());
    for (const auto& [text, index] : lines) {
        auto* item = new QListWidgetItem(text, lstAlternate);
        item->setData(Qt::UserRole, index);
    }
}

void TfrmAdvMain::btnSetAlternateClick() {
    QListWidgetItem* item = lstAlternate->currentItem();
    if (!item || !item->isSelected()) {
        ShowError(Txt(SharedText::NoItemsSelected));
        return;
    }
    BglItem b{};
    GetBglItem(&b, item->data(Qt::UserRole).toInt());
    adv::Alternate a;
    // The id is cut to five characters, the width of the Id column in the list.
    a.id = adv::FieldText(b.Id).substr(0, 5);
    a.name = adv::FieldText(b.Name);
    a.lat = adv::RawLatitude(b.Lat);
    a.lon = adv::RawLongitude(b.Lon);
    a.alt = b.Alt;
    // The alternate goes straight to its own part of the settings file, not through Save, and the
    // member changes only after a successful write. Without a settings file nothing is written,
    // but the choice is still kept.
    if (!settingsFile_.empty() && !adv::WriteAlternate(settingsFile_, a)) {
        ShowErrorFmt(Txt(SharedText::UnableToWrite), settingsFile_);
        return;
    }
    alternate_ = a;
    dirty_ = true;
    lblAlternate->setText(q(adv::AlternateLabel(alternate_)));
}

void TfrmAdvMain::btnSituationClick() {
    FileDialogOptions dlg;
    dlg.owner = this;
    dlg.title = "Situation file";
    dlg.folder = q(situationFolder_);
    dlg.filter = kSituationFilter;
    if (!ChooseOpenFile(dlg)) return;
    const QFileInfo info(dlg.fileName);
    // The record stores the base name only, without folder or extension.
    adv::SetFieldText(Record().SituationFile, info.completeBaseName().toLatin1().toStdString());
    edtSituation->setText(info.completeBaseName());
    // With filter index 1 and an FS2000 installation detected, the chosen file is also copied into
    // that simulator's Adv folder, replacing a file of the same name.
    if (dlg.filterIndex == 1) {
        std::array<std::string, 4> folders;
        if (DetectSimulators(folders) & SimFs2000) {
            const std::string target = ProgramEntry(WithSlash(folders[2]), "Adv") + "/" + s(info.fileName());
            std::error_code ec;
            fs::copy_file(s(dlg.fileName), target, fs::copy_options::overwrite_existing, ec);
            if (ec) ShowErrorFmt(Txt(SharedText::UnableToWrite), target);
        }
    }
    edited();
}

void TfrmAdvMain::btnAircraftDbClick() {
    ExecAircraftDialog(this, q(SystemFolder()));
    // The aircraft is read again after the dialog with loading_ set, so the reliability slider
    // does not save; the new value reaches the file with the next save.
    loading_ = true;
    fillAircraft();
    loading_ = false;
}

void TfrmAdvMain::rgOutputFormatClick(int format) {
    // The format is kept in three places: the tool setting, the properties and the record.
    krv::Settings::Instance().writeInt(adv::kToolKey, adv::kOutputFormatValue, format);
    properties_.outputFormat = format;
    Record().OutputFormat = format;
    // A format change can change the simulator folder, so the sound list is rescanned before
    // saving.
    RescanChatter();
    edited();
}

// ---- generation ------------------------------------------------------------------

void TfrmAdvMain::FocusControl(adv::Tab tab, adv::Control control) {
    // The Tab value is used directly as the page index, so its order must match the page order in
    // buildWidgets.
    pgcMain->setCurrentIndex(int(tab));
    QWidget* target = nullptr;
    switch (control) {
        case adv::Control::MinApproachSpeed: target = spnMinApprSpeed; break;
        case adv::Control::DepartureRunways: target = lstDepartureRwy; break;
        case adv::Control::ArrivalRunways: target = lstArrivalRwy; break;
        case adv::Control::DepMinAlt: target = spnDepMinAlt; break;
        case adv::Control::DepMaxAlt: target = spnDepMaxAlt; break;
        case adv::Control::ArrMinAlt: target = spnArrMinAlt; break;
        case adv::Control::MissedApproachAlt: target = spnMissedApproach; break;
    }
    if (target) target->setFocus();
}

std::optional<std::string> TfrmAdvMain::ChooseModule(const std::vector<adv::WriteModule>& modules) {
    // Without a module-choice hook no module is chosen.
    if (hooks.chooseModule) return hooks.chooseModule(*this, modules);
    return std::nullopt;
}

void TfrmAdvMain::BeginWork(const std::string& caption) {
    // Only one caption is saved, so BeginWork and EndWork must come in pairs and not nested; a
    // nested BeginWork would lose the original caption.
    savedCaption_ = windowTitle();
    setWindowTitle(q(caption));
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void TfrmAdvMain::EndWork() {
    QApplication::restoreOverrideCursor();
    setWindowTitle(savedCaption_);
}
