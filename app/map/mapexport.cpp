#include "mapexport.h"

#include "shell/textformat.h"
#include "wholefile.h"

#include <QPainter>
#include <QPrinter>

#include <cerrno>
#include <cstring>

namespace {

void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, uint16_t(v));
    put16(out, uint16_t(v >> 16));
}

// A record of FUNCTION with 16-bit PARAMS.
void record(std::vector<uint8_t>& out, uint16_t function, std::initializer_list<int16_t> params) {
    put32(out, uint32_t(3 + params.size()));
    put16(out, function);
    for (int16_t p : params) put16(out, uint16_t(p));
}

// Writes BYTES to PATH whole (WholeFile). 0, or the error code.
int saveAtomically(const std::string& path, const char* bytes, size_t size) {
    int err = 0;
    if (krv::WriteWholeFile(path, std::string_view(bytes, size), err)) return 0;
    return err ? err : EIO;
}

}  // namespace

std::vector<uint8_t> WmfFromImage(const QImage& source, int dpi) {
    const int w = source.width(), h = source.height();
    if (w <= 0 || h <= 0 || w > 32767 || h > 32767) return {};
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    const uint32_t stride = (uint32_t(w) * 3 + 3) & ~3u;
    const uint32_t pixelBytes = stride * uint32_t(h);

    std::vector<uint8_t> dib;
    dib.reserve(40 + pixelBytes);
    put32(dib, 40);                  // BITMAPINFOHEADER size
    put32(dib, uint32_t(w));
    put32(dib, uint32_t(h));         // positive: rows bottom-up
    put16(dib, 1);                   // planes
    put16(dib, 24);                  // bits per pixel
    put32(dib, 0);                   // BI_RGB
    put32(dib, pixelBytes);
    const uint32_t perMetre = uint32_t(dpi * 10000 / 254);
    put32(dib, perMetre);
    put32(dib, perMetre);
    put32(dib, 0);                   // colours used
    put32(dib, 0);                   // colours important
    for (int y = h - 1; y >= 0; --y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            dib.push_back(row[3 * x + 2]);  // blue, green, red
            dib.push_back(row[3 * x + 1]);
            dib.push_back(row[3 * x]);
        }
        for (uint32_t pad = uint32_t(w) * 3; pad < stride; ++pad) dib.push_back(0);
    }

    // META_STRETCHDIB: size, function, raster operation, colour usage,
    // source height, width, y, x, destination height, width, y, x, the DIB.
    const uint32_t stretchWords = (4 + 2 + 4 + 2 + 8 * 2 + uint32_t(dib.size())) / 2;
    const uint32_t totalWords = 9 + 5 + 5 + stretchWords + 3;

    std::vector<uint8_t> out;
    out.reserve(22 + size_t(totalWords) * 2);
    // Placeable header and its checksum (XOR of its first ten words).
    put32(out, WmfPlaceableKey);
    put16(out, 0);                  // handle
    put16(out, 0);                  // bounding box left, top, right, bottom
    put16(out, 0);
    put16(out, uint16_t(w));
    put16(out, uint16_t(h));
    put16(out, uint16_t(dpi));      // units per inch
    put32(out, 0);                  // reserved
    uint16_t sum = 0;
    for (size_t i = 0; i < 20; i += 2) sum ^= uint16_t(out[i] | (out[i + 1] << 8));
    put16(out, sum);
    // Metafile header.
    put16(out, 1);                  // in memory
    put16(out, 9);                  // header words
    put16(out, 0x0300);             // Windows 3.0
    put32(out, totalWords);
    put16(out, 0);                  // objects
    put32(out, stretchWords);       // largest record
    put16(out, 0);
    record(out, WmfSetWindowOrg, {0, 0});
    record(out, WmfSetWindowExt, {int16_t(h), int16_t(w)});
    put32(out, stretchWords);
    put16(out, WmfStretchDib);
    put32(out, WmfSrcCopy);
    put16(out, 0);                  // DIB_RGB_COLORS
    for (int16_t v : {int16_t(h), int16_t(w), int16_t(0), int16_t(0), int16_t(h), int16_t(w), int16_t(0),
                      int16_t(0)})
        put16(out, uint16_t(v));
    out.insert(out.end(), dib.begin(), dib.end());
    record(out, WmfEof, {});
    return out;
}

int WriteWmfFile(const std::string& path, const QImage& image) {
    const std::vector<uint8_t> bytes = WmfFromImage(image);
    if (bytes.empty()) return EINVAL;
    return saveAtomically(path, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void PaintMapPage(MapScene& scene, QPainter& canvas, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    PaintTarget target;
    target.printing = true;
    target.orgX = left;
    target.orgY = top;
    target.width = right - left;
    target.height = bottom - top;
    try {
        DrawMapPaint(scene, canvas, target);
    } catch (...) {
        // The picture stays as far as it got.
    }
    // The frame goes on last, so the map's white does not cover it.
    canvas.save();
    canvas.setPen(QPen(Qt::black, 0));
    canvas.setBrush(Qt::NoBrush);
    canvas.drawRect(left, top, right - left, bottom - top);
    canvas.restore();
}

bool PrintMap(MapScene& scene, QPrinter& printer) {
    printer.setDocName("KRV Map View");
    const int dpi = printer.resolution();
    const QRect full = printer.pageLayout().fullRectPixels(dpi);
    const QRect page = printer.pageLayout().paintRectPixels(dpi);
    // The painter starts at the printable area; its offset on the sheet is
    // the printer's physical offset.
    const int offX = page.left() - full.left(), offY = page.top() - full.top();
    const int right = page.width() - 2, bottom = page.height() - 2;
    if (right <= offX || bottom <= offY) return false;

    QPainter canvas;
    if (!canvas.begin(&printer)) return false;
    const MapView saved = scene.view;
    PaintMapPage(scene, canvas, offX, offY, right, bottom);
    const bool ok = canvas.end();
    scene.view = saved;
    return ok;
}

int ExportCoastlines(const std::string& path, const MapOutline& outline) {
    std::string text;
    text.reserve(outline.MapPoints.size() * 24);
    for (const MapPoint& p : outline.MapPoints) {
        if (p.lat == 0 && p.lon == 0)
            text += "# -b\n";
        else
            text += FormatText("%0.6f\t%0.6f\n", p.lon * MapLonUnit, p.lat * MapLatUnit);
    }
    return saveAtomically(path, text.data(), text.size());
}
