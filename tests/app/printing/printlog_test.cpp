// The printed navigation log, written as PDF offscreen and read back word by
// word with its positions (pdftotext), so the checks hold whatever fonts the
// machine substitutes: a value is found by its text and placed by the column
// of the page it stands in. With KRV_SCREENSHOTS set the pages are kept as
// PNG pictures.
#include "pdfwords.h"
#include "plandialogsfixture.h"

#include "plan/planprint.h"
#include "plan/tfmrfltplan.h"
#include "plan/tfrmplandialog.h"
#include "shell/dialoghooks.h"

#include "navitems.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLocale>
#include <QPrinter>
#include <QPushButton>

#include <cmath>
#include <map>
#include <regex>

namespace {

using pdfwords::Document;
using pdfwords::Word;

// Every field defaults to zero, so a test's designated initializer names only the leg values it
// checks.
struct LegValues {
    double alt = 0, freq = 0, heading = 0, legDist = 0, totalDist = 0, speed = 0, fuel = 0, legTime = 0,
           totalTime = 0;
};

// Builds the item through krvtest::planItem with the kind, identifier, position, altitude and
// name, then copies the remaining leg values over it; the position defaults to 47N 122W.
PlanItem logItem(int type, const char* id, const char* name, const LegValues& v, double lat = 47, double lon = -122) {
    PlanItem p = krvtest::planItem(type, id, lat, lon, v.alt, name);
    p.Freq = v.freq;
    p.Heading = v.heading;
    p.LegDist = v.legDist;
    p.TotalDist = v.totalDist;
    p.GroundSpeed = v.speed;
    p.LegFuel = v.fuel;
    p.LegTime = v.legTime;
    p.TotalTime = v.totalTime;
    return p;
}

// A fixed time is passed to each PrintPlanLog call, so the footer text can be compared word for
// word.
const QDateTime kWhen(QDate(2024, 3, 4), QTime(5, 6, 7));

class PrintLog : public plandlgtest::EngineTest {
protected:
    void SetUp() override {
        plandlgtest::needApp();
        plandlgtest::EngineTest::SetUp();
        // Fixes the default locale, so the texts compared below do not depend on the machine's
        // settings.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    // Clears the plan so that the next test starts from an empty one.
    void TearDown() override { PlanClear(); }

    static void addPlan(const std::vector<PlanItem>& items) {
        // ASSERT_EQ in a void helper returns only from the helper, so the calling test keeps
        // running after a failed insert.
        for (const PlanItem& p : items) ASSERT_EQ(PlanAddItem(&p), 1);
    }
    static void addNavaid(const BglItem& b) {
        // Each navaid insert must report a positive result, and the two sub-array calls follow
        // every single insert.
        ASSERT_GT(AddBglItem(&b), 0);
        ClearSubArray(0);
        MainArrayToSubArrays();
    }

    // The current plan printed on an A4 sheet without margins as NAME.pdf.
    Document print(const std::string& name, bool numbers, bool navaids = false) {
        // dir is this test's temporary folder, so each NAME.pdf is kept apart from other tests.
        const std::string pdf = dir.file(name + ".pdf");
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        printer.setPageSize(QPageSize(QPageSize::A4));
        // Zero margins on A4 let column() split the full page width that pdftotext reports into
        // eighths.
        printer.setPageMargins(QMarginsF(0, 0, 0, 0));
        PrintFlightPlanOptions options;
        options.printNumbers = numbers;
        options.printNavs = navaids;
        // EXPECT rather than ASSERT: the PDF is still read when printing reports failure, and an
        // unreadable file then fails in read().
        EXPECT_TRUE(PrintPlanLog(printer, options, kWhen));
        // Writes PNG pictures only when KRV_SCREENSHOTS is set, and otherwise does nothing.
        pdfwords::keepPages(pdf, "printlog-" + name);
        return pdfwords::read(pdf);
    }

    // The log column (0..7) a word stands in.
    static int column(const Document& doc, const Word& w) {
        // The word's horizontal centre divided by an eighth of its own page's width, floored; page
        // is 1-based. For an A4 width of 595.28 points, an eighth is 74.41, so a word centred at
        // 160 falls in column 2.
        return int(std::floor(w.xc() / (doc.pageWidth[size_t(w.page - 1)] / 8)));
    }

    // The band's "Legs" of PAGE: rows lie below it.
    static double bandTop(const Document& doc, int page) {
        const auto legs = doc.find("Legs", page);
        // With no "Legs" on the page, the huge value puts no word below the band, so rowIds takes
        // nothing from that page.
        return legs.empty() ? 1e9 : legs.front().yMin;
    }

    // The identifier words of the rows, in printing order (title words left out).
    static std::vector<Word> rowIds(const Document& doc, const std::vector<std::string>& ids) {
        std::vector<Word> out;
        // A word counts as a row identifier when it lies in column 0, below the band on its own
        // page, and equals one of IDS. This leaves out "Departure: KSEA" in the title. The order
        // is the file order of the words.
        for (const Word& w : doc.words)
            if (column(doc, w) == 0 && w.yMin > bandTop(doc, w.page) &&
                std::find(ids.begin(), ids.end(), w.text) != ids.end())
                out.push_back(w);
        return out;
    }

    // Each map holds, per log column, the texts of the upper or the lower half of the row in file
    // order.
    struct Row {
        std::map<int, std::vector<std::string>> upper, lower;  // column -> texts
    };
    // The cells of the row that starts with ID, where rows are HEIGHT apart.
    static Row cells(const Document& doc, const Word& id, double height) {
        // The window runs from a quarter row above the identifier's centre to three quarters below
        // it, so it covers this row and no neighbour.
        Row row;
        for (const Word& w : doc.words) {
            // Skips words on other pages or outside the window.
            if (w.page != id.page || w.yc() < id.yc() - height / 4 || w.yc() > id.yc() + height * 3 / 4) continue;
            // A word is upper when it lies nearer the identifier's centre than the point half a
            // row lower. With centre 100 and height 40, a word at 118 is 18 from 100 but 2 from
            // 120, so it is lower.
            const bool upper = std::fabs(w.yc() - id.yc()) < std::fabs(w.yc() - (id.yc() + height / 2));
            (upper ? row.upper : row.lower)[column(doc, w)].push_back(w.text);
        }
        return row;
    }
    using Texts = std::vector<std::string>;

    // A fresh temporary folder for each test, which holds the PDFs and, in the window tests, the
    // window's files.
    krvtest::TempDir dir;
};

// ---- the cell texts ----------------------------------------------------------------

TEST(LogTexts, KindsAltitudesFrequenciesTimesAndNames) {
    // Each type number paired with the kind text the log prints for it; several numbers share one
    // kind.
    const std::pair<int, const char*> kinds[] = {{1, "NDB"},  {16, "NDB"}, {21, "NDB"}, {3, "VOR"},  {15, "VOR"},
                                                 {20, "VOR"}, {4, "APT"},  {9, "INTX"}, {17, "INTX"}, {22, "INTX"},
                                                 {2, "UNK"},  {0, "UNK"},  {11, "UNK"}, {12, "UNK"}, {8, "UNK"}};
    for (const auto& [type, kind] : kinds) EXPECT_EQ(LogKindText(type), kind) << type;

    // Altitudes from 18000 print as FL with hundreds, lower ones as whole feet; fractions are
    // dropped from the text.
    const std::pair<double, const char*> alts[] = {
        {18000, "FL180"}, {17999, "17999"}, {35000, "FL350"}, {18049, "FL180"}, {0, "0"}, {17999.4, "17999"}};
    for (const auto& [alt, text] : alts) EXPECT_EQ(LogAltText(alt), text) << alt;

    // NDB kinds print one decimal and VOR kinds two; other kinds print n/a, whatever the
    // frequency.
    EXPECT_EQ(LogFreqText(1, 385), "385.0");
    EXPECT_EQ(LogFreqText(21, 1750.26), "1750.3");
    EXPECT_EQ(LogFreqText(15, 117.95), "117.95");
    EXPECT_EQ(LogFreqText(2, 110.3), "n/a");
    EXPECT_EQ(LogFreqText(4, 0), "n/a");

    // Minutes become hours and minutes, with seconds dropped (65.99 gives 01:05) and hours allowed
    // past two digits; NaN, negative and huge values all print 00:00.
    const std::pair<double, const char*> times[] = {{0, "00:00"},    {65.99, "01:05"}, {59.9, "00:59"},
                                                    {600, "10:00"},  {6000, "100:00"}, {std::nan(""), "00:00"},
                                                    {-5, "00:00"},   {1e300, "00:00"}};
    for (const auto& [minutes, text] : times) EXPECT_EQ(LogTimeText(minutes), text) << minutes;

    EXPECT_EQ(LogProperCase("SEATTLE-TACOMA INTL"), "Seattle-Tacoma Intl");
    EXPECT_EQ(LogProperCase("o'hare 2nd"), "O'Hare 2nd");
    EXPECT_EQ(LogProperCase(""), "");
}

TEST(LogTexts, GreatCircleOnTheRunwaySphere) {
    // One degree of arc on a sphere of this radius, used as the expected distance for one degree
    // of latitude and one of longitude at the equator.
    const double metresPerDegree = 6367311.808277459 * M_PI / 180;
    EXPECT_NEAR(LogGreatCircleMetres(10, 20, 11, 20), metresPerDegree, 1e-6);
    EXPECT_NEAR(LogGreatCircleMetres(0, 0, 0, 1), metresPerDegree, 1e-6);
    // At 60N one degree of longitude is about half a degree of arc; the great circle is a little
    // shorter than the parallel, hence the 1 metre tolerance.
    EXPECT_NEAR(LogGreatCircleMetres(60, 0, 60, 1), metresPerDegree / 2, 1.0);  // not quite along the parallel
    EXPECT_EQ(LogGreatCircleMetres(45, 45, 45, 45), 0);
}

// ---- the log -----------------------------------------------------------------------

TEST_F(PrintLog, TwoItemPlanPrintsHeaderBandTwoRowsAndFooterOnOnePage) {
    // A departure airport with only its altitude, then a VOR leg whose values are all set.
    addPlan({logItem(4, "KSEA", "SEATTLE-TACOMA INTL", {.alt = 433}),
             logItem(3, "BLI", "BELLINGHAM", {.alt = 9500, .freq = 113, .heading = 352.4, .legDist = 73.6,
                                              .totalDist = 73.6, .speed = 141.2, .fuel = 52.7, .legTime = 65.9,
                                              .totalTime = 65.9})});
    const Document doc = print("two", true);
    // Numbers are on for this print, so the footer carries a page number.
    ASSERT_EQ(doc.pages(), 1);
    const std::string all = doc.text();

    // Title line: departure on the left, arrival from the middle of the page.
    EXPECT_EQ(doc.lines(1)[0], "Departure: KSEA Arrival: BLI");
    // The arrival label must start at the middle of the page, with 2 points of tolerance.
    ASSERT_EQ(doc.find("Arrival:").size(), 1u);
    EXPECT_GE(doc.find("Arrival:")[0].xMin, doc.pageWidth[0] / 2 - 2);
    EXPECT_LT(doc.find("Departure:")[0].yMax, bandTop(doc, 1));

    // Header band: each text in its column; "Hdg" over "Freq", "Time" over the total time.
    const std::pair<const char*, int> headers[] = {{"Legs", 0}, {"Leg", 1}, {"type", 1}, {"Alt", 2}, {"Hdg", 3},
                                                   {"Freq", 3}, {"Dist", 4}, {"NM", 4},  {"Spd", 5}, {"KTS", 5},
                                                   {"Fuel", 6}, {"Time", 7}};
    // Each band word must occur once in the whole document and stand in its column.
    for (const auto& [text, col] : headers) {
        const auto found = doc.find(text);
        ASSERT_EQ(found.size(), 1u) << text;
        EXPECT_EQ(column(doc, found[0]), col) << text;
    }
    // "Hdg" ends above the top of "Freq", with one point of tolerance, so it is stacked over it.
    EXPECT_LT(doc.find("Hdg")[0].yMax, doc.find("Freq")[0].yMin + 1);
    // 65.9 minutes prints as 01:05 both in the band and in the leg; the first match, in file
    // order, is taken as the band's total below "Time".
    const auto times = doc.find("01:05");
    ASSERT_EQ(times.size(), 2u);  // the band's total and the row's leg time
    EXPECT_EQ(column(doc, times[0]), 7);
    EXPECT_LT(doc.find("Time")[0].yMax, times[0].yMin + 1);

    // Two rows: the departure row with its labels, then the leg.
    const auto ids = rowIds(doc, {"KSEA", "BLI"});
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0].text, "KSEA");
    // The distance between the two identifier tops, used as the row height for every cells()
    // window.
    const double height = ids[1].yMin - ids[0].yMin;
    ASSERT_GT(height, 0);
    const Row dep = cells(doc, ids[0], height);
    // The departure name is proper-cased and its two words sit in the lower half of column 0.
    EXPECT_EQ(dep.lower.at(0), (Texts{"Seattle-Tacoma", "Intl"}));
    EXPECT_EQ(dep.upper.at(1), Texts{"APT"});
    EXPECT_EQ(dep.upper.at(2), Texts{"433"});
    // The departure has no heading, so upper column 3 is empty while its lower half shows n/a.
    EXPECT_EQ(dep.upper.count(3), 0u);
    EXPECT_EQ(dep.lower.at(3), Texts{"n/a"});
    // The departure row carries labels instead of values.
    EXPECT_EQ(dep.upper.at(4), Texts{"ACT"});
    EXPECT_EQ(dep.lower.at(4), Texts{"REM"});
    for (int c = 5; c < 8; ++c) {
        EXPECT_EQ(dep.upper.at(c), Texts{"EST"}) << c;
        EXPECT_EQ(dep.lower.at(c), Texts{"ACT"}) << c;
    }
    const Row leg = cells(doc, ids[1], height);
    EXPECT_EQ(leg.lower.at(0), Texts{"Bellingham"});
    EXPECT_EQ(leg.upper.at(1), Texts{"VOR"});
    EXPECT_EQ(leg.upper.at(2), Texts{"9500"});
    // Heading 352.4, distance 73.6, speed 141.2 and fuel 52.7 print as the nearest whole numbers
    // 352, 74, 141 and 53; frequency 113 prints with two decimals for a VOR.
    EXPECT_EQ(leg.upper.at(3), Texts{"352"});
    EXPECT_EQ(leg.lower.at(3), Texts{"113.00"});
    EXPECT_EQ(leg.upper.at(4), Texts{"74"});
    EXPECT_EQ(leg.lower.at(4), Texts{"74"});  // remaining: the whole distance
    EXPECT_EQ(leg.upper.at(5), Texts{"141"});
    EXPECT_EQ(leg.upper.at(6), Texts{"53"});
    EXPECT_EQ(leg.upper.at(7), Texts{"01:05"});
    for (int c = 5; c < 8; ++c) EXPECT_EQ(leg.lower.count(c), 0u) << c;  // for the pilot

    // Footer below the rows, page number at the bottom.
    EXPECT_NE(all.find("Generated by Korvane on 03-04-2024 at 05:06:07"), std::string::npos) << all;
    // The footer's top must lie below the bottom of the last row.
    const double footer = doc.find("Generated")[0].yMin;
    EXPECT_GT(footer, ids[1].yMax);
    const auto page = doc.find("Page");
    ASSERT_EQ(page.size(), 1u);
    EXPECT_NE(all.find("Page 1"), std::string::npos);
    // Every word except "Page" and its number must end above the page number, with one point of
    // tolerance.
    for (const Word& w : doc.words) {
        if (w.text != "Page" && w.text != "1") {
            EXPECT_LT(w.yMax, page[0].yMin + 1) << w.text;
        }
    }
}

TEST_F(PrintLog, KindsAltitudesAndFrequenciesOfEachType) {
    // One case per type: the plan values and the kind, altitude and frequency texts expected in
    // its row.
    struct Case {
        int type;
        const char* id;
        double alt, freq;
        const char *kind, *altText, *freqText;
    };
    const Case cases[] = {
        {4, "DEP", 20, 0, "APT", "20", "n/a"},
        {9, "FIXA", 18000, 0, "INTX", "FL180", "n/a"},
        {3, "VORA", 17999, 117.95, "VOR", "17999", "117.95"},
        {17, "SIDF", 12000, 0, "INTX", "12000", "n/a"},
        {16, "SIDN", 35000, 385, "NDB", "FL350", "385.0"},
        {15, "SIDV", 4000, 112.1, "VOR", "4000", "112.10"},
        {22, "STRF", 3000, 0, "INTX", "3000", "n/a"},
        {21, "STRN", 2500, 1750.26, "NDB", "2500", "1750.3"},
        {20, "STRV", 2000, 109.2, "VOR", "2000", "109.20"},
        {1, "NDBA", 1500, 266, "NDB", "1500", "266.0"},
        {2, "ILSA", 1000, 110.3, "UNK", "1000", "n/a"},
        {11, "TOC", 9000, 0, "UNK", "9000", "n/a"},
    };
    std::vector<std::string> ids;
    // Each case becomes one plan item, in table order and with the same name, so the rows must
    // come back in this order.
    for (const Case& c : cases) {
        addPlan({logItem(c.type, c.id, "X", {.alt = c.alt, .freq = c.freq})});
        ids.push_back(c.id);
    }
    // Printed without page numbers, which the last check relies on.
    const Document doc = print("types", false);
    ASSERT_EQ(doc.pages(), 1);
    const auto rows = rowIds(doc, ids);
    ASSERT_EQ(rows.size(), std::size(cases));
    // All rows are taken to be as tall as the first one.
    const double height = rows[1].yMin - rows[0].yMin;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Case& c = cases[i];
        ASSERT_EQ(rows[i].text, c.id);
        const Row row = cells(doc, rows[i], height);
        EXPECT_EQ(row.upper.at(1), Texts{c.kind}) << c.id;
        EXPECT_EQ(row.upper.at(2), Texts{c.altText}) << c.id;
        EXPECT_EQ(row.lower.at(3), Texts{c.freqText}) << c.id;
    }
    EXPECT_TRUE(doc.find("Page").empty());  // page numbers off
}

TEST_F(PrintLog, LongPlanRepeatsTitleAndBandOnEveryPage) {
    // Clears the plan and adds COUNT fixes W0 to W(COUNT-1); after the first, each leg is 10 NM
    // and 5 minutes, with running totals.
    auto plan = [&](int count) {
        PlanClear();
        std::vector<std::string> ids;
        for (int i = 0; i < count; ++i) {
            const std::string id = "W" + std::to_string(i);
            addPlan({logItem(9, id.c_str(), "WAYPOINT", {.alt = 5000, .legDist = i ? 10.0 : 0.0,
                                                         .totalDist = 10.0 * i, .legTime = i ? 5.0 : 0.0,
                                                         .totalTime = 5.0 * i})});
            ids.push_back(id);
        }
        return ids;
    };
    // How many rows a page holds with these fonts; then a plan that needs
    // two full pages and one row on the third.
    std::vector<std::string> ids = plan(60);
    const Document probe = print("probe", true);
    int perPage = 0;
    for (const Word& w : rowIds(probe, ids)) perPage += w.page == 1;
    ASSERT_GT(perPage, 3);
    const int count = 2 * perPage + 1;
    ids = plan(count);

    const Document doc = print("three", true);
    ASSERT_EQ(doc.pages(), 3);
    for (int page = 1; page <= 3; ++page) {
        const std::string text = doc.text(page);
        SCOPED_TRACE(page);
        // Every page repeats the title line with the first and the last identifier.
        EXPECT_EQ(doc.lines(page)[0], "Departure: W0 Arrival: W" + std::to_string(count - 1));
        for (const char* band : {"Legs", "Leg", "type", "Alt", "Hdg", "Freq", "Dist", "NM", "Spd", "KTS", "Fuel"})
            EXPECT_EQ(doc.find(band, page).size(), 1u) << band;
        const auto number = doc.find("Page", page);
        ASSERT_EQ(number.size(), 1u);
        EXPECT_NE(text.find("Page " + std::to_string(page)), std::string::npos);
        // Nothing on a page may lie below its page number.
        for (const Word& w : doc.onPage(page))
            if (w.yMin > number[0].yMax) ADD_FAILURE() << w.text << " below the page number";
    }
    // The footer appears once, on the last page only.
    EXPECT_EQ(doc.find("Generated").size(), 1u);
    EXPECT_EQ(doc.find("Generated")[0].page, 3);

    // Every item once, in order; the remaining distance counts down by the legs.
    const auto rows = rowIds(doc, ids);
    ASSERT_EQ(rows.size(), size_t(count));
    const double height = rows[1].yMin - rows[0].yMin;
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(rows[size_t(i)].text, ids[size_t(i)]);
        // With 20 rows per page, rows 0 to 19 sit on page 1, rows 20 to 39 on page 2, and row 40
        // on page 3.
        EXPECT_EQ(rows[size_t(i)].page, i < perPage ? 1 : i < 2 * perPage ? 2 : 3) << i;
        if (i == 0) continue;
        const Row row = cells(doc, rows[size_t(i)], height);
        // The remaining distance still includes the current leg. With count 41, row 1 shows the
        // whole 400 and row 40 shows 10.
        const int remaining = 10 * (count - 1) - 10 * (i - 1);
        EXPECT_EQ(row.lower.at(4), Texts{std::to_string(remaining)}) << i;
        EXPECT_EQ(row.upper.at(7), Texts{"00:05"}) << i;
    }
}

TEST_F(PrintLog, FooterGoesOnANewPageWithoutTheBandWhenItDoesNotFit) {
    // Three rows; the probe shows where the footer lands on a sheet tall enough for everything.
    addPlan({logItem(4, "F0", "FIX", {.alt = 5000}), logItem(9, "F1", "FIX", {.alt = 5000}),
             logItem(4, "F2", "FIX", {.alt = 5000})});
    const Document probe = print("probe", false);
    ASSERT_EQ(probe.pages(), 1);
    ASSERT_EQ(probe.find("Generated").size(), 1u);
    // A sheet that ends just below the rows: the rows still fit, the footer
    // (5 pixels below them and a line high) does not.
    const double end = probe.find("Generated")[0].yMin + 2;
    const std::string pdf = dir.file("footer.pdf");
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    // The page size is given in points, with the probe's width and the shortened height.
    printer.setPageSize(QPageSize(QSizeF(probe.pageWidth[0], end), QPageSize::Point));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    ASSERT_TRUE(PrintPlanLog(printer, PrintFlightPlanOptions{{}, false, false}, kWhen));
    pdfwords::keepPages(pdf, "printlog-footer");
    const Document doc = pdfwords::read(pdf);
    // The overflow page holds only the title line and the footer, without the band.
    ASSERT_EQ(doc.pages(), 2);
    EXPECT_EQ(rowIds(doc, {"F0", "F1", "F2"}).size(), 3u);
    EXPECT_TRUE(doc.find("Generated", 1).empty());
    EXPECT_EQ(doc.lines(2), (std::vector<std::string>{"Departure: F0 Arrival: F2",
                                                      "Generated by Korvane on 03-04-2024 at 05:06:07"}));
}

TEST_F(PrintLog, ClosestNavaidPagesKeepTheDistanceLimits) {
    const double metresPerDegree = 6367311.808277459 * M_PI / 180;
    // Moves a navaid north by METRES on the same sphere as LogGreatCircleMetres; a negative
    // distance moves it south.
    auto north = [&](const BglItem& base, double metres) {
        BglItem b = base;
        b.Lat += metres / metresPerDegree;
        return b;
    };
    auto nav = [](int type, const char* id, const char* name, double lat, double lon, double freq, double range) {
        BglItem b = krvtest::navaid(type, id, lat, lon, name);
        b.Freq = freq;
        b.Range = range;
        return b;
    };
    // Around the departure at 47N 122W: each kind just inside and just
    // outside its limit; an airport and a fix are never listed.
    const double lat = 47, lon = -122;
    // Each kind gets a pair straddling its limit by 2 metres: 7000/7002 for type 2, 20000/20002
    // for type 1, and 40000/40002 for type 3. The inside VOR lies south, and the lower-case
    // identifiers check upper-casing.
    addNavaid(north(nav(2, "iabc", "RWY 16L", lat, lon, 110.3, 18.4), 7000));
    addNavaid(north(nav(2, "IOUT", "OUT", lat, lon, 111.1, 18), 7002));
    addNavaid(north(nav(1, "nd", "BIG CREEK", lat, lon, 385, 25.4), 20000));
    addNavaid(north(nav(1, "NOUT", "OUT", lat, lon, 400, 25), 20002));
    addNavaid(north(nav(3, "vor", "SEATTLE", lat, lon, 116.8, 130), -40000));
    addNavaid(north(nav(3, "VOUT", "OUT", lat, lon, 117, 130), 40002));
    // An airport and a fix at the very departure point, neither of which may be listed.
    addNavaid(nav(4, "APTX", "OUT", lat, lon, 0, 0));
    addNavaid(nav(9, "FIXX", "OUT", lat, lon, 0, 0));
    // Around the arrival at 80N: 0.6 degrees of longitude is under 12 km
    // but outside the half-degree square; 0.4 degrees is inside.
    addNavaid(nav(3, "VFAR", "OUT", 80, 10.6, 114, 40));
    addNavaid(nav(3, "VNEAR", "NORTH", 80, 10.4, 114.5, 40));

    // At the departure, only the three navaids inside their limits are found.
    ASSERT_EQ(ClosestNavaids(lat, lon).size(), 3u);
    addPlan({logItem(4, "KSEA", "SEATTLE", {}, lat, lon), logItem(4, "ENSB", "SVALBARD", {}, 80, 10)});
    const Document doc = print("navaids", true, true);
    // Three pages: the log, then one list for the departure and one for the arrival.
    ASSERT_EQ(doc.pages(), 3);
    // Title, band, then ILS, NDB and VOR rows: identifiers upper case, names
    // proper case, frequencies by kind, ranges in whole miles.
    const std::vector<std::string> expected = {"Departure: KSEA Arrival: ENSB", "KSEA - closest navaids",
                                               "ICAO Name Type Freq Range",     "IABC Rwy 16l ILS 110.30 18",
                                               "ND Big Creek NDB 385.0 25",     "VOR Seattle VOR 116.80 130",
                                               "Page 2"};
    EXPECT_EQ(doc.lines(2), expected);
    EXPECT_EQ(doc.lines(3), (std::vector<std::string>{"Departure: KSEA Arrival: ENSB", "ENSB - closest navaids",
                                                      "ICAO Name Type Freq Range", "VNEAR North VOR 114.50 40",
                                                      "Page 3"}));
    // The navaid pages carry the title line and page numbers, not the log's band.
    for (int page : {2, 3}) EXPECT_TRUE(doc.find("Legs", page).empty());
    // The name column spans two sixths: names start in the second sixth.
    const auto big = doc.find("Big", 2);
    ASSERT_EQ(big.size(), 1u);
    // The page is cut into sixths: "Big" starts in sixth 1 and the NDB kind is centred in sixth 3.
    EXPECT_EQ(int(big[0].xMin / (doc.pageWidth[1] / 6)), 1);
    EXPECT_EQ(int(doc.find("NDB", 2)[0].xc() / (doc.pageWidth[1] / 6)), 3);
}

TEST_F(PrintLog, AFullNavaidPageGoesOnWithTheSameTitle) {
    // 150 NDBs, each 1e-4 degrees further north of 50N 8E, all near the departure.
    for (int i = 0; i < 150; ++i) {
        const std::string id = "N" + std::to_string(i);
        BglItem b = krvtest::navaid(1, id.c_str(), 50 + i * 1e-4, 8, "BEACON");
        b.Freq = 300;
        addNavaid(b);
    }
    // The departure sits among the beacons and the arrival lies far away.
    addPlan({logItem(4, "EDDF", "FRANKFURT", {}, 50, 8), logItem(4, "EDDM", "MUNICH", {}, 48.35, 11.78)});
    const Document doc = print("manynavaids", false, true);
    ASSERT_GE(doc.pages(), 4);  // the log, at least two pages of beacons, the arrival
    int titled = 0, listed = 0;
    for (int page = 2; page <= doc.pages(); ++page) {
        // A page counts when its second line is the departure's list title. The beacon name is
        // counted in either case.
        titled += doc.lineIndex(page, "EDDF - closest navaids") == 1;
        listed += int(doc.find("BEACON", page).size()) + int(doc.find("Beacon", page).size());
    }
    // Every page except the log and the arrival's last page repeats the departure title.
    EXPECT_EQ(titled, doc.pages() - 2);
    EXPECT_EQ(listed, 150);
    EXPECT_EQ(doc.lineIndex(doc.pages(), "EDDM - closest navaids"), 1);
}

// ---- from the flight plan window ---------------------------------------------------

class PrintFromPlanWindow : public PrintLog {
protected:
    void SetUp() override {
        PrintLog::SetUp();
        // The window is built with the temporary folder, ending in a slash, and a "system" file
        // inside it.
        window = std::make_unique<TfmrFltPlan>(nullptr, dir.path().string() + "/", dir.file("system"));
    }
    void TearDown() override {
        // The window is destroyed before the base TearDown clears the plan.
        window.reset();
        PrintLog::TearDown();
    }
    // Wired as the main window wires it.
    void connectPrinting() {
        // Print is disabled until this signal has a receiver, as the first window test checks.
        QObject::connect(window.get(), &TfmrFltPlan::printReportRequested,
                         [](QPrinter* printer, const PrintFlightPlanOptions& options) {
                             PrintFlightPlanReport(*printer, options);
                         });
    }
    // Presses Print; the options dialog is answered with the PDF entry and
    // the page numbers box as given.
    void printWith(bool numbers) {
        // Answers the options dialog with the PDF entry, page numbers as given and navaids off,
        // then presses OK.
        ScopedPlanDialogDriver driver([&](QDialog& d) {
            auto* printers = d.findChild<QComboBox*>("cmbPrinters");
            ASSERT_TRUE(printers);
            printers->setCurrentIndex(printers->findText("PDF file"));
            d.findChild<QCheckBox*>("chkPrintNumbers")->setChecked(numbers);
            d.findChild<QCheckBox*>("chkPrintNavs")->setChecked(false);
            OkButton(d)->click();
        });
        window->btnPrint->trigger();
    }
    std::unique_ptr<TfmrFltPlan> window;
};

TEST_F(PrintFromPlanWindow, PrintAsksForThePdfFileAndPrintsTheLog) {
    EXPECT_FALSE(window->btnPrint->isEnabled());
    connectPrinting();
    ASSERT_TRUE(window->btnPrint->isEnabled());

    // Fewer than two items: nothing to print, no dialog.
    addPlan({logItem(4, "KSEA", "SEATTLE", {})});
    {
        // With one item, only an information box may appear; the driver fails the test if the
        // options dialog opens.
        DialogRecorder rec;
        ScopedPlanDialogDriver driver([](QDialog& d) { ADD_FAILURE() << d.objectName().toStdString(); });
        window->btnPrint->trigger();
        ASSERT_EQ(rec.boxes.size(), 1u);
        EXPECT_EQ(rec.boxes[0].icon, QMessageBox::Information);
        EXPECT_EQ(rec.boxes[0].text, "Flight Plan is Empty. Nothing to Print");
    }

    // A second item makes the plan printable.
    addPlan({logItem(4, "KPDX", "PORTLAND", {}, 45.6, -122.6)});
    const std::string pdf = dir.file("log.pdf");
    {
        DialogRecorder rec;
        // The queued answer gives this path to the save dialog.
        rec.fileAnswers.push_back({QString::fromStdString(pdf)});
        printWith(true);
        EXPECT_TRUE(rec.boxes.empty()) << rec.boxTexts().join("|").toStdString();
        ASSERT_EQ(rec.fileDialogs.size(), 1u);
        EXPECT_EQ(rec.fileDialogs[0].kind, DialogKind::SaveFile);
        EXPECT_EQ(rec.fileDialogs[0].options.defaultExt, "pdf");
    }
    ASSERT_TRUE(std::filesystem::exists(pdf));
    pdfwords::keepPages(pdf, "printlog-window");
    const std::string bytes = krvtest::readText(pdf);
    // Built with an explicit length so that its embedded zero bytes are kept; a plain C string
    // would stop at the first zero.
    const std::string title16("\xfe\xff\0K\0R\0V\0 \0F\0l\0i\0g\0h\0t\0 \0P\0l\0a\0n", 32);
    EXPECT_NE(bytes.find(title16), std::string::npos);
    const Document doc = pdfwords::read(pdf);
    ASSERT_EQ(doc.pages(), 1);
    const std::string text = doc.text();
    EXPECT_EQ(doc.lines(1)[0], "Departure: KSEA Arrival: KPDX");
    // The window prints with the real clock, so the footer is matched only by pattern.
    EXPECT_TRUE(std::regex_search(
        text, std::regex("Generated by Korvane on [01][0-9]-[0-3][0-9]-20[0-9][0-9] at [0-2][0-9]:[0-5][0-9]:[0-5][0-9]")))
        << text;
    EXPECT_NE(text.find("Page 1"), std::string::npos);

    // The next print starts from the file chosen last; cancelling prints nothing.
    std::filesystem::remove(pdf);
    {
        DialogRecorder rec;
        // No file answer is queued this time; the dialog must still start from the previous path,
        // and no box appears.
        printWith(false);
        ASSERT_EQ(rec.fileDialogs.size(), 1u);
        EXPECT_EQ(rec.fileDialogs[0].options.fileName.toStdString(), pdf);
        EXPECT_TRUE(rec.boxes.empty());
    }
    // The file removed above was not written again.
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

TEST_F(PrintFromPlanWindow, AFileThatCannotBeWrittenIsReported) {
    connectPrinting();
    addPlan({logItem(4, "KSEA", "SEATTLE", {}), logItem(4, "KPDX", "PORTLAND", {}, 45.6, -122.6)});
    // The folder does not exist, so the PDF cannot be written.
    const std::string pdf = dir.file("missing-folder/log.pdf");
    DialogRecorder rec;
    rec.fileAnswers.push_back({QString::fromStdString(pdf)});
    printWith(true);
    // Exactly one critical box, naming the chosen path.
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(rec.boxes[0].text.toStdString(), "Can't print the flight plan on " + pdf);
}

}  // namespace
