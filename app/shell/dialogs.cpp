/*
 * Shows message boxes, open, save and folder dialogs, and input boxes, each routed through one
 * process-wide hook set so that tests can answer them. Each entry point first returns a
 * cancel-like answer when termination is requested. Otherwise it copies the current hooks and
 * aborts in test mode when no hook exists. It then either lets the hook answer without any window,
 * or builds the real Qt dialog and, when hooked, answers it from a zero-delay timer inside the
 * dialog's exec loop. ScopedDialogHooks swaps the hook set in and out, and DialogRecorder installs
 * hooks that log requests and pop scripted answers from queues.
 */
#include "dialoghooks.h"
#include "product.h"
#include "startup.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

// A function-local static, created on first use; ScopedDialogHooks moves whole hook sets into and
// out of it.
DialogHooks& hooks() {
    static DialogHooks h;
    return h;
}

// The message is flushed explicitly because abort ends the process without the normal stdio
// cleanup.
[[noreturn]] void fail(const char* what, const QString& text) {
    std::fprintf(stderr, "%s: %s\n", what, text.toLocal8Bit().constData());
    std::fflush(stderr);
    std::abort();
}

// Under a test nobody can answer a dialog; without a hook it would block.
void requireAnswerable(const char* what, bool hooked, const QString& text) {
    // Outside test mode an unhooked dialog is simply shown; in test mode it aborts, so a test
    // fails with the dialog's text instead of hanging.
    if (!hooked && DialogTestMode()) fail(what, "no test hook answers this dialog: " + text);
}

// An explicit owner wins; otherwise the active top-level window, which is null when none is
// active.
QWidget* activeOwner(QWidget* owner = nullptr) { return owner ? owner : QApplication::activeWindow(); }

// Runs DIALOG modally. When ANSWER is set, it is called from the dialog's own
// event loop (the dialog is then visible) to answer it.
template <typename Dialog, typename Answer>
int runDialog(Dialog& dialog, bool answered, Answer answer) {
    // A zero-delay timer fires only once exec's event loop runs, so the answer callback sees the
    // dialog shown; with the dialog as context the timer dies with it.
    if (answered) QTimer::singleShot(0, &dialog, answer);
    return dialog.exec();
}

BoxResult checkedAnswer(const MessageBoxRequest& req, BoxResult answer) {
    // StandardButtons is a flag set, so the answer must be one of its bits; Yes for an Ok-only box
    // aborts with the box text.
    if (!(req.buttons & answer))
        fail("message box", QString("answer %1 is not a button of the box: %2").arg(int(answer)).arg(req.text));
    return answer;
}

// The answer of a box closed without a choice: what Escape would give.
BoxResult dismissedAnswer(QMessageBox::StandardButtons buttons) {
    // Cancel, then No, then Ok: Yes|No|Cancel gives Cancel, Yes|No gives No, an Ok box gives Ok,
    // anything else NoButton.
    for (BoxResult b : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok})
        if (buttons & b) return b;
    return QMessageBox::NoButton;
}

BoxResult showBox(QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons,
                  const QString& caption = QString::fromUtf8(ApplicationTitle())) {
    // The program is ending: nobody is left to answer.
    if (TerminationRequested()) return dismissedAnswer(buttons);
    // The box pointer stays null until a real box exists, as in hook-only mode.
    MessageBoxRequest req{icon, caption, NormalizeLineBreaks(text), buttons, activeOwner(), nullptr};
    const DialogHooks h = hooks();  // a copy: a hook may install others while it runs
    requireAnswerable("message box", bool(h.messageBox), req.text);
    // Hook-only mode: no widget is created; the hook's answer is checked and returned directly.
    if (h.messageBox && !h.realDialogs) return checkedAnswer(req, h.messageBox(req));

    // Reached without a hook (outside test mode) or in realDialogs mode.
    QMessageBox box(icon, req.caption, req.text, buttons, req.owner);
    // Plain text, so markup-like characters in the message are shown literally rather than read as
    // rich text.
    box.setTextFormat(Qt::PlainText);
    // The hook sees the visible box through req.box, then its button is clicked; that closes the
    // box and exec returns the button's StandardButton value.
    int result = runDialog(box, bool(h.messageBox), [&] {
        req.box = &box;
        BoxResult answer = checkedAnswer(req, h.messageBox(req));
        box.button(answer)->click();
    });
    return static_cast<BoxResult>(result);
}

bool chooseFile(DialogKind kind, FileDialogOptions& dlg) {
    if (TerminationRequested()) return false;
    // The request holds a copy of DLG as it stood, plus the converted filters, which also map
    // indexes back below.
    FileDialogRequest req{kind, dlg, FilterToQt(dlg.filter), nullptr};
    const DialogHooks h = hooks();
    requireAnswerable("file dialog", bool(h.fileDialog), dlg.title);

    QStringList chosen;
    int filterIndex = 0;
    // Several files only for open dialogs; a save or folder dialog with multiSelect still yields
    // one path.
    const bool several = kind == DialogKind::OpenFile && dlg.multiSelect;
    if (h.fileDialog && !h.realDialogs) {
        FileDialogAnswer a = h.fileDialog(req);
        // An empty path cancels even when MORE has entries; MORE is kept only for multi-select
        // opens.
        if (!a.path.isEmpty()) chosen << a.path;
        if (several && !a.path.isEmpty()) chosen << a.more;
        filterIndex = a.filterIndex;
    } else {
        QFileDialog fd(activeOwner(dlg.owner), dlg.title, kind == DialogKind::Folder ? dlg.folder : QString());
        if (kind == DialogKind::Folder) {
            fd.setFileMode(QFileDialog::Directory);
            fd.setOption(QFileDialog::ShowDirsOnly);
        } else {
            if (!dlg.folder.isEmpty()) fd.setDirectory(dlg.folder);
            if (!req.nameFilters.isEmpty()) {
                fd.setNameFilters(req.nameFilters);
                // FILTERINDEX is 1-based; an out-of-range value leaves the dialog's own initial
                // filter.
                if (dlg.filterIndex >= 1 && dlg.filterIndex <= req.nameFilters.size())
                    fd.selectNameFilter(req.nameFilters[dlg.filterIndex - 1]);
            }
            if (kind == DialogKind::SaveFile) {
                fd.setAcceptMode(QFileDialog::AcceptSave);
                fd.setFileMode(QFileDialog::AnyFile);
                fd.setDefaultSuffix(dlg.defaultExt);
                if (!dlg.overwritePrompt) fd.setOption(QFileDialog::DontConfirmOverwrite);
            } else {
                // With mustExist false an open dialog accepts a typed name of a file that does not
                // exist.
                fd.setFileMode(several            ? QFileDialog::ExistingFiles
                               : dlg.mustExist    ? QFileDialog::ExistingFile
                                                  : QFileDialog::AnyFile);
            }
            if (!dlg.fileName.isEmpty()) fd.selectFile(dlg.fileName);
        }
        // Whenever a hook answers, Qt's own widget dialog is used rather than the platform's
        // native one.
        if (h.fileDialog) fd.setOption(QFileDialog::DontUseNativeDialog);
        if (dlg.onFilterSelected && kind != DialogKind::Folder) {
            // indexOf gives -1 for an unknown filter text, so the callback then receives 0.
            QObject::connect(&fd, &QFileDialog::filterSelected, &fd, [&fd, &req, &dlg](const QString& filter) {
                dlg.onFilterSelected(fd, int(req.nameFilters.indexOf(filter)) + 1);
            });
        }
        // The hook plays the user: rejecting on an empty path, otherwise switching filter,
        // selecting the path or paths, and accepting.
        int result = runDialog(fd, bool(h.fileDialog), [&] {
            req.dialog = &fd;
            FileDialogAnswer a = h.fileDialog(req);
            QDialog& asDialog = fd;  // QFileDialog hides accept(); the dialog's own one runs
            if (a.path.isEmpty()) return asDialog.reject();
            if (a.filterIndex >= 1 && a.filterIndex <= req.nameFilters.size())
                fd.selectNameFilter(req.nameFilters[a.filterIndex - 1]);
            if (kind == DialogKind::Folder) {
                fd.setDirectory(a.path);
            } else if (several && !a.more.isEmpty()) {
                // Several files: typed into the name field as a quoted list.
                QStringList quoted;
                // Path "a.txt" with more {"b.txt"} becomes "a.txt" and "b.txt", each in double
                // quotes, separated by a space.
                for (const QString& p : QStringList{a.path} + a.more) quoted << '"' + p + '"';
                fd.selectFile(quoted.join(' '));
            } else {
                fd.selectFile(a.path);
            }
            asDialog.accept();
        });
        // An accepted dialog with no selection counts as cancelled.
        if (result != QDialog::Accepted || fd.selectedFiles().isEmpty()) return false;
        chosen = several ? fd.selectedFiles() : QStringList{fd.selectedFiles().constFirst()};
        // 0 when the selected filter is not in the list; 0 leaves dlg.filterIndex untouched below.
        filterIndex = int(req.nameFilters.indexOf(fd.selectedNameFilter())) + 1;
    }
    // Nothing chosen leaves DLG as it was and returns false.
    if (chosen.isEmpty()) return false;
    if (kind == DialogKind::Folder) {
        dlg.folder = chosen.constFirst();
        return true;
    }
    // Saving "plan" with defaultExt "PLN" gives "plan.PLN"; "plan.txt" stays as it is.
    dlg.fileName = kind == DialogKind::SaveFile ? WithDefaultExt(chosen.constFirst(), dlg.defaultExt)
                                                : chosen.constFirst();
    // Every chosen path for an open, only the final name for a save.
    dlg.fileNames = kind == DialogKind::OpenFile ? chosen : QStringList{dlg.fileName};
    if (filterIndex >= 1) dlg.filterIndex = filterIndex;
    return true;
}

}  // namespace

BoxResult ShowInfo(const QString& text) { return showBox(QMessageBox::Information, text, QMessageBox::Ok); }
BoxResult ShowError(const QString& text) { return showBox(QMessageBox::Critical, text, QMessageBox::Ok); }
BoxResult ShowErrorCaption(const QString& caption, const QString& text) {
    return showBox(QMessageBox::Critical, text, QMessageBox::Ok, caption);
}
BoxResult ShowWarning(const QString& text) { return showBox(QMessageBox::Warning, text, QMessageBox::Ok); }

BoxResult Ask(const QString& text, bool withCancel) {
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    if (withCancel) buttons |= QMessageBox::Cancel;
    return showBox(QMessageBox::Question, text, buttons);
}

BoxResult ShowSysError(const QString& text, int code) {
    // The "\r" separators become line breaks through NormalizeLineBreaks in showBox.
    return ShowError(text + "\rError code #" + QString::number(code) + "\r(" +
                     QString::fromStdString(SysErrorMessage(code)) + ")");
}

bool ChooseOpenFile(FileDialogOptions& dlg) { return chooseFile(DialogKind::OpenFile, dlg); }
bool ChooseSaveFile(FileDialogOptions& dlg) { return chooseFile(DialogKind::SaveFile, dlg); }
bool ChooseFolder(FileDialogOptions& dlg) { return chooseFile(DialogKind::Folder, dlg); }

bool InputQuery(const QString& caption, const QString& prompt, QString& value) {
    if (TerminationRequested()) return false;
    InputRequest req{caption, prompt, value, nullptr};
    const DialogHooks h = hooks();
    requireAnswerable("input box", bool(h.input), prompt);
    std::optional<QString> answer;
    // Hook-only mode: the hook's optional is the answer; nullopt cancels.
    if (h.input && !h.realDialogs) {
        answer = h.input(req);
    } else {
        QInputDialog box(activeOwner());
        box.setInputMode(QInputDialog::TextInput);
        box.setWindowTitle(caption);
        box.setLabelText(prompt);
        box.setTextValue(value);
        // The hook's nullopt rejects; otherwise its text is put into the field before accepting,
        // so textValue reads it back below.
        int result = runDialog(box, bool(h.input), [&] {
            req.dialog = &box;
            std::optional<QString> a = h.input(req);
            if (!a) return box.reject();
            box.setTextValue(*a);
            box.accept();
        });
        // A rejected or closed box leaves ANSWER empty, so VALUE is untouched.
        if (result == QDialog::Accepted) answer = box.textValue();
    }
    if (!answer) return false;
    value = *answer;
    return true;
}

QString InputBox(const QString& caption, const QString& prompt, const QString& defaultValue) {
    QString value = defaultValue;
    // InputQuery leaves VALUE alone on cancel, so DEFAULTVALUE comes back.
    InputQuery(caption, prompt, value);
    return value;
}

QStringList FilterToQt(const QString& filter) {
    QStringList out;
    if (filter.isEmpty()) return out;
    const QStringList parts = filter.split('|');
    // Descriptions sit at even positions, pattern lists right after: "Plans (*.PLN)|*.PLN|All|*.*"
    // gives "Plans (*.PLN)" and "All (*.*)".
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        QString desc = parts[i].trimmed();
        // A filter ending in "|" has nothing after it, not one more entry.
        if (desc.isEmpty() && i + 1 >= parts.size()) break;
        QStringList patterns;
        // Patterns split on semicolons, commas or spaces, skipping empty pieces; none at all
        // becomes "*".
        if (i + 1 < parts.size())
            for (const QString& p : parts[i + 1].split(QRegularExpression("[;, ]"), Qt::SkipEmptyParts))
                patterns << p.trimmed();
        if (patterns.isEmpty()) patterns << "*";
        // A blank description with patterns shows the patterns: "|*.a" gives "*.a (*.a)".
        if (desc.isEmpty()) desc = patterns.join(' ');
        QString group = "(" + patterns.join(' ') + ")";
        // "Plans (*.PLN)" with pattern "*.PLN": the description already shows
        // the patterns; anything else gets them appended, which is where
        // QFileDialog reads them from.
        if (desc.endsWith(group, Qt::CaseInsensitive))
            out << desc.left(desc.size() - group.size()) + group;
        else
            out << desc + " " + group;
    }
    return out;
}

QString NormalizeLineBreaks(const QString& text) {
    QString out = text;
    // "\r\n" is replaced first, so it becomes one break rather than two.
    out.replace("\r\n", "\n");
    out.replace('\r', '\n');
    return out;
}

QString WithDefaultExt(const QString& path, const QString& ext) {
    // QFileInfo's suffix looks only at the file name's last dot, so "plan.v2" counts as having an
    // extension.
    if (ext.isEmpty() || path.isEmpty() || !QFileInfo(path).suffix().isEmpty()) return path;
    return path + "." + ext;
}

// --- hooks ------------------------------------------------------------------

ScopedDialogHooks::ScopedDialogHooks(DialogHooks h) : previous_(std::move(hooks())) { hooks() = std::move(h); }
// Nested scopes restore correctly only when destroyed in the reverse order of their creation.
ScopedDialogHooks::~ScopedDialogHooks() { hooks() = std::move(previous_); }

bool DialogTestMode() {
    const char* v = std::getenv("KORVANE_TEST");
    // Unset, empty or exactly "0" means no test; any other text, "00" included, means test mode.
    return v && *v && QByteArray(v) != "0";
}

namespace {
template <typename T>
std::optional<T> nextOf(std::deque<T>& queue) {
    if (queue.empty()) return std::nullopt;
    T v = std::move(queue.front());
    queue.pop_front();
    return v;
}
}  // namespace

// scope_ is the last member, so it is built last and destroyed first: the hooks capturing this are
// removed before the queues and vectors they use go away.
DialogRecorder::DialogRecorder(bool realDialogs)
    : scope_(DialogHooks{
          [this](const MessageBoxRequest& req) {
              // onBox sees the live box in realDialogs mode, before the request is stored with its
              // pointer cleared.
              if (onBox) onBox(req);
              MessageBoxRequest copy = req;
              copy.box = nullptr;
              boxes.push_back(copy);
              if (auto a = nextOf(boxAnswers)) return *a;
              // Unscripted boxes get Cancel, then No, then Ok.
              if (req.buttons & QMessageBox::Cancel) return QMessageBox::Cancel;
              if (req.buttons & QMessageBox::No) return QMessageBox::No;
              return QMessageBox::Ok;
          },
          [this](const FileDialogRequest& req) {
              FileDialogRequest copy = req;
              copy.dialog = nullptr;
              fileDialogs.push_back(copy);
              // An empty queue gives an empty answer, which cancels.
              return nextOf(fileAnswers).value_or(FileDialogAnswer{});
          },
          [this](const InputRequest& req) {
              InputRequest copy = req;
              copy.dialog = nullptr;
              inputs.push_back(copy);
              // Entries are themselves optional; a queued nullopt and an empty queue both cancel.
              return nextOf(inputAnswers).value_or(std::nullopt);
          },
          realDialogs}) {}

QStringList DialogRecorder::boxTexts() const {
    QStringList out;
    for (const MessageBoxRequest& b : boxes) out << b.text;
    return out;
}
