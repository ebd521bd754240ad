// The printed navigation log of the flight plan: one boxed row per plan item
// with the computed leg values and empty cells for the values flown, a
// header band on every page, and optionally pages of the navaids close to
// the departure and the arrival.
#pragma once
#include "tfrmprintflightplan.h"

#include "navengine.h"

#include <QDateTime>
#include <QPrinter>
#include <QString>
#include <vector>

class QPagedPaintDevice;

// ---- cell texts ----

// The kind column: "NDB" (types 1, 16, 21), "VOR" (3, 15, 20), "APT" (4),
// "INTX" (9, 17, 22), "UNK" for every other type.
QString LogKindText(int type);
// An altitude from 18000 ft up as a flight level ("FL180"), below in feet.
QString LogAltText(double alt);
// A frequency: NDB kinds with 1 decimal, VOR kinds with 2, else "n/a".
QString LogFreqText(int type, double freq);
// MINUTES as hours and whole minutes, "01:05".
QString LogTimeText(double minutes);
// NAME with the first letter of every word upper case, the others lower.
QString LogProperCase(const QString& name);

// ---- closest navaids ----

// Great-circle distance in metres on the sphere the runway and navaid
// proposals use (haversine, radius 6367311.808277459 m).
double LogGreatCircleMetres(double lat1, double lon1, double lat2, double lon2);

// The ILS, then the NDBs, then the VORs of the database (each in the order of
// its type list) within 0.5° in latitude and longitude of (LAT, LON) and
// closer than 7001 m (ILS), 20001 m (NDB) or 40001 m (VOR).
std::vector<BglItem> ClosestNavaids(double lat, double lon);

// ---- printing ----

// Prints the current plan on DEVICE (a printer or a PDF writer, not yet
// started): the log pages, the footer stamped with WHEN and, with
// OPTIONS.printNavs, the closest-navaid pages of the first and the last
// item; page numbers with OPTIONS.printNumbers. False when the plan is empty
// or the device would not start or finish the document.
bool PrintPlanLog(QPagedPaintDevice& device, const PrintFlightPlanOptions& options,
                  const QDateTime& when = QDateTime::currentDateTime());

// The flight plan window's print job after the print options dialog: as
// "KRV Flight Plan" on PRINTER; a printer writing PDF asks for the file
// first (cancel prints nothing). A job that fails is reported. True when the
// log was printed.
bool PrintFlightPlanReport(QPrinter& printer, const PrintFlightPlanOptions& options);
