/*
 * Saves a window's normal geometry and maximised flag as five integer keys of a profile section,
 * and restores them only when every stored number is in range. Both functions use the same key
 * names, so a section written by SaveFormPlacement is exactly what RestoreFormPlacement reads.
 */
#include "formplacement.h"

#include "profile.h"

#include <QWidget>

namespace {
constexpr int kMinSize = 100, kMaxSize = 16384, kMaxPos = 16384;
// The read default for the four geometry keys; it lies below every lower bound, so a missing key
// fails the range check and the whole placement is rejected.
constexpr int kMissing = INT32_MIN;
}  // namespace

bool SaveFormPlacement(const QWidget& window, krv::Profile& ini, std::string_view section) {
    // The normal (not maximised) placement, so a maximised window comes back
    // to its old size when restored.
    const QRect r = window.normalGeometry().isValid() ? window.normalGeometry() : window.geometry();
    bool ok = ini.writeInt(section, "Left", r.x());
    // The write comes before "&& ok", so it still runs after an earlier failure; the result is
    // false if any of the five writes failed.
    ok = ini.writeInt(section, "Top", r.y()) && ok;
    ok = ini.writeInt(section, "Width", r.width()) && ok;
    ok = ini.writeInt(section, "Height", r.height()) && ok;
    ok = ini.writeInt(section, "Maximized", window.isMaximized() ? 1 : 0) && ok;
    return ok;
}

bool RestoreFormPlacement(QWidget& window, krv::Profile& ini, std::string_view section) {
    const int left = ini.readInt(section, "Left", kMissing);
    const int top = ini.readInt(section, "Top", kMissing);
    const int width = ini.readInt(section, "Width", kMissing);
    const int height = ini.readInt(section, "Height", kMissing);
    auto inRange = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
    // A width of 80, or a Left of 20000, rejects the placement, and the window keeps its current
    // geometry.
    if (!inRange(left, -kMaxPos, kMaxPos) || !inRange(top, -kMaxPos, kMaxPos) ||
        !inRange(width, kMinSize, kMaxSize) || !inRange(height, kMinSize, kMaxSize))
        return false;
    window.setGeometry(left, top, width, height);
    // Only a stored 1 maximises; a missing key reads 0. The maximised flag is added to the
    // existing state flags after the geometry is set.
    if (ini.readInt(section, "Maximized", 0) == 1) window.setWindowState(window.windowState() | Qt::WindowMaximized);
    return true;
}
