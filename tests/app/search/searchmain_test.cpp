// The navaids database window opened from the main window: "Da&tabase" over
// what the map shows, "&Find" over a text, the plan window's "&Add ->", and
// the window's commands reaching the map and the plan window.
#include "mapwindowfixture.h"

#include "plan/tfmrfltplan.h"
#include "search/tfrmsearchbgl.h"

#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>

#include <functional>

namespace {

using namespace mapint;

// Fixture that drives the search window through the main window's own actions and reads what the
// window held while it was open.
class SearchFromMain : public MapWindowTest {
protected:
    // Runs ACTION; WHILEOPEN gets the search window it opened (modal), which
    // is closed afterwards. False when no window opened.
    bool withSearchWindow(const std::function<void()>& action, const std::function<void(TfrmSearchBgl&)>& whileOpen) {
        // Set by the queued callback, so it stays false when the callback finds no modal search
        // window.
        bool opened = false;
        // Queued before the action: the modal window's own event loop delivers this zero-delay
        // timer, so the callback runs while the window is up, and reject() ends that loop so the
        // action can return.
        QTimer::singleShot(0, [&] {
            auto* window = qobject_cast<TfrmSearchBgl*>(QApplication::activeModalWidget());
            if (!window) return;
            opened = true;
            whileOpen(*window);
            window->reject();
        });
        // When the action opens no window, the timer instead fires during the processEvents below
        // and sees no modal widget.
        action();
        QApplication::processEvents();
        return opened;
    }
    // First-column display texts of the window's model, in row order.
    static QStringList rows(const TfrmSearchBgl& window) {
        QStringList out;
        for (int r = 0; r < window.model->rowCount(); ++r)
            out << window.model->data(window.model->index(r, 0), Qt::DisplayRole).toString();
        return out;
    }
};

// Wraps krvtest::navaid and adds a frequency; the default 0 suits airports and fixes, which have
// none.
BglItem navaid(int type, const char* id, double lat, double lon, double freq = 0) {
    BglItem b = krvtest::navaid(type, id, lat, lon);
    b.Freq = freq;
    return b;
}

// Every map type switched off still leaves "Da&tabase" enabled, but the window it opens has no
// rows.
TEST_F(SearchFromMain, DatabaseWithEveryTypeOffHasNothingToDisplay) {
    addNavaids({navaid(NAV_VOR, "VOR", 1, 1, 113.9), navaid(NAV_APT, "APT", 2, 2)});
    // An empty list switches off every map toggle.
    showOnly({});
    QString pane;
    // Starts at -1 so the check below also proves the callback ran.
    int count = -1;
    EXPECT_TRUE(w->mnuDbDataBase->isEnabled());
    EXPECT_TRUE(withSearchWindow([&] { w->mnuDbDataBase->trigger(); },
                                 [&](TfrmSearchBgl& s) {
                                     pane = s.LeftPane->text();
                                     count = s.model->rowCount();
                                 }));
    EXPECT_EQ(pane, "0 items to display");
    EXPECT_EQ(count, 0);
}

TEST_F(SearchFromMain, DatabaseListsTheNavaidsOfTheMapsWindowAndCentresOnOne) {
    // "OUT" sits half a degree beyond the map's top edge, and the NDB's type is not shown, so only
    // "IN" and "APT" may be listed.
    setView(true, 6, 47.0, 8.0);
    const MapView& v = w->Scene.view;
    addNavaids({navaid(NAV_VOR, "IN", 47.1, 8.1, 113.9), navaid(NAV_VOR, "OUT", v.MapTop + 0.5, 8.0, 114.0),
                navaid(NAV_NDB, "NDB", 47.2, 8.2, 350), navaid(NAV_APT, "APT", 46.9, 7.9)});
    showOnly({&MapToggles::ShowVor, &MapToggles::ShowAirports});
    QStringList listed;
    EXPECT_TRUE(withSearchWindow([&] { w->mnuDbDataBase->trigger(); },
                                 [&](TfrmSearchBgl& s) {
                                     listed = rows(s);
                                     // Row 1 is "APT", so Center moves the main map to 46.9 / 7.9.
                                     s.SelectRow(1);
                                     s.btnCenter->click();
                                 }));
    EXPECT_EQ(listed, (QStringList{"IN @ In", "APT @ Apt"}));
    EXPECT_DOUBLE_EQ(w->Scene.view.CenterLat, 46.9);
    EXPECT_DOUBLE_EQ(w->Scene.view.CenterLon, 7.9);
}

TEST_F(SearchFromMain, FindAsksForATextAndListsWhatHoldsIt) {
    // "SEA" lies in both "KSEA" and "SEA" but not in "ABC".
    addNavaids({navaid(NAV_APT, "KSEA", 47.45, -122.31), navaid(NAV_VOR, "SEA", 47.4, -122.3, 116.8),
                navaid(NAV_NDB, "ABC", 1, 1, 350)});
    showOnly({});  // the map's switches do not matter for a text
    // The recorder answers the next input dialog with this text; a nullopt answer stands for
    // Cancel.
    rec->inputAnswers.push_back(QString("SeA"));
    QString query;
    QStringList listed;
    EXPECT_TRUE(withSearchWindow([&] { w->btnFind->trigger(); },
                                 [&](TfrmSearchBgl& s) {
                                     query = s.Query;
                                     listed = rows(s);
                                 }));
    ASSERT_EQ(rec->inputs.size(), 1u);
    EXPECT_EQ(rec->inputs[0].caption, "Find in database");
    EXPECT_EQ(rec->inputs[0].prompt, "&Text to find");
    // The typed "SeA" is kept lower-cased, both by the window and by the main window for the next
    // search.
    EXPECT_EQ(query, "sea");
    EXPECT_EQ(w->SearchText, "sea");
    EXPECT_EQ(listed, (QStringList{"KSEA @ Ksea", "SEA @ Sea"}));

    // The next "&Find" starts from the text; cancelled, no window opens.
    rec->inputAnswers.push_back(std::nullopt);
    // False here means the cancelled prompt opened no search window.
    EXPECT_FALSE(withSearchWindow([&] { w->mnuDbFind->trigger(); }, [](TfrmSearchBgl&) {}));
    ASSERT_EQ(rec->inputs.size(), 2u);
    // The second prompt is prefilled with the text kept from the first search.
    EXPECT_EQ(rec->inputs[1].value, "sea");
    EXPECT_EQ(w->SearchText, "sea");
}

TEST_F(SearchFromMain, ToPlanReachesThePlanWindowAndAddOpensTheSearch) {
    addNavaids({navaid(NAV_VOR, "VOR", 10, 10, 113.9), navaid(NAV_APT, "APT", 10.5, 10.5)});
    showOnly({&MapToggles::ShowVor, &MapToggles::ShowAirports});
    w->FltPlan->show();
    // The plan window's "&Add ->" opens the search over the map's navaids.
    ASSERT_TRUE(w->FltPlan->btnAdd->isEnabled());
    EXPECT_TRUE(withSearchWindow([&] { w->FltPlan->btnAdd->click(); },
                                 [&](TfrmSearchBgl& s) {
                                     // Row 0 is the VOR and row 1 the airport, so plan item 1 is
                                     // "APT".
                                     for (int r = 0; r < 2; ++r) {
                                         s.SelectRow(r);
                                         s.btnToPlan->click();
                                         // The grid follows each addition.
                                         EXPECT_EQ(w->FltPlan->grdFlightPlan->rowCount(), r + 1);
                                     }
                                 }));
    ASSERT_EQ(PlanGetCount(), 2);
    PlanItem p;
    PlanGetItem(&p, 1);
    EXPECT_EQ(std::string(p.Id), "APT");
    // With two items "&Add ->" shows the route on the map.
    EXPECT_TRUE(w->Scene.toggles.PlanShown);
    // Lists any message box texts on failure, so an unexpected box is visible in the output.
    EXPECT_TRUE(rec->boxes.empty()) << rec->boxTexts().join(" | ").toStdString();
}

}  // namespace
