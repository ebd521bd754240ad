// The "Center at" dialog of the main window: a latitude and a longitude to
// centre the map on.
#pragma once
#include <QDialog>

class QLineEdit;

class TfrmCntAt : public QDialog {
    Q_OBJECT
public:
    // The fields start with LAT and LON as degrees:minutes:seconds.
    TfrmCntAt(double lat, double lon, QWidget* parent = nullptr);

    // Shows the dialog with LAT, LON. OK with two valid fields puts the
    // position into LAT and LON and returns true; Cancel returns false and
    // changes nothing.
    static bool Execute(QWidget* parent, double& lat, double& lon);

    // Reads the latitude, then the longitude; a field that does not read
    // gets the error ("Error in latitude field: " and the reason) and the
    // focus, and the dialog stays open.
    void btnOkClick();

    double lat() const { return lat_; }
    double lon() const { return lon_; }

    QLineEdit *edtLat, *edtLon;

private:
    double lat_ = 0, lon_ = 0;
};
