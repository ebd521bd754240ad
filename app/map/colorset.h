// The map's colour set: 26 colour values in the order they are stored (the
// 104-byte settings value "Colors"), each a Windows colour value 0x00BBGGRR.
#pragma once
#include <QColor>
#include <array>
#include <cstdint>

namespace krv { class Settings; }

using TColor = int32_t;

// Named colours of the drawing code (0x00BBGGRR).
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;

#pragma pack(push, 1)
struct ColorSet {
    TColor MapColor;
    TColor GridColor;
    TColor IlsColor;
    TColor VorColor;
    TColor AptZoneColor;
    TColor AtisColor;
    TColor ImColor;
    TColor MmColor;
    TColor OmColor;
    TColor FixesColor;
    TColor CentersColor;
    TColor GridTextColor;
    TColor VorTextColor;
    TColor IlsTextColor;
    TColor AtisTextColor;
    TColor CentersTextColor;
    TColor FixesTextColor;
    TColor MapBackGroundColor;
    TColor NdbColor;
    TColor NdbTextColor;
    TColor AirportTextColor;
    TColor FlightPathColor;
    TColor FlightPlanTextColor;
    TColor EarthColor;
    TColor VawyColor;
    TColor JRoutesColor;
};
#pragma pack(pop)
static_assert(sizeof(ColorSet) == 104, "ColorSet is 26 colours of 4 bytes");

// The colours the program starts with.
inline constexpr ColorSet DefaultColorSet = {
    0xC0C0C0, 0xC0C0C0, 0x808080, 0xFF0000, 0xC0C0C0, 0x0000FF, 0x4080FF,
    0x008000, 0x0000FF, 0x808080, 0x408080, 0x0000FF, 0x000000, 0x000000,
    0x000000, 0x000000, 0x000000, 0xFFFFFF, 0x008000, 0x000000, 0x808000,
    0x0000FF, 0x000000, 0xC0C0C0, 0xFF80FF, 0x0080FF,
};

// The Qt colour of a colour value; the high byte is ignored.
inline QColor ToQColor(TColor c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// The colour value of a Qt colour (alpha ignored).
inline TColor FromQColor(const QColor& c) {
    return TColor(c.red() | c.green() << 8 | c.blue() << 16);
}

// One colour of the set: its member, the name of its label in the
// preferences and the label's caption. In slot order.
struct ColorSlot {
    TColor ColorSet::*member;
    const char* label;
    const char* caption;
};
extern const std::array<ColorSlot, 26> ColorSlots;

// The settings value "Colors" into OUT. False when it is missing or is not a
// binary value of 104 bytes; OUT is left alone then.
bool ReadColorSet(krv::Settings& settings, ColorSet& out);
// "Colors", or the default set when it is missing or unreadable.
ColorSet ReadColorsOrDefault(krv::Settings& settings);
// Writes SET as "Colors"; false when the settings file could not be written.
bool WriteColorSet(krv::Settings& settings, const ColorSet& set);
