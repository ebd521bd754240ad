/*
 * Tests the shell's dialog helpers: message boxes, file choosers and input boxes. Each is driven
 * through a DialogRecorder, which answers from scripted queues and records every request. Tests
 * that build the recorder with realDialogs set to true get the actual Qt widget in the hook, and
 * the scripted answer is taken as if a user gave it; those tests call needApp first. Death tests
 * check two things: a dialog shown in test mode with nothing to answer it aborts with the dialog's
 * text, and so does an answer that is not one of the box's buttons.
 */
#include "shell/dialoghooks.h"
#include "shell/product.h"
#include "shell/sharedtexts.h"

#include "testsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QPixmap>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// One application object for the whole program, never destroyed (widgets
// may outlive any test).
void needApp() {
    // argc and argv are static because QApplication keeps references to them for its whole life,
    // so locals would dangle once needApp returns.
    static int argc = 1;
    static char name[] = "test_shell";
    static char* argv[] = {name, nullptr};
    // Created only when no application exists yet, so any widget test can call this in any order.
    if (!qApp) new QApplication(argc, argv);
}

TEST(MessageBoxes, ShowWhatTheirKindSays) {
    // With the recorder in scope, every box below is recorded instead of shown, and with no
    // answers scripted each plain box returns Ok.
    DialogRecorder rec;
    EXPECT_EQ(ShowInfo("Saved"), QMessageBox::Ok);
    // The lone \r here is recorded as \n, as the boxTexts check at the end shows.
    EXPECT_EQ(ShowError("Broken\rtwice"), QMessageBox::Ok);
    EXPECT_EQ(ShowWarning("Careful\r\nnow"), QMessageBox::Ok);
    // ShowErrorFmt fills the shared text's pattern with the path, so the recorded text is the
    // finished sentence, not the pattern.
    EXPECT_EQ(ShowErrorFmt(Txt(SharedText::InvalidPlanFormat), QString("/tmp/a.pln")), QMessageBox::Ok);

    // One record per call, in call order, which the index-wise checks below rely on.
    ASSERT_EQ(rec.boxes.size(), 4u);
    const QMessageBox::Icon icons[] = {QMessageBox::Information, QMessageBox::Critical, QMessageBox::Warning,
                                       QMessageBox::Critical};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(rec.boxes[i].icon, icons[i]) << i;
        EXPECT_EQ(rec.boxes[i].caption, ProductName) << i;
        EXPECT_EQ(rec.boxes[i].buttons, QMessageBox::Ok) << i;
    }
    // Both forms of line break are normalised: a lone \r and a \r\n pair each become one \n.
    EXPECT_EQ(rec.boxTexts(), (QStringList{"Saved", "Broken\ntwice", "Careful\nnow",
                                           "Invalid flight plan file format: /tmp/a.pln"}));
}

TEST(MessageBoxes, AskReturnsTheAnswer) {
    DialogRecorder rec;
    // Answers are taken one per Ask, front first: three are scripted for five calls, so the last
    // two find the queue empty.
    rec.boxAnswers = {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
    EXPECT_EQ(Ask("Replace?"), QMessageBox::Yes);
    // The second argument adds a Cancel button, which makes Cancel a legal answer for this box.
    EXPECT_EQ(Ask("Replace?", true), QMessageBox::No);
    EXPECT_EQ(Ask("Save first?", true), QMessageBox::Cancel);
    // unscripted questions get the answer that changes nothing
    EXPECT_EQ(Ask("Delete?"), QMessageBox::No);
    // With the queue empty, the two-button question above yields No and this three-button one
    // yields Cancel.
    EXPECT_EQ(Ask("Delete?", true), QMessageBox::Cancel);

    ASSERT_EQ(rec.boxes.size(), 5u);
    EXPECT_EQ(rec.boxes[0].icon, QMessageBox::Question);
    // The recorded button set shows the flag: plain Ask offers Yes|No, and Ask with true adds
    // Cancel, as the next line checks.
    EXPECT_EQ(rec.boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(rec.boxes[1].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
}

TEST(MessageBoxes, SysErrorQuotesCodeAndSystemText) {
    DialogRecorder rec;
    // The expected text is built from the same errno and the C library's strerror, so it matches
    // whatever wording the platform uses.
    ShowSysError("Can't open /x/y", ENOENT);
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].icon, QMessageBox::Critical);
    // Three lines: the caller's message, the code after "Error code #", and the system text in
    // parentheses.
    EXPECT_EQ(rec.boxes[0].text,
              QString("Can't open /x/y\nError code #%1\n(%2)").arg(ENOENT).arg(std::strerror(ENOENT)));
}

TEST(MessageBoxes, LineBreaks) {
    EXPECT_EQ(NormalizeLineBreaks("a\r\nb"), "a\nb");
    EXPECT_EQ(NormalizeLineBreaks("a\rb\nc"), "a\nb\nc");
    // Two lone \r are two breaks, not one pair.
    EXPECT_EQ(NormalizeLineBreaks("a\r\rb"), "a\n\nb");
    // Each \r\n pair collapses to one \n, so two pairs give exactly two breaks.
    EXPECT_EQ(NormalizeLineBreaks("a\r\n\r\nb"), "a\n\nb");
    // \n\r is not a pair: the \n stays, and the \r after it becomes a second \n.
    EXPECT_EQ(NormalizeLineBreaks("a\n\rb"), "a\n\nb");
    EXPECT_EQ(NormalizeLineBreaks("\r"), "\n");
}

// The real QMessageBox, shown and answered as a user would.
TEST(MessageBoxes, RealBoxShowsCaptionIconAndText) {
    needApp();
    // With realDialogs, the recorder builds the actual QMessageBox, hands it to onBox while it is
    // shown, then answers it from boxAnswers.
    DialogRecorder rec(/*realDialogs=*/true);
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool visible = false;
    int buttonCount = 0;
    QPixmap shot;
    // Values are copied into locals captured by reference, so the checks after each call see the
    // box as it was while shown.
    rec.onBox = [&](const MessageBoxRequest& req) {
        // An ASSERT inside a lambda returns only from the lambda, so a null box skips the reads
        // and the checks after the call then fail on empty values.
        ASSERT_NE(req.box, nullptr);
        title = req.box->windowTitle();
        text = req.box->text();
        icon = req.box->icon();
        visible = req.box->isVisible();
        buttonCount = int(req.box->buttons().size());
        // grab renders the widget into a pixmap; a non-null image wider than 150 pixels shows that
        // the box was laid out with content.
        shot = req.box->grab();
    };
    // Ok answers the error box, and No and Cancel answer the two questions; each answer is one of
    // its box's buttons, which the death test below requires.
    rec.boxAnswers = {QMessageBox::Ok, QMessageBox::No, QMessageBox::Cancel};

    // The tags pass through unchanged, while the \r\n is normalised to \n.
    EXPECT_EQ(ShowError("Can't open plan.pln\r\n<b>Invalid</b> format"), QMessageBox::Ok);
    EXPECT_TRUE(visible);
    EXPECT_EQ(title, ProductName);
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(text, "Can't open plan.pln\n<b>Invalid</b> format");
    EXPECT_EQ(buttonCount, 1);
    ASSERT_FALSE(shot.isNull());
    EXPECT_GT(shot.width(), 150);
    // When the environment variable is set, the screenshot is saved to the path it holds;
    // otherwise nothing is written.
    if (const char* path = std::getenv("KORVANE_SHOT")) shot.save(path);

    // onBox runs again for each box, so icon and buttonCount now hold the question's values.
    EXPECT_EQ(Ask("Replace?"), QMessageBox::No);
    EXPECT_EQ(icon, QMessageBox::Question);
    EXPECT_EQ(buttonCount, 2);
    EXPECT_EQ(Ask("Save first?", true), QMessageBox::Cancel);
    EXPECT_EQ(buttonCount, 3);
}

using MessageBoxesDeathTest = testing::Test;

TEST_F(MessageBoxesDeathTest, UnansweredBoxAbortsUnderTest) {
    // Death tests run the statement in a child process; the threadsafe style re-runs the test
    // binary for the child instead of forking the current process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The death checks below depend on test mode, and this assertion stops the test if test mode
    // is off.
    ASSERT_TRUE(DialogTestMode());
    // No recorder is in scope, so the box must end the process, and the death message must contain
    // the box's text.
    EXPECT_DEATH(ShowInfo("Nobody answers this"), "Nobody answers this");
    FileDialogOptions dlg;
    dlg.title = "Open the unanswered";
    // File dialogs follow the same rule, and their title appears in the message.
    EXPECT_DEATH(ChooseOpenFile(dlg), "Open the unanswered");
}

TEST_F(MessageBoxesDeathTest, AnswerMustBeAButtonOfTheBox) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The recorder is built inside the death statement, so only the child holds it; Yes is
    // scripted for an Ok-only box and must be refused.
    EXPECT_DEATH(
        {
            DialogRecorder rec;
            rec.boxAnswers = {QMessageBox::Yes};
            ShowInfo("Only OK here");
        },
        "not a button of the box: Only OK here");
}

// One row: a filter in description|pattern pairs, and the Qt name filters it must become.
struct FilterCase {
    const char* filter;
    QStringList qt;
};

class FilterTable : public testing::TestWithParam<FilterCase> {};
TEST_P(FilterTable, Converts) { EXPECT_EQ(FilterToQt(GetParam().filter), GetParam().qt); }

// Rows show the rules. A description gets its patterns appended in parentheses, and semicolons
// become blanks. A description's own pattern list is replaced by the pattern field's, but
// parenthesised words that are not patterns stay. Blanks around patterns are trimmed, and a lone
// description gets (*). An empty description takes the patterns as its text, a closing | adds
// nothing, and an empty filter gives no filters.
INSTANTIATE_TEST_SUITE_P(Cases, FilterTable, testing::Values(
    FilterCase{"Desc|*.ext|Desc2|*.a;*.b", {"Desc (*.ext)", "Desc2 (*.a *.b)"}},
    FilterCase{"KRV Flight Plans (*.PLN)|*.PLN", {"KRV Flight Plans (*.PLN)"}},
    FilterCase{"All files (*.*)|*.*|APL Files (*.APL)|*.APL", {"All files (*.*)", "APL Files (*.APL)"}},
    FilterCase{"Plans (*.pln)|*.PLN", {"Plans (*.PLN)"}},  // the patterns that count are the pattern field's
    FilterCase{"Text (comma separated)|*.txt", {"Text (comma separated) (*.txt)"}},
    FilterCase{"Both| *.a ; *.b ", {"Both (*.a *.b)"}},
    FilterCase{"Lonely", {"Lonely (*)"}},
    FilterCase{"|*.x", {"*.x (*.x)"}},
    FilterCase{"Text (*.txt)|*.txt|All (*.*)|*.*|", {"Text (*.txt)", "All (*.*)"}},  // a closing "|"
    FilterCase{"", {}}));

TEST(FileDialogs, HookSeesTheRequestAndAnswers) {
    DialogRecorder rec;
    FileDialogOptions dlg;
    dlg.title = "Save adventure source as";
    dlg.folder = "/plans";
    dlg.filter = "Adventure Source Files (*.APL)|*.APL|All files (*.*)|*.*";
    dlg.defaultExt = "APL";
    // Three answers: a path without extension with index 0, a .txt path with index 2, and an empty
    // answer that cancels.
    rec.fileAnswers = {{"/out/trip", 0}, {"/out/trip.txt", 2}, {}};

    ASSERT_TRUE(ChooseSaveFile(dlg));
    EXPECT_EQ(dlg.fileName, "/out/trip.APL");  // the default extension is added
    // An answer index of 0 leaves filterIndex at 1, while the answer below with index 2 sets it to
    // 2.
    EXPECT_EQ(dlg.filterIndex, 1);
    ASSERT_TRUE(ChooseSaveFile(dlg));
    // This name already ends in .txt, so nothing is appended even though the default is APL.
    EXPECT_EQ(dlg.fileName, "/out/trip.txt");
    EXPECT_EQ(dlg.filterIndex, 2);
    EXPECT_FALSE(ChooseOpenFile(dlg));  // cancelled: nothing changes
    EXPECT_EQ(dlg.fileName, "/out/trip.txt");

    ASSERT_EQ(rec.fileDialogs.size(), 3u);
    EXPECT_EQ(rec.fileDialogs[0].kind, DialogKind::SaveFile);
    EXPECT_EQ(rec.fileDialogs[0].options.title, "Save adventure source as");
    // The request carries the filter already converted to Qt name filters, one per
    // description|pattern pair.
    EXPECT_EQ(rec.fileDialogs[0].nameFilters, (QStringList{"Adventure Source Files (*.APL)", "All files (*.*)"}));
    EXPECT_EQ(rec.fileDialogs[1].options.fileName, "/out/trip.APL");  // the next dialog starts from the last
    EXPECT_EQ(rec.fileDialogs[2].kind, DialogKind::OpenFile);
}

TEST(FileDialogs, DefaultExtension) {
    EXPECT_EQ(WithDefaultExt("/a/plan", "PLN"), "/a/plan.PLN");
    // An existing extension in any case prevents appending.
    EXPECT_EQ(WithDefaultExt("/a/plan.pln", "PLN"), "/a/plan.pln");
    // The dot in the folder name doesn't count; only the last path part is checked for an
    // extension.
    EXPECT_EQ(WithDefaultExt("/a.b/plan", "PLN"), "/a.b/plan.PLN");
    // An empty default leaves the name unchanged.
    EXPECT_EQ(WithDefaultExt("/a/plan", ""), "/a/plan");
}

// The real QFileDialog, answered as a user would.
TEST(FileDialogs, RealDialogsReturnTheChoice) {
    needApp();
    // The files exist on disk, so the real dialog can select them.
    krvtest::TempDir dir;
    krvtest::writeText(dir.file("route.pln"), "x");
    krvtest::writeText(dir.file("notes.txt"), "x");
    const QString folder = QString::fromStdString(dir.path().string());

    DialogRecorder rec(/*realDialogs=*/true);
    FileDialogOptions dlg;
    dlg.title = "Open Flight Plan";
    dlg.folder = folder;
    dlg.filter = "Flight Plan Files (*.PLN)|*.PLN|All files (*.*)|*.*";
    dlg.defaultExt = "PLN";
    // Four answers, one per call below: an existing file with filter 2, a new name with filter 1
    // for the save, the folder itself for ChooseFolder, and an empty answer that cancels.
    rec.fileAnswers = {{folder + "/notes.txt", 2}, {folder + "/newplan", 1}, {folder, 0}, {}};

    ASSERT_TRUE(ChooseOpenFile(dlg));
    EXPECT_EQ(dlg.fileName, folder + "/notes.txt");
    EXPECT_EQ(dlg.filterIndex, 2);

    dlg.filterIndex = 1;
    ASSERT_TRUE(ChooseSaveFile(dlg));
    // The answered name has no extension, so the default PLN is appended.
    EXPECT_EQ(dlg.fileName, folder + "/newplan.PLN");

    FileDialogOptions pick;
    pick.folder = "/";
    ASSERT_TRUE(ChooseFolder(pick));
    // ChooseFolder writes its answer into folder, not into fileName.
    EXPECT_EQ(pick.folder, folder);

    // The last, empty answer cancels, and the file name from the save stays.
    EXPECT_FALSE(ChooseOpenFile(dlg));
    EXPECT_EQ(dlg.fileName, folder + "/newplan.PLN");
}

// A switch of file type while the real dialog is shown reaches the command,
// with the type's 1-based index and the dialog to change.
TEST(FileDialogs, FileTypeSwitchReachesTheCommand) {
    needApp();
    krvtest::TempDir dir;
    const QString folder = QString::fromStdString(dir.path().string());
    FileDialogOptions dlg;
    dlg.folder = folder;
    dlg.filter = "Text (*.txt)|*.txt|Waypoints (*.dat)|*.dat|All files (*.*)|*.*";
    // The answered file points.dat is never created in the folder, and mustExist is turned off.
    dlg.mustExist = false;
    std::vector<int> seen;
    // Gets the 1-based index of the chosen type and the live dialog; the suffix set here is read
    // back by the hook before it answers.
    dlg.onFilterSelected = [&](QFileDialog& fd, int index) {
        seen.push_back(index);
        fd.setDefaultSuffix("dat");
    };
    QString suffixWhenAnswered;
    // Hooks given directly: no box hook, a file hook, no input hook, and a final true, with which
    // the hook receives the real dialog in req.dialog.
    DialogHooks hooks{nullptr,
                      [&](const FileDialogRequest& req) {
                          // Emitting the dialog's own filterSelected signal with the second and
                          // third name filters acts as a user switching type; these must arrive as
                          // indices 2 and 3.
                          emit req.dialog->filterSelected(req.nameFilters[1]);
                          emit req.dialog->filterSelected(req.nameFilters[2]);
                          suffixWhenAnswered = req.dialog->defaultSuffix();
                          return FileDialogAnswer{folder + "/points.dat", 2};
                      },
                      nullptr, true};
    // The scope keeps these hooks installed for the rest of the test.
    ScopedDialogHooks scope(hooks);
    ASSERT_TRUE(ChooseOpenFile(dlg));
    EXPECT_EQ(seen, (std::vector<int>{2, 3}));
    EXPECT_EQ(suffixWhenAnswered, "dat");
}

// Several files at once, in the order chosen, with the hook and the real dialog.
TEST(FileDialogs, SeveralFilesInTheirOrder) {
    needApp();
    krvtest::TempDir dir;
    for (const char* name : {"a.kvd", "b.kvd", "c.kvd"}) krvtest::writeText(dir.file(name), "x");
    const QString folder = QString::fromStdString(dir.path().string());
    const QStringList chosen{folder + "/c.kvd", folder + "/a.kvd", folder + "/b.kvd"};
    // The same answer runs once through the recorder alone and once through the real dialog, and
    // both must give the same list.
    for (bool real : {false, true}) {
        SCOPED_TRACE(real);
        DialogRecorder rec(real);
        // The first path plus the extra list make the selection in the order c, a, b, which is not
        // sorted.
        rec.fileAnswers = {{chosen[0], 0, {chosen[1], chosen[2]}}};
        FileDialogOptions dlg;
        dlg.folder = folder;
        dlg.filter = "KRV Database Files (*.KVD)|*.KVD";
        dlg.multiSelect = true;
        ASSERT_TRUE(ChooseOpenFile(dlg));
        // fileNames keeps the chosen order, and fileName is its first entry.
        EXPECT_EQ(dlg.fileNames, chosen);
        EXPECT_EQ(dlg.fileName, chosen[0]);
    }
    // Without multiSelect only the first file counts.
    DialogRecorder rec;
    rec.fileAnswers = {{chosen[0], 0, {chosen[1]}}};
    FileDialogOptions one;
    ASSERT_TRUE(ChooseOpenFile(one));
    // The extra path is dropped, leaving only the first.
    EXPECT_EQ(one.fileNames, QStringList{chosen[0]});
}

TEST(InputBoxes, HookAndRealDialog) {
    {
        DialogRecorder rec;
        // A typed value for the first call, then nullopt, which the second call treats as
        // cancelled.
        rec.inputAnswers = {QString("Sunset"), std::nullopt};
        QString value = "old";
        EXPECT_TRUE(InputQuery("Save color combination", "Type a name", value));
        EXPECT_EQ(value, "Sunset");
        // A cancelled query returns false and leaves value as it was.
        EXPECT_FALSE(InputQuery("Save color combination", "Type a name", value));
        EXPECT_EQ(value, "Sunset");
        EXPECT_EQ(InputBox("Header", "60 chars max.", "kept"), "kept");  // unscripted: cancelled
        ASSERT_EQ(rec.inputs.size(), 3u);
        EXPECT_EQ(rec.inputs[0].caption, "Save color combination");
        EXPECT_EQ(rec.inputs[0].prompt, "Type a name");
        // The request records the value from before the answer, "old", not "Sunset".
        EXPECT_EQ(rec.inputs[0].value, "old");
    }
    needApp();
    // The scoped hooks installed after this recorder are the ones called, since the shown values
    // are set only by their lambda.
    DialogRecorder rec(/*realDialogs=*/true);
    QString shownTitle, shownLabel, shownValue;
    rec.inputAnswers = {QString("typed")};
    DialogHooks inspecting{nullptr, nullptr,
                           [&](const InputRequest& req) -> std::optional<QString> {
                               shownTitle = req.dialog->windowTitle();
                               shownLabel = req.dialog->labelText();
                               shownValue = req.dialog->textValue();
                               return QString("typed");
                           },
                           true};
    ScopedDialogHooks scope(inspecting);
    EXPECT_EQ(InputBox("Header", "60 chars max.", "start"), "typed");
    EXPECT_EQ(shownTitle, "Header");
    EXPECT_EQ(shownLabel, "60 chars max.");
    EXPECT_EQ(shownValue, "start");
}

}  // namespace
