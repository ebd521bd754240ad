/*
 * navengine: the navigation engine of Korvane.
 *
 * Process-wide navaid database with per-type index lists, cache files,
 * geodesy and magnetic variation, the flight plan store, plan computation,
 * automatic routing, SID/STAR procedure files and database exports.
 *
 * Every function is a plain C export. Records are packed and little-endian;
 * callers pass their own buffers and receive copies.
 */
#ifndef KORVANE_NAVENGINE_H
#define KORVANE_NAVENGINE_H

#include <stdint.h>
#include <stddef.h>

#if defined(_WIN32) && !defined(_WIN64)
/* On 32-bit Windows the exports use the stdcall convention, so callers there must declare them the
   same way; every other target keeps the default convention. */
#define KRV_STDCALL __stdcall
#else
#define KRV_STDCALL
#endif

#if defined(_WIN32)
#define KRV_API __declspec(dllexport)
#else
/* Default visibility keeps the exports visible even when the library is built with hidden
   visibility. */
#define KRV_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Navaid type codes. */
enum {
    /* Codes 1 to 14 each have an index list in the store. Code 0 and the procedure codes 15 and
       above have none. AddBglItem refuses any record whose Type is 0 or below. */
    NAV_DUM = 0, NAV_NDB = 1, NAV_ILS = 2, NAV_VOR = 3, NAV_APT = 4,
    NAV_IM = 5, NAV_MM = 6, NAV_OM = 7, NAV_RWY = 8, NAV_FIX = 9,
    NAV_ATIS = 10, NAV_TOC = 11, NAV_BOD = 12, NAV_JRT = 13, NAV_VAWY = 14,
    NAV_SID_VOR = 15, NAV_SID_NDB = 16, NAV_SID_FIX = 17,
    NAV_STAR_VOR = 20, NAV_STAR_NDB = 21, NAV_STAR_FIX = 22
};

#pragma pack(push, 1)

/* Navaid record: 103 bytes. */
typedef struct BglItem {
    /* The struct is packed without padding, so the doubles start at odd offsets such as 2 and 10.
       The asserts below pin each offset. */
    int16_t Type;     /* navaid type code */
    double  Lat;      /* degrees, north positive */
    double  Lon;      /* degrees, east positive */
    int32_t Alt;      /* elevation, feet */
    double  Freq;     /* NDB kHz; VOR/ILS/ATIS MHz; runway surface code */
    /* Id and Name need not end in a zero byte. CmpById reads at most 6 bytes and stops early only
       at a zero. */
    char    Id[6];
    /* DuplicateAirport compares at most 31 characters of this field. It strips trailing characters
       with codes 32 or below and lowers the case first. */
    char    Name[31];
    double  MagDev;   /* variation at the station (runways: width, feet) */
    double  Course;   /* ILS course, runway heading; JRT/VAWY: end latitude */
    double  Range;    /* NM (runways: length, feet); JRT/VAWY: end longitude */
    int32_t ScanTag;  /* -1 for records read from a cache file */
    int32_t Flags;
    int16_t Gs;
    int16_t Spare;
} BglItem;

/* Flight plan item: 197 bytes. */
typedef struct PlanItem {
    /* Type is 32-bit here, so every later field lies two bytes further on than in BglItem. For
       example, Lat is at offset 4, not 2. */
    int32_t Type;
    double  Lat;
    double  Lon;
    double  Alt;
    double  Freq;
    char    Id[6];
    char    Name[31];
    double  MagDev;
    double  Course;
    double  Range;
    double  WindSpeed;   /* knots */
    double  WindDir;     /* direction the wind blows toward */
    double  MagCourse;
    double  LegDist;     /* NM */
    double  TotalDist;   /* NM */
    double  LegTime;     /* minutes */
    double  TotalTime;   /* minutes */
    double  LegFuel;
    double  TotalFuel;
    double  Heading;
    double  GroundSpeed;
    /* When a plain plan file is read, GroundSpeed is copied into Speed for first-layout files and
       for items whose Speed is 0. */
    double  Speed;
    /* Plain plan files hold items byte for byte as they lie in memory. Any change to this struct's
       size changes the file layout. */
    uint8_t Reserved[4];
} PlanItem;

#pragma pack(pop)

#ifdef __cplusplus
/* Records are copied with memcpy and written to files as raw bytes. A field change that shifts an
   offset must therefore fail the build here. */
static_assert(sizeof(BglItem) == 103, "BglItem must be 103 bytes");
static_assert(offsetof(BglItem, Lat) == 2 && offsetof(BglItem, Lon) == 10 &&
              offsetof(BglItem, Alt) == 18 && offsetof(BglItem, Freq) == 22 &&
              offsetof(BglItem, Id) == 30 && offsetof(BglItem, Name) == 36 &&
              offsetof(BglItem, MagDev) == 67 && offsetof(BglItem, Course) == 75 &&
              offsetof(BglItem, Range) == 83 && offsetof(BglItem, ScanTag) == 91 &&
              offsetof(BglItem, Flags) == 95 && offsetof(BglItem, Gs) == 99 &&
              offsetof(BglItem, Spare) == 101, "BglItem layout");
static_assert(sizeof(PlanItem) == 197, "PlanItem must be 197 bytes");
static_assert(offsetof(PlanItem, Lat) == 4 && offsetof(PlanItem, Lon) == 12 &&
              offsetof(PlanItem, Alt) == 20 && offsetof(PlanItem, Freq) == 28 &&
              offsetof(PlanItem, Id) == 36 && offsetof(PlanItem, Name) == 42 &&
              offsetof(PlanItem, MagDev) == 73 && offsetof(PlanItem, Course) == 81 &&
              offsetof(PlanItem, Range) == 89 && offsetof(PlanItem, WindSpeed) == 97 &&
              offsetof(PlanItem, WindDir) == 105 && offsetof(PlanItem, MagCourse) == 113 &&
              offsetof(PlanItem, LegDist) == 121 && offsetof(PlanItem, TotalDist) == 129 &&
              offsetof(PlanItem, LegTime) == 137 && offsetof(PlanItem, TotalTime) == 145 &&
              offsetof(PlanItem, LegFuel) == 153 && offsetof(PlanItem, TotalFuel) == 161 &&
              offsetof(PlanItem, Heading) == 169 && offsetof(PlanItem, GroundSpeed) == 177 &&
              offsetof(PlanItem, Speed) == 185 && offsetof(PlanItem, Reserved) == 193,
              "PlanItem layout");
/* Integers in files are read straight into host ints, so the byte order must match the
   little-endian file layout. */
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "little-endian hosts only");
#else
/* In C only the total sizes are checked; the field offsets are pinned by the C++ build. */
_Static_assert(sizeof(BglItem) == 103, "BglItem must be 103 bytes");
_Static_assert(sizeof(PlanItem) == 197, "PlanItem must be 197 bytes");
#endif

/* ---- navaid store ---------------------------------------------------- */
KRV_API int      KRV_STDCALL InitBglArray(int capacity);
/* The counts and capacity go back to zero. A later AddBglItem grows from 0 to a fresh block of 4
   records. */
KRV_API void     KRV_STDCALL FreeBglArray(void);
/* The used records are zeroed and the count is reset, but the block and its capacity stay. The
   generation changes, and the return value is always 0. */
KRV_API int      KRV_STDCALL ClearBglArray(void);
/* On success it returns the new count. A refused record (|Lat| > 90, |Lon| > 180, Type <= 0) or a
   failed growth returns the unchanged count, so compare it with the previous count. Past 2048000
   records it returns 0. Growth goes, for example, 100 to 125, 8 to 12 and 20 to 36. */
KRV_API int      KRV_STDCALL AddBglItem(const BglItem* item);
/* INDEX is used as given and must lie in 0..count-1. */
KRV_API void     KRV_STDCALL GetBglItem(BglItem* out, int index);
/* The record is overwritten in place and the generation changes, so indexes over positions
   rebuild. */
KRV_API void     KRV_STDCALL SetBglItem(const BglItem* item, int index);
KRV_API int      KRV_STDCALL GetBglItemsCount(void);
/* The block moves when an append grows it and when it is initialised or freed. Hold this pointer
   only until the next such call. */
KRV_API BglItem* KRV_STDCALL GetNavDatabasePtr(void);
/* Changes whenever records may have moved or changed (not on appends); indexes
   over the positions compare it to know when to rebuild. */
KRV_API uint32_t KRV_STDCALL GetNavDatabaseGeneration(void);
KRV_API int      KRV_STDCALL IndexOfBglItem(const void* a, int b, int c);
/* Each of the 14 lists is freed and gets a fresh zeroed block of 1000 indexes with a count of 0. */
KRV_API void     KRV_STDCALL InitSubArray(void);
KRV_API void     KRV_STDCALL FreeSubArray(void);
/* Counts drop to 0 while the blocks are kept; the argument is not used. */
KRV_API int      KRV_STDCALL ClearSubArray(int ignored);
KRV_API int      KRV_STDCALL GetSubArrayCount(int type);
/* TYPE and POSITION are used unchecked: TYPE must be 1..14 and POSITION below that list's count. */
KRV_API void     KRV_STDCALL GetSubArray(int type, int position, BglItem* out);
/* The write goes through to the main record the list points at and changes the generation. */
KRV_API void     KRV_STDCALL SetSubArray(int type, int position, const BglItem* item);
/* A type outside 1..14 returns 0. Otherwise it returns the list's count, which stays unchanged
   when the list already holds more than 512000 entries or cannot grow. MAININDEX is not checked
   against the main count. */
KRV_API int      KRV_STDCALL AddSubArray(int type, int mainIndex);
KRV_API int32_t* KRV_STDCALL GetSubDatabasePtr(int type);
/* The lists are not cleared first, so a second call without ClearSubArray appends every index
   again. Returns the main count. */
KRV_API int      KRV_STDCALL MainArrayToSubArrays(void);
/* Only 0 and 1 are stored and returned. Any other value returns 0 and leaves the mode as it was. */
KRV_API int      KRV_STDCALL SetDuplicateMode(int mode);
KRV_API int      KRV_STDCALL GetDuplicateMode(void);
/* Returns 1 when a stored airport lies less than 0.2 degree away in both latitude and longitude
   and is also either nearer than 4000 metres or has the same trimmed lower-case name. For example,
   "Oak Field " matches "oak field". */
KRV_API int      KRV_STDCALL DuplicateAirport(const char* name, double lat, double lon);
KRV_API int      KRV_STDCALL DuplicateEntry(const char* name, double lat, double lon);
/* Compares bytes as unsigned values and returns -1, 0 or 1. */
KRV_API int      KRV_STDCALL CmpByName(const BglItem* a, const BglItem* b);
KRV_API int      KRV_STDCALL CmpById(const BglItem* a, const BglItem* b);
/* Returns the difference of the type codes, which is negative when A's type is lower. */
KRV_API int      KRV_STDCALL CmpByNav(const BglItem* a, const BglItem* b);

/* ---- cache files ----------------------------------------------------- */
KRV_API int KRV_STDCALL CacheReadFromFile(const char* path);
KRV_API int KRV_STDCALL CacheSaveToFile(const char* path);

/* ---- geodesy and magnetic variation ---------------------------------- */
KRV_API double   KRV_STDCALL GetDist(double lat1, double lon1, double lat2, double lon2);
KRV_API double   KRV_STDCALL GetBearing(double lat1, double lon1, double lat2, double lon2);
KRV_API void     KRV_STDCALL GetDistEx(double lat1, double lon1, double lat2, double lon2,
                                       double* dist, double* course);
KRV_API void     KRV_STDCALL GetBearingEx(double lat1, double lon1, double lat2, double lon2,
                                          double* course);
KRV_API double   KRV_STDCALL GetMagVar(double lat, double lon);
KRV_API void     KRV_STDCALL GetMagVarEx(double lat, double lon, double* var);
KRV_API void     KRV_STDCALL gcDistInterpolate(double lat1, double lon1, double lat2, double lon2,
                                               double fraction, double* lat, double* lon);
KRV_API int      KRV_STDCALL InitMvTable(int ignored);
KRV_API void     KRV_STDCALL FreeMvTable(void);
KRV_API int      KRV_STDCALL ClearMvItems(void);
KRV_API int      KRV_STDCALL AddMvItem(const uint16_t* value, int lat, int lon);
KRV_API int      KRV_STDCALL GetMvItem(int index);
KRV_API int      KRV_STDCALL GetMvCount(void);
KRV_API int      KRV_STDCALL MagTableExists(void);
KRV_API int      KRV_STDCALL ParseLat(char* text, double* out, int isLongitude);
KRV_API uint32_t KRV_STDCALL PjwHash(const char* text);

/* ---- plan store ------------------------------------------------------ */
KRV_API PlanItem* KRV_STDCALL PlanCreate(void);
KRV_API void KRV_STDCALL PlanGetItem(PlanItem* out, int index);
KRV_API void KRV_STDCALL PlanSetItem(const PlanItem* item, int index);
KRV_API int  KRV_STDCALL PlanInsertItem(const PlanItem* item, int index);
/* PlanRead takes a return of 0 as a refusal and drops the items that remain. */
KRV_API int  KRV_STDCALL PlanAddItem(const PlanItem* item);
KRV_API int  KRV_STDCALL PlanDelItem(int index);
KRV_API void KRV_STDCALL PlanSwapItem(int a, int b);
/* Capacity is 0 afterwards. PlanRead calls this first, so a failed read leaves an empty plan. */
KRV_API void KRV_STDCALL PlanClear(void);
KRV_API void KRV_STDCALL PlanFree(void);
KRV_API int  KRV_STDCALL PlanGetCount(void);
KRV_API int  KRV_STDCALL SetWind(int speed, int direction, int all, int index);
KRV_API int  KRV_STDCALL PlanReverse(int ignored);
KRV_API int  KRV_STDCALL RebuildPlan(void);
/* Always writes the second layout: a 28-byte header, the raw items, then one record (byte 1, name,
   byte 0) for each line of LISTPATH that names an existing non-directory file. With 3 items the
   stored end is 28 + 3 × 197 = 619. Returns 0 for an empty path or an unreadable list. */
KRV_API int  KRV_STDCALL PlanSave(const char* path, const char* listPath);
/* Returns 1 on success and 0 when the file cannot be read or has neither layout. Returns 2 when
   the list output cannot be opened, written or committed. A first-layout file is rewritten in
   place in the second layout, keeping the bytes that follow the items. */
KRV_API int  KRV_STDCALL PlanRead(const char* path, const char* listOutPath);

/* ---- computation ----------------------------------------------------- */
KRV_API int KRV_STDCALL PlanBuild(int* error);

/* ---- routing --------------------------------------------------------- */
typedef void (KRV_STDCALL *RouteProgressProc)(const char* name);
KRV_API int KRV_STDCALL PlanAutoRoute(int averageNm, int useNdb, int generateFixes,
                                      int maxDeviation, int useAirports,
                                      RouteProgressProc progress);
KRV_API int KRV_STDCALL PlanAutoRouteEx(int averageNm, int useNdb, int generateFixes,
                                        int maxDeviation, int useAirports,
                                        RouteProgressProc progress, int selectedIndex,
                                        int firstStarIndex, int speedMode, int manualSpeed,
                                        int cruiseAltitude, int altitudeMode);

/* ---- procedures ------------------------------------------------------ */
KRV_API int  KRV_STDCALL HasSidStar(void);
KRV_API int  KRV_STDCALL HasSid(void);
KRV_API int  KRV_STDCALL HasStar(void);
KRV_API void KRV_STDCALL ClearSid(void);
KRV_API void KRV_STDCALL ClearStar(void);
KRV_API int  KRV_STDCALL SaveAsSidStar(const char* path, int kind, const char* comment);
KRV_API int  KRV_STDCALL InsertSidStar(const char* path);

/* ---- exports --------------------------------------------------------- */
KRV_API int KRV_STDCALL ExportToCommaFile(const char* path, const int32_t* indexList,
                                          int header, int count);
KRV_API int KRV_STDCALL ExportFile(const char* path);
KRV_API int KRV_STDCALL SaveToDbfFile(const char* path);

#ifdef __cplusplus
}
#endif

#endif
