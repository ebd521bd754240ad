// The control-centre dialog: a table of the centres and fields to add,
// change and delete them. The data work is done by CenterList; the dialog
// only shows it and writes the file when closed with OK.
#pragma once
#include <QDialog>
#include <string>

#include "centerfile.h"

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace craftdlg {

class TfrmCenters : public QDialog {
public:
    // LIST is edited; NEWFIELDS prefill the fields of a new centre (the
    // position the dialog was opened at). OK writes PATH (moving it aside
    // first when DAMAGED: it could not be read).
    TfrmCenters(CenterList list, CenterFields newFields, std::string path, bool damaged,
                QWidget* parent = nullptr);

    const CenterList& list() const { return list_; }
    int selectedRow() const;

    void btnNewClick();
    void btnAddClick();
    void btnUpdateClick();
    void btnDeleteClick();
    void grdCentersSelect();

    void accept() override;

private:
    CenterFields fields() const;
    void setFields(const CenterFields& fields);
    void fillGrid(int select);
    void showMessage(const std::string& text);

    CenterList list_;
    CenterFields newFields_;
    std::string path_;
    bool damaged_;

    QTableWidget* grdCenters_;
    QLineEdit* edtId_;
    QLineEdit* edtName_;
    QDoubleSpinBox* edtFreq_;
    QDoubleSpinBox* edtRange_;
    QDoubleSpinBox* edtLat_;
    QDoubleSpinBox* edtLon_;
    QCheckBox* chkActive_;
    QPushButton* btnUpdate_;
    QPushButton* btnDelete_;
    QLabel* lblMessage_;
};

}  // namespace craftdlg
