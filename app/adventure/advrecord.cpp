/*
 * Gives the adventure record its defaults and manages its fixed-width, NUL-padded text fields.
 * ResetRecord zero-fills the record and then sets values, the texts through SetFieldText.
 * FieldText reads a field without relying on a NUL being present. TerminateTexts forces the last
 * byte of each text field to NUL, so that a record received as raw bytes can afterwards be read
 * with FieldText or with C string calls.
 */
#include "advrecord.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace adv {

void ResetRecord(AdventureRecord& r) {
    // The zero fill also leaves Flags with every switch off, and clears the weather blocks,
    // Reserved, SettingsFile and WindowHandle.
    std::memset(&r, 0, sizeof r);
    r.ControllerRate = 21;
    r.ChatterRate = 8;
    r.MaxHeadingDeviation = 15;
    r.MaxSpeedDeviation = 15;
    r.MaxAltitudeDeviation = 200;
    r.WeatherConditions = 1;
    SetFieldText(r.AircraftId, "NOID");
    SetFieldText(r.CallsignWav, "FSAIR");
    r.OutputFormat = ADV_FS98;
    r.BufferSize = 65535;
    SetFieldText(r.AtisDepFreq, "118.05");
    SetFieldText(r.AtisArrFreq, "133.25");
    SetFieldText(r.ClearanceFreq, "122.45");
    SetFieldText(r.GroundFreq, "118.55");
    SetFieldText(r.TowerFreq, "118.70");
    SetFieldText(r.DepartureFreq, "119.20");
    SetFieldText(r.SpareFreq1, "133.10");
    SetFieldText(r.FssFreq, "122.20");
    SetFieldText(r.ArrGroundFreq, "121.90");
    SetFieldText(r.ApproachFreq, "118.90");
    SetFieldText(r.ArrTowerFreq, "118.70");
    r.DepMinAlt = 3000;
    r.DepMaxAlt = 6000;
    r.ArrMinAlt = 3000;
    r.ArrMaxAlt = 6000;
    r.MissedApproachAlt = 3200;
    SetFieldText(r.SpareText, "Id");
    SetFieldText(r.ChatterFile, "default.wcf");
    r.MinApproachSpeed = 160;
    r.MaxApproachSpeed = 250;
    SetFieldText(r.InflightAtcFreq, "131.20");
    SetFieldText(r.SpareFreq2, "132.80");
    SetFieldText(r.InflightAtcName, "Global");
    SetFieldText(r.InflightAtcId, "GBL");
}

// strnlen stops at width, so a field with no NUL yields exactly width bytes; an empty field yields
// "".
std::string FieldText(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

void SetFieldText(char* field, size_t width, std::string_view text) {
    if (width == 0) return;
    // One byte is kept for the terminator: "118.050" (7 bytes) stored in a 7-byte field becomes
    // "118.05". A width of 0 writes nothing.
    const size_t n = std::min(text.size(), width - 1);
    // Clearing the whole field first leaves no tail from a longer earlier text.
    std::memset(field, 0, width);
    std::memcpy(field, text.data(), n);
}

void TerminateTexts(AdventureRecord& r) {
    // The two arrays must list the fields in the same order; the static_assert checks only that
    // their counts match.
    char* const fields[] = {r.SituationFile, r.AircraftId,    r.CallsignWav,   r.AtisDepFreq,   r.AtisArrFreq,
                            r.ClearanceFreq, r.GroundFreq,    r.TowerFreq,     r.DepartureFreq, r.SpareFreq1,
                            r.FssFreq,       r.ArrGroundFreq, r.ApproachFreq,  r.ArrTowerFreq,  r.SettingsFile,
                            r.SpareText,     r.ChatterFile,   r.CallsignName,  r.InflightAtcFreq, r.SpareFreq2,
                            r.InflightAtcName, r.InflightAtcId};
    const size_t widths[] = {sizeof r.SituationFile, sizeof r.AircraftId,    sizeof r.CallsignWav,
                             sizeof r.AtisDepFreq,   sizeof r.AtisArrFreq,   sizeof r.ClearanceFreq,
                             sizeof r.GroundFreq,    sizeof r.TowerFreq,     sizeof r.DepartureFreq,
                             sizeof r.SpareFreq1,    sizeof r.FssFreq,       sizeof r.ArrGroundFreq,
                             sizeof r.ApproachFreq,  sizeof r.ArrTowerFreq,  sizeof r.SettingsFile,
                             sizeof r.SpareText,     sizeof r.ChatterFile,   sizeof r.CallsignName,
                             sizeof r.InflightAtcFreq, sizeof r.SpareFreq2,  sizeof r.InflightAtcName,
                             sizeof r.InflightAtcId};
    static_assert(std::size(fields) == std::size(widths));
    // Writes the byte at index width - 1, for example AircraftId[30] of the 31-byte field.
    for (size_t i = 0; i < std::size(fields); ++i) fields[i][widths[i] - 1] = 0;
}

}  // namespace adv
