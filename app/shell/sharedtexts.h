// Texts that several windows show, and the program's numbered string table.
// Every such text is written once, in sharedtexts.cpp; windows refer to it by
// name. Patterns with "%s", "%d", ... are filled with FormatText
// (textformat.h); "\r" and "\n" inside are line breaks.
#pragma once

enum class SharedText : int {
    // Button captions and hints of many dialogs.
    Ok,                  // "OK"
    Cancel,              // "Cancel"
    Help,                // "&Help"
    Apply,               // "Apply"
    Add,                 // "Add"
    Edit,                // "Edit"
    Delete,              // "Delete"
    HintOk,              // "Accept changes and return"
    HintApply,           // "Apply changes without returning"
    HintCancel,          // "Cancel and return to previous screen"
    HintHelp,            // "Brings up online help"

    // Flight plan export and import module host.
    InvalidImportModule, // module path, folder
    InvalidExportModule, // module path, folder
    ModuleFailure,       // code, module description, system message
    PlanImported,        // file name
    PlanExported,        // file name
    PlanTooManyLegs,     // the module's leg limit (a Yes/No question)

    // Plans and navaids.
    InvalidPlanFormat,   // file name
    TooFewToExport,
    CantAddToPlan,
    NoNavaidsToAdd,

    // Coordinate fields.
    ErrorInLatitude,     // followed by the coordinate error text
    ErrorInLongitude,
    ErrorMarker,         // "*** ERROR *** ", followed by an error text

    // Files and their headers.
    CantOpen,            // followed by the file name
    CantCreateNoMemory,  // file name
    SavingTo,            // followed by the path
    GeneratedBy,         // application title, time stamp
    GeneratedStamp,      // year, month, day, hour, minute, second

    // Simulator choice.
    ChooseSimulator,
    MoreThanOneSimulator,

    // ATC adventure windows.
    AdventureMakerCaption,
    NoItemsSelected,
    ItemExists,
    UnableToWrite,       // file name
    WavLimitReached,     // MaxChatterFiles
    ChooseAdventureFormat,
    CantLoadLibrary,     // library path, system code, system message

    Count
};

const char* Txt(SharedText id);

// Limits of the ATC adventure windows.
inline constexpr int MaxChatterFiles = 2048;       // entries of a chatter list / combination file
inline constexpr int MaxCallsignDescription = 30;  // characters of a callsign description

// Ids of the numbered string table.
enum class StrId : int {
    FsKey61 = 1,            // simulator registry keys
    FsKey6 = 2,
    ProductKey = 3,
    FixTypeName = 4,
    CantLoadCraftDlg = 5,
    WorldMap = 6,
    MaxZoomReached = 7,
    Loading = 8,
    CantLoadBgl = 9,
    UnableToOpen = 10,
    MappingExists = 11,
    CantMapFile = 12,
    UnmapFailed = 13,
    CloseMappingFailed = 14,
    CloseFileFailed = 15,
    NoFsPath = 16,
    NoPlanPath = 17,
    NoSystemPath = 18,
    NoSystemFolder = 101,
    NoDepartureRunway = 102,
    NoArrivalRunway = 103,
    TooFewPlanItems = 104,
    SavingAdventure = 105,
    CompilingAdventure = 106,
    DepAltNotBelowMin = 107,
    DepAltNotBelowMax = 108,
    ArrAltNotBelowMin = 109,
    ArrAltNotBelowMax = 110,
    CantWriteSettingsTemp = 111,
    DepMinNotBelowMax = 112,
    ArrMinNotBelowMax = 113,
    ArrAltNotBelowMissed = 114,
    MinSpeedNotBelowMax = 115,
};

// The string-table text with that id; an empty text for an unknown id.
const char* LoadStr(int id);
inline const char* LoadStr(StrId id) { return LoadStr(static_cast<int>(id)); }
