// Small numeric helpers of the map code.
#pragma once
#include <cmath>
#include <cstdint>
#include <numbers>

inline constexpr double kDegToRad = std::numbers::pi / 180.0;
inline constexpr double kRadToDeg = 180.0 / std::numbers::pi;

// Canvas coordinates are held within +-this (MapView's projections).
inline constexpr double kCanvasCoordLimit = 1073741824.0;

// V truncated toward zero as an int32; values beyond +-LIMIT are held at the
// limit and NaN gives -LIMIT, so a far or undefined point never makes an
// undefined conversion.
inline int32_t TruncToInt(double v, double limit = 2147483647.0) {
    if (!(v >= -limit)) return int32_t(-limit);
    if (v > limit) return int32_t(limit);
    return int32_t(v);
}
