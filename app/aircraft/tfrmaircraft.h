// The aircraft dialog: the list of aircraft in "AIRCRAFT.KVN", the fields of
// the selected one, and the commands that add, change, copy, delete, import
// and activate aircraft and save the file. The list and its rules live in
// AircraftList; the dialog shows them, reads its fields into an AircraftForm
// and reports failures through the shell's message boxes.
#pragma once
#include <QDialog>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "aircraftlist.h"
#include "shell/dialogs.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class QSpinBox;
class QWidget;

// Opens the aircraft dialog modally over PARENT for the aircraft file in
// SYSTEMFOLDER. True when the dialog wrote the file (Save, the save answer on
// closing, or the conversion of a first-version file): the active aircraft
// and the settings the plan computation reads may have changed.
bool ExecAircraftDialog(QWidget* parent, const QString& systemFolder);

class TfrmAircraft : public QDialog {
public:
    // Builds the dialog and loads the aircraft file of SYSTEMFOLDER
    // (FormCreate); messages about the file are shown while it loads.
    explicit TfrmAircraft(const QString& systemFolder, QWidget* parent = nullptr);

    // ---- commands ----
    void FormCreate();
    // True when the dialog may close; asks whether to save a changed list.
    bool FormCloseQuery();
    void btnNewClick();
    void btnEditClick();
    void btnCopyClick();
    void btnDelClick();
    void btnSetClick();
    // True when the file was written.
    bool btnSaveClick();
    void btnImportClick();
    void btnUpdateClick();
    void btnCancelClick();
    void btnHelpClick();
    void lstViewCraftClick();
    void lstCraftTypeClick();

    // ---- state ----
    const krv::aircraft::AircraftList& list() const { return list_; }
    // The list entry selected, -1 for none.
    int selectedIndex() const;
    QString filePath() const { return QString::fromStdString(path_); }
    QString helpFile() const { return helpFile_; }
    // True once the dialog has written the aircraft file.
    bool saved() const { return saved_; }
    // What the edit controls hold.
    krv::aircraft::AircraftForm form() const;

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // A whole-number field and the range it offers (widened to show a value
    // from the file that lies outside it, so that nothing changes unseen).
    struct NumberField {
        QSpinBox* edit;
        int low, high;
        int32_t krv::aircraft::AircraftForm::*value;
    };

    QWidget* buildFields();
    void setForm(const krv::aircraft::AircraftForm& form);
    // Enters edit mode with FORM, or shows MESSAGE when there is none.
    void startEdit(const std::optional<krv::aircraft::AircraftForm>& form, const std::string& message);
    void fillList(int select);
    void showSelected();
    void updateStatus();
    void applyMode();
    void focusField(krv::aircraft::FormField field);
    void showFileError(const krv::aircraft::FileError& error);
    bool editing() const { return list_.mode() != krv::aircraft::AircraftList::Mode::View; }

    krv::aircraft::AircraftList list_;
    std::string systemFolder_;
    std::string path_;
    QString helpFile_;
    bool saved_ = false;
    // The file could not be read although it exists: the first save keeps it
    // beside the new one instead of overwriting it.
    bool keepDamaged_ = false;
    FileDialogOptions importDlg_;

    QListWidget* lstViewCraft_;
    QLineEdit* edtCraftName_;
    QComboBox* lstCraftType_;
    QCheckBox* chkHeavy_;
    QCheckBox* chkCopilot_;
    QDoubleSpinBox* edtV1_;
    QDoubleSpinBox* edtVr_;
    QDoubleSpinBox* edtV2_;
    QSlider* sldReliability_;
    std::vector<NumberField> numbers_;
    std::vector<QWidget*> editControls_;
    std::vector<QPushButton*> viewButtons_;  // enabled in view mode
    QPushButton* btnUpdate_;
    QPushButton* btnCancel_;
    QPushButton* btnOK_;
    QLabel* pnlRecords_;
    QLabel* pnlActive_;
};
