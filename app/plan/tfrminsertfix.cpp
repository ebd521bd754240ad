/*
 * Checks and adds a user fix. CheckFixEntry turns the four typed fields into a navaid record or
 * into the first refusal, and AddUserFix appends that record to the navigation store and to the
 * FIX index list. TfrmInsertFix is the dialog that joins the two. Its OK handler checks the
 * current texts; on a refusal it shows the message and focuses the refused field, and otherwise it
 * adds the fix and closes. Execute runs the dialog through RunPlanDialog and hands back the index
 * of the added fix.
 */
#include "tfrminsertfix.h"

#include "tfrmplandialog.h"

#include "shell/coordtext.h"
#include "shell/dialogs.h"
#include "shell/sharedtexts.h"

#include <QFormLayout>
#include <QLineEdit>

#include <optional>

namespace {

// The record type written into each user fix, and also the index list AddUserFix adds it to; the
// two uses must agree.
constexpr int kFixType = 9;
constexpr int kDecimalMinutes = 2;  // FormatCoordinate mode: degrees:decimal minutes

FixCheck refuse(FixField field, const QString& message) {
    FixCheck c;
    c.field = field;
    c.message = message;
    return c;
}

// Reads a coordinate field into VALUE; the refusal of that field on error.
std::optional<FixCheck> parse(const QString& text, bool isLongitude, double& value) {
    const int code = ParseCoordinate(text.toStdString(), value, isLongitude);
    if (code == CoordOk) return std::nullopt;
    // A code outside the error text table falls back to the CoordInternal text, so no unexpected
    // code can index past the table.
    const char* error = code >= 0 && size_t(code) < CoordinateErrorText.size() ? CoordinateErrorText[size_t(code)]
                                                                                 : CoordinateErrorText[CoordInternal];
    return refuse(isLongitude ? FixField::Longitude : FixField::Latitude,
                  QString::fromUtf8(Txt(isLongitude ? SharedText::ErrorInLongitude : SharedText::ErrorInLatitude)) +
                      QString::fromUtf8(error));
}

}  // namespace

FixEntry NewFixEntry(double lat, double lon) {
    return {QString(), QString(), QString::fromStdString(FormatCoordinate(kDecimalMinutes, lat)),
            QString::fromStdString(FormatCoordinate(kDecimalMinutes, lon))};
}

FixCheck CheckFixEntry(const FixEntry& entry) {
    // Trimmed before the check so a field of blanks counts as empty; the record is built from the
    // trimmed text too.
    const QString id = entry.id.trimmed();
    const QString name = entry.name.trimmed();
    if (id.isEmpty()) return refuse(FixField::Id, "Field may not be empty");
    if (name.isEmpty()) return refuse(FixField::Name, "Field may not be empty");
    double lat = 0, lon = 0;
    if (auto error = parse(entry.lat, false, lat)) return *error;
    if (auto error = parse(entry.lon, true, lon)) return *error;

    FixCheck c;
    BglItem& item = c.item;  // all zero
    item.Type = kFixType;
    item.Lat = lat;
    item.Lon = lon;
    // Cut to FixIdLength characters first, then SetRecordText keeps at most sizeof - 1 bytes and
    // zero-fills the rest: "ABCDEFG" is stored as "ABCDE".
    SetRecordText(item.Id, sizeof item.Id, id.left(FixIdLength));
    SetRecordText(item.Name, sizeof item.Name, name.left(FixNameLength));
    double variation = 0;  // the record's fields are packed: never handed out by address
    GetMagVarEx(lat, lon, &variation);
    item.MagDev = variation;
    item.Range = 80;
    item.ScanTag = -1;
    return c;
}

int AddUserFix(const BglItem& item) {
    // The new record's index is the count before adding: with 120 items the fix goes to index 120,
    // and the store must answer 121.
    const int before = GetBglItemsCount();
    // The store answers with its item count; a refused record leaves it.
    if (AddBglItem(&item) != before + 1) return -1;
    // Added to the FIX index list only after the store has accepted the record.
    AddSubArray(kFixType, before);
    return before;
}

TfrmInsertFix::TfrmInsertFix(double lat, double lon, QWidget* parent) : QDialog(parent) {
    setObjectName("TfrmInsertFix");
    setWindowTitle("Insert Fix");

    auto edit = [](const char* name, int maxLength, int width) {
        auto* e = new QLineEdit;
        e->setObjectName(name);
        // A length of 0 leaves the line edit's own limit, so the coordinate fields are not cut.
        if (maxLength > 0) e->setMaxLength(maxLength);
        e->setMinimumWidth(width);
        return e;
    };
    edtId_ = edit("edtId", FixIdLength, 80);
    edtName_ = edit("edtName", FixNameLength, 220);
    edtLat_ = edit("edtLat", 0, 140);
    edtLon_ = edit("edtLon", 0, 140);
    // Only the position is copied, so the identifier and the name start empty.
    const FixEntry start = NewFixEntry(lat, lon);
    edtLat_->setText(start.lat);
    edtLon_->setText(start.lon);
    edtLat_->setToolTip("Degrees, degrees:minutes or degrees:minutes:seconds; N/S or +/-");
    edtLon_->setToolTip("Degrees, degrees:minutes or degrees:minutes:seconds; E/W or +/-");

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->addRow("&ID", edtId_);
    form->addRow("N&ame", edtName_);
    form->addRow("Latitude", edtLat_);
    form->addRow("Longitude", edtLon_);

    SetPlanDialogLayout(this, form, [this] { btnOkClick(); });
    edtId_->setFocus();
}

FixEntry TfrmInsertFix::entry() const {
    return {edtId_->text(), edtName_->text(), edtLat_->text(), edtLon_->text()};
}

void TfrmInsertFix::btnOkClick() {
    const FixCheck check = CheckFixEntry(entry());
    if (!check.ok()) {
        ShowError(check.message);
        // The field None cannot reach this point, so anything other than Id, Name or Latitude is
        // the longitude field.
        QLineEdit* field = check.field == FixField::Id     ? edtId_
                           : check.field == FixField::Name ? edtName_
                           : check.field == FixField::Latitude ? edtLat_
                                                               : edtLon_;
        field->setFocus();
        // Selecting the whole text lets the user type over the refused value at once.
        field->selectAll();
        return;
    }
    addedIndex_ = AddUserFix(check.item);
    // When the store refuses, the dialog stays open and addedIndex_ stays -1.
    if (addedIndex_ < 0) {
        ShowError(CantAddFixText);
        return;
    }
    accept();
}

bool TfrmInsertFix::Execute(QWidget* parent, double lat, double lon, int* index) {
    TfrmInsertFix dialog(lat, lon, parent);
    const bool added = RunPlanDialog(dialog) == QDialog::Accepted;
    // Written even after Cancel, when it is -1, because only a successful OK sets addedIndex_.
    if (index) *index = dialog.addedIndex();
    return added;
}
