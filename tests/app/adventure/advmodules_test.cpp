// Modules and compilation of the adventure maker: the batch file and the
// command line of the compiler, the compiler run in its output window (the
// "error" rule, the copy, the time limit), the module lists and their
// dialogs, the weather set-up, and the whole road from a routed plan to a
// compiled adventure with our write modules and the compiler.
#include "advcompile.h"
#include "advfixture.h"
#include "advmodulehooks.h"
#include "advmodulelists.h"
#include "advweather.h"
#include "packedcopy.h"
#include "plan/planfile.h"
#include "profile.h"
#include "settings.h"
#include "shell/dialoghooks.h"
#include "shell/programpaths.h"
#include "shell/settingstable.h"
#include "testsupport.h"
#include "tfrmadvmain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include "../../../outside/kvweath/kvweather.h"

#include <cstdlib>
#include <filesystem>

namespace {

using namespace advtest;
namespace fs = std::filesystem;

// Saves a PNG of the widget only when KRV_SCREENSHOTS names a folder; otherwise it does nothing.
void shot(QWidget& w, const std::string& name) {
    if (const char* dir = std::getenv("KRV_SCREENSHOTS")) {
        fs::create_directories(dir);
        w.grab().save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
    }
}

// A stand-in compiler: a script named aplc32 in FOLDER with BODY.
std::string fakeCompiler(const std::string& folder, const std::string& body) {
    // The script is written as aplc32 in FOLDER and made executable for its owner. The returned
    // WAPLC32.EXE path does not exist: CompilerProgram maps it to the console program in the same
    // folder.
    const std::string path = folder + "/aplc32";
    krvtest::writeText(path, "#!/bin/sh\n" + body);
    fs::permissions(path, fs::perms::owner_all);
    return folder + "/WAPLC32.EXE";
}

// The compiler path is trimmed and unquoted. The compiler's drive and folder are lowercased ("c:",
// "\aplc32"), while the source's drive and folder keep their case. The switch is followed by two
// spaces, and every line ends in CRLF.
TEST(AdvCompileText, BatchFileOfTheExampleByteForByte) {
    const std::string text =
        adv::BatchFileText(" \"C:\\APLC32\\WAPLC32.EXE\" ", ADV_FS98, "D:\\Adv\\Rome.apl", "E:\\FS98\\ADV\\Rome.ADV");
    EXPECT_EQ(text,
              "@ECHO OFF\r\n"
              "c:\r\n"
              "CD \"\\aplc32\"\r\n"
              "aplc32.exe -98  \"D:\\Adv\\Rome.apl\" \"E:\\FS98\\ADV\\Rome.ADV\"\r\n"
              "D:\r\n"
              "CD \"\\Adv\"\r\n");
    // The whole command line is lowercased, the quoted paths included.
    EXPECT_EQ(adv::CommandLineText("C:\\APLC32\\WAPLC32.EXE", ADV_FS98, "D:\\Adv\\Rome.apl", "E:\\FS98\\ADV\\Rome.ADV"),
              "c:\\aplc32\\aplc32.exe -98  \"d:\\adv\\rome.apl\" \"e:\\fs98\\adv\\rome.adv\"");
    // The source's extension is replaced by "_Compile.Bat" in the same folder.
    EXPECT_EQ(adv::BatchFilePath("/plans/Rome.apl"), "/plans/Rome_Compile.Bat");
}

TEST(AdvCompileText, SwitchesAndHostPaths) {
    // Output formats 0 to 3 map to these compiler switches.
    const std::pair<int, const char*> switches[] = {{0, "-95"}, {1, "-98"}, {2, "-2000"}, {3, "-2002"}};
    for (auto [format, sw] : switches) EXPECT_EQ(adv::CompileSwitch(format), sw);
    // A host path has no drive: its drive lines stay empty, folders keep "/".
    EXPECT_EQ(adv::BatchFileText("/opt/aplc/WAPLC32.EXE", ADV_FS2002, "/home/p/Rome.apl", "/sim/ADV/Rome.ADV"),
              "@ECHO OFF\r\n\r\nCD \"/opt/aplc\"\r\naplc32.exe -2002  \"/home/p/Rome.apl\" \"/sim/ADV/Rome.ADV\"\r\n"
              "\r\nCD \"/home/p\"\r\n");
    // A compiler in a root folder changes to the root.
    EXPECT_NE(adv::BatchFileText("C:\\WAPLC32.EXE", ADV_FS98, "D:\\Rome.apl", "x").find("CD \"\\\"\r\n"),
              std::string::npos);
}

// Surrounding quotes are dropped and the folder is matched in any case ("APLC" finds "Aplc"). Once
// APLC32.EXE exists it wins over the bare aplc32.
TEST(AdvCompileText, CompilerProgramIsTheConsoleOneFoundInAnyCase) {
    krvtest::TempDir tmp;
    fs::create_directories(tmp.file("Aplc"));
    krvtest::writeText(tmp.file("Aplc/aplc32"), "");
    EXPECT_EQ(adv::CompilerProgram(tmp.file("Aplc") + "/WAPLC32.EXE"), tmp.file("Aplc/aplc32"));
    EXPECT_EQ(adv::CompilerProgram("\"" + tmp.file("APLC") + "/waplc32.exe\""), tmp.file("Aplc/aplc32"));
    krvtest::writeText(tmp.file("Aplc/APLC32.EXE"), "");
    EXPECT_EQ(adv::CompilerProgram(tmp.file("Aplc") + "/WAPLC32.EXE"), tmp.file("Aplc/APLC32.EXE"));
}

// Any line containing "error" in any case counts, even inside a word such as "noterrors". An empty
// output has no error.
TEST(AdvCompileText, AnyErrorInAnyCaseCounts) {
    const std::pair<QStringList, bool> cases[] = {
        {{"compiled", "done"}, false},
        {{"ok", "Error in line 3"}, true},
        {{"x(1): error: y"}, true},
        {{"3 ERRORS"}, true},
        {{"noterrors"}, true},
        {{}, false},
    };
    for (const auto& [lines, expected] : cases) EXPECT_EQ(adv::OutputHasError(lines), expected) << lines.join('|').toStdString();
}

// The compile step with stand-in compilers.
class AdvCompileRun : public ::testing::Test {
protected:
    // FS2000 in the record makes the switch "-2000" in the recorded arguments. The source has its
    // own folder, so the compiled file beside it is not the adventure.
    void SetUp() override {
        needApp();
        source = tmp.file("src") + "/Rome.apl";
        fs::create_directories(tmp.file("src"));
        fs::create_directories(tmp.file("out"));
        krvtest::writeText(source, "ADVENTURE \"x\"\n");
        adventure = tmp.file("out") + "/Rome.ADV";
        adv::ResetRecord(record);
        record.OutputFormat = ADV_FS2000;
        // Runs after the compiler has finished and captures the output window's state for the
        // checks.
        step.afterRun = [this](TfrmAplcOutput& w) {
            cancelEnabled = w.btnCancel->isEnabled();
            running = w.Running();
            text = w.memOutput->toPlainText();
            shot(w, shotName);
        };
    }
    krvtest::TempDir tmp;
    std::string source, adventure;
    AdventureRecord record;
    adv::AplcCompileStep step;
    bool cancelEnabled = false, running = true;
    QString text;
    std::string shotName = "aplc_output";
};

TEST_F(AdvCompileRun, CleanRunCopiesTheCompiledFile) {
    // The script records its arguments and writes the compiled file.
    const std::string compiler = fakeCompiler(
        tmp.path().string(), "printf '%s\\n' \"$@\" > " + tmp.file("args") + "\necho compiling\necho adv > \"${2%.apl}.adv\"\n");
    step.compilerPath = [&] { return compiler; };
    step.limitMs = 0;
    krvtest::writeText(adventure, "old");
    krvtest::writeText(tmp.file("src/Rome.adv"), "stale");
    step.Compile(source, adventure, record);
    EXPECT_EQ(krvtest::readText(tmp.file("args")), "-2000\n" + source + "\n" + adventure + "\n");
    EXPECT_TRUE(step.lastCopied);
    EXPECT_EQ(krvtest::readText(adventure), "adv\n");
    EXPECT_TRUE(cancelEnabled);
    EXPECT_FALSE(running);
    // The last five lines of the output are the success report, naming both the compiled file and
    // the copy.
    EXPECT_EQ(step.lastLines.mid(step.lastLines.size() - 5),
              (QStringList{" ", "Compilation seems to have been successful", " ",
                           QString::fromStdString("Compiled file " + tmp.file("src/Rome.adv")),
                           QString::fromStdString("Copied to " + adventure)}));
    EXPECT_TRUE(text.contains("compiling"));
}

TEST_F(AdvCompileRun, ErrorAnywhereInTheOutputPreventsTheCopy) {
    // Each line is written to standard error and contains "error" in some case. Nothing is copied,
    // and since SetUp creates no adventure none exists afterwards.
    for (const char* line : {"Error", "line 3: syntax ERROR", "warnings and errors: 1"}) {
        const std::string compiler =
            fakeCompiler(tmp.path().string(), std::string("echo '") + line + "' >&2\necho adv > \"${2%.apl}.adv\"\n");
        step.compilerPath = [&] { return compiler; };
        step.limitMs = 0;
        step.Compile(source, adventure, record);
        EXPECT_FALSE(step.lastCopied) << line;
        EXPECT_FALSE(fs::exists(adventure)) << line;
        EXPECT_TRUE(text.contains(line)) << "standard error is shown too";
        EXPECT_FALSE(text.contains("Compilation seems"));
    }
}

TEST_F(AdvCompileRun, HangingCompilerIsKilledAfterTheLimitAndTheWindowIsUsable) {
    // exec makes the sleeping program the started process itself, so stopping it ends the whole
    // script.
    const std::string compiler = fakeCompiler(tmp.path().string(), "echo started\nexec sleep 30\n");
    step.compilerPath = [&] { return compiler; };
    step.limitMs = 300;
    shotName = "aplc_output_killed";
    QElapsedTimer clock;
    clock.start();
    step.Compile(source, adventure, record);
    // 300 ms is the only positive limit in these runs. The run takes at least that long but ends
    // well before the 30 s sleep, and the window shows the earlier output and the stop.
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_FALSE(step.lastCopied);
    EXPECT_TRUE(cancelEnabled);
    EXPECT_FALSE(running);
    EXPECT_TRUE(text.contains("started"));
    EXPECT_TRUE(text.contains("was stopped"));
}

TEST_F(AdvCompileRun, MissingCompilerSaysSoAndCopiesNothing) {
    step.compilerPath = [&] { return tmp.file("nowhere") + "/WAPLC32.EXE"; };
    step.limitMs = 0;
    step.Compile(source, adventure, record);
    EXPECT_FALSE(step.lastCopied);
    EXPECT_TRUE(cancelEnabled);
    // An unstartable compiler starts the output with "Can't start" and copies nothing.
    EXPECT_TRUE(text.startsWith("Can't start"));
}

// The batch file is "<stem>_Compile.Bat" beside the source, and it holds BatchFileText for the
// record's output format.
TEST_F(AdvCompileRun, BatchFileGoesBesideTheSource) {
    step.compilerPath = [] { return std::string("/opt/aplc/WAPLC32.EXE"); };
    step.WriteBatchFile(source, adventure, record);
    EXPECT_EQ(krvtest::readText(tmp.file("src/Rome_Compile.Bat")),
              adv::BatchFileText("/opt/aplc/WAPLC32.EXE", ADV_FS2000, source, adventure));
}

// ---- module lists, dialogs and weather ------------------------------------------

class AdvModuleLists : public ::testing::Test {
protected:
    // The program folder has a SYSTEM folder but no list files, so the list and editor tests start
    // from nothing. TearDown clears the program folder for later tests.
    void SetUp() override {
        needApp();
        needPlanStore();
        program = tmp.file("prog") + "/";
        fs::create_directories(program + "SYSTEM");
        SetProgramFolder(program);
        settings::WriteString("ProgramPath", program + "SYSTEM/");
        settings::WriteString("InstalledTo", program);
    }
    void TearDown() override { SetProgramFolder(""); }
    krvtest::TempDir tmp;
    std::string program;
};

// Without a list, two default entries under the given folder are written. An existing list is left
// as it is even when another folder is given. An entry with a third field keeps only its path and
// description.
TEST_F(AdvModuleLists, FirstRunListsAndTheirReading) {
    const std::string list = adv::WriteModuleListPath();
    EXPECT_EQ(list, program + "SYSTEM/AdvPlugs.Ini");
    ASSERT_TRUE(adv::EnsureWriteModuleList(list, program));
    krv::Profile ini(list);
    EXPECT_EQ(ini.readString("Modules", "0"), program + "kvtower.so,RAVive adventure format (version 1.x)");
    EXPECT_EQ(ini.readString("Modules", "1"), program + "kvradar.so,Radar Contact v2 adventure format");
    // An existing list stays as it is.
    ASSERT_TRUE(ini.writeString("Modules", "1", "/x.so,Mine,extra"));
    ASSERT_TRUE(adv::EnsureWriteModuleList(list, "/other/"));
    const auto modules = adv::ReadWriteModules(list);
    ASSERT_EQ(modules.size(), 2u);
    EXPECT_EQ(modules[1].path, "/x.so");
    EXPECT_EQ(modules[1].description, "Mine");

    // The weather list is plain lines of "path,description". A blank line is skipped and a third
    // field is ignored.
    krvtest::writeText(adv::WeatherModuleListPath(), "/a/KVWEATH.so,Default weather dialog\r\n\r\n/b.so,Other,x\n");
    const auto weather = adv::ReadWeatherModules(adv::WeatherModuleListPath());
    ASSERT_EQ(weather.size(), 2u);
    EXPECT_EQ(weather[1].path, "/b.so");
    EXPECT_EQ(weather[1].description, "Other");
}

TEST_F(AdvModuleLists, InstallChecksPathDescriptionAndFileInOrder) {
    const std::string real = tmp.file("mod.so");
    krvtest::writeText(real, "");
    struct Case {
        std::string path, description, box;
        const char* focus;
    };
    // The checks run in this order: the path (quotes and spaces removed, so " \"\" " is empty),
    // then the description (blanks only fail), then the file's existence. The first two move focus
    // to their field.
    const std::vector<Case> cases = {
        {" \"\" ", "Mine", "Path field must not be empty", "edtPath"},
        {real, "   ", "Description field must not be empty\nand can't contain blank characters only", "edtDescription"},
        {"\"" + tmp.file("missing.so") + "\"", "Mine", "File doesn't exist:\n" + tmp.file("missing.so"), nullptr},
    };
    for (const Case& c : cases) {
        DialogRecorder rec;
        TfrmInstallAdvDll dlg(adv::ModuleKind::Write);
        dlg.show();
        dlg.edtPath->setText(QString::fromStdString(c.path));
        dlg.edtDescription->setText(QString::fromStdString(c.description));
        dlg.btnOKClick();
        EXPECT_EQ(rec.boxTexts(), QStringList{QString::fromStdString(c.box)});
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        if (c.focus) {
            EXPECT_EQ(dlg.focusWidget() ? dlg.focusWidget()->objectName() : QString(), c.focus);
        }
    }
    // Both lists take a good entry at their end.
    for (adv::ModuleKind kind : {adv::ModuleKind::Write, adv::ModuleKind::Weather}) {
        DialogRecorder rec;
        const std::string list = kind == adv::ModuleKind::Write ? adv::WriteModuleListPath() : adv::WeatherModuleListPath();
        adv::WriteModuleList(kind, list, {{"/first.so", "First"}});
        // InstallModule gives the dialog to the callback, which fills it in and reports whether it
        // was accepted. An accepted entry is added at the end of the list.
        adv::InstallModule(nullptr, kind, [&](TfrmInstallAdvDll& dlg) {
            EXPECT_EQ(dlg.windowTitle(),
                      kind == adv::ModuleKind::Write ? "Install Adventure Write DLL" : "Install weather module DLL");
            dlg.edtPath->setText(QString::fromStdString(" \"" + real + "\""));
            dlg.edtDescription->setText("My module");
            shot(dlg, "advmodules_install");
            dlg.btnOKClick();
            return dlg.result() == QDialog::Accepted;
        });
        const auto modules = adv::ReadModuleList(kind, list);
        ASSERT_EQ(modules.size(), 2u);
        EXPECT_EQ(modules[1].path, real);
        EXPECT_EQ(modules[1].description, "My module");
        EXPECT_TRUE(rec.boxes.empty());
    }
    // The weather list is plain CRLF lines, not an INI file.
    EXPECT_EQ(krvtest::readText(adv::WeatherModuleListPath()), "/first.so,First\r\n" + real + ",My module\r\n");
}

// Deleting asks for confirmation (the first answer, Yes). Editing opens the install dialog filled
// with the selected entry. Closing asks whether to save, and only Yes writes the list, renumbered
// from key 0 with the old last key removed.
TEST_F(AdvModuleLists, EditorWritesTheEditedListOnlyWhenTheUserSaysYes) {
    const std::string list = adv::WriteModuleListPath();
    const std::vector<adv::WriteModule> start = {{"/a.so", "A"}, {"/b.so", "B"}, {"/c.so", "C"}};
    const std::string real = tmp.file("new.so");
    krvtest::writeText(real, "");
    for (auto answer : {QMessageBox::Yes, QMessageBox::No}) {
        ASSERT_TRUE(adv::WriteModuleList(adv::ModuleKind::Write, list, start));
        DialogRecorder rec;
        rec.boxAnswers = {QMessageBox::Yes, answer};
        {
            TfrmedtDll dlg(adv::ModuleKind::Write, list);
            EXPECT_EQ(dlg.windowTitle(), "Edit Adventure Write Modules List");
            ASSERT_EQ(dlg.lstModules->count(), 3);
            // The path label follows the current row, starting with row 0.
            EXPECT_EQ(dlg.lblPath->text(), "/a.so");
            dlg.lstModules->setCurrentRow(1);
            EXPECT_EQ(dlg.lblPath->text(), "/b.so");
            dlg.btnDeleteClick();
            dlg.runInstallDialog = [&](TfrmInstallAdvDll& install) {
                EXPECT_EQ(install.edtPath->text(), "/a.so");
                install.edtPath->setText(QString::fromStdString(real));
                install.btnOKClick();
                return install.result() == QDialog::Accepted;
            };
            dlg.lstModules->setCurrentRow(0);
            dlg.btnEditClick();
            shot(dlg, "advmodules_editor");
            dlg.accept();
        }
        EXPECT_EQ(rec.boxTexts(), (QStringList{"Do you really want to remove: \nB", "Data is changed, save it?"}));
        const auto modules = adv::ReadWriteModules(list);
        if (answer == QMessageBox::Yes) {
            ASSERT_EQ(modules.size(), 2u);
            EXPECT_EQ(modules[0].path, real);
            EXPECT_EQ(modules[1].path, "/c.so");
            EXPECT_EQ(krv::Profile(list).readString("Modules", "1"), "/c.so,C");
            EXPECT_FALSE(krv::Profile(list).keyExists("Modules", "2"));
        } else {
            ASSERT_EQ(modules.size(), 3u);
            EXPECT_EQ(modules[1].description, "B");
        }
    }
}

// Neither list file exists, so each editor stops with "Can't open" and writes nothing. The weather
// editor runs first, and its box is first.
TEST_F(AdvModuleLists, UnreadableListsStopWithTheFileError) {
    DialogRecorder rec;
    adv::EditModules(nullptr, adv::ModuleKind::Weather);
    adv::EditModules(nullptr, adv::ModuleKind::Write);
    ASSERT_EQ(rec.boxes.size(), 2u);
    EXPECT_TRUE(rec.boxes[0].text.startsWith(QString::fromStdString("Can't open " + adv::WeatherModuleListPath())));
    EXPECT_TRUE(rec.boxes[1].text.startsWith(QString::fromStdString("Can't open " + adv::WriteModuleListPath())));
    EXPECT_FALSE(fs::exists(adv::WeatherModuleListPath())) << "nothing written";
    EXPECT_FALSE(fs::exists(adv::WriteModuleListPath()));
}

// The first row is selected when the dialog opens. OK with no selection only asks for one and does
// not accept.
TEST_F(AdvModuleLists, ChoiceSelectsTheFirstAndRefusesNoSelection) {
    const std::vector<adv::WriteModule> modules = {{"/a.so", "A"}, {"/b.so", "B"}};
    DialogRecorder rec;
    TfrmChooseDll dlg("Choose adventure format", modules);
    EXPECT_EQ(dlg.lstModules->currentRow(), 0);
    shot(dlg, "advmodules_choose");
    dlg.lstModules->clearSelection();
    dlg.btnOKClick();
    EXPECT_EQ(rec.boxTexts(), QStringList{"Please select an item first"});
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    dlg.lstModules->setCurrentRow(1);
    dlg.btnOKClick();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.ChosenPath(), "/b.so");
}

TEST_F(AdvModuleLists, WeatherModuleAnswersDecideWhetherTheBlockChanges) {
    const std::string dir = KRV_ADVMOD_DIR;
    uint8_t block[WEATHER_BLOCK_SIZE];
    // A pattern of 0, 1, 2 … in every byte shows whether any byte was changed.
    for (size_t i = 0; i < sizeof block; ++i) block[i] = uint8_t(i);
    uint8_t before[WEATHER_BLOCK_SIZE];
    std::memcpy(before, block, sizeof block);
    DialogRecorder rec;
    // A zero answer leaves the block as it was, and weather_one fills every byte with 0x33 and
    // counts as Changed.
    EXPECT_EQ(adv::ProcessWeatherBlock(dir + "/weather_zero.so", block), adv::WeatherResult::Unchanged);
    EXPECT_EQ(bytesOf(block, sizeof block), bytesOf(before, sizeof before));
    EXPECT_EQ(adv::ProcessWeatherBlock(dir + "/weather_one.so", block), adv::WeatherResult::Changed);
    EXPECT_EQ(bytesOf(block, sizeof block), std::vector<uint8_t>(WEATHER_BLOCK_SIZE, 0x33));
    EXPECT_TRUE(rec.boxes.empty());
    // The block is reset so the two failures below can be shown to leave it untouched.
    std::memcpy(block, before, sizeof block);
    EXPECT_EQ(adv::ProcessWeatherBlock(dir + "/none.so", block), adv::WeatherResult::NotLoaded);
    // writer.so loads but has no ProcessWeather, so NoExport is returned instead of NotLoaded.
    EXPECT_EQ(adv::ProcessWeatherBlock(dir + "/writer.so", block), adv::WeatherResult::NoExport);
    ASSERT_EQ(rec.boxes.size(), 2u);
    EXPECT_TRUE(rec.boxes[0].text.startsWith(QString::fromStdString("Error. Can't load " + dir + "/none.so.\nWIN32 Error #2")));
    EXPECT_TRUE(rec.boxes[1].text.startsWith(
        QString::fromStdString("Error. Can't load " + dir + "/writer.so\nFunction ProcessWeather() not found\nWIN32 Error #")));
    EXPECT_EQ(bytesOf(block, sizeof block), bytesOf(before, sizeof before));
}

// The default weather module's dialog, answered from a timer.
TEST_F(AdvModuleLists, KvweathEditsItsBlockOnOkAndLeavesItOnCancel) {
    // The block starts zeroed, so it has no "KVW1" magic and the dialog opens with its defaults.
    const std::string lib = std::string(KRV_DIST_FOLDER) + "/KVWEATH.so";
    uint8_t block[WEATHER_BLOCK_SIZE] = {};
    auto answer = [](bool ok) {
        // The timer is queued before ProcessWeatherBlock and fires inside the dialog's modal loop.
        // An ASSERT in it returns only from the lambda.
        QTimer::singleShot(0, [ok] {
            QWidget* dlg = QApplication::activeModalWidget();
            ASSERT_TRUE(dlg);
            ASSERT_EQ(dlg->objectName(), "TfrmKvWeather");
            dlg->findChild<QSpinBox*>("spnWindDir")->setValue(310);
            dlg->findChild<QSpinBox*>("spnWindSpeed")->setValue(25);
            dlg->findChild<QComboBox*>("cmbCloudCover")->setCurrentIndex(4);
            dlg->findChild<QSpinBox*>("spnPressure")->setValue(998);
            shot(*dlg, "kvweath");
            auto* box = dlg->findChild<QDialogButtonBox*>();
            box->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        });
    };
    answer(false);
    EXPECT_EQ(adv::ProcessWeatherBlock(lib, block), adv::WeatherResult::Unchanged);
    // Cancel leaves every byte 0.
    EXPECT_EQ(bytesOf(block, sizeof block), std::vector<uint8_t>(WEATHER_BLOCK_SIZE, 0));
    answer(true);
    EXPECT_EQ(adv::ProcessWeatherBlock(lib, block), adv::WeatherResult::Changed);
    KvWeatherBlock w;
    std::memcpy(&w, block, sizeof w);
    EXPECT_TRUE(IsKvWeather(w));
    EXPECT_EQ(copyOf(w.windDir), 310);
    EXPECT_EQ(copyOf(w.windSpeed), 25);
    EXPECT_EQ(copyOf(w.cloudCover), 4);
    EXPECT_EQ(copyOf(w.pressure), 998);
    // visibility was not touched and keeps the dialog's default of 10.
    EXPECT_EQ(copyOf(w.visibility), 10) << "defaults for what was not touched";
}

// ---- the whole road --------------------------------------------------------------

PlanItem airport(const char* id) {
    // A linear search for an airport with exactly this identifier. The position and altitude are
    // read into locals before building the plan item.
    for (int i = 0; i < GetBglItemsCount(); ++i) {
        BglItem b;
        GetBglItem(&b, i);
        if (b.Type == NAV_APT && std::strcmp(b.Id, id) == 0) {
            const double lat = b.Lat, lon = b.Lon;
            const int32_t alt = b.Alt;
            return krvtest::planItem(NAV_APT, id, lat, lon, alt);
        }
    }
    // The test goes on with an empty item, so it fails later instead of stopping here.
    ADD_FAILURE() << id << " not in the default database";
    return PlanItem{};
}

TEST_F(AdvModuleLists, RoutedPlanToCompiledAdventureWithEveryWriteModule) {
    // The test needs the default navigation database and is skipped without it.
    if (!fs::exists(KRV_DEFAULT_DB)) GTEST_SKIP() << "no default database at " << KRV_DEFAULT_DB;
    ASSERT_EQ(CacheReadFromFile(KRV_DEFAULT_DB), 1);
    MainArrayToSubArrays();
    const PlanItem from = airport("KSEA"), to = airport("KSFO");
    ASSERT_EQ(PlanAddItem(&from), 1);
    ASSERT_EQ(PlanAddItem(&to), 1);
    // The routing must succeed and add at least one item between the two airports, so the plan
    // passes the leg check.
    ASSERT_EQ(PlanAutoRoute(60, 1, 1, 22, 0, nullptr), 1);
    ASSERT_GT(PlanGetCount(), 2);
    const std::string plans = program + "Plans/", out = program + "FS2000/ADV/";
    fs::create_directories(plans);
    fs::create_directories(out);
    const std::string plan = plans + "SEASFO.PLN";
    ASSERT_EQ(WritePlanFile(plan.c_str()), 0);

    const std::string dist = KRV_DIST_FOLDER;
    settings::WriteString("InstalledTo", dist);
    settings::WriteString("PlanPath", plans);
    krv::Settings& store = krv::Settings::Instance();
    // The compiler, output folder, format and stop setting come from the tool key, which is where
    // the main window reads them.
    store.writeString(adv::kToolKey, adv::kCompilerPathValue, dist + "/WAPLC32.EXE");
    store.writeString(adv::kToolKey, adv::kOutputFolderValue, out);
    store.writeInt(adv::kToolKey, adv::kOutputFormatValue, ADV_FS2000);
    store.writeInt(adv::kToolKey, adv::kStopCompilerValue, 1);
    store.writeString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Microsoft Games\\Flight Simulator\\7.0", "path",
                      program + "FS2000");
    // An add-on and the alternate in the settings file.
    krvtest::writeText(program + "extra.apl", "SAY ENROUTE \"Traffic at two o'clock\"\n");

    // ProgramCompileStep returns a reference, and the hook below captures the local lines. It is
    // removed again at the end of the test.
    adv::AplcCompileStep& step = adv::ProgramCompileStep();
    QStringList lines;
    step.afterRun = [&](TfrmAplcOutput& w) {
        lines = w.Lines();
        shot(w, "advmodules_compiled");
    };
    // Run 0 chooses the first listed module and run 1 the second, which the STYLE TOWER and STYLE
    // RADAR checks tell apart.
    for (int module = 0; module < 2; ++module) {
        SCOPED_TRACE(module);
        DialogRecorder rec;
        const std::string source = plans + (module == 0 ? "tower.apl" : "radar.apl");
        // Each run opens one save dialog, so one answer is added per run.
        rec.fileAnswers.push_back({QString::fromStdString(source)});
        auto w = std::make_unique<TfrmAdvMain>(plan);
        w->show();
        QApplication::processEvents();
        EXPECT_TRUE(w->findChild<QPushButton*>("btnDepWeather")->isEnabled());
        EXPECT_TRUE(w->findChild<QCheckBox*>("chkStopCompiler")->isChecked());
        w->DepartureRunways() = {{"16L", "163", "11901", "", "", "47.4638", "-122.3080", "", "", 0}};
        // The runway rows are set directly, and RunwaysChanged lets the window take them up, so
        // the runway checks pass.
        w->ArrivalRunways() = {{"10R", "100", "11000", "10", "2000", "45.5950", "-122.6060", "111.30", "ILS", 3}};
        w->RunwaysChanged();
        if (module == 0) {
            w->edtAddOn->setText(QString::fromStdString(program + "extra.apl"));
            w->btnAddAddOnClick();
        }
        w->rgOutputFormatClick(ADV_FS2000);
        w->findChild<QCheckBox*>("chkCompileOnSave")->setChecked(true);
        w->findChild<QCheckBox*>("chkExportWeather")->setChecked(true);
        // The departure weather from the default weather module.
        QTimer::singleShot(0, [] {
            QWidget* dlg = QApplication::activeModalWidget();
            ASSERT_TRUE(dlg);
            dlg->findChild<QSpinBox*>("spnWindDir")->setValue(200);
            dlg->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        // The chooser stands in for the weather module choice. It expects one weather module and
        // takes its path.
        EXPECT_EQ(adv::RunWeatherSetup(*w, adv::WeatherPhase::Departure,
                                       [&](const QString& caption, const std::vector<adv::WriteModule>& modules) {
                                           EXPECT_EQ(caption, "Weather set-up - Departure");
                                           EXPECT_EQ(modules.size(), 1u);
                                           return std::optional<std::string>(modules.at(0).path);
                                       }),
                  adv::WeatherResult::Changed);
        // Replaces the format choice with a real choose dialog on row `module`.
        w->hooks.chooseModule = [&](TfrmAdvMain& window, const std::vector<adv::WriteModule>& modules) {
            TfrmChooseDll dlg("Choose adventure format", modules, &window);
            dlg.lstModules->setCurrentRow(module);
            dlg.btnOKClick();
            return std::optional<std::string>(dlg.ChosenPath());
        };
        lines.clear();
        w->btnSaveAtcClick();
        // A clean run shows no box at all, not even the compile notice.
        EXPECT_TRUE(rec.boxes.empty()) << rec.boxTexts().join("|").toStdString();
        ASSERT_EQ(rec.fileDialogs.size(), 1u);
        EXPECT_EQ(rec.fileDialogs[0].options.defaultExt, "APL");
        const std::string text = krvtest::readText(source);
        EXPECT_NE(text.find(module == 0 ? "STYLE TOWER" : "STYLE RADAR"), std::string::npos);
        EXPECT_NE(text.find("TARGET FS2000"), std::string::npos);
        EXPECT_NE(text.find("DEPARTURE_RUNWAY 16L 163 11901 47.4638 -122.3080"), std::string::npos) << text;
        EXPECT_NE(text.find("ARRIVAL_RUNWAY 10R 100 11000 10 2000 45.5950 -122.6060 111.30 ILS 3"), std::string::npos)
            << text;
        EXPECT_NE(text.find("WAYPOINT KSEA AIRPORT"), std::string::npos);
        EXPECT_NE(text.find("WAYPOINT KSFO AIRPORT"), std::string::npos);
        // Wind direction 200 is the value set in the dialog. The other values are the module's
        // defaults.
        EXPECT_NE(text.find("WEATHER DEPARTURE 200 10 0 10 FEW 3000 15 1013"), std::string::npos) << text;
        EXPECT_NE(text.find("INCLUDE \""), std::string::npos);
        EXPECT_TRUE(fs::exists(fs::path(source).replace_filename(fs::path(source).stem().string() + "_Compile.Bat")));
        EXPECT_TRUE(step.lastCopied) << lines.join("\n").toStdString();
        const std::string adv = out + (module == 0 ? "tower.ADV" : "radar.ADV");
        const std::vector<uint8_t> compiled = krvtest::readFile(adv);
        ASSERT_GT(compiled.size(), 4u);
        // The compiled adventure must exist in the output folder and begin with "KADV".
        EXPECT_EQ(std::string(compiled.begin(), compiled.begin() + 4), "KADV");
        EXPECT_TRUE(lines.contains(QString::fromStdString("Copied to " + adv)));
        if (module == 1) {
            w->pgcMain->setCurrentIndex(4);
            shot(*w, "advmodules_properties_tab");
        }
    }
    // Removed so that the shared step no longer calls a lambda that refers to this test's locals.
    step.afterRun = nullptr;
    PlanClear();
    ClearBglArray();
}

}  // namespace
