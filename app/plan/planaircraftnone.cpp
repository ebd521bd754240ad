// Without the aircraft library a plan travels without an aircraft: the
// writer stores an all-zero record and the reader ignores the one it finds.
#include "planfile.h"

namespace {

class NoAircraft final : public AircraftExchange {
public:
    bool activeAircraft(AircraftSpec&) override { return false; }
    void setActiveAircraft(const AircraftSpec&) override {}
};

}  // namespace

AircraftExchange& DefaultAircraftExchange() {
    static NoAircraft exchange;
    return exchange;
}
