// Number texts that never depend on the user's locale: "." is always the
// decimal separator.
#pragma once
#include <string>

namespace krv {

// VALUE with DECIMALS digits after the point, as printf's "%0.Nf" writes it in
// the C locale (correctly rounded).
std::string fixed(double value, int decimals);
// An integer, as "%d".
std::string integer(long long value);
// "+45d30m0.00s": sign, whole degrees, whole minutes, seconds with two
// decimals; seconds that would print as 60.00 carry into the minutes. The
// names of generated fixes are two of these, "LAT, LON".
std::string dmsText(double degrees);

}  // namespace krv
