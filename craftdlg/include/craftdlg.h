/*
 * craftdlg: the aircraft and control-centre library.
 *
 * Keeps the active aircraft (records of the aircraft file "AIRCRAFT.KVN" in
 * the program's system folder) and a database of air traffic control
 * centres in the navaid record layout.
 */
#ifndef KORVANE_CRAFTDLG_H
#define KORVANE_CRAFTDLG_H

#include "navengine.h"

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 1)

/* Aircraft performance record: 149 bytes. */
typedef struct AircraftSpec {
    uint8_t InUse;        /* 1 for a valid record */
    int32_t CraftFlags;   /* 1 heavy, 2 copilot takes off */
    int32_t Spare5;
    int32_t Cost;         /* US dollars per flight hour */
    int32_t ClimbRate;    /* feet per minute */
    int32_t ClimbFuel;    /* gallons per hour */
    int32_t ClimbSpeed;   /* knots */
    int32_t MaxAltitude;  /* feet */
    int32_t CruiseFuel;
    int32_t CruiseSpeed;
    int32_t DescentSpeed;
    int32_t DescentFuel;
    int32_t DescentRate;
    int32_t Reliability;  /* 0..100, 0 = fully reliable (shown as 100 - value) */
    char    CraftName[80];
    uint8_t CraftType;    /* 1 jet, 2 turbo-prop, 3 prop, 0 not set */
    int32_t V1Speed;
    int32_t V2Speed;
    int32_t VrSpeed;
    uint8_t Spare146[3];
} AircraftSpec;

#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(AircraftSpec) == 149, "AircraftSpec must be 149 bytes");
static_assert(offsetof(AircraftSpec, CraftFlags) == 1 && offsetof(AircraftSpec, Cost) == 9 &&
              offsetof(AircraftSpec, ClimbRate) == 13 && offsetof(AircraftSpec, ClimbFuel) == 17 &&
              offsetof(AircraftSpec, ClimbSpeed) == 21 && offsetof(AircraftSpec, MaxAltitude) == 25 &&
              offsetof(AircraftSpec, CruiseFuel) == 29 && offsetof(AircraftSpec, CruiseSpeed) == 33 &&
              offsetof(AircraftSpec, DescentSpeed) == 37 && offsetof(AircraftSpec, DescentFuel) == 41 &&
              offsetof(AircraftSpec, DescentRate) == 45 && offsetof(AircraftSpec, Reliability) == 49 &&
              offsetof(AircraftSpec, CraftName) == 53 && offsetof(AircraftSpec, CraftType) == 133 &&
              offsetof(AircraftSpec, V1Speed) == 134 && offsetof(AircraftSpec, V2Speed) == 138 &&
              offsetof(AircraftSpec, VrSpeed) == 142 && offsetof(AircraftSpec, Spare146) == 146,
              "AircraftSpec layout");
#else
_Static_assert(sizeof(AircraftSpec) == 149, "AircraftSpec must be 149 bytes");
#endif

/* ---- aircraft --------------------------------------------------------- */
KRV_API void KRV_STDCALL InitAircraftEngine(void);
KRV_API int  KRV_STDCALL CraftLoadFromFile(void);
KRV_API int  KRV_STDCALL GetActiveAircraft(void);
KRV_API int  KRV_STDCALL GetAircraftSpec(int index, AircraftSpec* out);
KRV_API int  KRV_STDCALL SetActiveAircraftSpec(const AircraftSpec* spec);
KRV_API void KRV_STDCALL DoneAircraftEngine(void);

/* ---- control centres -------------------------------------------------- */
KRV_API void KRV_STDCALL OpenCenterDatabase(void);
KRV_API void KRV_STDCALL CloseCenterDatabase(void);
KRV_API void KRV_STDCALL ExecCenters(double lat, double lon);
KRV_API int  KRV_STDCALL GetCenterDatabaseCount(void);
KRV_API void KRV_STDCALL GetCenterEntry(BglItem* out, int index);

#ifdef __cplusplus
}
#endif

#endif
