// SID and STAR procedures around the flight plan: saving the plan as a
// procedure file, inserting one, and the NavDash 2.5 text exchange in fixed
// columns. The flight plan window's "&Sid/Star" menu and `kvn sidstar` /
// `kvn plan --sid/--star` run this code; the procedure files themselves
// belong to the engine (SaveAsSidStar, InsertSidStar).
//
// No widgets here: the window shows the texts these functions hand back, the
// command-line tool prints them.
#pragma once
#include "navengine.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace sidstar {

// Procedure kinds, as the procedure files store them.
inline constexpr int KindSid = 1;
inline constexpr int KindStar = 2;

// The plan holds at most this many items.
inline constexpr int MaxPlanItems = 800;

// ---- texts --------------------------------------------------------------------

inline constexpr const char* SidFilter = "SID Files (*.SID)|*.SID";
inline constexpr const char* StarFilter = "STAR Files (*.STA)|*.STA";
inline constexpr const char* SidExt = "SID";
inline constexpr const char* StarExt = "STA";
inline constexpr const char* SavedAs = "Sid/Star was saved as ";
inline constexpr const char* NotSaved = "Sid/Star File could not be saved";
inline constexpr const char* NavDashOpenFilter = "NavDash 2.5 SID/Star (*.txt)|*.txt|All Files (*.*)|*.*";
inline constexpr const char* NavDashExt = "txt";
inline constexpr const char* NoItemsInFile = "This file seems to contain no items";

// Remembered folders (sub-key "InitialDirs").
inline constexpr const char* LastInsertSid = "LastInsertSid";
inline constexpr const char* LastInsertStar = "LastInsertStar";
inline constexpr const char* LastSidStar = "LastSidStar";
inline constexpr const char* LastNdPath = "LastNdPath";
inline constexpr const char* LastNdSidPath = "LastNdSidPath";
inline constexpr const char* LastNdStarPath = "LastNdStarPath";

const char* ProcedureFilter(int kind);
const char* ProcedureExt(int kind);  // "SID" or "STA"
// "This flight plan has a SID already. ..." (or the STAR text).
const char* AlreadyHasText(int kind);
// The folder a remembered-folder value stands for: VALUE, or when it is
// empty the program folder's "sidstar" folder.
std::string FolderOrProcedures(const std::string& value);
// The program folder's procedure folder ("SIDSTAR", matched without regard
// to case), created when missing; "" when it cannot be made.
std::string ProceduresFolder();

// ---- items ----------------------------------------------------------------------

bool IsSidType(int type);
bool IsStarType(int type);
bool IsProcedureType(int type, int kind);
// True when the plan holds items of the procedure KIND.
bool PlanHasKind(int kind);

// ---- procedure files -------------------------------------------------------------

// The kind (1 or 2) stored in the header of the procedure file PATH, in the
// current or the old layout; 0 when the file cannot be read or holds no
// procedure header.
int ProcedureFileKind(const std::string& path);

// Saves the plan's VOR, NDB and fix items as a procedure of KIND at PATH
// (SaveAsSidStar), with COMMENT (at most 59 single-byte characters) in the
// header. The file is written beside PATH and takes its place only when
// complete: 0, or the system error code of the failure (PATH as it was).
int SaveProcedure(const std::string& path, int kind, const std::string& comment);

// Inserts the procedure file PATH through the command for KIND ("Insert Sid"
// or "Insert Star"). Empty when inserted, else the message to show; the plan
// is changed only when inserted. Refused: a plan that holds a procedure of
// KIND already, a procedure file of the other kind, a file that is no
// procedure file, and the engine's failures.
std::string InsertProcedure(const std::string& path, int kind);

// ---- NavDash 2.5 text -------------------------------------------------------------

// What a line leaves out: the window's default speed and altitude.
struct NavDashDefaults {
    double speed = 250;
    double altitude = 26000;
};

enum class NavDashLineKind {
    Skipped,        // blank, comment, or a type word other than VOR, NDB, FIX
    Item,           // ITEM filled
    BadCoordinate,  // latitude or longitude refused; ERROR holds the code
};

// Reads one line (without its line end). Columns count from the first
// character left after the blanks at both ends are removed.
NavDashLineKind ParseNavDashLine(std::string_view line, const NavDashDefaults& defaults, PlanItem& item,
                                 int& error);

struct NavDashFile {
    std::vector<PlanItem> items;  // in file order; at most MaxPlanItems
    int found = 0;                // items the file holds (may pass MaxPlanItems)
    int errorLine = 0;            // 1-based line of a refused coordinate, 0 for none
    int coordError = 0;           // its ParseCoordinate code
    int readError = 0;            // system code when the file could not be read
};

// Reads a NavDash SID/STAR file. Lines end with LF or CR LF, the last one
// may have none; lines may be of any length and hold any bytes. A refused
// coordinate stops the reading: ITEMS is then empty.
NavDashFile ReadNavDashFile(const std::string& path, const NavDashDefaults& defaults);

// "*** ERROR *** <text> at line <n>" for a refused coordinate.
std::string NavDashErrorText(const NavDashFile& file);
// The warning for a file with more items than the plan has room for; "" when
// all fitted.
std::string NavDashLeftOutText(const NavDashFile& file);

// The NavDash line of a procedure item (VOR, NDB or fix of either kind),
// without line end: 70 columns.
std::string NavDashLine(const PlanItem& item);
// The whole exported text of the plan's procedure items of KIND, lines ending
// in CR LF; FILENAME (without folder) and WHEN (local time) go into the
// header.
std::string NavDashText(int kind, const std::string& fileName, const std::tm& when);
// The export kind of a menu tag: 1 STAR, anything else SID.
int ExportKindOfTag(int tag);
// "This flight plan has no SID to export" and the advice that follows it.
std::string NoProcedureToExportText(int kind);
const char* NavDashSaveFilter(int kind);
// Writes NavDashText to PATH, whole or not at all: 0, or the system error code.
int WriteNavDashFile(const std::string& path, int kind, const std::tm& when);
// "Can't create <path>\rError code <code>\r(<system text>)".
std::string CantCreateText(const std::string& path, int code);

}  // namespace sidstar
