// A window's position and size in a section of "KORVANE.INI" (keys Left,
// Top, Width, Height, Maximized), as every window of the program keeps it.
#pragma once
#include <string_view>

class QWidget;
namespace krv { class Profile; }

// False when the file could not be written.
bool SaveFormPlacement(const QWidget& window, krv::Profile& ini, std::string_view section);
// Applies the stored placement; a missing, damaged or absurd one (sizes
// outside 100..16384 pixels, positions beyond +-16384) is ignored, so the
// window keeps the placement it has. True when a placement was applied.
bool RestoreFormPlacement(QWidget& window, krv::Profile& ini, std::string_view section);
