// The mouse on the map: re-centring, the measuring band, the pop-up menu and
// the commands it runs at the mouse position, the nearest-navaid rules.
#include "mapwindowfixture.h"

#include "map/mapmouse.h"
#include "plan/tfmrfltplan.h"
#include "plan/tfrmplandialog.h"
#include "shell/coordtext.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>

#include <cmath>
#include <cstring>
#include "packedcopy.h"

namespace {

using namespace mapint;

// The great-circle distance in nautical miles, worked out here.
double haversineNm(double lat1, double lon1, double lat2, double lon2) {
    // Degrees to radians. The constant below acts as the sphere's radius in metres, because
    // dividing by 1852 metres per nautical mile gives nautical miles. For example, (0, 0) to (0,
    // 1) gives about 60.0 nm.
    const double r = M_PI / 180;
    // Haversine term. For two points on the same parallel, only the second product is non-zero,
    // scaled by the cosine of the latitude.
    const double a = std::pow(std::sin((lat2 - lat1) * r / 2), 2) +
                     std::cos(lat1 * r) * std::cos(lat2 * r) * std::pow(std::sin((lon2 - lon1) * r / 2), 2);
    return 2 * 6367311.808277459 * std::asin(std::sqrt(a)) / 1852;
}

// ---- re-centring click ------------------------------------------------------------

class MapMouse : public MapWindowTest {
protected:
    // What the window system sends after a right button press.
    void contextMenuAt(QPoint p) {
        // A mouse-reason event with both the local and global position. sendEvent delivers it
        // synchronously, so the menu's visibility can be checked right after.
        QContextMenuEvent e(QContextMenuEvent::Mouse, p, w->Map->mapToGlobal(p));
        QApplication::sendEvent(w->Map, &e);
    }
};

// The table expects points a little past the map's edges (lon 195, lat 105) to still re-centre,
// while farther ones (lon 250 or -205, lat 115 or -112) leave the view alone.
TEST_F(MapMouse, LeftClickRecentresInsideTheWorldOnly) {
    struct Case {
        double lat, lon;
        bool moves;
    } cases[] = {
        {0, 250, false}, {0, 195, true}, {0, -205, false}, {115, 100, false}, {105, 100, true}, {-112, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lat << ", " << c.lon);
        // The view is centred 10 degrees away, so the point is on the canvas.
        setView(true, 1, c.lat - (c.lat > 0 ? 10 : -10), c.lon - (c.lon > 0 ? 10 : -10));
        const QPoint p = at(c.lat, c.lon);
        ASSERT_TRUE(w->Map->rect().contains(p));
        MapView& v = w->Scene.view;
        // Read before the click, so the cases that do not move can compare exactly.
        const double midLat = v.FlatMidLat(), midLon = v.FlatMidLon();
        double lon, lat;
        // The expected new centre comes from the same canvas-to-position conversion the click goes
        // through. Note the lon-then-lat order of the out parameters.
        ASSERT_TRUE(v.CtoL(p.x(), p.y(), lon, lat));
        QTest::mouseClick(w->Map, Qt::LeftButton, {}, p);
        if (c.moves) {
            // Both the flat middle and the Center fields must follow a re-centring click.
            EXPECT_DOUBLE_EQ(v.FlatMidLat(), lat);
            EXPECT_DOUBLE_EQ(v.FlatMidLon(), lon);
            EXPECT_DOUBLE_EQ(v.CenterLat, lat);
            EXPECT_DOUBLE_EQ(v.CenterLon, lon);
        } else {
            EXPECT_EQ(v.FlatMidLat(), midLat);
            EXPECT_EQ(v.FlatMidLon(), midLon);
        }
    }
    // A click with a key held, and in the round view a click off the globe,
    // move nothing either.
    setView(true, 2, 20, 20);
    // Shift is held, so the click must not re-centre even though (30, 30) is on the canvas.
    QTest::mouseClick(w->Map, Qt::LeftButton, Qt::ShiftModifier, at(30, 30));
    EXPECT_EQ(w->Scene.view.FlatMidLat(), 20);
    setView(false, 1, 20, 20);
    // At zoom 1 in the round view, the top-left corner pixel lies outside the globe.
    QTest::mouseClick(w->Map, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(w->Scene.view.CenterLat, 20);
    EXPECT_EQ(w->Scene.view.CenterLon, 20);
    QTest::mouseClick(w->Map, Qt::LeftButton, {}, at(30, 40));
    // Only near, not equal: the click lands on a whole pixel of the round projection.
    EXPECT_NEAR(w->Scene.view.CenterLat, 30, 0.5);
    EXPECT_NEAR(w->Scene.view.CenterLon, 40, 0.5);
    EXPECT_TRUE(w->StatusPane->text().startsWith("Center: "));
}

// ---- measuring ----------------------------------------------------------------------

// The pixels where the screen differs from the map picture; each must be the
// picture's pixel inverted.
int invertedPixels(const QImage& screen, const QImage& picture) {
    // Stops counting after 100000 differences, so a wholly wrong screen gives a bounded number of
    // failures.
    int n = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb s = screen.pixel(x, y), p = picture.pixel(x, y);
            if (s == p) continue;
            // Alpha is masked off. For example, a picture pixel 0xFF102030 must show as
            // 0x..EFDFCF.
            EXPECT_EQ(s & 0xFFFFFF, ~p & 0xFFFFFF) << x << ", " << y;
            if (++n > 100000) return n;
        }
    return n;
}

TEST_F(MapMouse, MeasuringShowsTheDistanceAndDrawsTheBandAlongTheGreatCircle) {
    setView(true, 3, 50, 0);
    const QPoint start = at(50, -30);
    // Ctrl with the right button starts measuring rather than the menu.
    QTest::mousePress(w->Map, Qt::RightButton, Qt::ControlModifier, start);
    EXPECT_TRUE(w->Measuring);
    // While measuring, the menu request that follows the press must be swallowed.
    contextMenuAt(start);  // the system asks for the menu after the press
    EXPECT_FALSE(w->PopMap->isVisible());

    // Five pixels away: no band, but the distance.
    QTest::mouseMove(w->Map, start + QPoint(3, 4));
    EXPECT_TRUE(w->Map->Band().empty());
    const QString text = w->StatusPane->text();
    // Both ends have six decimals, the distance one decimal, then the true course with the
    // magnetic one in brackets.
    const QRegularExpression form(
        R"(^\((-?\d+\.\d{6}), (-?\d+\.\d{6})\) to \((-?\d+\.\d{6}), (-?\d+\.\d{6})\), +(\d+\.\d) nm,  )"
        R"((\d+\.\d) degrees \((\d+\.\d) magnetic\)$)");
    const auto m = form.match(text);
    ASSERT_TRUE(m.hasMatch()) << text.toStdString();
    const double lat1 = m.captured(1).toDouble(), lon1 = m.captured(2).toDouble();
    const double lat2 = m.captured(3).toDouble(), lon2 = m.captured(4).toDouble();
    EXPECT_NEAR(lat1, 50, 0.3);
    EXPECT_NEAR(lon1, -30, 0.3);
    EXPECT_LT(lat2, lat1);  // down and to the right
    EXPECT_GT(lon2, lon1);
    // A tolerance of 0.051 covers the one-decimal rounding of the shown distance (at most 0.05).
    EXPECT_NEAR(m.captured(5).toDouble(), haversineNm(lat1, lon1, lat2, lon2), 0.051);
    // The pane must be widened to the text plus a 10-pixel margin, so nothing is clipped.
    EXPECT_GE(w->StatusPane->width(), w->StatusPane->fontMetrics().horizontalAdvance(text) + 10);

    // Far to the east on the same latitude: the band bows north of the
    // straight line, the course starts north of east, and the screen shows
    // the band inverted over the unchanged picture.
    const QPoint end = at(50, 30);
    QTest::mouseMove(w->Map, end);
    const std::vector<QPolygon> band = w->Map->Band();
    ASSERT_EQ(band.size(), 1u);
    const QPolygon& line = band.front();
    EXPECT_EQ(line.front(), start);
    const QPoint middle = line[line.size() / 2];
    // Between two points on 50 N, the great circle runs poleward of the parallel, so the band's
    // middle lies well above its start on the screen.
    EXPECT_LT(middle.y(), start.y() - 10);
    // Takes the first word after " nm,  ", which is the true course.
    const double course = w->StatusPane->text().section(" nm,  ", 1).section(' ', 0, 0).toDouble();
    EXPECT_GT(course, 45);
    EXPECT_LT(course, 90);
    // A copy of the picture without the band. The grab must differ from it only by inverted
    // pixels.
    const QImage picture = w->Map->ScreenBitmap;
    EXPECT_GT(invertedPixels(w->Map->grab().toImage().convertToFormat(QImage::Format_RGB32), picture), 100);
    // The last mouse x is kept, which the band drawing relies on when it next moves or is erased.
    EXPECT_EQ(w->MeasureLastX, end.x());

    // Let go: the band is gone, the location is back, no menu came up.
    QTest::mouseRelease(w->Map, Qt::RightButton, Qt::ControlModifier, end);
    EXPECT_FALSE(w->Measuring);
    EXPECT_TRUE(w->Map->Band().empty());
    // An exact match: inverting the same pixels again restores the picture.
    EXPECT_EQ(w->Map->grab().toImage().convertToFormat(QImage::Format_RGB32), picture);
    EXPECT_TRUE(w->StatusPane->text().startsWith("Center: "));
    EXPECT_FALSE(w->PopMap->isVisible());

    // A plain right click brings the pop-up menu.
    QTest::mousePress(w->Map, Qt::RightButton, {}, end);
    contextMenuAt(end);
    EXPECT_TRUE(w->PopMap->isVisible());
    w->PopMap->hide();
}

TEST(RubberBand, NothingBelowSixPixelsAndANewLineAcrossTheDateLine) {
    MapView v;
    v.CanvasWidth = 800;
    v.CanvasHeight = 400;
    // At 800 by 400 the whole world fits, so 360 / 800 gives 0.45 degrees a pixel.
    v.Size(800, 400);  // -180..180, -90..90: 0.45 degrees a pixel
    EXPECT_TRUE(RubberBandLines(v, 100, 100, 100, 100).empty());
    // A 3, 4 offset is 5 pixels, which is still nothing.
    EXPECT_TRUE(RubberBandLines(v, 100, 100, 103, 104).empty());
    const auto six = RubberBandLines(v, 100, 100, 106, 100);
    ASSERT_EQ(six.size(), 1u);
    // Six pixels along a row gives one line with just its two ends.
    EXPECT_EQ(six[0].size(), 2);

    // From 170 E to 170 W the short way: over the date line, so two lines,
    // one at each edge, none across the map.
    int32_t x1, y1, x2, y2;
    // lon, lat order. 170 E lands near x 778 and 170 W near x 22, so a single line would cross
    // about 755 pixels.
    v.LtoC(x1, y1, 170, 10);
    v.LtoC(x2, y2, -170, 10);
    const auto lines = RubberBandLines(v, x1, y1, x2, y2);
    ASSERT_EQ(lines.size(), 2u);
    // Each piece covers 10 degrees, about 22 pixels, from its point to the nearer edge.
    for (const QPolygon& l : lines) EXPECT_LT(l.boundingRect().width(), 60);

    // The round view: a point off the globe gives nothing.
    v.SetFlatView(false);
    EXPECT_TRUE(RubberBandLines(v, 400, 200, 2, 2).empty());
    EXPECT_FALSE(RubberBandLines(v, 400, 200, 420, 200).empty());
}

// ---- the nearest navaid ---------------------------------------------------------------

TEST_F(MapMouse, NearestNavaidCountsTheShownLayersOfEachCommand) {
    // Indices 0 to 5 in this order. From lon 9.96 on lat 10 the distances are J1 0.01, IILS 0.04,
    // VAA and VBB 0.24, KAPT 0.34 and FIXX 0.64 degrees.
    addNavaids({navaid(NAV_ILS, "IILS", 10.0, 10.0), navaid(NAV_VOR, "VAA", 10.0, 10.2),
                navaid(NAV_VOR, "VBB", 10.0, 10.2), navaid(NAV_APT, "KAPT", 10.0, 10.3),
                navaid(NAV_JRT, "J1", 10.0, 9.95), navaid(NAV_FIX, "FIXX", 10.0, 10.6)});
    MapView& v = w->Scene.view;
    using T = MapToggles;
    struct Case {
        std::vector<bool T::*> shown;
        NearestFor kind;
        int want;
    } cases[] = {
        {{&T::ShowIls}, NearestFor::Plan, -1},
        {{&T::ShowIls}, NearestFor::Center, 0},
        {{&T::ShowIls, &T::ShowVor}, NearestFor::Plan, 1},  // equal distance: the earlier record
        {{&T::ShowJRoutes, &T::ShowIls}, NearestFor::Center, 4},
        {{&T::ShowJRoutes, &T::ShowAirports}, NearestFor::Plan, 3},
        {{&T::ShowFixes}, NearestFor::Plan, 5},
        {{}, NearestFor::Center, -1},
    };
    for (const Case& c : cases) {
        MapToggles t;
        // A member pointer switches each listed toggle on in a fresh MapToggles.
        for (bool T::*f : c.shown) t.*f = true;
        EXPECT_EQ(NearestNavaid(v, t, 10.0, 9.96, c.kind), c.want) << int(c.kind) << " " << c.want;
    }
    // Beyond a quarter of the earth nothing counts.
    MapToggles vor;
    vor.ShowVor = true;
    // From lat -80 to 10 along one meridian is exactly 90 degrees, so it is not found. At -79.99
    // it is 89.99, so VAA (index 1) is.
    EXPECT_EQ(NearestNavaid(v, vor, -80.0, 10.2, NearestFor::Plan), -1);
    EXPECT_EQ(NearestNavaid(v, vor, -79.99, 10.2, NearestFor::Plan), 1);
}

// ---- adding to the plan from the map --------------------------------------------------

TEST_F(MapMouse, AddWithTheFourLayersHiddenFindsNothing) {
    addNavaids({navaid(NAV_VOR, "VAA", 10, 10), navaid(NAV_ILS, "IILS", 10, 10)});
    // Only layers that the add command does not search are shown, so the VOR under the mouse is
    // not found and the error box is expected.
    showOnly({&MapToggles::ShowIls, &MapToggles::ShowAtis, &MapToggles::ShowIm});
    setView(true, 6, 10, 10);
    // The popup commands act at the last mouse position on the map.
    QTest::mouseMove(w->Map, at(10, 10));
    w->PopAddFp->trigger();
    ASSERT_EQ(rec->boxes.size(), 1u);
    EXPECT_EQ(rec->boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(rec->boxes[0].text,
              "No navaids found to add\n\nPossible causes:\n1. Database table is empty\n2. Navaid type is "
              "uncorrect (correct types are: VOR, NDB, AIRPORT, FIX).");
    EXPECT_EQ(PlanGetCount(), 0);
}

TEST_F(MapMouse, AddingANavaidTheplanHoldsAsksOncePerMatchingItem) {
    addNavaids({navaid(NAV_VOR, "VAA", 10, 10, "ALPHA VOR")});
    // Two of these four items count as the same navaid as VAA, so up to two questions are asked.
    for (PlanItem p : {planItem(NAV_VOR, "vaa", 1, 1, 0, " alpha vor "), planItem(NAV_APT, "KX", 2, 2),
                       planItem(NAV_VOR, "VAA", 3, 3, 0, "ALPHA VOR"), planItem(NAV_VOR, "VAA", 4, 4, 0, "OTHER")})
        ASSERT_EQ(PlanAddItem(&p), 1);
    showOnly({&MapToggles::ShowVor});
    setView(true, 6, 10, 10);
    QTest::mouseMove(w->Map, at(10, 10));
    struct Case {
        std::vector<QMessageBox::StandardButton> answers;
        size_t questions;
        bool added;
    } cases[] = {
        {{QMessageBox::No}, 1, false},
        {{QMessageBox::Yes, QMessageBox::No}, 2, false},
        {{QMessageBox::Yes, QMessageBox::Yes}, 2, true},
    };
    for (const Case& c : cases) {
        rec->boxes.clear();
        // Answers are used in order, one per message box.
        rec->boxAnswers.assign(c.answers.begin(), c.answers.end());
        const int before = PlanGetCount();
        w->PopAddFp->trigger();
        ASSERT_EQ(rec->boxes.size(), c.questions);
        for (const auto& b : rec->boxes) {
            EXPECT_EQ(b.icon, QMessageBox::Question);
            EXPECT_EQ(b.text, "Navaid already exists in plan.\nDo you want to add it?");
        }
        EXPECT_EQ(PlanGetCount(), before + (c.added ? 1 : 0));
    }
}

TEST_F(MapMouse, AddedItemsTakeTheNavaidsFieldsAndThePlanSettings) {
    BglItem vor = navaid(NAV_VOR, "VAA", 47.5, -122.25, "SEATTLE ALPHA VORTAC WITH A NAME");
    vor.Freq = 113.9;
    vor.Alt = 300;
    vor.MagDev = 19.5;
    vor.Course = 12;
    vor.Range = 130;
    BglItem apt = navaid(NAV_APT, "KAPT", 47.0, -122.25, "ALPHA FIELD");
    apt.Alt = 433;
    apt.Freq = 118.3;
    apt.MagDev = 19;
    addNavaids({vor, apt});
    // The values the test treats as the manual altitude and speed modes.
    ASSERT_TRUE(store().writeInt(kKey, "AltitudeMode", 2));
    ASSERT_TRUE(store().writeInt(kKey, "ManualAltitude", 12000));
    ASSERT_TRUE(store().writeInt(kKey, "SpeedMode", 1));
    ASSERT_TRUE(store().writeInt(kKey, "ManualSpeed", 180));
    showOnly({&MapToggles::ShowVor, &MapToggles::ShowAirports});
    setView(true, 6, 47.25, -122.25);

    // About 0.01 degrees off the VOR, so the nearest shown navaid is VAA.
    QTest::mouseMove(w->Map, at(47.49, -122.24));
    w->PopAddFp->trigger();
    QTest::mouseMove(w->Map, at(47.01, -122.26));
    w->PopAddFp->trigger();
    // New items raise no question, so no box is expected.
    EXPECT_TRUE(rec->boxes.empty()) << rec->boxTexts().join("|").toStdString();
    ASSERT_EQ(PlanGetCount(), 2);
    PlanItem v, a;
    PlanGetItem(&v, 0);
    PlanGetItem(&a, 1);
    EXPECT_STREQ(v.Id, "VAA");
    // The name is cut at 30 characters.
    EXPECT_STREQ(v.Name, "SEATTLE ALPHA VORTAC WITH A NA");  // 30 characters
    EXPECT_EQ(copyOf(v.Type), NAV_VOR);
    EXPECT_EQ(copyOf(v.Lat), 47.5);
    EXPECT_EQ(copyOf(v.Lon), -122.25);
    EXPECT_EQ(copyOf(v.Freq), 113.9);
    EXPECT_EQ(copyOf(v.Alt), 12000);  // manual altitude: not for airports
    EXPECT_EQ(copyOf(v.Speed), 180);
    EXPECT_EQ(copyOf(v.MagDev), 19.5);
    EXPECT_STREQ(a.Id, "KAPT");
    // The airport keeps its own altitude and a zero frequency, even though its record has 118.3.
    // The manual speed still applies.
    EXPECT_EQ(copyOf(a.Freq), 0);
    EXPECT_EQ(copyOf(a.Alt), 433);
    EXPECT_EQ(copyOf(a.Speed), 180);
    // The plan window shows both and the map draws the route.
    EXPECT_TRUE(w->Scene.toggles.PlanShown);
    EXPECT_EQ(w->FltPlan->grdFlightPlan->rowCount(), 2);

    // Without the manual modes: the navaid's altitude, no speed (the plan
    // computation then sets the altitudes of its own).
    const NewItemSettings plain;
    const PlanItem again = PlanItemOfNavaid(vor, plain);
    EXPECT_EQ(copyOf(again.Alt), 300);
    EXPECT_EQ(copyOf(again.Speed), 0);
    // The whole name array is compared, so the cut-off copy must be filled the same way both
    // times.
    EXPECT_EQ(std::memcmp(again.Name, v.Name, sizeof v.Name), 0);
}

TEST_F(MapMouse, InsertBeforeGoesBeforeTheChosenItem) {
    addNavaids({navaid(NAV_NDB, "NBB", 20, 20)});
    for (PlanItem p : {planItem(NAV_APT, "KA", 19, 19), planItem(NAV_APT, "KB", 21, 21)}) ASSERT_EQ(PlanAddItem(&p), 1);
    showOnly({&MapToggles::ShowNdb});
    setView(true, 5, 20, 20);
    QTest::mouseMove(w->Map, at(20, 20));

    QStringList listed;
    {
        // The driver answers the plan dialog with this lambda while the scope lasts. Row 1 is KB,
        // so NBB goes in before it.
        ScopedPlanDialogDriver driver([&](QDialog& d) {
            auto* list = d.findChild<QListWidget*>();
            for (int i = 0; i < list->count(); ++i) listed << list->item(i)->text();
            list->setCurrentRow(1);
            OkButton(d)->click();
        });
        w->popFpInsertbefore->trigger();
    }
    // Each row is id, a tab, then name. These plan items have names equal to their ids.
    EXPECT_EQ(listed, (QStringList{"KA\tKA", "KB\tKB"}));
    ASSERT_EQ(PlanGetCount(), 3);
    PlanItem p;
    PlanGetItem(&p, 1);
    EXPECT_STREQ(p.Id, "NBB");
    EXPECT_EQ(w->FltPlan->grdFlightPlan->rowCount(), 3);

    // Cancel adds nothing.
    {
        ScopedPlanDialogDriver driver([](QDialog& d) { CancelButton(d)->click(); });
        // A "Yes" is queued in case the "already in plan" question comes, since NBB is now in the
        // plan. Cancel in the dialog must still add nothing.
        rec->boxAnswers.push_back(QMessageBox::Yes);
        w->popFpInsertbefore->trigger();
    }
    EXPECT_EQ(PlanGetCount(), 3);
}

// ---- centring on the closest navaid, variation -------------------------------------------

TEST_F(MapMouse, KeyNAndThePopupCentreOnTheClosestShownNavaid) {
    addNavaids({navaid(NAV_APT, "KAPT", 30.0, 30.0), navaid(NAV_ILS, "IILS", 30.05, 30.05),
                navaid(NAV_VOR, "VAA", 30.2, 30.2)});
    showOnly({&MapToggles::ShowAirports, &MapToggles::ShowVor});
    setView(true, 7, 30.1, 30.1);
    // From 30.06, IILS is 0.01 degrees away, KAPT 0.06 and VAA 0.14 on each axis. With ILS hidden,
    // KAPT at 30.0 wins.
    QTest::mouseMove(w->Map, at(30.06, 30.06));
    QTest::keyClick(w->Map, Qt::Key_N);
    EXPECT_DOUBLE_EQ(w->Scene.view.CenterLat, 30.0);
    EXPECT_DOUBLE_EQ(w->Scene.view.FlatMidLon(), 30.0);

    w->Scene.toggles.ShowIls = true;  // ILS counts for centring
    setView(true, 7, 30.1, 30.1);
    QTest::mouseMove(w->Map, at(30.06, 30.06));
    w->popCenteronclosestnavaid->trigger();
    // Once ILS is shown, the closer IILS at 30.05 is chosen.
    EXPECT_DOUBLE_EQ(w->Scene.view.CenterLat, 30.05);

    // Nothing shown: nothing moves.
    showOnly({});
    setView(true, 7, 30.1, 30.1);
    QTest::mouseMove(w->Map, at(30.06, 30.06));
    // Shift+N with no layer shown leaves the centre at 30.1.
    QTest::keyClick(w->Map, Qt::Key_N, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(w->Scene.view.CenterLat, 30.1);
}

TEST_F(MapMouse, MagVarNamesThePointAndItsVariation) {
    setView(true, 4, -33.5, 151);
    QTest::mouseMove(w->Map, at(-33.5, 151));
    w->popMagVar->trigger();
    ASSERT_EQ(rec->boxes.size(), 1u);
    EXPECT_EQ(rec->boxes[0].icon, QMessageBox::Information);
    // The point is given in degrees, two-digit minutes and seconds with two decimals (-33.5 reads
    // S33 and 30 minutes), then the variation with two decimals.
    const QRegularExpression form(QString::fromUtf8(R"(^Magnetic variation at S33° \d\d' \d+\.\d\d", E151° \d\d' \d+\.\d\d" is -?\d+\.\d\d$)"));
    EXPECT_TRUE(form.match(rec->boxes[0].text).hasMatch()) << rec->boxes[0].text.toStdString();

    // Off the globe: nothing.
    setView(false, 1, 0, 0);
    QTest::mouseMove(w->Map, QPoint(1, 1));
    w->popMagVar->trigger();
    // Still one box: a point off the globe shows no message.
    EXPECT_EQ(rec->boxes.size(), 1u);
}

}  // namespace
