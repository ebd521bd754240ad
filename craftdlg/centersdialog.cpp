/*
 * Builds the control-centre dialog: a read-only, single-selection table of entries, an edit form,
 * New/Add/Update/Delete buttons, a message line and OK/Cancel. list_ is the only store of the
 * entries. Each command applies its change through CenterList and shows the returned message or
 * clears it. On success it rebuilds the table with fillGrid, which reselects a row without firing
 * the selection handler. Selecting a row copies its entry into the form through grdCentersSelect.
 * accept writes the file only when the list was modified and keeps the dialog open if the write
 * fails; Cancel discards every change.
 */
#include "centersdialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cstring>

namespace craftdlg {

namespace {

// This is the column order of the table, and fillGrid fills its cells in this order to match the
// header labels.
enum Column { ColActive, ColId, ColName, ColFreq, ColRange, ColLat, ColLon, ColumnCount };

// The ranges passed in match ValidateCenter's limits, so these boxes cannot hold a value it
// rejects. QDoubleSpinBox rounds values to DECIMALS places, so a latitude of 47.123456 is held and
// read back as 47.1235.
QDoubleSpinBox* numberEdit(const char* name, double low, double high, int decimals, const char* suffix) {
    auto* edit = new QDoubleSpinBox;
    edit->setObjectName(name);
    edit->setLocale(QLocale::c());  // "." whatever the user's locale
    edit->setRange(low, high);
    edit->setDecimals(decimals);
    edit->setSuffix(suffix);
    edit->setAccelerated(true);
    return edit;
}

// Both conversions use one byte per character, matching the 8-bit char fields of BglItem.
QString text(const std::string& s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

std::string latin1(const QString& s) { return s.toLatin1().toStdString(); }

}  // namespace

TfrmCenters::TfrmCenters(CenterList list, CenterFields newFields, std::string path, bool damaged,
                         QWidget* parent)
    : QDialog(parent), list_(std::move(list)), newFields_(newFields), path_(std::move(path)),
      damaged_(damaged) {
    setObjectName("TfrmCenters");
    setWindowTitle("Control Centers");

    grdCenters_ = new QTableWidget(0, ColumnCount);
    grdCenters_->setObjectName("grdCenters");
    grdCenters_->setHorizontalHeaderLabels(
        {"Active", "Id", "Name", "Frequency", "Range (nm)", "Latitude", "Longitude"});
    grdCenters_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdCenters_->setSelectionMode(QAbstractItemView::SingleSelection);
    grdCenters_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdCenters_->verticalHeader()->hide();
    grdCenters_->horizontalHeader()->setStretchLastSection(true);
    grdCenters_->setMinimumSize(560, 200);

    edtId_ = new QLineEdit;
    edtId_->setObjectName("edtId");
    // The maximum lengths equal kCenterIdLength and kCenterNameLength, so typed text fits the
    // entry fields.
    edtId_->setMaxLength(int(kCenterIdLength));
    edtName_ = new QLineEdit;
    edtName_->setObjectName("edtName");
    edtName_->setMaxLength(int(kCenterNameLength));
    edtFreq_ = numberEdit("edtFreq", 0, 1000, 3, " MHz");
    edtRange_ = numberEdit("edtRange", 0, 10000, 0, " nm");
    edtLat_ = numberEdit("edtLat", -90, 90, 4, "\u00b0");
    edtLon_ = numberEdit("edtLon", -180, 180, 4, "\u00b0");
    chkActive_ = new QCheckBox("Acti&ve (shown on the map)");
    chkActive_->setObjectName("chkActive");

    auto* form = new QFormLayout;
    form->addRow("&Id:", edtId_);
    form->addRow("&Name:", edtName_);
    form->addRow("&Frequency:", edtFreq_);
    form->addRow("&Range:", edtRange_);
    form->addRow("La&titude:", edtLat_);
    form->addRow("Lon&gitude:", edtLon_);
    form->addRow(QString(), chkActive_);
    auto* group = new QGroupBox("Control center");
    group->setLayout(form);

    // Auto-default is turned off, so none of the command buttons becomes the button that Enter
    // presses.
    auto button = [this](const char* name, const char* caption, void (TfrmCenters::*handler)()) {
        auto* b = new QPushButton(caption);
        b->setObjectName(name);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    auto* btnNew = button("btnNew", "Ne&w", &TfrmCenters::btnNewClick);
    auto* btnAdd = button("btnAdd", "&Add", &TfrmCenters::btnAddClick);
    btnUpdate_ = button("btnUpdate", "&Update", &TfrmCenters::btnUpdateClick);
    btnDelete_ = button("btnDelete", "&Delete", &TfrmCenters::btnDeleteClick);
    auto* commands = new QVBoxLayout;
    for (QPushButton* b : {btnNew, btnAdd, btnUpdate_, btnDelete_}) commands->addWidget(b);
    commands->addStretch();

    auto* editRow = new QHBoxLayout;
    editRow->addWidget(group, 1);
    editRow->addLayout(commands);

    lblMessage_ = new QLabel;
    lblMessage_->setObjectName("lblMessage");
    lblMessage_->setWordWrap(true);
    lblMessage_->setStyleSheet("color: #b00000");

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->setObjectName("buttons");
    // accepted goes to the overridden accept, which writes the file before the dialog closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmCenters::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfrmCenters::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grdCenters_, 1);
    layout->addLayout(editRow);
    layout->addWidget(lblMessage_);
    layout->addWidget(buttons);

    // The selection handler is connected before the first fill. fillGrid blocks the table's
    // signals, so the fill does not run grdCentersSelect, and setFields then puts the new centre's
    // prefill into the form.
    connect(grdCenters_, &QTableWidget::itemSelectionChanged, this, &TfrmCenters::grdCentersSelect);
    fillGrid(-1);
    setFields(newFields_);
    // The warning tells the user that saving will rename the unreadable file to PATH.bad.
    if (damaged_)
        showMessage("The control centre file could not be read; it is kept as " + path_ +
                    ".bad when the list is saved.");
}

int TfrmCenters::selectedRow() const {
    const auto rows = grdCenters_->selectionModel()->selectedRows();
    // Returns -1 when nothing is selected; with single selection, the first selected row is the
    // only one.
    return rows.isEmpty() ? -1 : rows.first().row();
}

CenterFields TfrmCenters::fields() const {
    CenterFields f;
    f.id = latin1(edtId_->text());
    f.name = latin1(edtName_->text());
    f.freq = edtFreq_->value();
    f.range = edtRange_->value();
    f.lat = edtLat_->value();
    f.lon = edtLon_->value();
    f.active = chkActive_->isChecked();
    return f;
}

void TfrmCenters::setFields(const CenterFields& f) {
    edtId_->setText(text(f.id));
    edtName_->setText(text(f.name));
    edtFreq_->setValue(f.freq);
    edtRange_->setValue(f.range);
    edtLat_->setValue(f.lat);
    edtLon_->setValue(f.lon);
    chkActive_->setChecked(f.active);
}

void TfrmCenters::fillGrid(int select) {
    // Signals stay blocked while rows are replaced and reselected, so grdCentersSelect does not
    // run and the form keeps what it holds. For that reason the buttons are enabled by hand at the
    // end.
    const QSignalBlocker block(grdCenters_);
    // setRowCount shrinks or grows the table to the list's size, and every cell is then replaced
    // with a new item.
    grdCenters_->setRowCount(list_.count());
    for (int row = 0; row < list_.count(); ++row) {
        const CenterFields f = FieldsOf(list_.entries()[size_t(row)]);
        const QString cells[ColumnCount] = {
            f.active ? "Yes" : "No",        text(f.id),
            text(f.name),                   QString::number(f.freq, 'f', 3),
            QString::number(f.range, 'f', 0), QString::number(f.lat, 'f', 4),
            QString::number(f.lon, 'f', 4),
        };
        for (int col = 0; col < ColumnCount; ++col)
            grdCenters_->setItem(row, col, new QTableWidgetItem(cells[col]));
    }
    grdCenters_->resizeColumnsToContents();
    grdCenters_->clearSelection();
    // A SELECT of -1, or one out of range, leaves no row selected, which disables Update and
    // Delete below.
    if (select >= 0 && select < list_.count()) grdCenters_->selectRow(select);
    const bool selected = selectedRow() >= 0;
    btnUpdate_->setEnabled(selected);
    btnDelete_->setEnabled(selected);
}

void TfrmCenters::showMessage(const std::string& message) { lblMessage_->setText(text(message)); }

void TfrmCenters::btnNewClick() {
    // When a row was selected, clearing the selection (which is not blocked here) runs
    // grdCentersSelect with row -1 and disables Update and Delete before the prefill is restored.
    grdCenters_->clearSelection();
    setFields(newFields_);
    showMessage({});
    edtId_->setFocus();
}

void TfrmCenters::btnAddClick() {
    int index = -1;
    // On a validation error the message is shown, and the list and the table stay as they were.
    if (auto error = list_.add(fields(), &index)) return showMessage(*error);
    showMessage({});
    // The rebuild selects the new row, which is the last one.
    fillGrid(index);
}

void TfrmCenters::btnUpdateClick() {
    const int row = selectedRow();
    // With no row selected, row is -1 and update reports kTxtCenterSelect.
    if (auto error = list_.update(row, fields())) return showMessage(*error);
    showMessage({});
    fillGrid(row);
}

void TfrmCenters::btnDeleteClick() {
    const int row = selectedRow();
    if (auto error = list_.remove(row)) return showMessage(*error);
    showMessage({});
    // Selects the row that took the deleted one's place, or the new last row. Deleting row 2 of 3
    // selects row 1; deleting the only row gives min(0, -1) = -1, so nothing is selected.
    fillGrid(std::min(row, list_.count() - 1));
}

void TfrmCenters::grdCentersSelect() {
    const int row = selectedRow();
    btnUpdate_->setEnabled(row >= 0);
    btnDelete_->setEnabled(row >= 0);
    // When the selection is cleared, the form keeps its current values.
    if (row >= 0) setFields(FieldsOf(list_.entries()[size_t(row)]));
}

void TfrmCenters::accept() {
    // An unmodified list is not written, so a damaged file is not renamed either.
    if (list_.modified()) {
        int err = 0;
        if (!WriteCenterFile(path_, list_.entries(), damaged_, &err)) {
            // A failed write keeps the dialog open and shows the reason from strerror, so the
            // edits are not lost.
            return showMessage(kTxtCenterCannotWrite + path_ + " (" + std::strerror(err) + ")");
        }
    }
    QDialog::accept();
}

}  // namespace craftdlg
