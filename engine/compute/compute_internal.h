// The plan computation's state and the aircraft values it flies with, shared
// with the automatic routing.
#pragma once

namespace compute {

// Aircraft and mode values, read from the settings at every computation.
struct AircraftValues {
    int climbSpeed = 0, climbRate = 0, climbFuel = 0;
    int cruiseSpeed = 0, cruiseFuel = 0;
    int descentSpeed = 0, descentRate = 0, descentFuel = 0;
    int cruiseAlt = 10000;
    int altitudeMode = 0;
    int speedMode = 0;
    int useTocBod = 0;
    int manualSpeed = 280;
    int manualAltitude = 9000;
};

// Reads the values from the settings store; absent or unreadable values take
// their defaults.
AircraftValues readAircraftValues();

struct State {
    int cruiseAltitude = 0;
    int tocIndex = -1;
    int bodIndex = -1;
    bool departureIsField = false;
    bool destinationIsField = false;
    bool manualAltitudeMode = false;
    bool manualSpeedMode = false;
    bool insertTocBod = false;
    int windError = 0;
    AircraftValues aircraft;
};

// The computation state of the engine (one per process).
State& state();

// The aircraft settings step: reads the values and modes and, with at least
// two plan items, sets the cruise altitude (and the manual speed as every
// phase's speed).
void aircraftSettingsStep();

// A multiple of 1000 feet at or above VALUE, after truncating it.
int roundUpToThousand(double value);

}  // namespace compute
