/*
 * Implements the aircraft dialog's data layer: conversion between a stored record and the edit
 * form, validation, and the list operations. load and save move the whole list through
 * ReadAircraftFile and WriteAircraftFile and keep the modified flag. setActive and remove change
 * the list directly. An edit session opens with beginNew, beginCopy, beginEdit or beginImport,
 * which set mode_ and editIndex_ (and kept_ for an edit). It ends with update or cancel, both of
 * which return mode_ to View. update builds the record over kept_ or an empty record and places it
 * with InsertSorted, keeping the active index on the right record.
 */
#include "aircraftlist.h"

#include <cmath>
#include <new>

#include "settings.h"

namespace krv::aircraft {

std::optional<FormError> ValidateTakeoffSpeeds(int v1, int vr, int v2) {
    // All three at zero means no take-off speeds were given, and that is accepted; 0, 0, 10
    // instead fails on V1, which is below 70.
    if (v1 == 0 && vr == 0 && v2 == 0) return std::nullopt;
    if (v1 < kMinV1) return FormError{FormField::V1, kTxtBadV1};
    // Each speed needs at least kSpeedStep more than the one before: 70, 80, 90 passes, while 70,
    // 79, 90 fails at Vr.
    if (vr < v1 + kSpeedStep) return FormError{FormField::Vr, kTxtBadVr};
    if (v2 < vr + kSpeedStep) return FormError{FormField::V2, kTxtBadV2};
    return std::nullopt;
}

int RoundKnots(double knots) {
    // NaN and the infinities give 0.
    if (!std::isfinite(knots)) return 0;
    // Under the default rounding mode, halves go to the even neighbour: 80.5 gives 80 and 81.5
    // gives 82.
    const double r = std::nearbyint(knots);
    // Values beyond the int range are clamped to its limits, so the conversion below always fits.
    if (r > 2147483647.0) return 2147483647;
    if (r < -2147483648.0) return -2147483647 - 1;
    return int(r);
}

AircraftForm FormFromRecord(const AircraftSpec& s) {
    AircraftForm f;
    f.name = CraftNameOf(s);
    // The form's type position is CraftType - 1 for the Jet..Prop range; any other stored type
    // leaves the combo box with no choice (-1).
    f.typeIndex = (s.CraftType >= CraftTypeJet && s.CraftType <= CraftTypeProp) ? s.CraftType - 1 : -1;
    // A heavy bit on a non-jet record is not shown.
    f.heavy = (s.CraftFlags & CraftHeavy) != 0 && s.CraftType == CraftTypeJet;
    f.copilot = (s.CraftFlags & CraftCopilotTakeoff) != 0;
    f.cost = s.Cost;
    f.climbRate = s.ClimbRate;
    f.climbFuel = s.ClimbFuel;
    f.climbSpeed = s.ClimbSpeed;
    f.maxAltitude = s.MaxAltitude;
    f.cruiseFuel = s.CruiseFuel;
    f.cruiseSpeed = s.CruiseSpeed;
    f.descentSpeed = s.DescentSpeed;
    f.descentFuel = s.DescentFuel;
    f.descentRate = s.DescentRate;
    f.reliability = s.Reliability;
    f.v1 = s.V1Speed;
    f.vr = s.VrSpeed;
    f.v2 = s.V2Speed;
    return f;
}

std::optional<FormError> ValidateForm(const AircraftForm& form) {
    // Trailing blanks do not count, so a name made only of blanks is empty.
    if (TrimRight(form.name).empty()) return FormError{FormField::Name, kTxtNameEmpty};
    if (form.typeIndex < 0 || form.typeIndex > CraftTypeProp - 1)
        return FormError{FormField::Type, kTxtNoType};
    // The speeds are rounded before checking, so the check sees the values that will be stored: Vr
    // 79.5 becomes 80 and passes against V1 70.
    return ValidateTakeoffSpeeds(RoundKnots(form.v1), RoundKnots(form.vr), RoundKnots(form.v2));
}

AircraftSpec RecordFromForm(const AircraftForm& f, const AircraftSpec& base) {
    AircraftSpec s = base;
    s.InUse = 1;
    const uint8_t baseType = base.CraftType;
    const int32_t baseFlags = base.CraftFlags;
    const uint8_t type = uint8_t(f.typeIndex + 1);
    int32_t heavy = 0;
    // A jet takes the check box. A non-jet of BASE's type keeps BASE's bit. Any other type gets no
    // heavy bit.
    if (type == CraftTypeJet) heavy = f.heavy ? CraftHeavy : 0;
    else if (type == baseType) heavy = baseFlags & CraftHeavy;
    s.CraftType = type;
    // Only the heavy and copilot bits are replaced; every other flag bit stays as BASE has it.
    s.CraftFlags = (baseFlags & ~(CraftHeavy | CraftCopilotTakeoff)) | heavy |
                   (f.copilot ? CraftCopilotTakeoff : 0);
    const std::string name = TrimRight(f.name);
    // The name is written only when it changed, so an untouched name keeps BASE's whole field and
    // an unchanged edit compares equal.
    if (name != TrimRight(CraftNameOf(base))) SetCraftName(s, name);
    s.Cost = f.cost;
    s.ClimbRate = f.climbRate;
    s.ClimbFuel = f.climbFuel;
    s.ClimbSpeed = f.climbSpeed;
    s.MaxAltitude = f.maxAltitude;
    s.CruiseFuel = f.cruiseFuel;
    s.CruiseSpeed = f.cruiseSpeed;
    s.DescentSpeed = f.descentSpeed;
    s.DescentFuel = f.descentFuel;
    s.DescentRate = f.descentRate;
    s.Reliability = f.reliability;
    s.V1Speed = RoundKnots(f.v1);
    s.VrSpeed = RoundKnots(f.vr);
    s.V2Speed = RoundKnots(f.v2);
    return s;
}

// ---- file ----------------------------------------------------------------

std::optional<FileError> AircraftList::load(const std::string& path,
                                            const std::function<void()>& beforeConversion) {
    AircraftFileData read;
    bool version1 = false;
    // On a read error the function returns before data_ is touched, so the list stays as it was.
    if (auto error = ReadAircraftFile(path, read, &version1)) return error;
    data_ = std::move(read);
    modified_ = false;
    mode_ = Mode::View;
    // A current-format file needs nothing more; only a first-version file is rewritten.
    if (!version1) return std::nullopt;
    if (beforeConversion) beforeConversion();
    if (auto error = WriteAircraftFile(path, data_)) {
        modified_ = true;  // the converted list is still offered for saving
        return error;
    }
    return std::nullopt;
}

std::optional<FileError> AircraftList::save(const std::string& path, Settings* settings) {
    if (auto error = WriteAircraftFile(path, data_)) return error;
    modified_ = false;
    // data_ is already written and modified_ cleared before this, so a failed settings write
    // leaves the list unmodified.
    if (settings && !data_.records.empty()) {
        const int index = active();
        int err = 0;
        if (!WriteActiveAircraftSettings(*settings, data_.records[size_t(index)], index, &err))
            return FileError{"Cannot write the settings: " + settings->file().string(), err};
    }
    return std::nullopt;
}

// ---- list ----------------------------------------------------------------

std::optional<std::string> AircraftList::setActive(int selected) {
    if (selected < 0 || selected >= count()) return std::string(kTxtSelectEntry);
    data_.active = selected;
    modified_ = true;
    return std::nullopt;
}

std::optional<std::string> AircraftList::remove(int& selected) {
    // The last aircraft cannot be deleted; this is checked before the selection.
    if (count() <= 1) return std::string(kTxtLastAircraft);
    if (selected < 0 || selected >= count()) return std::string(kTxtSelectEntry);
    auto& records = data_.records;
    const int wasActive = active();
    // The active name is taken before the erase, because the indices shift.
    const std::string activeName = CraftNameOf(records[size_t(wasActive)]);
    records.erase(records.begin() + selected);
    // Deleting the last row selects the new last one: with 3 records and row 2 deleted, selected
    // becomes 1.
    if (selected >= count()) selected = count() - 1;
    // The active aircraft is found again by name; when it was the deleted
    // one, the first entry becomes active.
    int found = 0;
    // The first record with the same name wins, and found stays 0 when none matches.
    for (int i = 0; i < count(); ++i) {
        if (CraftNameOf(records[size_t(i)]) == activeName) {
            found = i;
            break;
        }
    }
    data_.active = found;
    modified_ = true;
    return std::nullopt;
}

// ---- edit session ----------------------------------------------------------

AircraftForm AircraftList::beginNew() {
    mode_ = Mode::New;
    editIndex_ = -1;
    return FormFromRecord(AircraftSpec{});
}

std::optional<AircraftForm> AircraftList::beginCopy(int selected, std::string* message) {
    if (selected < 0 || selected >= count()) {
        if (message) *message = kTxtSelectEntry;
        return std::nullopt;
    }
    mode_ = Mode::New;
    editIndex_ = -1;
    return FormFromRecord(at(selected));
}

std::optional<AircraftForm> AircraftList::beginEdit(int selected, std::string* message) {
    if (selected < 0 || selected >= count()) {
        if (message) *message = kTxtSelectEntry;
        return std::nullopt;
    }
    mode_ = Mode::Edit;
    editIndex_ = selected;
    // kept_ is both the base for RecordFromForm and the copy that tells whether anything changed.
    kept_ = at(selected);
    return FormFromRecord(kept_);
}

AircraftForm AircraftList::beginImport(const AircraftSpec& imported) {
    mode_ = Mode::New;
    editIndex_ = -1;
    return FormFromRecord(imported);
}

std::optional<FormError> AircraftList::update(const AircraftForm& form, int& selected) {
    // Without an open session nothing is stored and no error is returned.
    if (mode_ == Mode::View) return std::nullopt;
    if (auto error = ValidateForm(form)) return error;
    // An edit changes only what the form shows; the rest of the stored
    // record stays, so an edit without changes compares equal.
    const AircraftSpec record = RecordFromForm(form, mode_ == Mode::Edit ? kept_ : AircraftSpec{});
    auto& records = data_.records;
    if (mode_ == Mode::Edit) {
        // A stale edit index silently ends the session.
        if (editIndex_ < 0 || editIndex_ >= count()) {
            cancel();
            return std::nullopt;
        }
        selected = editIndex_;
        // An unchanged edit leaves the list and the modified flag alone.
        if (!SameRecord(record, kept_)) {
            // The entry moves to its new place by name; the active aircraft
            // stays the same record.
            int activeIndex = active();
            const bool editedActive = activeIndex == editIndex_;
            records.erase(records.begin() + editIndex_);
            // The erase shifts an active entry below the edited one up by one: active 3 with entry
            // 1 edited becomes 2 before the insert.
            if (activeIndex > editIndex_) --activeIndex;
            selected = InsertSorted(records, record, activeIndex);
            data_.active = editedActive ? selected : activeIndex;
            modified_ = true;
        }
    } else {
        // An allocation failure returns before cancel, so the session stays open and the message
        // goes to the Name field.
        try {
            int activeIndex = active();
            selected = InsertSorted(records, record, activeIndex);
        } catch (const std::bad_alloc&) {
            return FormError{FormField::Name, kTxtCantAdd};
        }
        // A new or copied entry becomes the active aircraft.
        data_.active = selected;
        modified_ = true;
    }
    cancel();
    return std::nullopt;
}

void AircraftList::cancel() {
    mode_ = Mode::View;
    editIndex_ = -1;
}

std::string AircraftList::recordsText(int selected) const {
    // With no valid selection only the count shows ("5 records"); with row 2 selected it shows "3
    // of 5".
    if (selected < 0 || selected >= count()) return std::to_string(count()) + " records";
    return std::to_string(selected + 1) + " of " + std::to_string(count());
}

std::string AircraftList::activeText() const {
    // The status bar counts from one.
    return "Active aircraft: " + std::to_string(active() + 1);
}

}  // namespace krv::aircraft
