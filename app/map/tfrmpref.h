// The "Preferences" dialog: the start-up view options, the folders, the
// default map font and the map colours, with the named colour combinations
// of "Colors.Dbf" in the system folder.
//
// OK and Apply write every value the pages show (and the colours as
// "Colors"); Cancel writes nothing. The dialog changes nothing of the running
// map itself: the main window reads "Colors" again when it closes (and after
// each Apply, SettingsWritten). Run it with RunPlanDialog, so tests can
// drive it.
#pragma once
#include "colorset.h"
#include "colortable.h"

#include <QDialog>
#include <array>
#include <string>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class TColorLabel;

class TfrmPref : public QDialog {
    Q_OBJECT
public:
    // Builds the pages and runs FormCreate (controls from the settings, the
    // colour table opened or created).
    explicit TfrmPref(QWidget* parent = nullptr);

    // ---- pages and the hint panel under them ----
    QTabWidget* PageControl;
    QWidget *tabDisplay, *tabDirectories, *tabBehaviour, *tabColors;
    QLabel* pnlHint;  // the hint of the active page

    // ---- "Display" ----
    QListWidget* chkNavaids;  // sorted; each item holds its settings value name
    QRadioButton *chkFlatMap, *chkRoundView;
    QCheckBox *chkGrid, *cchkMap, *chkLargeSymbols, *chkVawys, *chkJroutes, *chkTips, *chkSplashScreen;

    // ---- "Directories" ----
    QLineEdit *edtPlugsPath, *edtFsPath, *edtPlanPath;

    // ---- "Behaviour" ----
    QFontComboBox* cmbFonts;
    QSpinBox* spnFontSize;

    // ---- "Colors" ----
    std::array<TColorLabel*, 26> ColorLabels;  // in slot order, named as the slots
    QPushButton *btnReset, *btnSave, *btnPack;
    QComboBox* cmbLoad;
    ColorTable Table;

    // ---- buttons ----
    QPushButton *btnOk, *btnApply, *btnCancel, *btnHelp;

    // The colours the labels show, and showing a set.
    ColorSet LabelColors() const;
    void SetLabelColors(const ColorSet& set);

    // ---- handlers ----
    void FormCreate();
    // Writes the settings and closes; stays open (after showing the error)
    // when the settings file could not be written.
    void btnOkClick();
    void btnApplyClick();
    void btnResetClick();
    void btnSaveClick();
    void btnPackClick();
    void cmbLoadChange(int index);
    // Help for the control under focus: its hint as a pop-up at the control
    // for buttons, check boxes, number and text edits, combos and lists that
    // have one; the help file otherwise.
    void btnHelpClick();
    void ShowHelp(QWidget* control);

    // Every value in its order, "Colors" last. False when the settings file
    // could not be written (shown to the user).
    bool WriteSettings();

    // The colour table's path: "Colors.Dbf" in the system folder
    // ("ProgramPath", else the program's "system" folder).
    static std::string ColorTablePath();

signals:
    // OK or Apply wrote the settings.
    void SettingsWritten();

public:
    void done(int result) override;

private:
    void buildDisplayPage();
    void buildDirectoriesPage();
    void buildBehaviourPage();
    void buildColorsPage();
    void fillLoadList();
    void showTableError();
    void projectionChanged();
    void restoreFormStorage();
    void saveFormStorage();

    bool gridWanted_ = false;  // the grid box's state while the round view disables it
};
