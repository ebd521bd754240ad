// Pieces of the automatic routing that tests look at directly.
#pragma once
#include <string>

namespace routing {

// Four letters: COUNTER in base 26, "A" for 0, most significant first.
std::string fixName(unsigned counter);
// "+45d30m0.00s": sign, whole degrees, whole minutes, seconds with two
// decimals.
std::string coordinateText(double degrees);
// The engine-wide counter of generated fixes.
unsigned& fixCounter();

}  // namespace routing
