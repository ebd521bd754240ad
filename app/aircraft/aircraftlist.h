// The aircraft dialog's data: the list of aircraft (sorted by name, as the
// list box shows it), the active aircraft, the modified flag and the edit
// session (a new entry or a copy of the entry being edited). The dialog
// widgets call these and show what comes back; nothing here needs a screen.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "aircraftfile.h"

namespace krv::aircraft {

inline constexpr char kTxtNameEmpty[] = "Plane Name field may not be empty";
inline constexpr char kTxtNoType[] = "You must specify an Aircraft type!";
inline constexpr char kTxtBadV1[] = "Invalid V1 Speed Value! Must be at least 70 knots";
inline constexpr char kTxtBadVr[] = "Vr Speed must be at least 10 knots higher than V1 Speed!";
inline constexpr char kTxtBadV2[] = "V2 Speed must be at least 10 knots higher than Vr Speed!";
inline constexpr char kTxtCantAdd[] = "New plane could not be added! (Not enough memory?)";
inline constexpr char kTxtLastAircraft[] =
    "At least one aircraft must be defined, KRV may not work otherwise!";
inline constexpr char kTxtSelectEntry[] = "You need to select the entry to work with";
inline constexpr char kTxtSaveQuestion[] = "Aircraft file has changed, save it?";

inline constexpr int kMinV1 = 70;
inline constexpr int kSpeedStep = 10;

// The edit control that a validation message belongs to (it gets the focus).
enum class FormField { Name, Type, V1, Vr, V2 };

struct FormError {
    FormField field;
    const char* message;
};

// Take-off speeds in whole knots: all three 0 is accepted; otherwise V1 at
// least 70, Vr at least V1 + 10, V2 at least Vr + 10.
std::optional<FormError> ValidateTakeoffSpeeds(int v1, int vr, int v2);
// A speed as the record keeps it: whole knots, halves to even.
int RoundKnots(double knots);

// What the edit controls hold.
struct AircraftForm {
    std::string name;
    int typeIndex = -1;  // position in the type list ("Jet", "Turbo-Prop", "Prop"); -1 none
    bool heavy = false;  // only for a jet
    bool copilot = false;
    int32_t cost = 0, climbRate = 0, climbFuel = 0, climbSpeed = 0, maxAltitude = 0;
    int32_t cruiseFuel = 0, cruiseSpeed = 0, descentSpeed = 0, descentFuel = 0, descentRate = 0;
    int32_t reliability = 0;
    double v1 = 0, vr = 0, v2 = 0;
};

AircraftForm FormFromRecord(const AircraftSpec& spec);
// Checks the form in the dialog's order: name, type, take-off speeds.
std::optional<FormError> ValidateForm(const AircraftForm& form);
// The record the form describes (InUse 1, the heavy flag only for a jet,
// CraftType = type position + 1, the name cut to 79 characters), made from
// BASE with only the fields the form edits overwritten: what the form has
// no control for (spare bytes, flag bits of their own, text after the
// name's NUL) stays as BASE holds it. A name that equals BASE's (trailing
// blanks aside) keeps BASE's field; a non-jet of BASE's type keeps BASE's
// heavy bit (its check box is off and disabled for that type).
AircraftSpec RecordFromForm(const AircraftForm& form, const AircraftSpec& base = AircraftSpec{});

class AircraftList {
public:
    enum class Mode { View, New, Edit };

    // ---- file ----
    // Reads PATH. A first-version file is converted: BEFORECONVERSION runs
    // first (the dialog tells the user), then the file is rewritten. On a
    // read failure the list is left as it was; when only the rewrite fails,
    // the converted list is kept, marked modified, and the write error is
    // returned.
    std::optional<FileError> load(const std::string& path,
                                  const std::function<void()>& beforeConversion = {});
    // Writes the file (header with the active index, records in list order),
    // clears the modified flag, then writes the active aircraft's values to
    // SETTINGS (none when null). A failed write keeps the modified flag.
    std::optional<FileError> save(const std::string& path, Settings* settings);

    // ---- list ----
    int count() const { return int(data_.records.size()); }
    const AircraftSpec& at(int index) const { return data_.records.at(size_t(index)); }
    std::string nameAt(int index) const { return CraftNameOf(at(index)); }
    int active() const { return ValidActive(data_.active, data_.records.size()); }
    bool modified() const { return modified_; }
    const AircraftFileData& data() const { return data_; }

    // "Se&t": SELECTED becomes the active aircraft. Returns the message to
    // show, if any.
    std::optional<std::string> setActive(int selected);
    // "De&lete". On success SELECTED becomes the entry to select afterwards.
    std::optional<std::string> remove(int& selected);

    // ---- edit session ----
    Mode mode() const { return mode_; }
    // The form for "N&ew": an all-zero record.
    AircraftForm beginNew();
    // "&Copy": New filled from the selected record.
    std::optional<AircraftForm> beginCopy(int selected, std::string* message);
    // "E&dit": keeps a copy of the selected record.
    std::optional<AircraftForm> beginEdit(int selected, std::string* message);
    // "&Import" after the file was read: New filled from the imported record.
    AircraftForm beginImport(const AircraftSpec& imported);
    // "&Update": validates and stores the form. On success returns nullopt,
    // leaves edit mode and sets SELECTED to the entry's position; on failure
    // the session stays open and the error names the field to focus.
    std::optional<FormError> update(const AircraftForm& form, int& selected);
    // "&Cancel".
    void cancel();

    // Status bar texts: "%d records" / "%d of %d", and "Active aircraft: %d".
    std::string recordsText(int selected) const;
    std::string activeText() const;

private:
    AircraftFileData data_ = NewAircraftFile();
    bool modified_ = false;
    Mode mode_ = Mode::View;
    int editIndex_ = -1;
    AircraftSpec kept_{};
};

}  // namespace krv::aircraft
