// Answering the program's dialogs without a user: tests install hooks that
// see every message box, file dialog and input box and answer it.
//
// Under a test (environment variable KORVANE_TEST set, as the test support
// does for every test program) a dialog that no hook answers aborts the
// program with a message naming it, instead of waiting for a click that never
// comes.
#pragma once
#include "dialogs.h"

#include <QMessageBox>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

class QFileDialog;
class QInputDialog;

enum class DialogKind { MessageBox, OpenFile, SaveFile, Folder, Input };

struct MessageBoxRequest {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString caption;
    QString text;  // line breaks already "\n"
    QMessageBox::StandardButtons buttons;
    QWidget* owner = nullptr;   // the active window when the box was asked for
    QMessageBox* box = nullptr; // the real, visible box (DialogHooks::realDialogs)
};

struct FileDialogRequest {
    DialogKind kind = DialogKind::OpenFile;
    FileDialogOptions options;  // as the caller set them
    QStringList nameFilters;    // options.filter converted for QFileDialog
    QFileDialog* dialog = nullptr;
};

// The user's choice in a file dialog: an empty path cancels. FILTERINDEX
// (1-based) is the filter the user switched to; 0 keeps the caller's. MORE
// holds further files of a multiple choice (FileDialogOptions::multiSelect).
struct FileDialogAnswer {
    QString path;
    int filterIndex = 0;
    QStringList more;
};

struct InputRequest {
    QString caption;
    QString prompt;
    QString value;
    QInputDialog* dialog = nullptr;
};

struct DialogHooks {
    // Each returns the answer; an answer must be one the dialog offers (a
    // button the box has), else the program aborts.
    std::function<QMessageBox::StandardButton(const MessageBoxRequest&)> messageBox;
    std::function<FileDialogAnswer(const FileDialogRequest&)> fileDialog;
    std::function<std::optional<QString>(const InputRequest&)> input;  // nullopt cancels
    // False: the hooks answer instead of the dialog, nothing is shown.
    // True: the real dialog is built and shown; the hook is called with it
    // (request.box / .dialog) while it runs, and its answer is then given to
    // the dialog as a user would (button click, file selection, typed text).
    bool realDialogs = false;
};

// Installs HOOKS for its lifetime; the hooks before it come back afterwards.
class ScopedDialogHooks {
public:
    explicit ScopedDialogHooks(DialogHooks hooks);
    ~ScopedDialogHooks();
    ScopedDialogHooks(const ScopedDialogHooks&) = delete;
    ScopedDialogHooks& operator=(const ScopedDialogHooks&) = delete;

private:
    DialogHooks previous_;
};

// True when running under a test (KORVANE_TEST set and not "0").
bool DialogTestMode();

// Records every dialog and answers it: with the next scripted answer when one
// is queued, else OK boxes with Ok, questions with Cancel (or No), and file
// and input dialogs by cancelling.
class DialogRecorder {
public:
    explicit DialogRecorder(bool realDialogs = false);
    DialogRecorder(const DialogRecorder&) = delete;
    DialogRecorder& operator=(const DialogRecorder&) = delete;

    std::vector<MessageBoxRequest> boxes;  // box pointers cleared
    std::vector<FileDialogRequest> fileDialogs;
    std::vector<InputRequest> inputs;

    std::deque<QMessageBox::StandardButton> boxAnswers;
    std::deque<FileDialogAnswer> fileAnswers;
    std::deque<std::optional<QString>> inputAnswers;

    // Called with each box before it is answered (with the real box in
    // realDialogs mode), e.g. to inspect or grab it.
    std::function<void(const MessageBoxRequest&)> onBox;

    // The texts of the recorded boxes, in order.
    QStringList boxTexts() const;

private:
    ScopedDialogHooks scope_;
};
