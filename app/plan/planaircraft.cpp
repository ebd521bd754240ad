// The aircraft that travels with a plan, exchanged with the aircraft library.
#include "planfile.h"

#include <cstring>

namespace {

class CraftdlgAircraft final : public AircraftExchange {
public:
    bool activeAircraft(AircraftSpec& spec) override {
        std::memset(&spec, 0, sizeof spec);
        InitAircraftEngine();
        const bool loaded = CraftLoadFromFile() != 0;
        if (loaded) GetAircraftSpec(GetActiveAircraft(), &spec);
        DoneAircraftEngine();
        return loaded;
    }

    void setActiveAircraft(const AircraftSpec& spec) override { SetActiveAircraftSpec(&spec); }
};

}  // namespace

AircraftExchange& DefaultAircraftExchange() {
    static CraftdlgAircraft exchange;
    return exchange;
}
