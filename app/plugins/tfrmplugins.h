// The plug-in dialogs of the main window: execute a plug-in of the list,
// install one into the list, remove one from it. Each works on the list file
// PLUGINS.LST whose path it is given.
#pragma once
#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;

// Runs the plug-in NAME from the library at PATH (the main window's
// RunPlugin).
using PluginRunner = std::function<void(const std::string& name, const std::string& path)>;

// "Execute plugin": every line of the list, the plug-in chosen run.
class TfrmPlugins : public QDialog {
    Q_OBJECT
public:
    // FOLDER: the plug-ins folder (ends with "/"; empty when not set).
    TfrmPlugins(std::string listPath, std::string folder, PluginRunner run, QWidget* parent = nullptr);

    // Shows the dialog until Cancel closes it.
    static void Execute(QWidget* parent, const std::string& listPath, const std::string& folder, PluginRunner run);

    // Fills the list from the file; false (after the error) when it cannot
    // be read. Lines that cannot be used are listed, greyed and not
    // selectable.
    bool LoadList();
    // "&Exec" and a double click: the dialog hides, the selected plug-in
    // runs, the dialog shows again.
    void btnExecClick();
    void btnHelpClick();

    QTreeWidget* lstPlugins;
    QPushButton *btnExec, *btnCancel, *btnHelp;

private:
    std::string listPath_, folder_;
    PluginRunner run_;
};

// "Install plugin": a line added to the list.
class TfrmInstallPlugin : public QDialog {
    Q_OBJECT
public:
    TfrmInstallPlugin(std::string listPath, QWidget* parent = nullptr);
    static bool Execute(QWidget* parent, const std::string& listPath);

    // Checks the fields, adds the line and writes the list; the dialog
    // closes when the list was written.
    void btnOkClick();
    void btnHelpClick();

    QLineEdit *edtDllName, *edtDllDesc;
    QCheckBox* chkInstallMenu;

private:
    std::string listPath_;
};

// "Remove plugin": lines taken out of the list; the list is written back
// whenever the dialog closes.
class TfrmRemovePlugin : public QDialog {
    Q_OBJECT
public:
    TfrmRemovePlugin(std::string listPath, QWidget* parent = nullptr);
    static void Execute(QWidget* parent, const std::string& listPath);

    // "&Remove": asks, then drops the selected line.
    void btnRemoveClick();
    void btnHelpClick();
    void done(int result) override;

    const std::vector<std::string>& Lines() const { return lines_; }

    QListWidget* lstRemovePlugins;
    QPushButton *btnRemove, *btnOk, *btnCancel, *btnHelp;

private:
    std::string listPath_;
    std::vector<std::string> lines_;
    bool loaded_ = false;  // the list was read: only then is it written back
    bool written_ = false;
};

// Opens the help file at the dialog's help context.
void ShowPluginHelp(QWidget* dialog);
