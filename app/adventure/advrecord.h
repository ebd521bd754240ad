/*
 * The adventure record: every setting of an ATC adventure in one fixed
 * binary record. The adventure maker edits it, the per-plan settings file
 * stores it ([SETTINGS] "Flags"), and adventure write modules read it.
 *
 * A write module is a shared library exporting
 *   GetAdventureModuleSpec(ModuleSpec*)        optional: save dialog filter
 *   WriteAdv(const char* fileName, AdventureRecord*)
 * WriteAdv returns 1 (or anything but 2 and 7) when it wrote the source,
 * 2 when it stopped without error, 7 when it failed. The record it gets is
 * the program's live record; changes made during the call do not last.
 * The plan comes from the engine's plan store (PlanGetCount, PlanGetItem),
 * the runways, add-ons and alternate from the settings file named in
 * SettingsFile.
 *
 * While a write module runs it may talk to the adventure maker window
 * through the message layer (class name ADV_WINDOW_CLASS):
 *   WM_COPYDATA (0x4A), data = a whole record (exactly 1895 bytes): the
 *     window takes it as its record; answer 1, or 0 when refused;
 *   0x405: answer = the output format index (0..3).
 *
 * This header is plain C so that modules written in C can include it.
 */
#ifndef KORVANE_ADVRECORD_H
#define KORVANE_ADVRECORD_H

#include "navengine.h"

#define ADVENTURE_RECORD_SIZE 1895
#define MODULE_SPEC_SIZE 92
#define WEATHER_BLOCK_SIZE 156
#define ADV_WINDOW_CLASS "TfrmAdvMain"

/* Window messages the adventure maker window accepts. */
#define ADV_WM_COPYDATA 0x4A
#define ADV_WM_OUTPUT_FORMAT 0x405

/* WriteAdv results. */
enum { ADV_WRITTEN = 1, ADV_STOPPED = 2, ADV_FAILED = 7 };

/* Output formats (OutputFormat). */
enum { ADV_FS95 = 0, ADV_FS98 = 1, ADV_FS2000 = 2, ADV_FS2002 = 3 };

/* Flags bits: the switch with tag n sets bit n-1. */
enum {
    ADV_FLAG_HASH_SOUND = 1 << 0,        /* chkHashSound */
    ADV_FLAG_SPEED_LIMIT = 1 << 1,       /* chkSpeedLimit */
    ADV_FLAG_TEXT_ON = 1 << 2,           /* chkTextOn */
    ADV_FLAG_SPEECH_ON = 1 << 3,         /* chkSpeechOn */
    ADV_FLAG_COMPILE_ON_SAVE = 1 << 4,   /* chkCompileOnSave */
    ADV_FLAG_APPROACH_ONLY = 1 << 5,     /* chkApproachOnly */
    ADV_FLAG_RADAR_DEPARTURE = 1 << 6,   /* ChkRadarDeparture */
    ADV_FLAG_RADAR_APPROACH = 1 << 7,    /* chkRadarApproach */
    ADV_FLAG_DEBUG = 1 << 8,             /* chkDebug */
    ADV_FLAG_USE_STN = 1 << 9,           /* chkUseStn */
    ADV_FLAG_RADAR_ALTITUDE = 1 << 10,   /* chkRadarAltitude */
    ADV_FLAG_POSITION_AIRCRAFT = 1 << 11,/* chkPositionAircraft */
    ADV_FLAG_FLY_SID = 1 << 12,          /* chkFlySid */
    ADV_FLAG_FLY_STAR = 1 << 13,         /* chkFlyStar */
    ADV_FLAG_EXPORT_WEATHER = 1 << 14,   /* chkExportWeather */
    ADV_FLAG_TOC_BOD = 1 << 15           /* ChkTocBod */
};

#pragma pack(push, 1)

typedef struct AdventureRecord {
    int32_t Flags;
    char    SituationFile[256];
    int32_t ControllerRate;
    int32_t ChatterRate;
    int32_t MaxHeadingDeviation;
    int32_t MaxSpeedDeviation;
    int32_t MaxAltitudeDeviation;
    int32_t WeatherConditions;
    char    AircraftId[31];
    char    CallsignWav[256];
    int32_t OutputFormat;
    int32_t BufferSize;
    char    AtisDepFreq[7];
    char    AtisArrFreq[7];
    char    ClearanceFreq[7];
    char    GroundFreq[7];
    char    TowerFreq[7];
    char    DepartureFreq[7];
    char    SpareFreq1[7];
    char    FssFreq[7];
    char    ArrGroundFreq[7];
    char    ApproachFreq[7];
    char    ArrTowerFreq[7];
    char    SettingsFile[256];
    int32_t DepMinAlt;
    int32_t DepMaxAlt;
    int32_t ArrMinAlt;
    int32_t ArrMaxAlt;
    int32_t MissedApproachAlt;
    int32_t CallsignIndex;
    char    SpareText[10];
    char    ChatterFile[256];
    uint8_t DepWeather[WEATHER_BLOCK_SIZE];
    uint8_t EnrouteWeather[WEATHER_BLOCK_SIZE];
    uint8_t ArrWeather[WEATHER_BLOCK_SIZE];
    int32_t MinApproachSpeed;
    int32_t MaxApproachSpeed;
    uint8_t Reliability;
    char    CallsignName[31];
    char    InflightAtcFreq[7];
    char    SpareFreq2[7];
    char    InflightAtcName[10];
    char    InflightAtcId[10];
    int32_t WindowHandle;
    uint8_t Reserved[147];
} AdventureRecord;

/* Filled by a write module for the save dialog. */
typedef struct ModuleSpec {
    char Filter[81];     /* "Description|*.ext|All files|*.*" */
    char DefaultExt[11]; /* without the dot */
} ModuleSpec;

#pragma pack(pop)

typedef void (KRV_STDCALL *GetAdventureModuleSpecProc)(ModuleSpec* spec);
typedef int (KRV_STDCALL *WriteAdvProc)(const char* fileName, AdventureRecord* record);

#ifdef __cplusplus
static_assert(sizeof(AdventureRecord) == ADVENTURE_RECORD_SIZE, "AdventureRecord must be 1895 bytes");
static_assert(offsetof(AdventureRecord, Flags) == 0 && offsetof(AdventureRecord, SituationFile) == 4 &&
              offsetof(AdventureRecord, ControllerRate) == 260 && offsetof(AdventureRecord, ChatterRate) == 264 &&
              offsetof(AdventureRecord, MaxHeadingDeviation) == 268 &&
              offsetof(AdventureRecord, MaxSpeedDeviation) == 272 &&
              offsetof(AdventureRecord, MaxAltitudeDeviation) == 276 &&
              offsetof(AdventureRecord, WeatherConditions) == 280 && offsetof(AdventureRecord, AircraftId) == 284 &&
              offsetof(AdventureRecord, CallsignWav) == 315 && offsetof(AdventureRecord, OutputFormat) == 571 &&
              offsetof(AdventureRecord, BufferSize) == 575,
              "AdventureRecord layout (switches to buffer size)");
static_assert(offsetof(AdventureRecord, AtisDepFreq) == 579 && offsetof(AdventureRecord, AtisArrFreq) == 586 &&
              offsetof(AdventureRecord, ClearanceFreq) == 593 && offsetof(AdventureRecord, GroundFreq) == 600 &&
              offsetof(AdventureRecord, TowerFreq) == 607 && offsetof(AdventureRecord, DepartureFreq) == 614 &&
              offsetof(AdventureRecord, SpareFreq1) == 621 && offsetof(AdventureRecord, FssFreq) == 628 &&
              offsetof(AdventureRecord, ArrGroundFreq) == 635 && offsetof(AdventureRecord, ApproachFreq) == 642 &&
              offsetof(AdventureRecord, ArrTowerFreq) == 649 && offsetof(AdventureRecord, SettingsFile) == 656,
              "AdventureRecord layout (frequencies)");
static_assert(offsetof(AdventureRecord, DepMinAlt) == 912 && offsetof(AdventureRecord, DepMaxAlt) == 916 &&
              offsetof(AdventureRecord, ArrMinAlt) == 920 && offsetof(AdventureRecord, ArrMaxAlt) == 924 &&
              offsetof(AdventureRecord, MissedApproachAlt) == 928 &&
              offsetof(AdventureRecord, CallsignIndex) == 932 && offsetof(AdventureRecord, SpareText) == 936 &&
              offsetof(AdventureRecord, ChatterFile) == 946 && offsetof(AdventureRecord, DepWeather) == 1202 &&
              offsetof(AdventureRecord, EnrouteWeather) == 1358 && offsetof(AdventureRecord, ArrWeather) == 1514,
              "AdventureRecord layout (altitudes to weather)");
static_assert(offsetof(AdventureRecord, MinApproachSpeed) == 1670 &&
              offsetof(AdventureRecord, MaxApproachSpeed) == 1674 && offsetof(AdventureRecord, Reliability) == 1678 &&
              offsetof(AdventureRecord, CallsignName) == 1679 && offsetof(AdventureRecord, InflightAtcFreq) == 1710 &&
              offsetof(AdventureRecord, SpareFreq2) == 1717 && offsetof(AdventureRecord, InflightAtcName) == 1724 &&
              offsetof(AdventureRecord, InflightAtcId) == 1734 && offsetof(AdventureRecord, WindowHandle) == 1744 &&
              offsetof(AdventureRecord, Reserved) == 1748,
              "AdventureRecord layout (speeds to reserved)");
static_assert(sizeof(ModuleSpec) == MODULE_SPEC_SIZE && offsetof(ModuleSpec, DefaultExt) == 81, "ModuleSpec layout");
#else
_Static_assert(sizeof(AdventureRecord) == ADVENTURE_RECORD_SIZE, "AdventureRecord must be 1895 bytes");
_Static_assert(sizeof(ModuleSpec) == MODULE_SPEC_SIZE, "ModuleSpec must be 92 bytes");
#endif

#ifdef __cplusplus
#include <string>
#include <string_view>

namespace adv {

// One switch of the window: its tag (the Flags bit is tag - 1), control name
// and caption.
struct Switch {
    int tag;
    const char* control;
    const char* caption;
};
inline constexpr Switch kSwitches[] = {
    {1, "chkHashSound", "&Play Hash Sound"},
    {2, "chkSpeedLimit", "&Warn for 250 kts. speed"},
    {3, "chkTextOn", "&Text scrolling"},
    {4, "chkSpeechOn", "&ATC Voice"},
    {5, "chkCompileOnSave", "&Compile adventure"},
    {6, "chkApproachOnly", "Approach &only"},
    {7, "ChkRadarDeparture", "&Radar departure"},
    {8, "chkRadarApproach", "Radar a&pproach"},
    {9, "chkDebug", "&Output debug strings"},
    {10, "chkUseStn", "&Use a situation"},
    {11, "chkRadarAltitude", "Radar al&titude calls"},
    {12, "chkPositionAircraft", "Pos&ition aircraft"},
    {13, "chkFlySid", "Fly &SID"},
    {14, "chkFlyStar", "Fl&y STAR"},
    {15, "chkExportWeather", "&Export weather to adventure"},
    {16, "ChkTocBod", "Incl&ude TOC and BOD"},
};

// Zero-fills RECORD and applies the defaults field by field (SettingsFile
// and WindowHandle stay empty: they are set at run time).
void ResetRecord(AdventureRecord& record);

// The text of a fixed field: up to its first NUL, never past WIDTH.
std::string FieldText(const char* field, size_t width);
template <size_t N>
std::string FieldText(const char (&field)[N]) {
    return FieldText(field, N);
}
// Stores TEXT in a fixed field: cut to WIDTH - 1 bytes, NUL-filled to the end.
void SetFieldText(char* field, size_t width, std::string_view text);
template <size_t N>
void SetFieldText(char (&field)[N], std::string_view text) {
    SetFieldText(field, N, text);
}
// Puts a NUL into the last byte of every text field, so that a record from
// outside cannot make a reader run past a field.
void TerminateTexts(AdventureRecord& record);

}  // namespace adv
#endif

#endif
