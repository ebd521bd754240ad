// The flight profile window, offscreen: the plan's altitudes and labels, the
// tool bar, the colour kept in the chart's scheme, the stored state, the
// printed page. With KRV_SCREENSHOTS set, the chart of a routed plan of the
// default database is saved there in every type.
#include "utilfixture.h"

#include "utilities/chartscheme.h"
#include "utilities/tfrmbend.h"
#include "utilities/txgraph.h"

#include "plan/tfrmplandialog.h"
#include "shell/programpaths.h"

#include "navitems.h"
#include "packedcopy.h"
#include "profile.h"
#include "settings.h"
#include "settingskey.h"

#include <QComboBox>
#include <QFile>
#include <QMainWindow>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTest>
#include <QToolBar>

#include <cmath>
#include <cstring>
#include <filesystem>

namespace {

using utiltest::UtilTest;

// Pixel colours the drawn pictures are compared with; with no scheme file present, colour 1 of
// scheme 1 draws as kLime.
const QColor kLime(0, 255, 0), kRed(255, 0, 0), kWhite(255, 255, 255);

// std::nearbyint uses the current rounding mode, by default ties to even, so rnd(2.5) is 2 and
// rnd(3.5) is 4; the chart's own arithmetic must round the same way for the pixel positions to
// match.
int rnd(double v) { return int(std::nearbyint(v)); }

// Each item is a VOR at one default position, so only the altitude and the name differ between
// points. An ASSERT in this void helper returns from the helper only, so the test goes on after a
// failed add.
void addItem(const char* id, const char* name, double alt, double lat = 47, double lon = -122) {
    PlanItem p = krvtest::planItem(NAV_VOR, id, lat, lon, alt, name);
    ASSERT_EQ(PlanAddItem(&p), 1);
}

class FlightProfile : public UtilTest {
protected:
    void SetUp() override {
        UtilTest::SetUp();
        // The engine's arrays are created once per process, by the static initialiser; every test
        // then empties them so no navigation data of an earlier test is left.
        static const bool ready = [] {
            InitBglArray(64);
            InitSubArray();
            return true;
        }();
        (void)ready;
        ClearBglArray();
        ClearSubArray(0);
    }
    // EXPECT rather than ASSERT, since gtest's ASSERT cannot be used in a function that returns a
    // value; waiting for exposure means the chart has been sized and painted before pixels are
    // read.
    std::unique_ptr<TtFrmBend> open() {
        auto w = std::make_unique<TtFrmBend>();
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }
    // The marker of point Q (value V) in the chart's lines: its top corner.
    static QPoint markerTop(const TXGraph& c, int q, double v) {
        // Rebuilds the chart's geometry. With Left 45, Width 520 and 3 points, stepX is rnd(475 /
        // 4) = 119; stepY spreads Height over Steps + 1 bands, and y0 is the zero line Steps bands
        // below Top. The marker is outlined in the series colour and white inside, so 3 pixels
        // above its centre lies the outline.
        const int stepX = rnd(double(c.Width - c.Left) / (c.PointCount() + 1));
        const int stepY = rnd(double(c.Height) / (c.Steps() + 1));
        const int y0 = c.Top + c.Steps() * stepY;
        return {c.Left + q * stepX, y0 - rnd(v / double(c.Step()) * stepY) - 3};
    }
    static std::string iniText(const std::string& key) {
        krv::Profile ini(KorvaneIniPath());
        // "(none)" tells a missing key apart from an empty stored value.
        return ini.readString("FLIGHT_PROFILE", key, "(none)");
    }
};

// Trailing spaces are dropped and the name is put in proper case. Whether a flight level is shown
// depends on the unrounded altitude: 35049.7 gives FL350, but 17999.6 stays below 18000 and is
// printed rounded as "18000". An empty name still gets its " @ ".
TEST_F(FlightProfile, PointLabels) {
    struct Case {
        const char* name;
        double alt;
        const char* label;
    } cases[] = {
        {"BOEING FIELD KING CO INTL     ", 18000, "Boeing Field King Co Intl @ FL180"},
        {"PAINE FLD", 17999, "Paine Fld @ 17999"},
        {"o'hare intl", 35049.7, "O'Hare Intl @ FL350"},
        {"ST.LOUIS LAMBERT", 10000.4, "St.Louis Lambert @ 10000"},
        {"seattle-tacoma", 433, "Seattle-tacoma @ 433"},
        {"A\"B C,D:E;F?G!H", 0, "A\"B C,D:E;F?G!H @ 0"},
        {"mixed CASE (x)", 17999.6, "Mixed Case (x) @ 18000"},
        {"DEAD SEA", -1200, "Dead Sea @ -1200"},
        {"", 5000, " @ 5000"},
    };
    // The name in the message tells which case failed.
    for (const Case& c : cases) EXPECT_EQ(ProfilePointLabel(c.name, c.alt), c.label) << c.name;
    // A letter is capitalised after a space or after any of . ! ? ; : ' " and the comma, but not
    // after a hyphen or a digit, so "x-ray 2nd" becomes "X-ray 2nd".
    EXPECT_EQ(ProperCase("hELLO wORLD"), "Hello World");
    EXPECT_EQ(ProperCase("a.b!c?d;e:f'g\"h,i"), "A.B!C?D;E:F'G\"H,I");
    EXPECT_EQ(ProperCase("x-ray 2nd"), "X-ray 2nd");
}

TEST_F(FlightProfile, ChartsThePlansAltitudes) {
    addItem("KBFI", "BOEING FIELD", 21);
    addItem("SEA", "SEATTLE", 18000);
    addItem("OLM", "OLYMPIA", 17999);
    addItem("F1", "FIX ONE", 0);
    addItem("F2", "FIX TWO", 0);
    // A stored type does not change how the window opens.
    {
        krv::Profile ini(KorvaneIniPath());
        // The block closes the profile before the window reads the file.
        ASSERT_TRUE(ini.writeInt("FLIGHT_PROFILE", "Chart.DefaultGraphType", 2));
    }
    auto w = open();
    const TXGraph& c = *w->Chart;
    EXPECT_EQ(w->windowTitle(), "Flight Profile");
    EXPECT_EQ(c.Header(), "Flight Profile");
    EXPECT_EQ(c.DefaultGraphType, 2);
    // The stored type is kept in DefaultGraphType, yet the window draws lines with markers.
    EXPECT_EQ(c.GraphType(), XGraph::gtLinesWithMarkers);
    EXPECT_GE(double(c.Step()) * c.Steps(), 18000);  // every altitude on the chart
    EXPECT_EQ(c.ThickLineWidth, 1);
    EXPECT_EQ(c.LegendWidth, 160);
    // The last items at altitude 0 are no points.
    EXPECT_EQ(c.PointCount(), 3);
    // Series 1, point 2: the SEA item.
    EXPECT_EQ(double(c.ChartValue(1, 2)), 18000);
    EXPECT_EQ(c.PointLabel(1), "Boeing Field @ 21");
    EXPECT_EQ(c.PointLabel(2), "Seattle @ FL180");
    EXPECT_EQ(c.PointLabel(3), "Olympia @ 17999");
    EXPECT_EQ(c.PointLabel(4), "Fix One @ 0");
    // Long labels: the points are numbered and listed beside the plot.
    EXPECT_TRUE(c.LongLabels());
    // The line goes through the altitudes (colour 1 of scheme 1).
    for (int q = 1; q <= 3; ++q) {
        const QPoint top = markerTop(c, q, double(c.ChartValue(1, q)));
        // The q in the message tells which marker failed.
        EXPECT_EQ(c.Picture().pixelColor(top), kLime) << q;
    }
    // No message box may have been shown.
    EXPECT_TRUE(boxes->boxes.empty());
}

TEST_F(FlightProfile, FiftyItemsAreNumberedEveryTenth) {
    for (int k = 1; k <= 50; ++k) {
        const std::string name = "WAYPOINT NUMBER " + std::to_string(k);
        // Altitudes run from 500 to 25000 in steps of 500, so point 50 stands at 25000 and is
        // labelled FL250.
        addItem("W", name.c_str(), 500.0 * k);
    }
    auto w = open();
    EXPECT_EQ(w->Chart->PointCount(), 50);
    EXPECT_EQ(w->Chart->PointLabel(50), "Waypoint Number 50 @ FL250");
    std::vector<std::pair<int, QString>> want;
    // At 50 points only every tenth point is marked, and with long labels it is marked by its
    // number: (10, "10") up to (50, "50").
    for (int q = 10; q <= 50; q += 10) want.emplace_back(q, QString::number(q));
    EXPECT_EQ(w->Chart->PointMarks(), want);
    // Saved only when KRV_SCREENSHOTS names a folder.
    keepPicture(*w, "profile_fifty_items.png");
}

TEST_F(FlightProfile, ToolBarSwitchesTheType) {
    addItem("A", "A", 3000);
    addItem("B", "B", 9000);
    addItem("C", "C", 500);
    auto w = open();
    struct Button {
        QAction* action;
        const char* hint;
        int type;
    } buttons[] = {
        {w->btnShowAsBar, "Show chart as bars", XGraph::gtBars},
        {w->btnShowAsAve, "Show chart as bars and lines", XGraph::gtBarsAndLines},
        {w->btnShowAsStackedBars, "Show chart as stacked bars", XGraph::gtStackedBars},
        {w->btnShowAsPie, "Show chart as pie", XGraph::gtPie},
        {w->btnShowAsDelta, "Show chart as delta average", XGraph::gtDeltaAverage},
        {w->btnShoAsLines, "Show chart as lines", XGraph::gtLinesWithMarkers},
    };
    // Each button is checked for its tool tip and the type it sets. The last one brings the chart
    // back to lines with markers.
    for (const Button& b : buttons) {
        SCOPED_TRACE(b.hint);
        EXPECT_EQ(b.action->toolTip(), b.hint);
        b.action->trigger();
        EXPECT_EQ(w->Chart->GraphType(), b.type);
    }
    EXPECT_EQ(w->btnOk->toolTip(), "Return to flight planner");
    EXPECT_EQ(w->btnPrint->toolTip(), "Send to printer");
    EXPECT_EQ(w->ColorComboBox->toolTip(), "Set color for lines/bars");

    // The chart the user made stays when the window becomes active again.
    w->btnShowAsBar->trigger();
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(w.get(), &activate);
    w->hide();
    w->show();
    EXPECT_EQ(w->Chart->GraphType(), XGraph::gtBars);

    // Docked on another side, the tool bar leaves the chart a new size: the
    // picture follows.
    auto* frame = qobject_cast<QMainWindow*>(w->tlbChart->parentWidget());
    ASSERT_NE(frame, nullptr);
    const QSize before = w->Chart->size();
    frame->addToolBar(Qt::LeftToolBarArea, w->tlbChart);
    QApplication::processEvents();
    EXPECT_NE(w->Chart->size(), before);
    EXPECT_EQ(w->Chart->Picture().size(), w->Chart->size());
    EXPECT_EQ(w->Chart->GraphType(), XGraph::gtBars);

    // Ok closes the window with Accepted.
    w->btnOk->trigger();
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_TRUE(boxes->boxes.empty());
}

TEST_F(FlightProfile, BelowSeaLevelRefusesStackedBarsAndPie) {
    addItem("LLDS", "DEAD SEA", -1200);
    addItem("LLBG", "BEN GURION", 135);
    addItem("LLJR", "JERUSALEM", 2485);
    // DEAD SEA at -1200 marks the chart negative.
    auto w = open();
    EXPECT_TRUE(w->Chart->Negative());
    w->btnShowAsStackedBars->trigger();
    w->btnShowAsPie->trigger();
    // Each refused button shows the same message once.
    EXPECT_EQ(boxes->boxTexts(),
              (QStringList{"Not supported for negative values.", "Not supported for negative values."}));
    EXPECT_EQ(w->Chart->GraphType(), XGraph::gtLinesWithMarkers);
}

TEST_F(FlightProfile, TheColourIsKeptInTheSchemeAndTheWindowsState) {
    addItem("A", "A", 3000);
    addItem("B", "B", 9000);
    {
        auto w = open();
        // Colour values keep red in the low byte: lime is 0x00FF00 and red is 0x0000FF.
        EXPECT_EQ(w->ColorValue(), 0x00FF00);  // the scheme's own colour 1
        w->ColorComboBox->setCurrentIndex(w->ColorComboBox->findText("Red"));
        EXPECT_EQ(w->ColorValue(), 0x0000FF);
        // Colour 1 of scheme 1, as key "1" of section "Scheme1".
        krv::Profile compass(CompassIniPath());
        // The combo box writes the choice at once into the scheme file that every chart reads.
        EXPECT_EQ(compass.readString("Scheme1", "1"), "clRed");
        const QPoint top = markerTop(*w->Chart, 2, 9000);
        EXPECT_EQ(w->Chart->Picture().pixelColor(top), kRed);
        // Focus leaves the box after a choice.
        EXPECT_FALSE(w->ColorComboBox->hasFocus());
        // Even a rejected window stores its state: the red colour as the decimal 255 (0x0000FF)
        // and type 1.
        w->reject();
    }
    EXPECT_EQ(iniText("ColorComboBox.ColorValue"), "255");
    EXPECT_EQ(iniText("Chart.DefaultGraphType"), "1");

    // The next chart uses it, whoever draws it.
    XGraph other;
    other.SetChartValue(1, 1, 100);
    other.SetChartValue(1, 2, 200);
    other.Recompute();
    other.SetGraphType(XGraph::gtLines);
    other.Left = 45;
    other.Width = 400;
    other.Height = 300;
    QImage image(700, 400, QImage::Format_RGB32);
    {
        QPainter p(&image);
        other.Draw(p, false);
    }
    const int stepX = rnd(double(other.Width - other.Left) / 3);
    const int stepY = rnd(double(other.Height) / (other.Steps() + 1));
    EXPECT_EQ(image.pixelColor(other.Left + 2 * stepX, other.Top + other.Steps() * stepY -
                                                           rnd(200 / double(other.Step()) * stepY)),
              kRed);

    // A new window opens with it.
    auto again = open();
    // The stored colour value brings the combo box back to "Red".
    EXPECT_EQ(again->ColorComboBox->currentText(), "Red");
    EXPECT_EQ(again->Chart->Picture().pixelColor(markerTop(*again->Chart, 2, 9000)), kRed);
}

TEST_F(FlightProfile, StoredStateThatMakesNoSenseIsPassedOver) {
    addItem("A", "A", 3000);
    addItem("B", "B", 9000);
    {
        krv::Profile ini(KorvaneIniPath());
        // A type of 42 and a colour text that is no number must both be passed over without a
        // message.
        ASSERT_TRUE(ini.writeInt("FLIGHT_PROFILE", "Chart.DefaultGraphType", 42));
        ASSERT_TRUE(ini.writeString("FLIGHT_PROFILE", "ColorComboBox.ColorValue", "purple-ish"));
    }
    ASSERT_TRUE(SetSchemeColor(1, 1, 0x123456));
    auto w = open();
    // The unusable type falls back to 1.
    EXPECT_EQ(w->Chart->DefaultGraphType, 1);
    // Without a readable colour the box takes the scheme's, even one it does not list.
    EXPECT_EQ(w->ColorValue(), 0x123456);
    // The scheme's colour has no name in the list, so the box shows it in the $00BBGGRR form of
    // SchemeColorText.
    EXPECT_EQ(w->ColorComboBox->currentText(), "$00123456");
    EXPECT_TRUE(boxes->boxes.empty());
}

TEST_F(FlightProfile, PrintsOnePage) {
    addItem("A", "A", 3000);
    addItem("B", "B", 9000);
    auto w = open();
    w->btnShowAsBar->trigger();
    krvtest::TempDir out;
    const QString pdf = QString::fromStdString(out.file("profile.pdf"));
    // The window's own printer writes a PDF file, so no real printer is needed.
    w->Printer().setOutputFormat(QPrinter::PdfFormat);
    w->Printer().setOutputFileName(pdf);
    int dialogs = 0;
    {
        // The driver answers the print dialog; it must be a QPrintDialog on the window's printer,
        // and it must be opened exactly once.
        ScopedPlanDialogDriver driver([&](QDialog& d) {
            auto* print = qobject_cast<QPrintDialog*>(&d);
            ASSERT_NE(print, nullptr);
            EXPECT_EQ(print->printer(), &w->Printer());
            ++dialogs;
            d.accept();
        });
        w->btnPrint->trigger();
    }
    EXPECT_EQ(dialogs, 1);
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file has to begin with the PDF signature and have real content, and printing must leave
    // the chosen type alone.
    EXPECT_TRUE(file.read(5) == "%PDF-");
    EXPECT_GT(file.size(), 500);
    EXPECT_EQ(w->Chart->GraphType(), XGraph::gtBars);
    EXPECT_TRUE(boxes->boxes.empty());

    // Cancelled: nothing printed.
    std::filesystem::remove(pdf.toStdString());
    {
        ScopedPlanDialogDriver driver([](QDialog& d) { d.reject(); });
        w->btnPrint->trigger();
    }
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(FlightProfile, RunsModallyAndReturnsWithOk) {
    addItem("A", "A", 3000);
    addItem("B", "B", 9000);
    bool seen = false;
    // Execute runs modally, so the driver checks the window while it is open: its fixed 680 x 516
    // size and its 2 points. It then presses Ok.
    ScopedPlanDialogDriver driver([&](QDialog& d) {
        auto* w = qobject_cast<TtFrmBend*>(&d);
        ASSERT_NE(w, nullptr);
        seen = w->isVisible() && w->size() == QSize(680, 516) && w->Chart->PointCount() == 2;
        w->btnOk->trigger();
    });
    EXPECT_EQ(TtFrmBend::Execute(nullptr), QDialog::Accepted);
    EXPECT_TRUE(seen);
}

// ---- a routed plan of the default database -------------------------------------

void writeSetting(const char* name, int value) {
    // The ASSERT returns from this helper only; the setting's name in the message tells which
    // write failed.
    ASSERT_TRUE(krv::Settings::Instance().writeInt(krv::SettingsKey, name, value)) << name;
}

PlanItem airport(const char* id) {
    // Searches the loaded items one by one for an airport with this exact id and copies its
    // position, elevation and name. MagDev is set separately since planItem takes no such
    // argument. When the id is missing the test is failed and goes on with an empty item.
    for (int i = 0; i < GetBglItemsCount(); ++i) {
        BglItem b;
        GetBglItem(&b, i);
        if (b.Type == NAV_APT && std::strcmp(b.Id, id) == 0) {
            PlanItem p = krvtest::planItem(NAV_APT, b.Id, b.Lat, b.Lon, b.Alt, b.Name);
            p.MagDev = b.MagDev;
            return p;
        }
    }
    ADD_FAILURE() << id << " not in the default database";
    return PlanItem{};
}

// KSEA to KSFO routed over the default database and computed with a climb
// to FL210: the profile in every chart type.
TEST_F(FlightProfile, RoutedPlanInEveryChartType) {
    // The test is skipped, not failed, on machines without the database.
    if (!std::filesystem::exists(KRV_DEFAULT_DB)) GTEST_SKIP() << "no default database at " << KRV_DEFAULT_DB;
    ASSERT_EQ(CacheReadFromFile(KRV_DEFAULT_DB), 1);
    // The loaded cache is split into the engine's sub arrays before any routing.
    MainArrayToSubArrays();
    // A cruise altitude of 21000 is what makes FL210 labels appear along the route.
    const std::pair<const char*, int> aircraft[] = {
        {"ClimbSpeed", 250},  {"ClimbRate", 1800},   {"ClimbFuel", 90},     {"CruiseSpeed", 300},
        {"CruiseFuel", 70},   {"DescentSpeed", 280}, {"DescentRate", 1500}, {"DescentFuel", 40},
        {"CruiseAlt", 21000}, {"AltitudeMode", 0},   {"UseTocBod", 1},      {"SpeedMode", 0}};
    for (const auto& [name, value] : aircraft) writeSetting(name, value);
    const PlanItem from = airport("KSEA"), to = airport("KSFO");
    ASSERT_EQ(PlanAddItem(&from), 1);
    ASSERT_EQ(PlanAddItem(&to), 1);
    // The route between the two airports must be found (result 1); PlanBuild then works out every
    // item's altitude.
    ASSERT_EQ(PlanAutoRoute(60, 1, 1, 22, 0, nullptr), 1);
    int error = 0;
    PlanBuild(&error);
    const int count = PlanGetCount();
    // The built route must hold at least 6 items.
    ASSERT_GE(count, 6);

    auto w = open();
    const TXGraph& c = *w->Chart;
    // Every item has an altitude: the airports' elevations, the cruise between.
    EXPECT_EQ(c.PointCount(), count);
    int levels = 0;
    for (int q = 1; q <= count; ++q) {
        PlanItem p;
        PlanGetItem(&p, q - 1);
        // Each point's value is the altitude of the plan item at q - 1, since chart points count
        // from 1.
        EXPECT_EQ(double(c.ChartValue(1, q)), copyOf(p.Alt));
        // The bool counts as 1, so levels counts the points labelled at cruise level.
        levels += c.PointLabel(q).endsWith(" @ FL210");
    }
    EXPECT_GE(levels, 3);
    EXPECT_TRUE(c.PointLabel(1).startsWith("Seattle"));
    // The scale follows the highest altitude with 10 % headroom over 20 steps: 21000 * 1.1 / 20 =
    // 1155 per step.
    EXPECT_EQ(double(c.Step()), std::nearbyint(21000 * 1.1 / 20));

    struct Type {
        QAction* button;
        const char* name;
    } types[] = {{w->btnShoAsLines, "lines"},         {w->btnShowAsBar, "bars"},
                 {w->btnShowAsAve, "bars_and_lines"}, {w->btnShowAsStackedBars, "stacked_bars"},
                 {w->btnShowAsPie, "pie"},            {w->btnShowAsDelta, "delta_average"}};
    for (const Type& t : types) {
        t.button->trigger();
        // Processing events lets the chart repaint in its new type before the window is grabbed.
        QApplication::processEvents();
        keepPicture(*w, QString("profile_%1.png").arg(t.name));
    }
    // The printed page, as a picture.
    QImage page(794, 1123, QImage::Format_RGB32);
    page.fill(Qt::white);  // the paper
    // Lines with markers are set back before the page is drawn.
    w->btnShoAsLines->trigger();
    ASSERT_TRUE(w->Chart->PrintChart(page));
    keepPicture(page, "profile_printed.png");
    EXPECT_TRUE(boxes->boxes.empty());
}

}  // namespace
