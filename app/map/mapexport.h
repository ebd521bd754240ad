// The map as a picture for others: a Windows metafile, the printer, and the
// coastlines as a text file.
#pragma once
#include "mapoutline.h"
#include "mappaint.h"

#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

class QPainter;
class QPrinter;

// ---- Windows metafile ----

inline constexpr uint32_t WmfPlaceableKey = 0x9AC6CDD7;
inline constexpr uint16_t WmfSetWindowOrg = 0x020B;
inline constexpr uint16_t WmfSetWindowExt = 0x020C;
inline constexpr uint16_t WmfStretchDib = 0x0F43;
inline constexpr uint16_t WmfEof = 0x0000;
inline constexpr uint32_t WmfSrcCopy = 0x00CC0020;

// A placeable metafile (Windows 3.0 form) holding IMAGE as one
// META_STRETCHDIB record: the placeable header (bounding box in pixels at
// DPI pixels per inch), the metafile header, the window origin and extent,
// the picture as a 24-bit device-independent bitmap, and the end record.
// Empty for an image of no pixels or wider or higher than 32767.
std::vector<uint8_t> WmfFromImage(const QImage& image, int dpi = 96);

// Writes WmfFromImage(IMAGE) to PATH through a temporary file, so a failed
// write leaves what was there. 0, or the system's error code.
int WriteWmfFile(const std::string& path, const QImage& image);

// ---- printing ----

// Paints the printed page on CANVAS: the map of SCENE on white with its
// origin at (LEFT, TOP) and its size reaching to (RIGHT, BOTTOM), and a frame
// around it. The view keeps the page's values (PrintMap puts the screen's
// back).
void PaintMapPage(MapScene& scene, QPainter& canvas, int32_t left, int32_t top, int32_t right, int32_t bottom);

// Prints the map of SCENE on PRINTER as "KRV Map View": from the printer's
// physical offset to two pixels short of the printable width and height.
// The view's screen values come back afterwards. False when the printer
// could not start the document.
bool PrintMap(MapScene& scene, QPrinter& printer);

// ---- coastline text ----

// Writes every point of OUTLINE as "%0.6f\t%0.6f" (longitude, latitude in
// degrees) per line and "# -b" for each polyline break, through a temporary
// file. 0, or the system's error code.
int ExportCoastlines(const std::string& path, const MapOutline& outline);
