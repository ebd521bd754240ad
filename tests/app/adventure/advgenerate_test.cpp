// Generation of an adventure source: the checks and their order, the
// callsign step, the module call with every way it can end, the compile
// hand-off, and the record and settings file set back afterwards.
#include "advfixture.h"
#include "advgenerate.h"
#include "packedcopy.h"
#include "profile.h"
#include "settings.h"
#include "shell/dialoghooks.h"
#include "shell/programpaths.h"
#include "shell/settingstable.h"
#include "shell/textformat.h"
#include "testsupport.h"

#include <filesystem>
#include <functional>

namespace {

using namespace advtest;
namespace fs = std::filesystem;

// Runs while the test write module is inside WriteAdv.
std::function<void(AdventureRecord*)> duringWrite;

}  // namespace

// Exported with C linkage and default visibility so that a loaded library can find it by its plain
// name. It hands the live record to duringWrite only when a test has set one. TearDown clears the
// hook, so a lambda that captures one test's locals is never called in a later test.
extern "C" __attribute__((visibility("default"))) void KrvAdvTestDuringWrite(AdventureRecord* record) {
    if (duringWrite) duringWrite(record);
}

namespace {

// Builds the path of a test module library, for example module("writer") gives KRV_ADVMOD_DIR +
// "/writer.so". The module list and window.choice both use this, so the path chosen matches a
// listed entry.
std::string module(const char* name) { return std::string(KRV_ADVMOD_DIR) + "/" + name + ".so"; }

// The window as the generation sees it; the settings file is the record's
// [SETTINGS] alone.
struct FakeWindow : adv::GenerationWindow {
    // SaveSettings dereferences this, so it must be set before the generation can save. SetUp
    // points it at the fixture's owner.
    adv::RecordOwner* owner = nullptr;
    std::string settingsFile;
    int departureRunways = 1, arrivalRunways = 1;
    bool chatterChanged = false;
    int chatterSaves = 0;
    // Each entry is {name, file}. With selected = 1 the callsign step takes "Speedbird"/"FSSPE",
    // which is what beforeWithCallsign(1) rebuilds for the byte comparisons.
    std::vector<adv::Callsign> callsigns{{"Air Canada", "FSAIR"}, {"Speedbird", "FSSPE"}};
    int selected = 1;
    // One entry per FocusControl call, in call order, so a test can check the control of the last
    // refused setting with back().
    std::vector<std::pair<adv::Tab, adv::Control>> focused;
    int settingsSaves = 0;
    // offered keeps the list the generation passed to ChooseModule. choice is the answer, and an
    // empty optional makes the run end as Cancelled.
    std::vector<adv::WriteModule> offered;
    std::optional<std::string> choice;
    std::vector<std::string> work;  // "begin:<caption>", "end"
    // Counts RecordRestored calls. It stays 0 unless a module replaced the record during WriteAdv.
    int restored = 0;

    int DepartureRunwayCount() override { return departureRunways; }
    int ArrivalRunwayCount() override { return arrivalRunways; }
    bool ChatterChanged() override { return chatterChanged; }
    void SaveChatter() override { ++chatterSaves; }
    std::vector<adv::Callsign> Callsigns() override { return callsigns; }
    int SelectedCallsign() override { return selected; }
    void FocusControl(adv::Tab t, adv::Control c) override { focused.emplace_back(t, c); }
    // Writes the owner's record as it is at that moment, so stored() shows what the generation
    // held when it asked for a save. onReplaced also calls this.
    bool SaveSettings() override {
        ++settingsSaves;
        return adv::SaveRecord(settingsFile, owner->record());
    }
    std::optional<std::string> ChooseModule(const std::vector<adv::WriteModule>& m) override {
        offered = m;
        return choice;
    }
    void BeginWork(const std::string& caption) override { work.push_back("begin:" + caption); }
    void EndWork() override { work.push_back("end"); }
    void RecordRestored() override { ++restored; }
};

// Records every call with whether the adventure file existed when the call came, so a test can see
// that an old adventure was deleted first. WriteBatchFile leaves a "<stem>_Compile.Bat" beside the
// source for batchFileExists, and Compile writes the adventure file itself.
struct FakeCompile : adv::CompileStep {
    struct Call {
        std::string what, source, adventure;
        bool adventureExisted;
    };
    std::vector<Call> calls;
    void WriteBatchFile(const std::string& s, const std::string& a, const AdventureRecord&) override {
        calls.push_back({"batch", s, a, fs::exists(a)});
        fs::path bat(s);
        krvtest::writeText((bat.parent_path() / (bat.stem().string() + "_Compile.Bat")).string(), "@ECHO OFF\r\n");
    }
    void Compile(const std::string& s, const std::string& a, const AdventureRecord&) override {
        calls.push_back({"compile", s, a, fs::exists(a)});
        krvtest::writeText(a, "compiled");
    }
};

// What the test write module recorded: the record it was handed and the
// plan it read.
struct Recorded {
    AdventureRecord record;
    std::vector<PlanItem> plan;
};
// The test write module's file is the whole record, then an int32 item count, then that many
// PlanItems. For five items the size is sizeof record + 4 + 5 * sizeof(PlanItem). A short file
// fails the expectation and returns a default Recorded. The loop bound stops at the bytes really
// present when count claims more.
Recorded readRecorded(const std::string& path) {
    const std::vector<uint8_t> bytes = krvtest::readFile(path);
    Recorded r;
    EXPECT_GE(bytes.size(), sizeof r.record + 4);
    if (bytes.size() < sizeof r.record + 4) return r;
    std::memcpy(&r.record, bytes.data(), sizeof r.record);
    int32_t count = 0;
    std::memcpy(&count, bytes.data() + sizeof r.record, 4);
    EXPECT_EQ(bytes.size(), sizeof r.record + 4 + size_t(count) * sizeof(PlanItem));
    for (int32_t i = 0; i < count && bytes.size() >= sizeof r.record + 4 + size_t(i + 1) * sizeof(PlanItem); ++i) {
        PlanItem p;
        std::memcpy(&p, bytes.data() + sizeof r.record + 4 + size_t(i) * sizeof p, sizeof p);
        r.plan.push_back(p);
    }
    return r;
}

class Generation : public ::testing::Test {
protected:
    void SetUp() override {
        needApp();
        needPlanStore();
        // The first and last items are of type 4, which passes the airport check (see the
        // GenerationChecks cases). Their altitudes 100 and 200 equal input.depElevation and
        // input.arrElevation set below.
        setPlan({4, 11, 3, 12, 4}, {100, 8000, 8000, 8000, 200});
        settingsFile = dir.file("Rome.ini");
        // The file does not exist yet and the result is not checked. The SaveRecord at the end of
        // SetUp creates it from the record.
        adv::LoadRecord(settingsFile, record);
        // Equal to input.windowHandle, so the record handed to the module differs from before only
        // in the callsign fields.
        record.WindowHandle = 77;
        window.owner = &owner;
        window.settingsFile = settingsFile;
        window.choice = module("writer");
        // A record replaced during WriteAdv is saved at once. The module-sends test relies on this
        // to see "SENT" in the file during the call.
        owner.onReplaced = [this] { window.SaveSettings(); };
        input.depElevation = 100;
        input.arrElevation = 200;
        input.windowHandle = 77;
        input.planFolder = dir.path().string();
        // The spaces are there to be trimmed. AdventurePath ignores them, so the expected
        // adventure path is dir.file("out/Rome.ADV").
        input.outputFolder = "  " + dir.file("out") + "  ";
        input.moduleList = dir.file("AdvPlugs.Ini");
        fs::create_directories(dir.path() / "out");
        krv::Profile list(input.moduleList);
        // Entries are "path,description" under [Modules]. Key 0 is the writer and key 1 is the
        // module without a spec, so offered has two entries.
        list.writeString("Modules", "0", module("writer") + ",Test writer");
        list.writeString("Modules", "1", module("nospec") + ",Without spec");
        ASSERT_TRUE(adv::SaveRecord(settingsFile, record));
        // The snapshot is taken after the save, so before also equals what stored() returns until
        // a run changes it.
        before = record;
    }
    void TearDown() override { duringWrite = nullptr; }

    adv::GenerationResult run() { return adv::GenerateAdventure(owner, window, compile, input); }
    // Adds a path to boxes.fileAnswers for the save dialog to return. A run without an added path
    // gets no answer from its dialog.
    void answerSave(const std::string& name) {
        FileDialogAnswer a;
        a.path = QString::fromStdString(dir.file(name));
        boxes.fileAnswers.push_back(a);
    }
    // The record stored in the settings file now.
    AdventureRecord stored() {
        AdventureRecord r;
        EXPECT_TRUE(adv::LoadRecord(settingsFile, r));
        return r;
    }
    // BEFORE with the callsign fields of callsign INDEX.
    AdventureRecord beforeWithCallsign(int index) {
        AdventureRecord r = before;
        r.CallsignIndex = index;
        adv::SetFieldText(r.CallsignWav, window.callsigns[size_t(index)].file);
        adv::SetFieldText(r.CallsignName, window.callsigns[size_t(index)].name.substr(0, 30));
        return r;
    }
    // Looks only in the top level of the temporary folder, where the sources and the fake batch
    // files are written.
    bool batchFileExists() {
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (e.path().filename().string().find("_Compile.Bat") != std::string::npos) return true;
        return false;
    }

    krvtest::TempDir dir;
    DialogRecorder boxes;
    AdventureRecord record;
    AdventureRecord before;
    adv::RecordOwner owner{record};
    FakeWindow window;
    FakeCompile compile;
    adv::GenerationInput input;
    std::string settingsFile;
};

// The table shows two rules. The plan needs an item between the first and the last. Items of types
// 11 and 12 count for that only when the TOC/BOD flag is on: {4,11,4} passes with it and fails
// without it, and {4,4} and the empty plan fail either way. The last item must be of type 4. A
// trailing 12 is not skipped, so {4,3,12} fails even with the flag.
TEST(GenerationChecks, LegCountAndLastItem) {
    needPlanStore();
    const std::string tooFew = "Invalid flight Plan. Needs at least one leg between\rdeparture and destination";
    const std::string notAirport = "Invalid flight Plan. Last waypoint must be airport type";
    struct Case {
        std::vector<int> types;
        bool tocBod;
        std::string expected;  // "" passes
    } cases[] = {
        {{4, 11, 12, 4}, false, tooFew},
        {{4, 11, 12, 4}, true, ""},
        {{4, 11, 4}, false, tooFew},
        {{4, 11, 4}, true, ""},
        {{4, 4}, true, tooFew},
        {{}, true, tooFew},
        {{4, 3, 4}, false, ""},
        {{4, 3, 9, 4}, false, ""},
        {{4, 3, 3}, false, notAirport},
        {{4, 11, 3, 12, 3}, true, notAirport},
        {{4, 3, 12}, true, notAirport},
    };
    for (const Case& c : cases) {
        setPlan(c.types);
        AdventureRecord r;
        adv::ResetRecord(r);
        // The other case sets a different flag instead of none, so only the TOC/BOD bit differs
        // between the two.
        r.Flags = c.tocBod ? ADV_FLAG_TOC_BOD : ADV_FLAG_COMPILE_ON_SAVE;
        const auto problem = adv::CheckPlan(r);
        // value_or("") turns "no problem" into the empty expected text of the passing cases.
        EXPECT_EQ(problem.value_or(""), c.expected) << ::testing::PrintToString(c.types) << " tocbod " << c.tocBod;
    }
}

// The order of checks is shown by cases that break two rules. Speeds are checked before runways,
// departure runways before arrival runways, and altitudes last. Equal approach speeds already
// fail, but equal altitudes pass. The default limits read from the messages are a minimum of 3000
// and a maximum of 6000. The departure-minimum text uses "\n" where all the others use "\r".
TEST(GenerationChecks, SettingChecksInOrderWithTheirControls) {
    using adv::Control;
    using adv::Tab;
    struct Case {
        const char* what;
        std::function<void(AdventureRecord&, int& dep, int& arr, int& depRwy, int& arrRwy)> change;
        std::string text;  // "" passes
        Tab tab;
        Control control;
    } cases[] = {
        {"defaults", [](auto&, int&, int&, int&, int&) {}, "", Tab::Flags, Control::DepMinAlt},
        {"equal speeds", [](AdventureRecord& r, int&, int&, int&, int&) { r.MinApproachSpeed = r.MaxApproachSpeed = 180; },
         "Minimum approach speed is greater than maximum\rCurrent min. speed = 180, Current max. Speed = 180",
         Tab::Aircraft, Control::MinApproachSpeed},
        {"speeds before runways",
         [](AdventureRecord& r, int&, int&, int& d, int&) {
             r.MinApproachSpeed = 200;
             r.MaxApproachSpeed = 150;
             d = 0;
         },
         "Minimum approach speed is greater than maximum\rCurrent min. speed = 200, Current max. Speed = 150",
         Tab::Aircraft, Control::MinApproachSpeed},
        {"no departure runway", [](AdventureRecord&, int&, int&, int& d, int& a) { d = a = 0; },
         "You must at least add a departure runway", Tab::Runways, Control::DepartureRunways},
        {"no arrival runway", [](AdventureRecord&, int&, int&, int&, int& a) { a = 0; },
         "You must at least add an arrival runway", Tab::Runways, Control::ArrivalRunways},
        {"departure at the minimum", [](AdventureRecord&, int& dep, int&, int&, int&) { dep = 3000; }, "", Tab::Flags,
         Control::DepMinAlt},
        {"departure above the minimum", [](AdventureRecord&, int& dep, int&, int&, int&) { dep = 3001; },
         "Minimum departure altitude is too low\nCurrent Departure Altitude = 3001, Current Minimum Altitude = 3000",
         Tab::Altitudes, Control::DepMinAlt},
        {"departure above the maximum",
         [](AdventureRecord& r, int& dep, int&, int&, int&) {
             // A departure of 6500 is under the raised minimum of 9000 but above the maximum of
             // 6000. The maximum error is reported, not "minimum greater than maximum" (9000 >
             // 6000), so the departure-against-maximum check comes before the min/max check.
             r.DepMinAlt = 9000;
             dep = 6500;
         },
         "Maximum departure altitude is too low\rCurrent Departure Altitude = 6500, Current Maximum Altitude = 6000",
         Tab::Altitudes, Control::DepMaxAlt},
        {"arrival above the minimum", [](AdventureRecord&, int&, int& arr, int&, int&) { arr = 3001; },
         "Minimum arrival altitude is too low\rCurrent Arrival Altitude = 3001, Current Minimum Altitude = 3000",
         Tab::Altitudes, Control::ArrMinAlt},
        {"departure minimum above maximum", [](AdventureRecord& r, int&, int&, int&, int&) { r.DepMinAlt = 6010; },
         "Minimum departure altitude is greater than maximum\rCurrent min. = 6010, Current max. = 6000",
         Tab::Altitudes, Control::DepMinAlt},
        {"arrival minimum above maximum", [](AdventureRecord& r, int&, int&, int&, int&) { r.ArrMinAlt = 6010; },
         "Minimum arrival altitude is greater than maximum\rCurrent min. = 6010, Current max. = 6000", Tab::Altitudes,
         Control::ArrMinAlt},
        {"arrival above missed approach",
         [](AdventureRecord& r, int&, int& arr, int&, int&) {
             // The missed approach altitude must be greater than the arrival altitude, and 2000
             // against 2500 fails.
             r.MissedApproachAlt = 2000;
             arr = 2500;
         },
         "Missed Approach altitude must be greater than Arrival altitude\rArrival Altitude = 2500, current Missed "
         "Approach Altitude = 2000",
         Tab::Altitudes, Control::MissedApproachAlt},
        {"equal altitudes everywhere",
         [](AdventureRecord& r, int& dep, int& arr, int&, int&) {
             r.DepMinAlt = r.DepMaxAlt = r.ArrMinAlt = r.ArrMaxAlt = r.MissedApproachAlt = 4000;
             dep = arr = 4000;
         },
         "", Tab::Flags, Control::DepMinAlt},
    };
    for (const Case& c : cases) {
        AdventureRecord r;
        adv::ResetRecord(r);
        // With the defaults, elevations of 0 and one departure and two arrival runways, every
        // limit holds. Each case changes only what it tests.
        int dep = 0, arr = 0, depRwy = 1, arrRwy = 2;
        c.change(r, dep, arr, depRwy, arrRwy);
        const auto problem = adv::CheckSettings(r, dep, arr, depRwy, arrRwy);
        if (c.text.empty()) {
            // googletest evaluates the streamed message only when the expectation fails, that is
            // only when problem holds a value, so problem->text is never read from an empty
            // optional.
            EXPECT_FALSE(problem) << c.what << ": " << problem->text;
            continue;
        }
        // An ASSERT inside the loop ends the whole test, so the cases after a missing problem are
        // not run.
        ASSERT_TRUE(problem) << c.what;
        EXPECT_EQ(problem->text, c.text) << c.what;
        EXPECT_EQ(problem->tab, c.tab) << c.what;
        EXPECT_EQ(problem->control, c.control) << c.what;
    }
}

TEST(GenerationChecks, ElevationsAndAdventurePath) {
    needPlanStore();
    // PlanElevations takes the altitudes of the first and the last item and rounds half to even:
    // 2999.5 and 3000.5 both give 3000. The middle altitude of 12000 plays no part.
    setPlan({4, 3, 4}, {2999.5, 12000, 3000.5});
    int dep = -1, arr = -1;
    adv::PlanElevations(dep, arr);
    EXPECT_EQ(dep, 3000);  // halves to even
    EXPECT_EQ(arr, 3000);
    PlanClear();
    // An empty plan gives 0 for both.
    adv::PlanElevations(dep, arr);
    EXPECT_EQ(dep, 0);
    EXPECT_EQ(arr, 0);

    // The folder is trimmed and may end in "/". The source's extension is replaced by ".ADV", or
    // added when there is none. An empty folder puts the adventure beside the source.
    EXPECT_EQ(adv::AdventurePath(" /fs/ADV ", "/src/Rome.apl"), "/fs/ADV/Rome.ADV");
    EXPECT_EQ(adv::AdventurePath("/fs/ADV/", "/src/Rome"), "/fs/ADV/Rome.ADV");
    EXPECT_EQ(adv::AdventurePath("", "/src/Rome.apl"), "/src/Rome.ADV");
}

TEST(GenerationChecks, InputFromTheProgramSettings) {
    needPlanStore();
    // The elevations 512.4 and 87.6 round to 512 and 88 in the input.
    setPlan({4, 3, 4}, {512.4, 9000, 87.6});
    krvtest::TempDir program;
    fs::create_directories(program.path() / "SYSTEM");
    // The list file is written in upper case with a [MODULES] section and CRLF line ends, so
    // reading it must accept any case.
    krvtest::writeText((program.path() / "SYSTEM" / "ADVPLUGS.INI").string(), "[MODULES]\r\n0=/m/a.so,A\r\n");
    SetProgramFolder(program.path().string());
    ASSERT_TRUE(settings::WriteString("PlanPath", "/plans/"));
    ASSERT_TRUE(krv::Settings::Instance().writeString(adv::kToolKey, adv::kOutputFolderValue, "/fs/ADV"));
    const adv::GenerationInput in = adv::ProgramGenerationInput(5);
    // Reset straight after building the input, before any ASSERT below can return from the test.
    SetProgramFolder("");
    EXPECT_EQ(in.depElevation, 512);
    EXPECT_EQ(in.arrElevation, 88);
    EXPECT_EQ(in.windowHandle, 5);
    EXPECT_EQ(in.planFolder, "/plans/");
    EXPECT_EQ(in.outputFolder, "/fs/ADV");
    const auto modules = adv::ReadWriteModules(in.moduleList);
    ASSERT_EQ(modules.size(), 1u);  // the list the first run wrote, whatever its case
    EXPECT_EQ(modules[0].path, "/m/a.so");
}

// On the main path the module list is offered, the save dialog takes the module's filter and
// extension, the module reads the record and the plan, the batch file is handed over, and with
// compilation off a notice is shown. The record and the settings file then return to before plus
// the callsign.
TEST_F(Generation, WrittenSourceGoesToTheCompileStepAndEverythingIsSetBack) {
    answerSave("Rome.TAS");
    const adv::GenerationResult r = run();
    EXPECT_EQ(r.outcome, adv::Outcome::Written);

    // The module list and the save dialog with the module's filter.
    ASSERT_EQ(window.offered.size(), 2u);
    EXPECT_EQ(window.offered[0].description, "Test writer");
    ASSERT_EQ(boxes.fileDialogs.size(), 1u);
    // The dialog opens in input.planFolder, which is the temporary folder.
    const FileDialogOptions& dlg = boxes.fileDialogs[0].options;
    EXPECT_EQ(dlg.title, "Save adventure source as");
    EXPECT_EQ(dlg.filter, "Test adventure sources|*.TAS|All files|*.*");
    EXPECT_EQ(dlg.defaultExt, "TAS");
    EXPECT_EQ(dlg.folder.toStdString(), dir.path().string());
    EXPECT_TRUE(dlg.overwritePrompt);
    EXPECT_EQ(boxes.fileDialogs[0].kind, DialogKind::SaveFile);

    // The module got the live record with the callsign and window handle,
    // and read the whole plan from the engine.
    const Recorded got = readRecorded(dir.file("Rome.TAS"));
    // The module saw the live record with only the callsign changed, because SetUp set
    // WindowHandle to the input's handle.
    EXPECT_EQ(bytesOf(got.record), bytesOf(beforeWithCallsign(1)));
    ASSERT_EQ(got.plan.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        PlanItem p;
        // Compared with the engine's own items, so all five plan items reached the module byte for
        // byte.
        PlanGetItem(&p, i);
        EXPECT_EQ(bytesOf(&got.plan[size_t(i)], sizeof p), bytesOf(&p, sizeof p)) << i;
    }

    // The batch file is handed over; compilation is off, so the notice.
    ASSERT_EQ(compile.calls.size(), 1u);
    EXPECT_EQ(compile.calls[0].what, "batch");
    EXPECT_EQ(compile.calls[0].source, dir.file("Rome.TAS"));
    EXPECT_EQ(compile.calls[0].adventure, dir.file("out/Rome.ADV"));
    // The only box is the Information notice, because compilation is switched off in the record's
    // flags.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::Information);
    EXPECT_TRUE(boxes.boxes[0].text.startsWith(QString::fromStdString("Adventure source saved as " + dir.file("Rome.TAS") +
                                                                      "\n(Compilation switched off).")))
        << boxes.boxes[0].text.toStdString();
    // The work caption opens before the module runs and is closed again by the end of the run.
    EXPECT_EQ(window.work, (std::vector<std::string>{"begin:Creating adventure source code...", "end"}));

    // The module's changes are gone; the callsign stays, in the record and
    // in the settings file.
    EXPECT_EQ(bytesOf(record), bytesOf(beforeWithCallsign(1)));
    EXPECT_EQ(bytesOf(stored()), bytesOf(beforeWithCallsign(1)));
    // A single save comes from the callsign step; restored stays 0 because no message replaced the
    // record.
    EXPECT_EQ(window.settingsSaves, 1);
    EXPECT_EQ(window.restored, 0);
}

TEST_F(Generation, RefusedPlanStopsBeforeAnythingElse) {
    // The plan ends in type 3, so it fails the last-item check.
    setPlan({4, 3, 9, 3}, {100, 0, 0, 200});  // ends in a VOR
    // Although the chatter list has changed, no chatter question appears: the plan is checked
    // before that question, and the run stops before any module choice or save.
    window.chatterChanged = true;
    EXPECT_EQ(run().outcome, adv::Outcome::Refused);
    EXPECT_EQ(boxes.boxTexts(), QStringList{"Invalid flight Plan. Last waypoint must be airport type"});
    EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(window.offered.empty());
    EXPECT_EQ(window.settingsSaves, 0);
    EXPECT_EQ(bytesOf(record), bytesOf(before));
    EXPECT_EQ(bytesOf(stored()), bytesOf(before));
}

// The chatter question comes first, and Yes saves the list. Then the speed check fails and focuses
// its control without saving the settings. The queued answers are used in order across the three
// runs below.
TEST_F(Generation, RefusedSettingFocusesItsControlAfterTheChatterQuestion) {
    window.chatterChanged = true;
    boxes.boxAnswers.push_back(QMessageBox::Yes);
    // Equal speeds count as "minimum greater than maximum".
    record.MinApproachSpeed = record.MaxApproachSpeed = 200;
    // Taken again because the record changed after SetUp.
    before = record;
    EXPECT_EQ(run().outcome, adv::Outcome::Refused);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::Question);
    EXPECT_EQ(boxes.boxes[0].text,
              "ATC Chatter combination file has changed.\nSave it and set it for use with current adventure?");
    EXPECT_EQ(window.chatterSaves, 1);
    EXPECT_TRUE(boxes.boxes[1].text.startsWith("Minimum approach speed is greater than maximum"));
    ASSERT_EQ(window.focused.size(), 1u);
    EXPECT_EQ(window.focused[0], std::make_pair(adv::Tab::Aircraft, adv::Control::MinApproachSpeed));
    EXPECT_EQ(window.settingsSaves, 0);
    EXPECT_EQ(bytesOf(record), bytesOf(before));

    // Answering No leaves the chatter list unsaved; a departure 1 foot above
    // the minimum fails with its own message.
    record.MinApproachSpeed = 160;
    input.depElevation = 3001;
    boxes.boxAnswers.push_back(QMessageBox::No);
    EXPECT_EQ(run().outcome, adv::Outcome::Refused);
    // Still 1: the No answer did not save the chatter list.
    EXPECT_EQ(window.chatterSaves, 1);
    EXPECT_EQ(boxes.boxes.back().text.toStdString(),
              "Minimum departure altitude is too low\nCurrent Departure Altitude = 3001, Current Minimum Altitude = 3000");
    EXPECT_EQ(window.focused.back(), std::make_pair(adv::Tab::Altitudes, adv::Control::DepMinAlt));

    // At exactly the minimum it passes on to the module choice.
    input.depElevation = 3000;
    window.chatterChanged = false;
    // With no module chosen, reaching the choice shows that a departure exactly at the minimum
    // passed every check.
    window.choice.reset();
    EXPECT_EQ(run().outcome, adv::Outcome::Cancelled);
    EXPECT_EQ(window.offered.size(), 2u);
}

TEST_F(Generation, CallsignChoice) {
    struct Case {
        int selected;
        int expected;
    } cases[] = {{-1, 0}, {7, 0}, {1, 1}, {2, 2}};
    // A third entry makes index 2 valid and its name longer than the 30 characters the record
    // keeps.
    window.callsigns.push_back({"A description far longer than thirty characters", "FSLONG"});
    window.choice.reset();  // stop at the module choice
    for (const Case& c : cases) {
        window.selected = c.selected;
        EXPECT_EQ(run().outcome, adv::Outcome::Cancelled);
        const int index = c.expected;
        EXPECT_EQ(copyOf(record.CallsignIndex), index) << c.selected;
        EXPECT_EQ(adv::FieldText(record.CallsignWav), window.callsigns[size_t(index)].file);
        EXPECT_EQ(adv::FieldText(record.CallsignName), window.callsigns[size_t(index)].name.substr(0, 30));
        // The settings file already holds the callsign, so the callsign step saves before the
        // module choice that cancels the run.
        EXPECT_EQ(bytesOf(stored()), bytesOf(record)) << c.selected;
    }
    // The last case cut the name to its first 30 characters, trailing space included.
    EXPECT_EQ(adv::FieldText(record.CallsignName), "A description far longer than ");
    // An empty list leaves the callsign fields as they are.
    window.callsigns.clear();
    const std::vector<uint8_t> now = bytesOf(record);
    EXPECT_EQ(run().outcome, adv::Outcome::Cancelled);
    EXPECT_EQ(bytesOf(record), now);
}

TEST_F(Generation, ModuleResultsAndLoadFailures) {
    // 2: the command ends silently, without a batch file.
    answerSave("Rome_stop.TAS");
    EXPECT_EQ(run().outcome, adv::Outcome::ModuleStopped);
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxTexts().join("|").toStdString();
    EXPECT_TRUE(compile.calls.empty());
    EXPECT_FALSE(batchFileExists());
    EXPECT_EQ(bytesOf(record), bytesOf(beforeWithCallsign(1)));
    EXPECT_EQ(bytesOf(stored()), bytesOf(beforeWithCallsign(1)));
    // The work caption is closed even when the module stops the command.
    EXPECT_EQ(window.work.back(), "end");

    // 7: the module's failure.
    answerSave("Rome_fail.TAS");
    EXPECT_EQ(run().outcome, adv::Outcome::ModuleFailed);
    // A failure shows the module's error and then the general "Can't save" box.
    EXPECT_EQ(boxes.boxTexts(), (QStringList{QString::fromStdString("Error detected from " + module("writer")),
                                             "Can't save adventure source"}));
    EXPECT_TRUE(compile.calls.empty());
    EXPECT_EQ(bytesOf(record), bytesOf(beforeWithCallsign(1)));

    // A library that is not there: the default filter, then the load error.
    boxes.boxes.clear();
    // Without a library no spec can be read, so the save dialog falls back to the APL filter. The
    // load error shows error number 2 and the system text for it.
    window.choice = dir.file("gone.so");
    answerSave("Rome.APL");
    EXPECT_EQ(run().outcome, adv::Outcome::NotLoaded);
    EXPECT_EQ(boxes.fileDialogs.back().options.filter, "Adventure Source Files (*.APL)|*.APL|All files (*.*)|*.*");
    EXPECT_EQ(boxes.fileDialogs.back().options.defaultExt, "APL");
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text.toStdString(),
              "Error. Can't load " + dir.file("gone.so") + ".\nWIN32 Error #2\n(" + SysErrorMessage(2) + ")");
    EXPECT_EQ(boxes.boxes[1].text, "Can't save adventure source");

    // A library without WriteAdv (its filter is still used).
    boxes.boxes.clear();
    // The filter still comes from this library's spec, so the spec is read before WriteAdv is
    // looked up. No source file is written.
    window.choice = module("nowrite");
    answerSave("Rome.TAS");
    EXPECT_EQ(run().outcome, adv::Outcome::NotLoaded);
    EXPECT_EQ(boxes.fileDialogs.back().options.defaultExt, "TAS");
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_TRUE(boxes.boxes[0].text.startsWith(
        QString::fromStdString("Error. Can't load " + module("nowrite") + "\nFunction WriteAdv() not found\nWIN32 Error #")));
    EXPECT_FALSE(fs::exists(dir.file("Rome.TAS")));

    // A module without GetAdventureModuleSpec writes under the default filter.
    boxes.boxes.clear();
    // A library without a spec still writes, and its source holds all five plan items.
    window.choice = module("nospec");
    answerSave("Rome.APL");
    EXPECT_EQ(run().outcome, adv::Outcome::Written);
    EXPECT_EQ(boxes.fileDialogs.back().options.defaultExt, "APL");
    EXPECT_EQ(readRecorded(dir.file("Rome.APL")).plan.size(), 5u);

    // Cancelling the save dialog ends the command before the module.
    const size_t dialogs = boxes.fileDialogs.size();
    EXPECT_EQ(run().outcome, adv::Outcome::Cancelled);
    EXPECT_EQ(boxes.fileDialogs.size(), dialogs + 1);
    EXPECT_EQ(bytesOf(record), bytesOf(beforeWithCallsign(1)));
    EXPECT_EQ(bytesOf(stored()), bytesOf(beforeWithCallsign(1)));
}

// With compilation on, the batch file is written and then the compiler is called. The old
// adventure is deleted before the compile. A briefing "<stem>.brf" beside the source is copied to
// the output folder. No notice box appears, and the result carries the adventure path.
TEST_F(Generation, CompileSwitchOnRunsTheCompilerAndCopiesTheBriefing) {
    record.Flags = ADV_FLAG_COMPILE_ON_SAVE | ADV_FLAG_TOC_BOD;
    before = record;
    krvtest::writeText(dir.file("out/Rome.ADV"), "old adventure");
    krvtest::writeText(dir.file("Rome.brf"), "briefing");
    answerSave("Rome.TAS");
    const adv::GenerationResult r = run();
    EXPECT_EQ(r.outcome, adv::Outcome::Written);
    EXPECT_EQ(r.adventurePath, dir.file("out/Rome.ADV"));
    ASSERT_EQ(compile.calls.size(), 2u);
    EXPECT_EQ(compile.calls[0].what, "batch");
    EXPECT_EQ(compile.calls[1].what, "compile");
    EXPECT_FALSE(compile.calls[1].adventureExisted);  // the old one was deleted first
    EXPECT_EQ(krvtest::readText(dir.file("out/Rome.brf")), "briefing");
    EXPECT_TRUE(boxes.boxes.empty());
}

// A module may send the record back by window message while WriteAdv runs. A COPYDATA shorter than
// the record is answered with 0 and changes nothing, so the format stays FS98. The whole record is
// answered with 1 and is taken at once: the format reads FS2002 and the file holds "SENT". After
// the call the record, the controls and the file are set back.
TEST_F(Generation, RecordsAModuleSendsAreTakenDuringTheCallAndSetBackAfter) {
    AdventureRecord sent;
    adv::ResetRecord(sent);
    adv::SetFieldText(sent.AircraftId, "SENT");
    sent.OutputFormat = ADV_FS2002;
    const QByteArray whole(reinterpret_cast<const char*>(&sent), sizeof sent);
    std::vector<std::optional<int64_t>> answers;
    std::string storedDuring;
    // Without Listen the owner would not answer the messages sent below.
    owner.Listen();
    duringWrite = [&](AdventureRecord* live) {
        // The module is handed a pointer to the live record, not to a copy.
        EXPECT_EQ(live, &record);
        answers.push_back(SendWindowMessage(ADV_WINDOW_CLASS, {ADV_WM_COPYDATA, 0, 0, whole.left(1000)}));
        answers.push_back(SendWindowMessage(ADV_WINDOW_CLASS, {ADV_WM_OUTPUT_FORMAT, 0, 0, {}}));
        answers.push_back(SendWindowMessage(ADV_WINDOW_CLASS, {ADV_WM_COPYDATA, 0, 0, whole}));
        answers.push_back(SendWindowMessage(ADV_WINDOW_CLASS, {ADV_WM_OUTPUT_FORMAT, 0, 0, {}}));
        // stored() here reads the file that onReplaced saved during the call.
        storedDuring = adv::FieldText(stored().AircraftId);
    };
    answerSave("Rome.TAS");
    EXPECT_EQ(run().outcome, adv::Outcome::Written);
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(answers[0], 0);
    EXPECT_EQ(answers[1], ADV_FS98);
    EXPECT_EQ(answers[2], 1);
    EXPECT_EQ(answers[3], ADV_FS2002);
    EXPECT_EQ(storedDuring, "SENT");  // the window saved what came in
    // Afterwards the record, the controls and the file are back.
    EXPECT_EQ(window.restored, 1);
    EXPECT_EQ(bytesOf(record), bytesOf(beforeWithCallsign(1)));
    EXPECT_EQ(bytesOf(stored()), bytesOf(beforeWithCallsign(1)));
}

}  // namespace
