// The adventure maker window, its settings file and the entry command: the
// defaults of a new plan, edits that come back on reopening, damaged
// settings files, the chatter, callsign, add-on and alternate commands, the
// properties, the second maker kept out and the plan of before restored.
#include "advfixture.h"
#include "adventry.h"
#include "advfiles.h"
#include "advlists.h"
#include "advsound.h"
#include "packedcopy.h"
#include "plan/planfile.h"
#include "profile.h"
#include "settings.h"
#include "sharedmemory.h"
#include "shell/dialoghooks.h"
#include "shell/programpaths.h"
#include "shell/settingstable.h"
#include "testsupport.h"
#include "tfrmadvmain.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace advtest;
namespace fs = std::filesystem;

// The fixture writes the 7.0 key and deletes the 8.0 one. A test that then adds the 8.0 key sees
// its folder preferred.
constexpr const char* kFs2000Key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Microsoft Games\\Flight Simulator\\7.0";
constexpr const char* kFs2002Key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Microsoft Games\\Flight Simulator\\8.0";

// Writes only a 16-byte header ("RIFF", a size, "WAVE", "fmt "). The explicit length keeps the
// embedded zero bytes that a C string would cut off.
void writeWav(const std::string& path) {
    krvtest::writeText(path, std::string("RIFF\x24\0\0\0WAVEfmt ", 16));
}

// Splits on '\n' and drops a '\r' before it. A last line without a newline is kept, and a final
// newline adds no empty line.
std::vector<std::string> lines(const std::string& path) {
    std::vector<std::string> out;
    std::string text = krvtest::readText(path), line;
    for (char c : text) {
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            out.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) out.push_back(line);
    return out;
}

// A program folder, a simulator with a few sounds, the tool's properties and
// a plan file of three items (airport, VOR, airport).
class AdvWindow : public ::testing::Test {
protected:
    void SetUp() override {
        needApp();
        needPlanStore();
        setenv("WINEPREFIX", (tmp.path() / "wine").c_str(), 1);
        program = tmp.file("prog") + "/";
        system = program + "SYSTEM/";
        plans = program + "Plans/";
        sim = tmp.file("fs2000") + "/";
        // Folder paths end in a slash because the code below builds paths by plain string joining.
        for (const std::string& d : {system, plans, sim + "ADV/WAV", sim + "PILOTS"}) fs::create_directories(d);
        SetProgramFolder(program);
        settings::WriteString("ProgramPath", system);
        settings::WriteString("InstalledTo", program);
        settings::WriteString("PlanPath", plans);
        krv::Settings& store = krv::Settings::Instance();
        store.deleteKey(kFs2002Key);
        // Only the 7.0 simulator key is left, holding the simulator path without its trailing
        // slash.
        store.writeString(kFs2000Key, "path", sim.substr(0, sim.size() - 1));
        store.writeString(adv::kToolKey, adv::kCompilerPathValue, "/opt/aplc32/WAPLC32.EXE");
        store.writeString(adv::kToolKey, adv::kOutputFolderValue, sim + "ADV");
        store.writeInt(adv::kToolKey, adv::kOutputFormatValue, 2);
        store.writeInt(adv::kToolKey, adv::kBufferSizeValue, 65535);
        // The four header-only sounds fill the sound folder, which the window lists as available
        // files.
        for (const char* w : {"ATC1.WAV", "ATC2.WAV", "ATC3.WAV", "T001.WAV"}) writeWav(sim + "ADV/WAV/" + w);
        // Three items of types 4, 3, 4 at 120, 5000 and 410 ft. The status line names them W0 and
        // W2 with those heights.
        setPlan({4, 3, 4}, {120, 5000, 410});
        plan = plans + "ROME.PLN";
        ASSERT_EQ(WritePlanFile(plan.c_str()), 0);
        // The settings file belongs to the plan path and is created only by the first change.
        ini = adv::SettingsFileFor(plan);
    }
    void TearDown() override { SetProgramFolder(""); }

    // A window on PLAN, shown (which loads it).
    std::unique_ptr<TfrmAdvMain> open(const std::string& planFile) {
        auto w = std::make_unique<TfrmAdvMain>(planFile);
        w->show();
        QApplication::processEvents();
        return w;
    }

    void shot(QWidget& w, const std::string& name) {
        if (const char* dir = std::getenv("KRV_SCREENSHOTS")) {
            fs::create_directories(dir);
            w.grab().save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
        }
    }

    krvtest::TempDir tmp;
    std::string program, system, plans, sim, plan, ini;
};

TEST_F(AdvWindow, NewPlanOpensWithDefaultsAndTheFirstEditCreatesTheFile) {
    DialogRecorder rec;
    auto w = open(plan);
    EXPECT_TRUE(rec.boxes.empty()) << rec.boxTexts().join("|").toStdString();
    AdventureRecord def;
    adv::ResetRecord(def);
    // The window shows the record defaults: 3000, 3200, "NOID", "122.45", rate 21 and few clouds.
    EXPECT_EQ(w->spnDepMinAlt->value(), 3000);
    EXPECT_EQ(w->spnMissedApproach->value(), 3200);
    EXPECT_EQ(w->edtAircraftId->text(), "NOID");
    EXPECT_EQ(w->edtClearance->text(), "122.45");
    EXPECT_EQ(w->sldAtcRate->value(), 21);
    EXPECT_TRUE(w->rbWeatherFew->isChecked());
    EXPECT_EQ(w->lblStatusItems->text(), "3 items");
    EXPECT_EQ(w->lblStatusRoute->text(), "W0 (120 feet) to W2 (410 feet)");
    // ChatterFile named a file that does not exist: the default list.
    EXPECT_EQ(adv::FieldText(w->Record().ChatterFile), ProgramEntry(system, "DEFAULT.WCF"));
    // The default chatter list holds 80 entries.
    EXPECT_EQ(w->lstAtcSound->count(), 80);
    EXPECT_EQ(adv::FieldText(w->Record().SettingsFile), ini);
    EXPECT_FALSE(fs::exists(ini)) << "loading writes nothing";

    // The first change writes the whole record, so the untouched default ControllerRate is stored
    // too.
    w->spnDepMinAlt->setValue(3500);
    ASSERT_TRUE(fs::exists(ini));
    AdventureRecord stored;
    ASSERT_TRUE(adv::LoadRecord(ini, stored));
    EXPECT_EQ(copyOf(stored.DepMinAlt), 3500);
    EXPECT_EQ(copyOf(stored.ControllerRate), 21);
    // Closing an unchanged window shows no message.
    w.reset();
    EXPECT_TRUE(rec.boxes.empty()) << rec.boxTexts().join("|").toStdString();
}

TEST_F(AdvWindow, ReopeningShowsEveryEditedValue) {
    DialogRecorder rec;
    {
        auto w = open(plan);
        w->spnDepMaxAlt->setValue(7000);
        w->spnArrMinAlt->setValue(2500);
        w->spnMaxApprSpeed->setValue(200);
        w->spnMaxAltDev->setValue(300);
        w->sldChatterRate->setValue(3);
        // These boxes are found by object name, with the exact spelling the window uses.
        w->findChild<QCheckBox*>("chkHashSound")->setChecked(true);
        w->findChild<QCheckBox*>("ChkTocBod")->setChecked(true);
        w->rbWeatherHigh->setChecked(true);
        w->edtAircraftId->setText("DABCD");
        // setText never emits textEdited, so the test emits it itself to run the handler that
        // copies the text into the record.
        emit w->edtAircraftId->textEdited("DABCD");
        w->edtTower->setText("119.35");
        emit w->edtTower->textEdited(w->edtTower->text());
        w->edtInflightName->setText("Roma");
        emit w->edtInflightName->textEdited("Roma");
        // The callsign handler is called directly after row 2 is made current.
        w->lstCallSign->setCurrentItem(w->lstCallSign->topLevelItem(2));
        w->lstCallSignClick();
        w->edtAddOn->setText("/adv/extra.apl");
        // The add-on ends up stored in upper case.
        w->btnAddAddOnClick();
    }
    auto w = open(plan);
    EXPECT_EQ(w->spnDepMaxAlt->value(), 7000);
    EXPECT_EQ(w->spnArrMinAlt->value(), 2500);
    EXPECT_EQ(w->spnMaxApprSpeed->value(), 200);
    EXPECT_EQ(w->spnMaxAltDev->value(), 300);
    EXPECT_EQ(w->sldChatterRate->value(), 3);
    EXPECT_TRUE(w->findChild<QCheckBox*>("chkHashSound")->isChecked());
    EXPECT_TRUE(w->findChild<QCheckBox*>("ChkTocBod")->isChecked());
    EXPECT_FALSE(w->findChild<QCheckBox*>("chkSpeechOn")->isChecked());
    // Only these two flags are set, so speech stays off.
    EXPECT_EQ(copyOf(w->Record().Flags), ADV_FLAG_HASH_SOUND | ADV_FLAG_TOC_BOD);
    EXPECT_TRUE(w->rbWeatherHigh->isChecked());
    EXPECT_EQ(w->edtAircraftId->text(), "DABCD");
    EXPECT_EQ(w->edtTower->text(), "119.35");
    EXPECT_EQ(w->edtInflightName->text(), "Roma");
    EXPECT_EQ(w->SelectedCallsign(), 2);
    // Row 2 of the callsign list is Aztec, with the sound FSAZT.
    EXPECT_EQ(w->lblCallsign->text(), "Available callsigns (Current: Aztec)");
    EXPECT_EQ(adv::FieldText(w->Record().CallsignWav), "FSAZT");
    ASSERT_EQ(w->lstAddOn->count(), 1);
    EXPECT_EQ(w->lstAddOn->item(0)->text(), "/ADV/EXTRA.APL");
    EXPECT_EQ(krv::Profile(ini).readString("MODULES", "MOD_0"), "/ADV/EXTRA.APL");
    EXPECT_TRUE(rec.boxes.empty()) << rec.boxTexts().join("|").toStdString();
}

TEST_F(AdvWindow, DamagedSettingsFileOpensWithDefaultsSaysSoOnceAndStaysUntilAnEdit) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> damage;
        std::function<void(TfrmAdvMain&)> check;
    };
    AdventureRecord good;
    adv::ResetRecord(good);
    good.DepMinAlt = 1234;
    const std::vector<Case> cases = {
        {"wrong checksum",
         [&](const std::string& f) {
             // Changing the final character makes the text differ from what was formatted, so the
             // record fails its check.
             std::string text = krv::FormatProfileStruct(&good, sizeof good);
             text.back() = text.back() == '0' ? '1' : '0';
             krv::Profile(f).writeString("SETTINGS", "Flags", text);
         },
         [](TfrmAdvMain& w) { EXPECT_EQ(w.spnDepMinAlt->value(), 3000); }},
        {"wrong size",
         [&](const std::string& f) {
             // One byte short of the record, so the size no longer matches.
             krv::Profile(f).writeStruct("SETTINGS", "Flags", &good, sizeof good - 1);
         },
         [](TfrmAdvMain& w) { EXPECT_EQ(w.spnDepMinAlt->value(), 3000); }},
        {"values out of range",
         [&](const std::string& f) {
             // Only the out-of-range fields fall back to their defaults (21 and 160). The readable
             // 1234 stays.
             AdventureRecord bad = good;
             bad.ControllerRate = 99;
             bad.MinApproachSpeed = 5;
             krv::Profile(f).writeStruct("SETTINGS", "Flags", &bad, sizeof bad);
         },
         [](TfrmAdvMain& w) {
             EXPECT_EQ(w.spnDepMinAlt->value(), 1234) << "what could be read stays";
             EXPECT_EQ(w.sldAtcRate->value(), 21);
             EXPECT_EQ(copyOf(w.Record().ControllerRate), 21);
             EXPECT_EQ(copyOf(w.Record().MinApproachSpeed), 160);
         }},
        {"alternate outside the earth",
         [&](const std::string& f) {
             krv::Profile p(f);
             p.writeStruct("SETTINGS", "Flags", &good, sizeof good);
             p.writeString("Alternate", "Id", "LIRF");
             // A raw latitude far outside the earth's range makes the alternate read as none.
             p.writeString("Alternate", "Lat", "999999999");
         },
         [](TfrmAdvMain& w) {
             EXPECT_EQ(w.spnDepMinAlt->value(), 1234);
             EXPECT_EQ(w.lblAlternate->text(), "Current alternate: NONE");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh file, damaged only its own way.
        fs::remove(ini);
        c.damage(ini);
        // A valid arrival line is added, to show that a damaged record does not cost the runways.
        krv::Profile(ini).writeString("ARRIVAL_RWY", "0", "16L,160,12000,18,6500,41.8,12.2,110.30,ILS,6863");
        // The bytes are kept to prove that opening alone writes nothing.
        const auto before = krvtest::readFile(ini);
        DialogRecorder rec;
        {
            auto w = open(plan);
            c.check(*w);
            // Exactly one warning naming the file is shown, even though the window keeps the
            // defaults.
            ASSERT_EQ(rec.boxes.size(), 1u) << rec.boxTexts().join("|").toStdString();
            EXPECT_EQ(rec.boxes[0].icon, QMessageBox::Warning);
            EXPECT_TRUE(rec.boxes[0].text.contains(QString::fromStdString(ini)));
            ASSERT_EQ(w->ArrivalRunways().size(), 1u);
            EXPECT_EQ(w->ArrivalRunways()[0].glideSlope, 6863);
        }
        EXPECT_EQ(krvtest::readFile(ini), before) << "not written without an edit";
        {
            auto w = open(plan);
            // An edit rewrites the record in full, so it loads cleanly afterwards while the runway
            // section survives.
            w->spnArrMaxAlt->setValue(6100);
        }
        AdventureRecord stored;
        EXPECT_TRUE(adv::LoadRecord(ini, stored));
        EXPECT_EQ(copyOf(stored.ArrMaxAlt), 6100);
        EXPECT_EQ(adv::ReadRunways(ini, adv::kArrivalRunways).size(), 1u) << "runways kept";
    }
}

TEST_F(AdvWindow, ChatterFileLoadsAtMost2048Entries) {
    std::string text;
    // The file holds 3000 names, more than the 2048 the list takes.
    for (int i = 0; i < 3000; ++i) text += "s" + std::to_string(i) + ".wav\r\n";
    const std::string wcf = system + "BIG.WCF";
    krvtest::writeText(wcf, text);
    DialogRecorder rec;
    auto w = open(plan);
    // The file dialog answer is queued before the click that asks for it.
    rec.fileAnswers.push_back({QString::fromStdString(wcf)});
    w->btnOpenWcfClick();
    ASSERT_EQ(w->lstAtcSound->count(), 2048);
    // Names are uppercased, and the list keeps the first 2048 in file order.
    EXPECT_EQ(w->lstAtcSound->item(0)->text(), "S0.WAV");
    EXPECT_EQ(w->lstAtcSound->item(2047)->text(), "S2047.WAV");
    EXPECT_EQ(adv::FieldText(w->Record().ChatterFile), wcf);
    EXPECT_TRUE(w->ChatterChanged());
    // Reopened, the file is read again from the record.
    w.reset();
    w = open(plan);
    // On reopening, the list is read again from the file the record names, and it counts as
    // unchanged.
    EXPECT_EQ(w->lstAtcSound->count(), 2048);
    EXPECT_FALSE(w->ChatterChanged());
}

TEST_F(AdvWindow, AddingSoundsSkipsDuplicatesAndSavesTheList) {
    DialogRecorder rec;
    auto w = open(plan);
    ASSERT_EQ(w->lstWavFiles->count(), 4);
    // The label shows the sound folder in lower case.
    EXPECT_EQ(w->lblAvailableWav->text(), "Available Wav Files in\n" + QString::fromStdString(sim + "adv/wav/").toLower());
    // T001.WAV is in the default list already; ATC2.WAV is not.
    for (int i = 0; i < w->lstWavFiles->count(); ++i) {
        const QString name = w->lstWavFiles->item(i)->text();
        // T001.WAV is selected as a duplicate and ATC2.WAV as a new name.
        w->lstWavFiles->item(i)->setSelected(name == "T001.WAV" || name == "ATC2.WAV");
    }
    w->btnAddWavClick();
    // One box reports the skipped duplicate, while the new name is still added.
    EXPECT_EQ(rec.boxTexts(), QStringList{"Could not add some items: duplicates."});
    // 80 + 1: the new name is appended at the end.
    EXPECT_EQ(w->lstAtcSound->count(), 81);
    EXPECT_EQ(w->lstAtcSound->findItems("T001.WAV", Qt::MatchExactly).size(), 1);
    EXPECT_EQ(w->lstAtcSound->item(80)->text(), "ATC2.WAV");
    EXPECT_TRUE(w->ChatterChanged());

    const std::string out = system + "MINE.WCF";
    rec.fileAnswers.push_back({QString::fromStdString(out)});
    // Saving writes one name per line, clears the changed flag and points the record at the new
    // file.
    w->btnSaveWcfClick();
    EXPECT_FALSE(w->ChatterChanged());
    const auto saved = lines(out);
    ASSERT_EQ(saved.size(), 81u);
    EXPECT_EQ(saved[0], "T001.WAV");
    EXPECT_EQ(saved[80], "ATC2.WAV");
    EXPECT_EQ(adv::FieldText(w->Record().ChatterFile), out);

    // Test plays from the sound folder; a file that is no sound is reported.
    w->lstWavFiles->setCurrentRow(0);
    // Test plays the current row's file from the simulator's ADV/WAV folder.
    w->btnTestWavClick();
    EXPECT_EQ(adv::LastPlayedSound(), sim + "ADV/WAV/" + w->lstWavFiles->item(0)->text().toStdString());
    // Overwriting the file with plain text makes the next play fail with a box.
    krvtest::writeText(sim + "ADV/WAV/" + w->lstWavFiles->item(0)->text().toStdString(), "not a sound");
    w->btnTestWavClick();
    EXPECT_TRUE(rec.boxTexts().last().startsWith("Can't open file: "));

    // Emptied, there is nothing to save.
    w->lstAtcSound->selectAll();
    // Removing every entry leaves the flag cleared, and Save then refuses the empty list.
    w->btnRemoveWavClick();
    EXPECT_EQ(w->lstAtcSound->count(), 0);
    EXPECT_FALSE(w->ChatterChanged());
    w->btnSaveWcfClick();
    EXPECT_EQ(rec.boxTexts().last(), "List is empty. Nothing to save");
}

TEST_F(AdvWindow, ChatterAddStopsAtTheLimit) {
    std::vector<std::string> list;
    for (int i = 0; i < 2047; ++i) list.push_back("F" + std::to_string(i) + ".WAV");
    // With 2047 entries there is room for one: "a.wav" is added uppercased and the other two are
    // dropped, with the limit reported.
    const adv::ChatterAddResult r = adv::AddChatter(list, {"a.wav", "b.wav", "c.wav"});
    EXPECT_EQ(r.added, 1);
    EXPECT_TRUE(r.limitReached);
    EXPECT_EQ(list.size(), 2048u);
    EXPECT_EQ(list.back(), "A.WAV");
}

TEST_F(AdvWindow, CopyFromAPlanWithoutAdventureChangesNothing) {
    DialogRecorder rec;
    auto w = open(plan);
    w->spnDepMinAlt->setValue(3300);
    // Record bytes and file bytes are kept to show that the refused copy changes neither.
    const auto record = bytesOf(w->Record());
    const auto file = krvtest::readFile(ini);
    const std::string other = plans + "OTHER.PLN";
    ASSERT_EQ(WritePlanFile(other.c_str()), 0);
    rec.fileAnswers.push_back({QString::fromStdString(other)});
    w->btnCopyClick();
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text,
              QString::fromStdString("(" + other + ") this flight plan file\nwas not used for creating an adventure, yet."));
    EXPECT_EQ(bytesOf(w->Record()), record);
    EXPECT_EQ(krvtest::readFile(ini), file);
    EXPECT_FALSE(fs::exists(adv::SettingsFileFor(other)));

    // A plan that has settings gives its record, but not its runways.
    AdventureRecord theirs;
    // The other plan's record is a default one except ArrMaxAlt, and it names another settings
    // file.
    adv::ResetRecord(theirs);
    theirs.ArrMaxAlt = 9000;
    adv::SetFieldText(theirs.SettingsFile, "/elsewhere.ini");
    krv::Profile o(adv::SettingsFileFor(other));
    o.writeStruct("SETTINGS", "Flags", &theirs, sizeof theirs);
    o.writeString("DEPARTURE_RWY", "0", "09,90,8000,1.0,2.0");
    rec.fileAnswers.push_back({QString::fromStdString(other)});
    w->btnCopyClick();
    // The whole record is copied, so the earlier 3300 goes back to the default 3000. The settings
    // file name stays the window's own and the runways are not taken, but the copy is saved to
    // this plan's file.
    EXPECT_EQ(w->spnArrMaxAlt->value(), 9000);
    EXPECT_EQ(w->spnDepMinAlt->value(), 3000);
    EXPECT_EQ(adv::FieldText(w->Record().SettingsFile), ini);
    EXPECT_EQ(w->DepartureRunwayCount(), 0);
    AdventureRecord stored;
    ASSERT_TRUE(adv::LoadRecord(ini, stored));
    EXPECT_EQ(copyOf(stored.ArrMaxAlt), 9000);
}

TEST_F(AdvWindow, AlternateLabelShowsCoordinatesConvertedFromRawValues) {
    // The database is sized once per process and cleared for this test.
    static const bool db = [] {
        InitBglArray(100);
        return true;
    }();
    (void)db;
    ClearBglArray();
    BglItem near = krvtest::navaid(4, "LIRA", 41.799443, 12.594722, "Ciampino");
    near.Alt = 427;
    BglItem far = krvtest::navaid(4, "EGLL", 51.47, -0.45, "Heathrow");
    BglItem vor = krvtest::navaid(3, "OST", 41.8, 12.2);
    // Only the airport near the last plan item is offered. The far airport and the VOR (type 3)
    // are not.
    for (BglItem* b : {&near, &far, &vor}) AddBglItem(b);
    // The last plan item lies near Rome.
    PlanClear();
    for (auto [id, lat, lon, type] : {std::tuple{"A", 45.0, 9.0, 4}, std::tuple{"B", 43.0, 11.0, 3},
                                      std::tuple{"C", 41.9, 12.5, 4}}) {
        PlanItem p = krvtest::planItem(type, id, lat, lon);
        PlanAddItem(&p);
    }
    DialogRecorder rec;
    auto w = open(plan);
    EXPECT_EQ(w->lblAlternate->text(), "Current alternate: NONE");
    ASSERT_EQ(w->lstAlternate->count(), 1);
    // The fields are tab-separated, the id padded to "LIRA ", the coordinates given with two
    // decimals, then the height.
    EXPECT_EQ(w->lstAlternate->item(0)->text(), "Ciampino\tLIRA \t41.80\t12.59\t427");
    w->btnSetAlternateClick();
    EXPECT_EQ(rec.boxTexts(), QStringList{"No items selected. Select one, first"});
    w->lstAlternate->setCurrentRow(0);
    w->btnSetAlternateClick();
    const int32_t rawLat = adv::RawLatitude(41.799443), rawLon = adv::RawLongitude(12.594722);
    krv::Profile p(ini);
    EXPECT_EQ(p.readInt("Alternate", "Lat", 0), rawLat);
    EXPECT_EQ(p.readInt("Alternate", "Lon", 0), rawLon);
    EXPECT_EQ(rawLat, 2322598);  // 41.799443 / 90 * 5000875
    EXPECT_EQ(rawLon, 586957);   // 12.594722 * 2^24 / 360
    EXPECT_EQ(w->lblAlternate->text(), "Current alternate: LIRA @ Ciampino - 41.80, 12.59at 427");
    // Written by hand: the label shows what the raw values stand for.
    w.reset();
    // Raw values written by hand for -33.946, 151.177. The label shows them decoded and rounded to
    // two decimals.
    p.writeInt("Alternate", "Lat", adv::RawLatitude(-33.946));
    p.writeInt("Alternate", "Lon", adv::RawLongitude(151.177));
    w = open(plan);
    EXPECT_EQ(w->lblAlternate->text(), "Current alternate: LIRA @ Ciampino - -33.95, 151.18at 427");
    ClearBglArray();
}

TEST_F(AdvWindow, UnwritableSettingsFileIsReported) {
    // A folder in place of the settings file: every write fails, also for root.
    fs::create_directories(ini);
    DialogRecorder rec;
    auto w = open(plan);
    // Boxes shown while opening are cleared, so that only the write failure is counted.
    rec.boxes.clear();
    w->spnDepMinAlt->setValue(3100);
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, QString::fromStdString("Unable to write to " + ini));
    EXPECT_EQ(copyOf(w->Record().DepMinAlt), 3100) << "the record keeps the edit";
    // SaveSettings reports the failure as false.
    EXPECT_FALSE(w->SaveSettings());
}

TEST_F(AdvWindow, SaveStopsAtTheSectionThatFailsAndKeepsWhatWasWritten) {
    // A runway value holding a line break cannot be written to a profile
    // file: the save stops at the departure runways.
    adv::SettingsContent c;
    adv::ResetRecord(c.record);
    c.record.DepMaxAlt = 7100;
    c.addOns = {"/A.APL", "/B.APL"};
    // The second departure's identifier holds a line break.
    c.departures = {adv::ParseRunway("09,90,8000,1.0,2.0", false), adv::ParseRunway("27\n,270,8000,1,2", false)};
    c.arrivals = {adv::ParseRunway("27,270,8000,18,6500,1,2,110.30,ILS,6863", true)};
    // A previous arrival line that must survive when the save stops early.
    krv::Profile(ini).writeString("ARRIVAL_RWY", "0", "old");
    std::string failed;
    // The failing section is named. The record, the add-ons and the first departure before it are
    // already on disk.
    EXPECT_FALSE(adv::SaveSettingsFile(ini, c, &failed));
    EXPECT_EQ(failed, "DEPARTURE_RWY");
    AdventureRecord stored;
    ASSERT_TRUE(adv::LoadRecord(ini, stored));
    EXPECT_EQ(copyOf(stored.DepMaxAlt), 7100);
    EXPECT_EQ(adv::ReadAddOns(ini), c.addOns);
    ASSERT_EQ(adv::ReadRunways(ini, adv::kDepartureRunways).size(), 1u);
    EXPECT_EQ(krv::Profile(ini).readString("ARRIVAL_RWY", "0"), "old") << "not reached";

    c.departures.pop_back();
    // Without the bad entry the save succeeds and the arrival line is replaced.
    EXPECT_TRUE(adv::SaveSettingsFile(ini, c, &failed));
    EXPECT_EQ(adv::ReadRunways(ini, adv::kArrivalRunways), c.arrivals);
    EXPECT_EQ(adv::FormatRunway(c.arrivals[0], true), "27,270,8000,18,6500,1,2,110.30,ILS,6863");
    // Fields missing from a short line stay empty, and the glide slope becomes 0.
    const adv::RunwayEntry shortOne = adv::ParseRunway("16L,160", true);
    EXPECT_EQ(shortOne.heading, "160");
    EXPECT_EQ(shortOne.lat, "");
    EXPECT_EQ(shortOne.glideSlope, 0);
}

TEST_F(AdvWindow, ProgramFilesAreCreatedWhenMissing) {
    DialogRecorder rec;
    auto w = open(plan);
    // Opening creates callsign.ini with 34 entries, DEFAULT.WCF with 80 and WEATHER.LST with one
    // line in the SYSTEM folder.
    const auto callsigns = lines(ProgramEntry(system, "callsign.ini"));
    ASSERT_EQ(callsigns.size(), 34u);
    EXPECT_EQ(callsigns.front(), "Air Canada,FSAIR.WAV");
    EXPECT_EQ(callsigns[20], "Lufhtansa,FSLUF.WAV");
    EXPECT_EQ(callsigns.back(), "Westwind,FSWES.WAV");
    ASSERT_EQ(w->lstCallSign->topLevelItemCount(), 34);
    // Column 1 shows the sound name without its extension.
    EXPECT_EQ(w->lstCallSign->topLevelItem(32)->text(1), "FSUS");
    const auto chatter = lines(ProgramEntry(system, "DEFAULT.WCF"));
    ASSERT_EQ(chatter.size(), 80u);
    EXPECT_EQ(chatter.front(), "T001.Wav");
    EXPECT_EQ(chatter.back(), "T080.Wav");
    EXPECT_EQ(lines(ProgramEntry(system, "WEATHER.LST")).size(), 1u);
    // The named lists.
    for (const char* name : {"TfrmAdvMain.AtcSoundList", "TfrmAdvMain.AddOnList", "TfrmAdvMain.CallSignList",
                             "TfrmAdvMain.DepartureRwyList", "TfrmAdvMain.ArrivalRwyList",
                             "TfrmAdvMain.AlternateList"}) {
        bool found = false;
        for (QWidget* c : w->findChildren<QWidget*>())
            if (c->windowTitle() == name) found = true;
        EXPECT_TRUE(found) << name;
    }
}

TEST_F(AdvWindow, CallsignsAddAndDelete) {
    DialogRecorder rec;
    auto w = open(plan);
    writeWav(sim + "ADV/WAV/ALITALIA.WAV");
    // The sound file answer is queued first, then the description input.
    rec.fileAnswers.push_back({QString::fromStdString(sim + "ADV/WAV/ALITALIA.WAV")});
    rec.inputAnswers.push_back(QString("Alitalia"));
    w->btnAddCallsignClick();
    auto file = lines(ProgramEntry(system, "callsign.ini"));
    ASSERT_EQ(file.size(), 35u);
    // The file stays sorted by description, so Alitalia goes in second.
    EXPECT_EQ(file[1], "Alitalia,ALITALIA.WAV") << "sorted";
    EXPECT_EQ(w->lstCallSign->topLevelItem(1)->text(1), "ALITALIA");

    // An existing description is asked about; No adds nothing.
    rec.fileAnswers.push_back({QString::fromStdString(sim + "ADV/WAV/ALITALIA.WAV")});
    rec.inputAnswers.push_back(QString("cessna"));
    rec.boxAnswers.push_back(QMessageBox::No);
    w->btnAddCallsignClick();
    EXPECT_EQ(rec.boxTexts().last(), "Callsign exists already.\nDo You want to add it?");
    EXPECT_EQ(lines(ProgramEntry(system, "callsign.ini")).size(), 35u);

    w->lstCallSign->setCurrentItem(w->lstCallSign->topLevelItem(1));
    rec.boxAnswers.push_back(QMessageBox::Yes);
    // Deleting after Yes takes the line out of the file and moves the selection back to row 0.
    w->btnDelCallsignClick();
    EXPECT_EQ(rec.boxTexts().last(), "Do You want to delete callsign (Alitalia)");
    file = lines(ProgramEntry(system, "callsign.ini"));
    ASSERT_EQ(file.size(), 34u);
    EXPECT_EQ(file[1], "American,FSAME.WAV");
    EXPECT_EQ(w->SelectedCallsign(), 0);
}

TEST_F(AdvWindow, AddOnsRefuseEmptyAndDuplicateNames) {
    DialogRecorder rec;
    auto w = open(plan);
    // The add button is enabled only while the field holds text, and the text is uppercased as it
    // is set.
    EXPECT_FALSE(w->btnAddAddOn->isEnabled());
    w->edtAddOn->setText("/adv/a.apl");
    EXPECT_TRUE(w->btnAddAddOn->isEnabled());
    EXPECT_EQ(w->edtAddOn->text(), "/ADV/A.APL");
    w->btnAddAddOnClick();
    EXPECT_TRUE(w->edtAddOn->text().isEmpty());
    // The field was cleared by the first add, so this click reports an empty name. The uppercased
    // "/ADV/A.APL" is then a duplicate.
    w->btnAddAddOnClick();
    w->edtAddOn->setText("/adv/A.apl");
    w->btnAddAddOnClick();
    EXPECT_EQ(rec.boxTexts(), (QStringList{"Can't add an empty filename string", "Can't add this item: already exists"}));
    EXPECT_EQ(adv::ReadAddOns(ini), std::vector<std::string>{"/ADV/A.APL"});
    w->lstAddOn->setCurrentRow(0);
    w->btnDelAddOnClick();
    EXPECT_TRUE(adv::ReadAddOns(ini).empty());
}

TEST_F(AdvWindow, OutputFolderAndFormatComeFromTheNewestSimulator) {
    krv::Settings& store = krv::Settings::Instance();
    // The stored folder and compiler path are removed, so InitProperties has to detect them: the
    // compiler from its folder key, and the output folder from the 8.0 key's "EXE path" plus
    // flights/fs2kadv.
    store.deleteValue(adv::kToolKey, adv::kOutputFolderValue);
    store.deleteValue(adv::kToolKey, adv::kCompilerPathValue);
    store.writeString(adv::kCompilerKey, adv::kCompilerFolderValue, "/opt/aplc");
    const std::string fs2002 = tmp.file("fs2002");
    fs::create_directories(fs2002 + "/flights/fs2kadv");
    store.writeString(kFs2002Key, "EXE path", fs2002);
    DialogRecorder rec;
    adv::Properties p = adv::InitProperties();
    EXPECT_EQ(p.outputFolder, fs2002 + "/flights/fs2kadv");
    EXPECT_EQ(p.outputFormat, 3);
    EXPECT_EQ(p.compilerPath, "/opt/aplc/WAPLC32.EXE");
    // The detected format 3 is written back to the tool's properties.
    EXPECT_EQ(store.readInt(adv::kToolKey, adv::kOutputFormatValue, -1), 3);
    EXPECT_EQ(rec.boxTexts(), (QStringList{"WAPLC32 and APLC32 detected in /opt/aplc",
                                           QString::fromStdString("Adventure Output directory set to " + fs2002 +
                                                                  "/flights/fs2kadv")}));
    // Nothing installed: the two warnings.
    store.deleteValue(adv::kToolKey, adv::kOutputFolderValue);
    store.deleteValue(adv::kToolKey, adv::kCompilerPathValue);
    store.deleteKey(adv::kCompilerKey);
    store.deleteKey(kFs2002Key);
    store.deleteKey(kFs2000Key);
    rec.boxes.clear();
    p = adv::InitProperties();
    ASSERT_EQ(rec.boxes.size(), 2u);
    EXPECT_TRUE(rec.boxes[0].text.startsWith("APLC32 compiler-package version 3.0 not installed."));
    EXPECT_EQ(rec.boxes[1].text, "Flight Simulator doesn't seem to be installed!");
    EXPECT_TRUE(p.outputFolder.empty());
}

// ---- the entry command ----

std::vector<std::string> planIds() {
    // The ids of the plan store's items, in order.
    std::vector<std::string> ids;
    for (int i = 0; i < PlanGetCount(); ++i) {
        PlanItem p{};
        PlanGetItem(&p, i);
        ids.push_back(adv::FieldText(p.Id));
    }
    return ids;
}

TEST_F(AdvWindow, EntryShowsTheChosenPlanAndRestoresThePlanOfBefore) {
    // The store holds four items, while ROME.PLN (written in SetUp) has three: W0 to W2.
    setPlan({4, 3, 3, 4});  // the plan being edited: W0..W3
    const auto before = planIds();
    DialogRecorder rec;
    rec.fileAnswers.push_back({QString::fromStdString(plan)});
    std::vector<std::string> seen;
    QString caption;
    // The callback runs while the window is open, on the loaded plan. The lock file kvadv32.tmp
    // exists only during that time.
    const adv::EntryResult r = adv::RunAdventureMaker(nullptr, [&](TfrmAdvMain& w) {
        seen = planIds();
        caption = w.windowTitle();
        EXPECT_TRUE(fs::exists(ProgramEntry(system, "kvadv32.tmp")));
        // While it is open, a second maker is refused and changes nothing.
        rec.fileAnswers.push_back({QString::fromStdString(plan)});
        // The second call is refused with a box and leaves the open window's plan as it was.
        const adv::EntryResult second = adv::RunAdventureMaker(nullptr);
        EXPECT_EQ(second.outcome, adv::EntryOutcome::AlreadyRunning);
        EXPECT_TRUE(rec.boxTexts().last().startsWith("Cannot create file mapping. CreateFileMapping error: "));
        EXPECT_EQ(planIds(), seen);
        // This edit must reach the settings file even though the window is closed by
        // RunAdventureMaker.
        w.spnDepMinAlt->setValue(3050);
    });
    EXPECT_EQ(r.outcome, adv::EntryOutcome::Shown);
    EXPECT_TRUE(r.restored);
    EXPECT_EQ(rec.fileDialogs[0].options.title, "Open Flight Plan for Adventure Creation");
    EXPECT_EQ(rec.fileDialogs[0].options.folder, QString::fromStdString(plans));
    EXPECT_EQ(seen, (std::vector<std::string>{"W0", "W1", "W2"}));
    EXPECT_TRUE(caption.endsWith(" - " + QString::fromStdString(plan)));
    // After closing, the four-item plan from before is back and the lock file is gone.
    EXPECT_EQ(planIds(), before);
    EXPECT_FALSE(fs::exists(ProgramEntry(system, "kvadv32.tmp")));
    AdventureRecord stored;
    ASSERT_TRUE(adv::LoadRecord(ini, stored));
    EXPECT_EQ(copyOf(stored.DepMinAlt), 3050);
    // The block is gone with the window: the next maker opens.
    rec.fileAnswers.push_back({QString::fromStdString(plan)});
    EXPECT_EQ(adv::RunAdventureMaker(nullptr, [](TfrmAdvMain&) {}).outcome, adv::EntryOutcome::Shown);
}

TEST_F(AdvWindow, EntryRestoresThePlanWhenTheWindowClosesOnAnErrorOrThePlanIsRefused) {
    setPlan({4, 3, 3, 3, 4});
    const auto before = planIds();
    // No simulator anywhere and the folder question cancelled: fatal.
    krv::Settings::Instance().deleteKey(kFs2000Key);
    int terminated = 0;
    adv::AdventureHooks saved = adv::DefaultAdventureHooks();
    // terminate is replaced so that the test process survives, and it is restored right after the
    // call.
    adv::DefaultAdventureHooks().terminate = [&] { ++terminated; };
    DialogRecorder rec;
    rec.fileAnswers.push_back({QString::fromStdString(plan)});
    bool ranInside = false;
    const adv::EntryResult r = adv::RunAdventureMaker(nullptr, [&](TfrmAdvMain&) { ranInside = true; });
    adv::DefaultAdventureHooks() = saved;
    // The window was shown, but it closed on the error before the callback could run. The plan
    // from before is still restored.
    EXPECT_EQ(r.outcome, adv::EntryOutcome::Shown);
    EXPECT_FALSE(ranInside) << "the window closed on the error";
    EXPECT_EQ(terminated, 1);
    EXPECT_TRUE(r.restored);
    EXPECT_EQ(planIds(), before);
    EXPECT_TRUE(rec.boxTexts().last().startsWith("FATAL: FS Path not valid. Program must terminate."));
    EXPECT_FALSE(fs::exists(ini)) << "nothing was edited";

    // A file that is no plan: refused, and the plan of before is back.
    const std::string junk = plans + "JUNK.PLN";
    // Text that is no plan is refused before any window opens, and no lock file is left behind.
    krvtest::writeText(junk, "this is not a plan file at all, not even close to one........");
    rec.fileAnswers.push_back({QString::fromStdString(junk)});
    const adv::EntryResult bad = adv::RunAdventureMaker(nullptr);
    EXPECT_EQ(bad.outcome, adv::EntryOutcome::InvalidPlan);
    EXPECT_EQ(rec.boxTexts().last(), QString::fromStdString("Can't open " + junk + "\nInvalid format"));
    EXPECT_EQ(planIds(), before);
    EXPECT_FALSE(fs::exists(ProgramEntry(system, "kvadv32.tmp")));
}

TEST_F(AdvWindow, ScreenshotsOfEveryTab) {
    // A runway at each end, an add-on and an alternate are written, so that every tab has
    // something to show.
    krv::Profile p(ini);
    p.writeString("DEPARTURE_RWY", "0", "16R,160,12795,45.640141,8.735139");
    p.writeString("ARRIVAL_RWY", "0", "16L,160,12795,18,6500,41.817,12.236,110.30,ILS DME GS,6863");
    p.writeString("MODULES", "MOD_0", "/ADV/EXTRA.APL");
    p.writeString("Alternate", "Id", "LIRA");
    p.writeString("Alternate", "Name", "Ciampino");
    p.writeInt("Alternate", "Lat", adv::RawLatitude(41.8));
    p.writeInt("Alternate", "Lon", adv::RawLongitude(12.59));
    p.writeInt("Alternate", "Alt", 427);
    DialogRecorder rec;
    auto w = open(plan);
    for (int i = 0; i < w->pgcMain->count(); ++i) {
        w->pgcMain->setCurrentIndex(i);
        QApplication::processEvents();
        shot(*w, "advmain_" + std::to_string(i) + "_" + w->pgcMain->tabText(i).toStdString());
    }
    QStringList tabs;
    for (int i = 0; i < w->pgcMain->count(); ++i) tabs << w->pgcMain->tabText(i);
    // Eleven tabs in this order. Index 7 is "Runways", which the runway screenshot test selects.
    EXPECT_EQ(tabs, (QStringList{"Flags", "Weather", "Frequencies", "CallSign", "Properties", "Altitudes", "Aircraft",
                                 "Runways", "ATC Chatter", "Add-Ons", "Alternate"}));
}

}  // namespace
