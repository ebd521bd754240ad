// The program's message boxes, file dialogs and input boxes. Every window
// shows them through these functions, never by building a QMessageBox or
// QFileDialog itself, so that tests can answer them (dialoghooks.h).
#pragma once
#include <functional>
#include "textformat.h"

#include <QMessageBox>
#include <QString>
#include <QStringList>

class QWidget;

// Message boxes: caption the application title, owner the active window, one
// OK button unless said otherwise. "\r", "\n" and "\r\n" in TEXT are line
// breaks. Each returns the button that closed the box.
using BoxResult = QMessageBox::StandardButton;

BoxResult ShowInfo(const QString& text);
BoxResult ShowError(const QString& text);
// An error box with a caption of its own instead of the application title.
BoxResult ShowErrorCaption(const QString& caption, const QString& text);
BoxResult ShowWarning(const QString& text);
// Yes/No, or Yes/No/Cancel with WITHCANCEL; returns Yes, No or Cancel.
BoxResult Ask(const QString& text, bool withCancel = false);
// TEXT, then "Error code #<code>" and the system's message for CODE in
// brackets, each on a line of its own.
BoxResult ShowSysError(const QString& text, int code);

// FORMAT (printf style, see FormatText) filled with ARGS, as a QString.
template <typename... A>
QString FormatQ(std::string_view format, A... args) {
    return QString::fromStdString(FormatText(format, args...));
}

template <typename... A>
BoxResult ShowErrorFmt(std::string_view format, A... args) {
    return ShowError(FormatQ(format, args...));
}

// What an open, save or folder dialog starts with, and (after a confirmed
// dialog) what the user chose. A window may keep one of these as its dialog
// object, so the next dialog starts where the last one ended.
class QFileDialog;

struct FileDialogOptions {
    QString title;
    QString folder;               // starting folder; ChooseFolder: the chosen folder
    QString fileName;             // proposed name; after Choose...File: the chosen path
    QString filter;               // "Desc|*.ext|Desc2|*.a;*.b"
    int filterIndex = 1;          // 1-based; after Choose...File: the filter in use
    QString defaultExt;           // without the dot; save: added to a name without extension
    bool mustExist = true;        // open: only an existing file can be chosen
    bool overwritePrompt = true;  // save: ask before choosing an existing file
    bool multiSelect = false;     // open: several files may be chosen
    QStringList fileNames;        // after ChooseOpenFile: every chosen path, in order
    QWidget* owner = nullptr;     // null: the active window
    // While the dialog is shown: the user switched to file type INDEX
    // (1-based); the command may change the dialog (default extension, the
    // typed name). Not called when hooks answer without a dialog.
    std::function<void(QFileDialog& dialog, int index)> onFilterSelected;
};

// True when the user confirmed a file (or folder); false when cancelled, in
// which case DLG is left as it was.
bool ChooseOpenFile(FileDialogOptions& dlg);
bool ChooseSaveFile(FileDialogOptions& dlg);
bool ChooseFolder(FileDialogOptions& dlg);

// A one-line text box with CAPTION and PROMPT, starting with VALUE. True and
// VALUE changed when confirmed; false and VALUE unchanged when cancelled.
bool InputQuery(const QString& caption, const QString& prompt, QString& value);
// The same; returns the text, or DEFAULTVALUE when cancelled.
QString InputBox(const QString& caption, const QString& prompt, const QString& defaultValue);

// --- Plain helpers of the functions above ---------------------------------

// "Desc|*.ext|Desc2|*.a;*.b" as QFileDialog name filters:
// {"Desc (*.ext)", "Desc2 (*.a *.b)"}. A description that already ends with
// its patterns in brackets ("Plans (*.PLN)") is kept as it is.
QStringList FilterToQt(const QString& filter);
// Every "\r\n", "\r" and "\n" becomes one "\n".
QString NormalizeLineBreaks(const QString& text);
// PATH with "." EXT added when its file name has no extension (and EXT is set).
QString WithDefaultExt(const QString& path, const QString& ext);
