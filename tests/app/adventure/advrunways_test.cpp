// The runways of the adventure maker: opposite runway ends, the ILS search
// (no wrap at 360 degrees, the search radius, the last match winning), the
// suggested approach altitude, the proposals from the database, and the
// "Runways" tab with its dialog: installing proposals (with opposite ends and
// their own ILS), duplicates refused, add, edit and delete, every change in
// the settings file.
#include "advfiles.h"
#include "advfixture.h"
#include "advrunways.h"
#include "plan/planfile.h"
#include "plan/tfrmplandialog.h"
#include "profile.h"
#include "settings.h"
#include "shell/dialoghooks.h"
#include "shell/programpaths.h"
#include "shell/settingstable.h"
#include "testsupport.h"
#include "tfrmaddrunway.h"
#include "tfrmadvmain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace {

using namespace advtest;
namespace fs = std::filesystem;

// Degrees are turned into radians with this value in both directions inside destination.
constexpr double kPi = 3.14159265358979323846;
// The sphere radius in metres that destination divides by. Several cases sit only tens of metres
// either side of a limit, such as 1290 and 1310 m around 1299.2 m, so every test position is
// computed on this one sphere.
constexpr double kRadius = 6367311.808277459;

// The point METRES from (LAT, LON) along the great circle of initial BEARING.
std::pair<double, double> destination(double lat, double lon, double bearing, double metres) {
    // d is the travelled arc in radians, metres over the radius: 1000 m gives about 1.57e-4 rad. b
    // is the bearing in radians, clockwise from north.
    const double d = metres / kRadius, b = bearing * kPi / 180;
    const double p1 = lat * kPi / 180, l1 = lon * kPi / 180;
    // The new latitude comes from the spherical law of cosines for the start latitude, the arc and
    // the bearing.
    const double p2 = std::asin(std::sin(p1) * std::cos(d) + std::cos(p1) * std::sin(d) * std::cos(b));
    // The longitude change comes from atan2. The result is not wrapped into -180..180, which the
    // short distances used here never need.
    const double l2 = l1 + std::atan2(std::sin(b) * std::sin(d) * std::cos(p1), std::cos(d) - std::sin(p1) * std::sin(p2));
    return {p2 * 180 / kPi, l2 * 180 / kPi};
}

// A navaid of type 8 acts as a runway record. Course carries the heading and Range the length,
// which ProposalColumns later shows rounded (12795.4 becomes "12795").
BglItem runway(const char* id, double lat, double lon, double heading, double length) {
    BglItem b = krvtest::navaid(8, id, lat, lon);
    b.Course = heading;
    b.Range = length;
    return b;
}

// A navaid of type 2 acts as an ILS record. The glide slope value is narrowed to int16_t to fit
// the Gs field, so 6863 passes unchanged.
BglItem ils(const char* id, double lat, double lon, double course, double freq, int flags, int gs) {
    BglItem b = krvtest::navaid(2, id, lat, lon);
    b.Course = course;
    b.Freq = freq;
    b.Flags = flags;
    b.Gs = int16_t(gs);
    return b;
}

// Replaces the whole navaid database with ITEMS. The static lambda sizes the arrays only once per
// process; every later call just clears them.
void loadDatabase(const std::vector<BglItem>& items) {
    static const bool ready = [] {
        InitBglArray(64);
        InitSubArray();
        return true;
    }();
    (void)ready;
    ClearBglArray();
    ClearSubArray(0);
    // ASSERT_GT inside a void helper returns only from this helper, so a failed add shows as a
    // test failure while the calling test goes on.
    for (const BglItem& b : items) ASSERT_GT(AddBglItem(&b), 0);
    // The sub arrays are rebuilt from the main array only after every item is in, so the searches
    // under test see exactly ITEMS.
    MainArrayToSubArrays();
}

// ---- rules --------------------------------------------------------------------------------

TEST(AdvRunwayRules, OppositeEndsTurnIdentifierAndHeading) {
    // Each pair is an identifier and its expected other end: the number turns by 18 within 1..36
    // (09 to 27, 18 to 36, 1 to 19), L and R swap, C stays, "27r" comes out as "9L" with no
    // leading zero, and a helipad or an empty id gives "".
    const std::pair<const char*, const char*> ids[] = {
        {"09L", "27R"}, {"36", "18"}, {"18", "36"}, {"05C", "23C"}, {"27r", "9L"}, {"1", "19"}, {"H1", ""}, {"", ""},
    };
    for (const auto& [id, other] : ids) EXPECT_EQ(adv::OppositeRunwayId(id), other) << id;
    // The heading turns by 180 and stays in 1..360: 180 gives 360, 181 gives 1, and 0 gives 180.
    const std::pair<int, int> headings[] = {{90, 270}, {270, 90}, {180, 360}, {181, 1}, {0, 180}};
    for (const auto& [h, other] : headings) EXPECT_EQ(adv::OppositeHeading(h), other) << h;

    // The fields in order are id, heading, length, approach distance and altitude, lat, lon, ILS
    // frequency and type, and glide slope. The opposite end keeps length and position and only
    // turns id and heading.
    adv::RunwayEntry w{"09L", "90", "8000", "", "", "45.000000", "9.000000", "", "", 0};
    const std::optional<adv::RunwayEntry> o = adv::OppositeRunway(w);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->id, "27R");
    EXPECT_EQ(o->heading, "270");
    EXPECT_EQ(o->length, "8000");
    EXPECT_EQ(o->lat, "45.000000");
    EXPECT_EQ(o->lon, "9.000000");
    // With an H identifier OppositeRunwayId gives "", and OppositeRunway then gives no entry at
    // all.
    w.id = "H2";
    EXPECT_FALSE(adv::OppositeRunway(w)) << "a helipad has no other end";
}

TEST(AdvRunwayRules, SuggestedApproachAltitude) {
    // 6863 is about 3 degrees: 3184 ft at 10 nm, less 10, raised to 3500, plus 500.
    EXPECT_EQ(adv::SuggestedApproachAltitude(6863, 10, 0), 4000);
    // The third argument is added as a height: 3184 + 400 = 3584, less 10 is 3574, raised to 4000,
    // plus 500 gives 4500.
    EXPECT_EQ(adv::SuggestedApproachAltitude(6863, 10, 400), 4500);
    // At 18 nm the slope gives about 3184 / 10 * 18 = 5731 ft, less 10, raised to 6000, plus 500
    // gives 6500.
    EXPECT_EQ(adv::SuggestedApproachAltitude(6863, 18, 0), 6500);
    // Already a multiple of 500 after the 10 ft: only the 500 are added.
    EXPECT_EQ(adv::SuggestedApproachAltitude(1, 0, 1010), 1500);
    // With slope 1 at distance 0 only the third argument counts: 1011 - 10 = 1001, raised to 1500,
    // plus 500 gives 2000.
    EXPECT_EQ(adv::SuggestedApproachAltitude(1, 0, 1011), 2000);
}

TEST(AdvRunwayRules, IlsTypeNamesAndTexts) {
    // The flag values 211 and 130 come back in the ILS cases below as the full ILS and the
    // localizer. A value that names no ILS type gives "NO ILS".
    EXPECT_EQ(adv::IlsTypeName(211), "ILS DME GS");
    EXPECT_EQ(adv::IlsTypeName(130), "LLZ");
    EXPECT_EQ(adv::IlsTypeName(3), "VORTAC");
    EXPECT_EQ(adv::IlsTypeName(2), "NO ILS");
    // RunwayNumber takes a comma as the decimal mark, ignores surrounding spaces, and gives 0 for
    // text that is not a number or for an empty string.
    EXPECT_EQ(adv::RunwayNumber("12,5"), 12.5);
    EXPECT_EQ(adv::RunwayNumber("abc"), 0);
    EXPECT_EQ(adv::RunwayNumber(""), 0);
    EXPECT_EQ(adv::RunwayNumber(" 270 "), 270);
    // An entry whose approach distance is "0" gets the defaults: 18 nm and 6500 ft.
    adv::RunwayEntry w;
    w.approachDistance = "0";
    adv::ApplyApproachDefaults(w);
    EXPECT_EQ(w.approachDistance, "18");
    EXPECT_EQ(w.approachAltitude, "6500");
}

TEST(AdvRunwayRules, IlsSearch) {
    const double lat = 45.0, lon = 9.0;
    // For an 8000 ft runway the radius is 1299.2 m, which is half its length (1219.2 m) plus 80 m.
    // The first two cases lie 9 m inside and 11 m outside it.
    EXPECT_NEAR(adv::IlsSearchRadius(8000), 1299.2, 1e-9);
    struct Case {
        const char* what;
        double heading, bearing, metres, course;
        bool found;
    };
    // Each case puts one ILS at BEARING and METRES from the runway point with its own COURSE.
    // Together they show that the course must be within somewhere between 4 and 6 degrees of the
    // heading, that the ILS must lie ahead, and that 359 against 1 counts as 358 degrees apart.
    const Case cases[] = {
        {"ahead on the runway's course", 90, 90, 1290, 90, true},
        {"outside the 1299.2 m of an 8000 ft runway", 90, 90, 1310, 90, false},
        {"course 4 degrees off", 90, 90, 1000, 94, true},
        {"course 6 degrees off", 90, 90, 1000, 96, false},
        {"behind the runway (bearing off)", 90, 270, 1000, 90, false},
        {"course 1, heading 1", 1, 1, 1000, 1, true},
        {"course 359 against heading 1: no wrap", 1, 359.5, 1000, 359, false},
    };
    for (const Case& c : cases) {
        const auto [ilat, ilon] = destination(lat, lon, c.bearing, c.metres);
        // The database is reloaded for each case, so only this case's ILS can match.
        loadDatabase({ils("IXX", ilat, ilon, c.course, 110.3, 211, 6863)});
        // The search starts from the runway position and uses its heading and its length in feet,
        // which sets the radius.
        const adv::RunwayIlsMatch m = adv::FindRunwayIls(lat, lon, c.heading, 8000);
        EXPECT_EQ(m.found, c.found) << c.what;
        if (c.found) {
            // The frequency 110.3 comes back as text with two decimals.
            EXPECT_EQ(m.freq, "110.30") << c.what;
            EXPECT_EQ(m.type, "ILS DME GS") << c.what;
            EXPECT_EQ(m.glideSlope, 6863) << c.what;
        } else {
            // Without a match the result holds fixed empty values, not what was left over from an
            // earlier search.
            EXPECT_EQ(m.type, "NO ILS") << c.what;
            EXPECT_EQ(m.freq, "") << c.what;
            EXPECT_EQ(m.glideSlope, 0) << c.what;
        }
    }
    // Two that match: the later one of the index list wins.
    const auto [a, b] = destination(lat, lon, 90, 1200);
    const auto [c, d] = destination(lat, lon, 90, 1100);
    // Both lie ahead, inside the radius and within the course tolerance (90 and 91). IBB comes
    // later, so its frequency, its LLZ type and its zero glide slope are expected.
    loadDatabase({ils("IAA", a, b, 90, 109.9, 194, 6000), ils("IBB", c, d, 91, 111.15, 130, 0)});
    const adv::RunwayIlsMatch m = adv::FindRunwayIls(lat, lon, 90, 8000);
    EXPECT_EQ(m.freq, "111.15");
    EXPECT_EQ(m.type, "LLZ");
    EXPECT_EQ(m.glideSlope, 0);
    // Left empty, so that tests which read the database without loading it start from nothing.
    ClearBglArray();
    ClearSubArray(0);
}

TEST(AdvRunwayRules, ProposalsAtDepartureAndArrival) {
    const double depLat = 45.0, depLon = 9.0, arrLat = 41.8, arrLon = 12.5;
    // Both runways lie to the north-east of the departure point, 6900 and 7100 m away. The
    // proposal distance limit falls between the two.
    const auto [d1, d2] = destination(depLat, depLon, 45, 6900);
    const auto [f1, f2] = destination(depLat, depLon, 45, 7100);  // in the box, too far
    const auto [a1, a2] = destination(arrLat, arrLon, 200, 3000);
    // XX lies far from both airports, and APT is an airport record (type 4) at the departure point
    // itself. Neither may show up among the proposals.
    loadDatabase({
        runway("16R", d1, d2, 159.6, 12795.4),
        runway("FAR", f1, f2, 90, 5000),
        runway("34", a1, a2, 340, 9000),
        runway("XX", 30.0, 0.0, 10, 1000),
        krvtest::navaid(4, "APT", depLat, depLon),
    });
    const adv::RunwayProposals p = adv::ProposeRunways(depLat, depLon, arrLat, arrLon);
    ASSERT_EQ(p.departure.size(), 1u);
    ASSERT_EQ(p.arrival.size(), 1u);
    EXPECT_EQ(p.departure[0].id, "16R");
    // The columns are the id, the heading rounded from 159.6 to 160, the length rounded from
    // 12795.4 to 12795, and the two coordinates as six-decimal text.
    EXPECT_EQ(adv::ProposalColumns(p.departure[0]),
              (std::vector<std::string>{"16R", "160", "12795", adv::CoordinateText(d1), adv::CoordinateText(d2)}));
    EXPECT_EQ(adv::CoordinateText(45.5), "45.500000");
    EXPECT_EQ(p.arrival[0].id, "34");
    // Near both airports: the departure list only.
    const auto [n1, n2] = destination(depLat, depLon, 90, 1000);
    loadDatabase({runway("09", n1, n2, 90, 5000)});
    // The arrival lies 0.02 degrees east, about 1.6 km, so the runway 1000 m east of the departure
    // is near both. It is listed once, as a departure.
    const adv::RunwayProposals both = adv::ProposeRunways(depLat, depLon, depLat, depLon + 0.02);
    EXPECT_EQ(both.departure.size(), 1u);
    EXPECT_TRUE(both.arrival.empty());
    // The database is emptied again for the tests that follow.
    ClearBglArray();
    ClearSubArray(0);
}

// ---- the tab -------------------------------------------------------------------------------

// A program folder, a simulator, the tool's properties, a plan from near
// Milan (45, 9) to near Rome (41.8, 12.5) at 400 ft, and a database with
// runways and ILS at both ends.
class AdvRunwayTab : public ::testing::Test {
protected:
    // Builds a program folder with SYSTEM and Plans, a simulator folder with ADV/WAV and PILOTS,
    // the settings that point at them, and the tool's properties. It then writes the plan file and
    // loads the runway database.
    void SetUp() override {
        needApp();
        needPlanStore();
        // WINEPREFIX is pointed into the temporary folder before any setting is written.
        setenv("WINEPREFIX", (tmp.path() / "wine").c_str(), 1);
        // Folder paths end in a slash because the code below builds paths by plain string joining.
        program = tmp.file("prog") + "/";
        const std::string system = program + "SYSTEM/", plans = program + "Plans/", sim = tmp.file("fs2000") + "/";
        for (const std::string& d : {system, plans, sim + "ADV/WAV", sim + "PILOTS"}) fs::create_directories(d);
        SetProgramFolder(program);
        settings::WriteString("ProgramPath", system);
        settings::WriteString("InstalledTo", program);
        settings::WriteString("PlanPath", plans);
        krv::Settings& store = krv::Settings::Instance();
        // Only the 7.0 simulator key is left, holding the simulator path without its trailing
        // slash.
        store.deleteKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Microsoft Games\\Flight Simulator\\8.0");
        store.writeString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Microsoft Games\\Flight Simulator\\7.0", "path",
                          sim.substr(0, sim.size() - 1));
        // The tool's properties are preset. When they are missing, InitProperties goes looking for
        // them and shows message boxes, as the window tests show, and these tests expect no boxes.
        store.writeString(adv::kToolKey, adv::kCompilerPathValue, "/opt/aplc32/WAPLC32.EXE");
        store.writeString(adv::kToolKey, adv::kOutputFolderValue, sim + "ADV");
        store.writeInt(adv::kToolKey, adv::kOutputFormatValue, 2);
        store.writeInt(adv::kToolKey, adv::kBufferSizeValue, 65535);
        // The plan goes DEP (airport), MID (type 3), ARR (airport at 400 ft). The 400 ft arrival
        // height is what turns the suggested altitude into 4500 in the dialog test.
        PlanClear();
        for (auto [id, lat, lon, alt, type] :
             {std::tuple{"DEP", 45.0, 9.0, 700.0, 4}, std::tuple{"MID", 43.0, 11.0, 5000.0, 3},
              std::tuple{"ARR", 41.8, 12.5, 400.0, 4}}) {
            PlanItem p = krvtest::planItem(type, id, lat, lon, alt);
            PlanAddItem(&p);
        }
        plan = plans + "MILROM.PLN";
        ASSERT_EQ(WritePlanFile(plan.c_str()), 0);
        // The settings file belongs to this plan path. It is created only by the first change.
        ini = adv::SettingsFileFor(plan);

        // The departure runway point lies 2000 m north of DEP, and the arrival runway point 3000 m
        // south of ARR.
        const auto [d1, d2] = destination(45.0, 9.0, 0, 2000);
        const auto [a1, a2] = destination(41.8, 12.5, 180, 3000);
        // The localizer of 16 lies beyond its far end, the one of 34 beyond the other.
        const auto [i1, i2] = destination(a1, a2, 160, 1400);
        const auto [j1, j2] = destination(a1, a2, 340, 1400);
        // 09L and 17 (0.01 degrees, about 1.1 km, further north) are the two departure proposals.
        // 16 is the only arrival runway, and each of its two ends has an ILS on its own course.
        loadDatabase({
            runway("09L", d1, d2, 90, 10000),
            runway("17", d1 + 0.01, d2, 170, 6000),
            runway("16", a1, a2, 160, 9000),
            ils("IROM", i1, i2, 160, 110.3, 211, 6863),
            ils("IRMS", j1, j2, 340, 108.75, 194, 0),
        });
        // 09L's position is kept for the expected coordinate texts.
        depLat = d1;
        depLon = d2;
    }
    // The program folder is reset and the database emptied, so the next test starts from nothing.
    void TearDown() override {
        SetProgramFolder("");
        ClearBglArray();
        ClearSubArray(0);
    }

    // Showing the window and running the event loop is what loads the plan and its settings into
    // the tabs.
    std::unique_ptr<TfrmAdvMain> open() {
        auto w = std::make_unique<TfrmAdvMain>(plan);
        w->show();
        QApplication::processEvents();
        return w;
    }
    // The tab's buttons act on the current item, so a test selects by making a row current.
    static void select(QTreeWidget* list, int row) { list->setCurrentItem(list->topLevelItem(row)); }
    // Collects the text of every column of row R, for comparison with a whole expected row.
    static QStringList row(QTreeWidget* list, int r) {
        QStringList out;
        for (int c = 0; c < list->columnCount(); ++c) out << list->topLevelItem(r)->text(c);
        return out;
    }
    // Reads a runway section back from the settings file on disk rather than from the window's
    // lists.
    std::vector<adv::RunwayEntry> stored(const char* section) const { return adv::ReadRunways(ini, section); }

    // Saves a picture only when KRV_SCREENSHOTS names a folder; otherwise it does nothing.
    void shot(QWidget& w, const std::string& name) {
        if (const char* dir = std::getenv("KRV_SCREENSHOTS")) {
            fs::create_directories(dir);
            w.grab().save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
        }
    }

    krvtest::TempDir tmp;
    std::string program, plan, ini;
    double depLat = 0, depLon = 0;
};

TEST_F(AdvRunwayTab, DepartureProposalsInstallWithOppositeEndsAndDuplicatesAreRefused) {
    DialogRecorder rec;
    auto w = open();
    // The two type 8 records near DEP are proposed for departure, and 16 alone for arrival. The
    // ILS records are never proposed.
    ASSERT_EQ(w->lstDepProposals->topLevelItemCount(), 2);
    ASSERT_EQ(w->lstArrProposals->topLevelItemCount(), 1);
    EXPECT_EQ(row(w->lstDepProposals, 0),
              (QStringList{"09L", "90", "10000", QString::fromStdString(adv::CoordinateText(depLat)),
                           QString::fromStdString(adv::CoordinateText(depLon))}));
    EXPECT_TRUE(w->btnAddDepProposal->isEnabled());

    // Clicking with no row selected only reports, and the settings file is not created.
    w->btnAddDepProposal->click();
    EXPECT_EQ(rec.boxTexts(), QStringList{"No items selected. Select one, first"});
    EXPECT_FALSE(fs::exists(ini));

    select(w->lstDepProposals, 0);
    // With the opposite box checked, one click installs the proposal and then its other end, in
    // that order.
    w->chkDepOpposite->setChecked(true);
    w->btnAddDepProposal->click();
    const std::vector<adv::RunwayEntry> both = stored(adv::kDepartureRunways);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].id, "09L");
    EXPECT_EQ(both[0].heading, "90");
    EXPECT_EQ(both[0].length, "10000");
    EXPECT_EQ(both[0].lat, adv::CoordinateText(depLat));
    EXPECT_EQ(both[1].id, "27R");
    EXPECT_EQ(both[1].heading, "270");
    EXPECT_EQ(both[1].lon, adv::CoordinateText(depLon));
    ASSERT_EQ(w->lstDepartureRwy->topLevelItemCount(), 2);
    // Only id, heading and length are compared here, because the coordinates are checked from the
    // file above.
    EXPECT_EQ(row(w->lstDepartureRwy, 1).mid(0, 3), (QStringList{"27R", "270", "10000"}));

    // The same proposal again: refused, nothing written.
    const std::string before = krvtest::readText(ini);
    rec.boxes.clear();
    // Even without the opposite end, 09L alone is already installed and is refused.
    w->chkDepOpposite->setChecked(false);
    w->btnAddDepProposal->click();
    EXPECT_EQ(rec.boxTexts(), QStringList{"Can't add this item: already exists"});
    EXPECT_EQ(w->DepartureRunways().size(), 2u);
    EXPECT_EQ(krvtest::readText(ini), before);

    // The other proposal by double click.
    rec.boxes.clear();
    select(w->lstDepProposals, 1);
    // A double click installs like the button and opens no dialog for a departure.
    emit w->lstDepProposals->itemDoubleClicked(w->lstDepProposals->topLevelItem(1), 0);
    EXPECT_TRUE(rec.boxes.empty());
    EXPECT_EQ(stored(adv::kDepartureRunways).size(), 3u);
    EXPECT_EQ(stored(adv::kDepartureRunways)[2].id, "17");
}

TEST_F(AdvRunwayTab, ArrivalProposalOpensTheDialogWithItsIlsAndSuggestsTheAltitude) {
    DialogRecorder rec;
    auto w = open();
    select(w->lstArrProposals, 0);
    w->chkArrOpposite->setChecked(true);
    QStringList seen;
    int suggested = 0;
    // The driver runs this callback on the modal dialog the click opens. It records the prefilled
    // fields, then changes the distance and accepts.
    ScopedPlanDialogDriver driver([&](QDialog& d) {
        auto& r = dynamic_cast<TfrmAddRunway&>(d);
        seen << r.windowTitle() << r.edtId->text() << QString::number(r.spnHeading->value())
             << QString::number(r.spnLength->value()) << r.edtIlsFreq->text() << r.cbIlsType->currentText()
             << (r.grpApproach->isVisible() ? "approach" : "no approach") << (r.rbSouth->isChecked() ? "S" : "N")
             << (r.rbEast->isChecked() ? "E" : "W");
        // Changing the distance recomputes the suggested altitude from the stored glide slope 6863
        // and the arrival's 400 ft.
        r.spnApprDist->setValue(10);
        suggested = r.spnApprAlt->value();
        r.accept();
    });
    w->btnAddArrProposal->click();
    EXPECT_TRUE(rec.boxes.empty()) << rec.boxTexts().join("|").toStdString();
    // The dialog is prefilled with runway 16 and the ILS found ahead of it (IROM), shows the
    // approach group, and sets north and east for the positive coordinates.
    EXPECT_EQ(seen, (QStringList{"Add or edit a runway", "16", "160", "9000", "110.30", "ILS DME GS", "approach", "N",
                                 "E"}));
    // 10 nm on the 3 degree slope over the arrival at 400 ft: 3584 - 10 raised to 4000, plus 500.
    EXPECT_EQ(suggested, 4500);

    // Two entries are stored: the accepted 16, then its opposite 34.
    const std::vector<adv::RunwayEntry> arr = stored(adv::kArrivalRunways);
    ASSERT_EQ(arr.size(), 2u);
    EXPECT_EQ(arr[0].id, "16");
    EXPECT_EQ(arr[0].heading, "160");
    EXPECT_EQ(arr[0].approachDistance, "10");
    EXPECT_EQ(arr[0].approachAltitude, "4500");
    EXPECT_EQ(arr[0].ilsFreq, "110.30");
    EXPECT_EQ(arr[0].ilsType, "ILS DME GS");
    EXPECT_EQ(arr[0].glideSlope, 6863);
    // Through degrees, minutes and seconds with 2 decimals: within 0.01".
    const auto [a1, a2] = destination(41.8, 12.5, 180, 3000);
    EXPECT_NEAR(adv::RunwayNumber(arr[0].lat), a1, 0.01 / 3600);
    EXPECT_NEAR(adv::RunwayNumber(arr[0].lon), a2, 0.01 / 3600);
    // Six decimals means the text from the dot to the end is 7 characters long, dot included.
    EXPECT_EQ(arr[0].lat.size() - arr[0].lat.find('.'), 7u) << "6 decimals";
    // The opposite end: its own ILS, the dialog's approach.
    EXPECT_EQ(arr[1].id, "34");
    EXPECT_EQ(arr[1].heading, "340");
    EXPECT_EQ(arr[1].approachDistance, "10");
    EXPECT_EQ(arr[1].approachAltitude, "4500");
    EXPECT_EQ(arr[1].ilsFreq, "108.75");
    EXPECT_EQ(arr[1].ilsType, "ILS");
    EXPECT_EQ(arr[1].glideSlope, 0);
    // The other end shares the position of the entry it was derived from.
    EXPECT_EQ(arr[1].lat, arr[0].lat);
    ASSERT_EQ(w->lstArrivalRwy->topLevelItemCount(), 2);
    // The arrival list shows ten columns: id, heading, length, distance, altitude, lat, lon,
    // frequency, glide slope and type.
    EXPECT_EQ(row(w->lstArrivalRwy, 0), (QStringList{"16", "160", "9000", "10", "4500", QString::fromStdString(arr[0].lat),
                                                     QString::fromStdString(arr[0].lon), "110.30", "6863",
                                                     "ILS DME GS"}));
}

TEST_F(AdvRunwayTab, DialogCancelledOrIncompleteChangesNothing) {
    DialogRecorder rec;
    auto w = open();
    select(w->lstArrProposals, 0);
    {
        // Rejecting, both for a proposal and for a new departure, must leave the lists and the
        // file untouched.
        ScopedPlanDialogDriver driver([](QDialog& d) { d.reject(); });
        w->btnAddArrProposal->click();
        w->btnAddDepRwy->click();
    }
    {
        // A dialog accepted with an empty identifier is dropped without any message box.
        ScopedPlanDialogDriver driver([](QDialog& d) {
            auto& r = dynamic_cast<TfrmAddRunway&>(d);
            r.edtId->clear();
            r.accept();
        });
        w->btnAddArrProposal->click();
        w->btnAddArrRwy->click();
    }
    EXPECT_TRUE(w->ArrivalRunways().empty());
    EXPECT_TRUE(w->DepartureRunways().empty());
    // No change ever reached the file, so it was never created.
    EXPECT_FALSE(fs::exists(ini));
    EXPECT_TRUE(rec.boxes.empty());
}

TEST_F(AdvRunwayTab, AddEditAndDeleteInstalledRunways) {
    DialogRecorder rec;
    auto w = open();
    // Each of the four edit and delete buttons reports when nothing is selected.
    for (QPushButton* b : {w->btnEditDepRwy, w->btnDelDepRwy, w->btnEditArrRwy, w->btnDelArrRwy}) b->click();
    EXPECT_EQ(rec.boxTexts(), QStringList(4, "No items selected. Select one, first"));
    rec.boxes.clear();

    {
        // The same accepting callback serves both clicks, so the second click tries to add "07"
        // again.
        ScopedPlanDialogDriver driver([](QDialog& d) {
            auto& r = dynamic_cast<TfrmAddRunway&>(d);
            EXPECT_FALSE(r.grpApproach->isVisible()) << "departure form";
            r.edtId->setText("07");
            r.spnHeading->setValue(70);
            r.spnLength->setValue(8000);
            r.spnLatDeg->setValue(33);
            r.spnLatMin->setValue(56);
            r.spnLatSec->setValue(45.6);
            r.rbSouth->setChecked(true);
            r.spnLonDeg->setValue(151);
            r.spnLonMin->setValue(10);
            r.spnLonSec->setValue(37.2);
            r.accept();
        });
        w->btnAddDepRwy->click();
        w->btnAddDepRwy->click();  // the same identifier again
    }
    EXPECT_EQ(rec.boxTexts(), QStringList{"Can't add this item: already exists"});
    std::vector<adv::RunwayEntry> dep = stored(adv::kDepartureRunways);
    ASSERT_EQ(dep.size(), 1u);
    // 33 deg 56' 45.6" is 33 + 0.9333 + 0.0127 = 33.946, negative for south. 151 deg 10' 37.2" is
    // 151.177. A departure line has five fields.
    EXPECT_EQ(adv::FormatRunway(dep[0], false), "07,70,8000,-33.946000,151.177000");

    // Edit: the dialog shows the entry, OK replaces it.
    select(w->lstDepartureRwy, 0);
    {
        ScopedPlanDialogDriver driver([](QDialog& d) {
            auto& r = dynamic_cast<TfrmAddRunway&>(d);
            EXPECT_EQ(r.edtId->text(), "07");
            EXPECT_EQ(r.spnLatDeg->value(), 33);
            EXPECT_EQ(r.spnLatMin->value(), 56);
            EXPECT_NEAR(r.spnLatSec->value(), 45.6, 1e-9);
            EXPECT_TRUE(r.rbSouth->isChecked());
            EXPECT_TRUE(r.rbEast->isChecked());
            r.edtId->setText("7r");
            r.spnHeading->setValue(75);
            r.accept();
        });
        // OK replaces the entry in place. The lowercase "7r" is stored as "7R".
        emit w->lstDepartureRwy->itemDoubleClicked(w->lstDepartureRwy->topLevelItem(0), 0);
    }
    dep = stored(adv::kDepartureRunways);
    ASSERT_EQ(dep.size(), 1u);
    EXPECT_EQ(adv::FormatRunway(dep[0], false), "7R,75,8000,-33.946000,151.177000");

    // Arrival: an empty dialog with the initial approach; editing keeps the stored ILS.
    {
        // A new arrival starts at 18 nm and 7000 ft with NO ILS. The values typed below replace
        // only the fields they set.
        ScopedPlanDialogDriver driver([](QDialog& d) {
            auto& r = dynamic_cast<TfrmAddRunway&>(d);
            EXPECT_TRUE(r.grpApproach->isVisible());
            EXPECT_EQ(r.spnApprAlt->value(), 7000);
            EXPECT_EQ(r.spnApprDist->value(), 18);
            EXPECT_EQ(r.cbIlsType->currentText(), "NO ILS");
            r.edtId->setText("34");
            r.spnHeading->setValue(340);
            r.spnLength->setValue(5000);
            r.spnLatDeg->setValue(41);
            r.spnLonDeg->setValue(12);
            r.edtIlsFreq->setText("109.90");
            r.cbIlsType->setCurrentText("LOC GS");
            r.accept();
        });
        w->btnAddArrRwy->click();
    }
    adv::RunwayEntry a = stored(adv::kArrivalRunways).at(0);
    // The ten arrival fields end with glide slope 0, since a typed ILS brings no slope.
    EXPECT_EQ(adv::FormatRunway(a, true), "34,340,5000,18,7000,41.000000,12.000000,109.90,LOC GS,0");
    adv::RunwayEntry withIls = a;
    withIls.glideSlope = 6863;
    // The glide slope is changed only in the window's list through the returned reference, not in
    // the file. The edit below has to carry it through.
    w->ArrivalRunways()[0] = withIls;
    select(w->lstArrivalRwy, 0);
    {
        ScopedPlanDialogDriver driver([](QDialog& d) {
            auto& r = dynamic_cast<TfrmAddRunway&>(d);
            EXPECT_EQ(r.edtIlsFreq->text(), "109.90");
            EXPECT_EQ(r.cbIlsType->currentText(), "LOC GS");
            r.spnApprDist->setValue(10);  // the stored glide slope suggests
            r.accept();
        });
        w->btnEditArrRwy->click();
    }
    a = stored(adv::kArrivalRunways).at(0);
    // With slope 6863 at 10 nm and the 400 ft arrival, the suggestion is 4500. The file now holds
    // the injected 6863, while the frequency and type are kept.
    EXPECT_EQ(adv::FormatRunway(a, true), "34,340,5000,10,4500,41.000000,12.000000,109.90,LOC GS,6863");

    // An edit taking another entry's identifier is refused.
    {
        // A second arrival, "16", with the dialog's defaults, so that row 1 exists to be edited.
        ScopedPlanDialogDriver add([](QDialog& d) {
            auto& r = dynamic_cast<TfrmAddRunway&>(d);
            r.edtId->setText("16");
            r.accept();
        });
        w->btnAddArrRwy->click();
    }
    ASSERT_EQ(w->ArrivalRunways().size(), 2u);
    rec.boxes.clear();
    select(w->lstArrivalRwy, 1);
    {
        // Renaming row 1 to the "34" that row 0 holds is refused, and the stored entry keeps its
        // "16".
        ScopedPlanDialogDriver edit([](QDialog& d) {
            dynamic_cast<TfrmAddRunway&>(d).edtId->setText("34");
            d.accept();
        });
        w->btnEditArrRwy->click();
    }
    EXPECT_EQ(rec.boxTexts(), QStringList{"Can't add this item: already exists"});
    EXPECT_EQ(stored(adv::kArrivalRunways).at(1).id, "16");

    // Delete.
    select(w->lstArrivalRwy, 0);
    // Deleting row 0 ("34") leaves "16" in both the file and the list.
    w->btnDelArrRwy->click();
    ASSERT_EQ(stored(adv::kArrivalRunways).size(), 1u);
    EXPECT_EQ(stored(adv::kArrivalRunways)[0].id, "16");
    EXPECT_EQ(w->lstArrivalRwy->topLevelItemCount(), 1);

    // Reopened: the installed runways come back.
    w.reset();
    w = open();
    EXPECT_EQ(w->lstDepartureRwy->topLevelItemCount(), 1);
    EXPECT_EQ(w->lstArrivalRwy->topLevelItemCount(), 1);
}

// The default database has airports but no runways: the plan runs between
// two of its airports and the test adds runways and an ILS around them.
TEST_F(AdvRunwayTab, ScreenshotOfTheRunwayTab) {
    std::vector<BglItem> items;
    // The default database is copied item by item when it exists, so the plan and the runways can
    // be built from its airports.
    if (fs::exists(KRV_DEFAULT_DB)) {
        ClearBglArray();
        ClearSubArray(0);
        // CacheReadFromFile is expected to return 1 on success.
        ASSERT_EQ(CacheReadFromFile(KRV_DEFAULT_DB), 1);
        for (int i = 0; i < GetBglItemsCount(); ++i) {
            BglItem b{};
            GetBglItem(&b, i);
            items.push_back(b);
        }
    }
    // Gives the airport with ID from the loaded items, or adds a new airport navaid at the given
    // position when there is none.
    auto airport = [&](const char* id, double lat, double lon) {
        for (const BglItem& b : items)
            if (b.Type == 4 && adv::FieldText(b.Id) == id) return b;
        BglItem b = krvtest::navaid(4, id, lat, lon);
        items.push_back(b);
        return b;
    };
    const BglItem sea = airport("KSEA", 47.449, -122.309), sfo = airport("KSFO", 37.619, -122.375);
    size_t runways = 0;
    for (const BglItem& b : items) runways += b.Type == 8;
    // Runways are added only when the loaded items hold none: three near each airport, placed by
    // bearing and distance from the airport point.
    if (runways == 0) {
        const double seaLat = sea.Lat, seaLon = sea.Lon, sfoLat = sfo.Lat, sfoLon = sfo.Lon;
        for (auto [id, brg, m, hdg, len] : {std::tuple{"16L", 270.0, 300.0, 163.0, 11901.0},
                                            std::tuple{"16C", 270.0, 0.0, 163.0, 9426.0},
                                            std::tuple{"16R", 270.0, 550.0, 163.0, 8500.0}}) {
            const auto [lat, lon] = destination(seaLat, seaLon, brg, m);
            items.push_back(runway(id, lat, lon, hdg, len));
        }
        for (auto [id, brg, m, hdg, len] :
             {std::tuple{"28L", 0.0, 0.0, 298.0, 11870.0}, std::tuple{"28R", 20.0, 300.0, 298.0, 11381.0},
              std::tuple{"01R", 90.0, 500.0, 28.0, 8650.0}}) {
            const auto [lat, lon] = destination(sfoLat, sfoLon, brg, m);
            items.push_back(runway(id, lat, lon, hdg, len));
        }
        // The ILS lies half of 28L's 11870 ft (1809 m) plus 40 m along 298 degrees from 28L's
        // point, so it is found ahead of that runway.
        const auto [il, io] = destination(sfoLat, sfoLon, 298, 11870 * 0.3048 / 2 + 40);
        items.push_back(ils("ISFO", il, io, 298, 109.55, 211, 6863));
    }
    loadDatabase(items);
    // The plan store now holds the two airports, which are what the proposals are computed around.
    PlanClear();
    for (const BglItem& b : {sea, sfo}) {
        PlanItem p = krvtest::planItem(4, adv::FieldText(b.Id).c_str(), b.Lat, b.Lon, b.Alt);
        PlanAddItem(&p);
    }
    DialogRecorder rec;
    auto w = open();
    w->resize(900, 560);
    // Index 7 is the "Runways" tab in the tab order the window test checks.
    w->pgcMain->setCurrentIndex(7);
    ASSERT_GT(w->lstDepProposals->topLevelItemCount(), 0);
    ASSERT_GT(w->lstArrProposals->topLevelItemCount(), 0);
    select(w->lstDepProposals, 0);
    // As in the tests above, the first proposals at each end go in together with their other ends,
    // so each list holds two rows.
    w->chkDepOpposite->setChecked(true);
    w->btnAddDepProposal->click();
    select(w->lstArrProposals, 0);
    w->chkArrOpposite->setChecked(true);
    {
        ScopedPlanDialogDriver driver([&](QDialog& d) {
            auto& r = dynamic_cast<TfrmAddRunway&>(d);
            r.spnApprDist->setValue(12);
            QApplication::processEvents();
            shot(r, "advrunways_dialog_arrival");
            r.accept();
        });
        w->btnAddArrProposal->click();
    }
    EXPECT_TRUE(rec.boxes.empty()) << rec.boxTexts().join("|").toStdString();
    EXPECT_EQ(w->lstDepartureRwy->topLevelItemCount(), 2);
    EXPECT_EQ(w->lstArrivalRwy->topLevelItemCount(), 2);
    QApplication::processEvents();
    shot(*w, "advrunways_tab");
    // A bare dialog shown on its own, only for its picture.
    TfrmAddRunway dep(false, 0);
    dep.show();
    QApplication::processEvents();
    shot(dep, "advrunways_dialog_departure");
}

}  // namespace
