// The 16-pixel symbols of the navaid types in the navaids database window's
// list: airport, NDB, VOR, ATIS, ILS, inner, middle and outer marker, jet
// route, victor airway and fix. Drawn once, on first use; images, so they
// hold nothing of the window system and may outlive the application.
#pragma once
#include <QImage>

inline constexpr int NavSymbolSize = 16;

// The symbol of navaid TYPE; a null pixmap for types without one.
const QImage& NavSymbol(int type);
