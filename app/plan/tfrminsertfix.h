// The user-fix dialog ("Insert Fix"): adds a FIX at a position the user gives
// to the navigation database.
#pragma once
#include <QDialog>
#include <QString>

#include "navengine.h"

class QLineEdit;

inline constexpr int FixIdLength = 5;     // characters of the identifier kept
inline constexpr int FixNameLength = 24;  // characters of the name kept

// The four fields as the user typed them.
struct FixEntry {
    QString id;
    QString name;
    QString lat;
    QString lon;
};

enum class FixField { None, Id, Name, Latitude, Longitude };

// The outcome of checking a FixEntry: the first refused field with its
// message, or (field None) the navaid record to add.
struct FixCheck {
    FixField field = FixField::None;
    QString message;
    BglItem item{};

    bool ok() const { return field == FixField::None; }
};

// The fields the dialog opens with: empty identifier and name, the position
// in degrees:decimal minutes.
FixEntry NewFixEntry(double lat, double lon);

// Checks in order the identifier and the name (blanks trimmed, not empty),
// the latitude and the longitude (coordinate text), and builds the record: a
// FIX at the position, the first 5 characters of the trimmed identifier and
// the first 24 of the trimmed name, the local magnetic variation, range 80,
// everything else zero but ScanTag -1.
FixCheck CheckFixEntry(const FixEntry& entry);

// Appends ITEM to the navigation database and its index to the FIX index
// list. Returns the index, or -1 when the database refused the record (then
// nothing was added).
int AddUserFix(const BglItem& item);

// Text of a refused addition.
inline constexpr const char* CantAddFixText = "Can't add the fix to the navigation database";

class TfrmInsertFix : public QDialog {
    Q_OBJECT
public:
    // The position fields start at LAT, LON (the map position of the command).
    TfrmInsertFix(double lat, double lon, QWidget* parent = nullptr);

    FixEntry entry() const;
    // Index of the added fix after OK, else -1.
    int addedIndex() const { return addedIndex_; }

    // Shows the dialog at LAT, LON. OK with valid fields adds the fix and
    // returns true (INDEX, when given, receives its database index); the
    // caller then repaints the map. Cancel adds nothing and returns false.
    static bool Execute(QWidget* parent, double lat, double lon, int* index = nullptr);

    // Checks the fields; a refused field gets a message box and the focus and
    // the dialog stays open. Otherwise the fix is added and the dialog closes.
    void btnOkClick();

private:
    QLineEdit* edtId_;
    QLineEdit* edtName_;
    QLineEdit* edtLat_;
    QLineEdit* edtLon_;
    int addedIndex_ = -1;
};
