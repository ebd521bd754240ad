// The chart's colour schemes, kept in "COMPASS.INI": section "Scheme" and
// the scheme number, one key per colour index ("0", "1", ..., "-1"), each
// value a colour text: a colour name such as "clRed", or "$" (or "0x") and
// eight hexadecimal digits holding 0, blue, green and red ("$00888888").
//
// Index 0 is the outline and shadow colour, -1 and -2 the backgrounds, 1 and
// up the colours of the series (in a pie, of the points).
//
// "COMPASS.INI" lives in the settings folder beside "KORVANE.INI": a bare
// name, as the profile functions were given, lands where the program's
// other bare-named INI file is.
#pragma once
#include <QColor>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// A colour value 0x00BBGGRR.
using SchemeColor = int32_t;

// The path of "COMPASS.INI".
std::string CompassIniPath();

// The colour text of COLOR: the colour's name when it has one ("clLime"),
// else "$" and eight upper-case hexadecimal digits.
std::string SchemeColorText(SchemeColor color);
// Reads a colour text: a colour name (case-insensitive), "$" or "0x" and
// hexadecimal digits, or a decimal number. Nothing for anything else.
std::optional<SchemeColor> ParseSchemeColor(std::string_view text);

// The colour text an index has when its scheme does not name one.
std::string DefaultSchemeColorText(int index);

// The colour INDEX of SCHEME; the default of the index when the file has no
// readable value.
SchemeColor GetSchemeColor(int scheme, int index);
// Writes COLOR as INDEX of SCHEME. False (errno in *ERROR when given) when
// the file could not be written.
bool SetSchemeColor(int scheme, int index, SchemeColor color, int* error = nullptr);

// The Qt colour of a colour value (the high byte is ignored), and back.
QColor SchemeQColor(SchemeColor color);
SchemeColor FromQColorValue(const QColor& color);

// The colours of one scheme as a drawing asks for them: each index is read
// once from the file and then kept.
class SchemePalette {
public:
    explicit SchemePalette(int scheme) : scheme_(scheme) {}
    QColor operator()(int index);

private:
    int scheme_;
    std::map<int, QColor> cache_;
};

// The sixteen standard colours of the colour box, with their names.
struct NamedSchemeColor {
    const char* name;     // "clBlack"
    const char* caption;  // "Black"
    SchemeColor value;
};
extern const NamedSchemeColor StandardSchemeColors[16];
