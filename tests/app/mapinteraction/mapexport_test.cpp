// The map as a picture for others: the placeable metafile, the clipboard,
// the printer (a PDF file here) and the coastline text.
#include "mapwindowfixture.h"

#include "map/mapexport.h"
#include "plan/tfrmplandialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>

#include <cstring>

namespace {

using namespace mapint;

// Checks how the map leaves the program: as a placeable metafile built from an image, as a
// clipboard copy, as a printout sent to a PDF file, and as coastline points written as text. u16
// and u32 read little-endian values. readWmf uses them to walk a metafile and gather into Wmf what
// a reader would see, checking the header sizes, the checksum and the single stretch-DIB record
// along the way. The window tests use the MapWindowTest fixture, whose recorder answers file
// dialogs from queued fileAnswers and records message boxes. ScopedPlanDialogDriver answers the
// print dialog.
uint16_t u16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b.at(at) | (b.at(at + 1) << 8)); }
uint32_t u32(const std::vector<uint8_t>& b, size_t at) { return u16(b, at) | (uint32_t(u16(b, at + 2)) << 16); }

// What a reader of the file finds: the header fields, the records in order
// and the picture of the one bitmap record.
struct Wmf {
    // These hold left, top, right and bottom from bytes 6 to 13 of the placeable header. inch is
    // the number of units per inch.
    int16_t box[4] = {};
    uint16_t inch = 0;
    std::vector<uint16_t> functions;
    QImage picture;
};

// Input shorter than both headers fails one expectation and returns an empty Wmf.
Wmf readWmf(const std::vector<uint8_t>& b) {
    Wmf w;
    EXPECT_GE(b.size(), 22u + 18u);
    if (b.size() < 40) return w;
    EXPECT_EQ(u32(b, 0), 0x9AC6CDD7u);
    uint16_t sum = 0;
    // The checksum is the XOR of the first ten 16-bit words, and it is stored in the eleventh.
    for (size_t i = 0; i < 20; i += 2) sum ^= u16(b, i);
    EXPECT_EQ(u16(b, 20), sum) << "placeable header checksum";
    for (int i = 0; i < 4; ++i) w.box[i] = int16_t(u16(b, 6 + 2 * size_t(i)));
    w.inch = u16(b, 14);
    // Metafile header: in memory, 9 words, Windows 3.0, size in words.
    const size_t h = 22;
    EXPECT_EQ(u16(b, h), 1);
    EXPECT_EQ(u16(b, h + 2), 9);
    EXPECT_EQ(u16(b, h + 4), 0x0300);
    // The size field counts the 16-bit words of everything after the 22-byte placeable header.
    EXPECT_EQ(size_t(u32(b, h + 6)) * 2, b.size() - 22);
    uint32_t largest = 0;
    // Records start after the 18-byte metafile header. Each record opens with its size in words
    // (32 bits) and its function (16 bits).
    size_t at = h + 18;
    while (at + 6 <= b.size()) {
        const uint32_t words = u32(b, at);
        const uint16_t function = u16(b, at + 4);
        EXPECT_GE(words, 3u);
        // A size under 3 words, or one that runs past the end, stops the walk instead of reading
        // out of bounds.
        if (words < 3 || at + size_t(words) * 2 > b.size()) break;
        largest = std::max(largest, words);
        w.functions.push_back(function);
        if (function == WmfStretchDib) {
            EXPECT_EQ(u32(b, at + 6), WmfSrcCopy);
            EXPECT_EQ(u16(b, at + 10), 0);  // RGB colours
            const int srcH = int16_t(u16(b, at + 12)), srcW = int16_t(u16(b, at + 14));
            const int dstH = int16_t(u16(b, at + 20)), dstW = int16_t(u16(b, at + 22));
            EXPECT_EQ(srcH, dstH);
            EXPECT_EQ(srcW, dstW);
            // The bitmap header starts 28 bytes into the record. It must be 40 bytes long, and
            // pixels must use 24 bits.
            const size_t dib = at + 28;
            EXPECT_EQ(u32(b, dib), 40u);
            const int width = int32_t(u32(b, dib + 4)), height = int32_t(u32(b, dib + 8));
            EXPECT_EQ(width, srcW);
            EXPECT_EQ(height, srcH);
            EXPECT_EQ(u16(b, dib + 14), 24);
            // Rows are padded to 4 bytes. A width of 3 gives 9 bytes, rounded up to 12.
            const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
            EXPECT_EQ(dib + 40 + stride * size_t(height), at + size_t(words) * 2);
            w.picture = QImage(width, height, QImage::Format_RGB32);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    // Rows are stored bottom-up in blue, green, red order, so picture row 0 comes
                    // from the last stored row.
                    const size_t p = dib + 40 + stride * size_t(height - 1 - y) + size_t(x) * 3;
                    w.picture.setPixel(x, y, qRgb(b[p + 2], b[p + 1], b[p]));
                }
        }
        at += size_t(words) * 2;
        if (function == WmfEof) break;
    }
    EXPECT_EQ(at, b.size()) << "records end with the file";
    // The header's largest-record field must equal the longest record found.
    EXPECT_EQ(u32(b, h + 12), largest);
    return w;
}

TEST(Metafile, PlaceableHeaderRecordsAndBottomUpPaddedRows) {
    QImage img(3, 2, QImage::Format_RGB32);
    const QRgb colours[2][3] = {{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)},
                                {qRgb(1, 2, 3), qRgb(250, 128, 7), qRgb(255, 255, 255)}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) img.setPixel(x, y, colours[y][x]);
    // The 3×2 image has a distinct colour in each pixel, so any swap of rows, columns or channels
    // would show.
    const std::vector<uint8_t> bytes = WmfFromImage(img);
    // 22 + 18 + 10 + 10 + 28 + 40 + 2 rows of 12 bytes + 6.
    EXPECT_EQ(bytes.size(), 22u + 18 + 10 + 10 + 28 + 40 + 24 + 6);
    const Wmf w = readWmf(bytes);
    EXPECT_EQ(w.box[0], 0);
    EXPECT_EQ(w.box[1], 0);
    EXPECT_EQ(w.box[2], 3);
    EXPECT_EQ(w.box[3], 2);
    EXPECT_EQ(w.inch, 96);
    EXPECT_EQ(w.functions, (std::vector<uint16_t>{WmfSetWindowOrg, WmfSetWindowExt, WmfStretchDib, WmfEof}));
    EXPECT_EQ(w.picture, img);
    // The first stored row is the bottom one: blue, green, red bytes.
    const size_t firstRow = 22 + 18 + 10 + 10 + 28 + 40;
    EXPECT_EQ(bytes[firstRow], 3);
    EXPECT_EQ(bytes[firstRow + 1], 2);
    EXPECT_EQ(bytes[firstRow + 2], 1);

    // A null image gives no bytes. A width of 32768 does not fit the signed 16-bit box, so it also
    // gives no bytes.
    EXPECT_TRUE(WmfFromImage(QImage()).empty());
    EXPECT_TRUE(WmfFromImage(QImage(32768, 1, QImage::Format_RGB32)).empty());
}

class MapExport : public MapWindowTest {};

TEST_F(MapExport, SaveAsWmfWritesTheMapPictureAndReportsAFailedWrite) {
    setView(true, 2, 20, 10);
    const std::string file = program.file("view.WMF");
    // The queued answer becomes the save dialog's chosen file.
    rec->fileAnswers.push_back({QString::fromStdString(file)});
    w->MnuExportWMF->trigger();
    ASSERT_EQ(rec->fileDialogs.size(), 1u);
    EXPECT_EQ(rec->fileDialogs[0].kind, DialogKind::SaveFile);
    EXPECT_EQ(rec->fileDialogs[0].options.title, "Save map view as");
    EXPECT_EQ(rec->fileDialogs[0].options.filter, "Windows Metafile (*.WMF)|*.WMF");
    EXPECT_EQ(rec->fileDialogs[0].options.defaultExt, "WMF");
    const Wmf wmf = readWmf(readFile(file));
    EXPECT_EQ(wmf.box[2], w->Map->width());
    EXPECT_EQ(wmf.box[3], w->Map->height());
    // The file's box and picture must match the map widget's size and its screen bitmap.
    EXPECT_EQ(wmf.picture, w->Map->ScreenBitmap.convertToFormat(QImage::Format_RGB32));
    EXPECT_TRUE(rec->boxes.empty());

    // The folder does not exist, so the write fails and a Critical box names the file and an error
    // code.
    const std::string nowhere = program.file("no/such/folder/view.WMF");
    rec->fileAnswers.push_back({QString::fromStdString(nowhere)});
    w->MnuExportWMF->trigger();
    ASSERT_EQ(rec->boxes.size(), 1u);
    EXPECT_EQ(rec->boxes[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(rec->boxes[0].text.startsWith(QString::fromStdString("Can't write " + nowhere + "\nError code #")))
        << rec->boxes[0].text.toStdString();
}

TEST_F(MapExport, CopyPutsTheMapPictureOnTheClipboard) {
    setView(true, 3, -10, 30);
    QGuiApplication::clipboard()->clear();
    w->mnuCopytoClipboard->trigger();
    const QImage copied = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(copied.isNull());
    EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32), w->Map->ScreenBitmap.convertToFormat(QImage::Format_RGB32));
}

TEST_F(MapExport, PrintGoesToAPdfFileAndLeavesTheScreenView) {
    setView(true, 3, 45, 5);
    // Keeps a copy of the view so the test can check that printing puts the screen values back.
    const MapView before = w->Scene.view;
    const std::string pdf = program.file("map.pdf");
    // Sending the printer's output to a PDF file means no real printer is needed.
    QPrinter& printer = w->MapPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    {
        ScopedPlanDialogDriver driver([](QDialog& d) { d.accept(); });
        w->mnuFilePrint->trigger();
    }
    EXPECT_TRUE(rec->boxes.empty()) << rec->boxTexts().join("|").toStdString();
    ASSERT_TRUE(fs::exists(pdf));
    const std::string text = readText(pdf);
    EXPECT_EQ(text.substr(0, 5), "%PDF-");
    // The document's title, as the PDF writer stores it (UTF-16).
    const std::string title16("\xfe\xff\0K\0R\0V\0 \0M\0a\0p\0 \0V\0i\0e\0w", 26);
    EXPECT_NE(text.find(title16), std::string::npos);
    // After printing, the canvas size and map origin match the screen again, and OrgX is back at
    // 0.
    const MapView& after = w->Scene.view;
    EXPECT_EQ(after.CanvasWidth, before.CanvasWidth);
    EXPECT_EQ(after.CanvasHeight, before.CanvasHeight);
    EXPECT_EQ(after.OrgX, 0);
    EXPECT_EQ(after.MapLeft, before.MapLeft);
    EXPECT_EQ(after.MapTop, before.MapTop);

    // Cancelled: nothing printed.
    fs::remove(pdf);
    {
        ScopedPlanDialogDriver driver([](QDialog& d) { d.reject(); });
        w->mnuFilePrint->trigger();
    }
    EXPECT_FALSE(fs::exists(pdf));
}

TEST_F(MapExport, PrintedPageHasTheMapOnWhiteInsideItsFrame) {
    setView(true, 1, 0, 0);
    QImage page(400, 300, QImage::Format_RGB32);
    page.fill(Qt::gray);
    QPainter canvas(&page);
    // The frame runs from (10, 20) to (398, 298). Its edges must be black, pixels outside it keep
    // the gray fill, and the inside is white.
    PaintMapPage(w->Scene, canvas, 10, 20, 398, 298);
    canvas.end();
    const QRgb black = qRgb(0, 0, 0), gray = QColor(Qt::gray).rgb();
    for (QPoint p : {QPoint(10, 150), QPoint(398, 150), QPoint(200, 20), QPoint(200, 298)})
        EXPECT_EQ(page.pixel(p), black) << p.x() << ", " << p.y();
    for (QPoint p : {QPoint(5, 5), QPoint(399, 299), QPoint(9, 150), QPoint(200, 19)})
        EXPECT_EQ(page.pixel(p), gray) << p.x() << ", " << p.y();
    EXPECT_EQ(page.pixel(12, 22), qRgb(255, 255, 255));
    // The centre mark in the middle of the map.
    int red = 0;
    for (int y = 159 - 8; y <= 159 + 8; ++y)
        for (int x = 204 - 8; x <= 204 + 8; ++x) red += page.pixel(x, y) == qRgb(255, 0, 0);
    EXPECT_GE(red, 20);
    // The view keeps the page's values until PrintMap puts the screen's back.
    EXPECT_EQ(w->Scene.view.OrgX, 10);
    // The page's values stay in the view: OrgX 10 and a width of 398 − 10 = 388.
    EXPECT_EQ(w->Scene.view.CanvasWidth, 388);
}

TEST_F(MapExport, CoastlinesGoOutAsTextWithBreaksAndTheFolderIsKept) {
    // Converts degrees into the outline's stored integer units.
    auto raw = [](double lat, double lon) {
        return MapPoint{int32_t(std::lround(lat / MapLatUnit)), int32_t(std::lround(lon / MapLonUnit))};
    };
    // Not loaded: nothing to export, no dialog.
    w->Scene.outline = MapOutline{};
    w->mnuFileExportMap->trigger();
    EXPECT_TRUE(rec->fileDialogs.empty());
    ASSERT_EQ(rec->boxes.size(), 1u);
    EXPECT_EQ(rec->boxes[0].icon, QMessageBox::Warning);

    // The {0, 0} point separates segments and is written as "# -b". Every other point becomes a
    // line of longitude, a tab and latitude, each with six decimals.
    w->Scene.outline.MapPoints = {raw(47.5, -122.25), raw(-33.875, 151.2), {0, 0}, raw(0.5, 0)};
    w->Scene.outline.MapLoaded = true;
    fs::create_directories(program.path() / "wvs");
    const std::string file = program.file("wvs/coast.dat");
    // The last folder lives in the "FilePaths" sub-key; a value of the same
    // name in the main key is not it.
    const std::string filePaths = std::string(kKey) + "\\FilePaths";
    ASSERT_TRUE(store().writeString(filePaths, "LastWvsPath", program.path().string()));
    ASSERT_TRUE(store().writeString(kKey, "LastWvsPath", "/nowhere"));
    rec->fileAnswers.push_back({QString::fromStdString(file)});
    w->mnuFileExportMap->trigger();
    ASSERT_EQ(rec->fileDialogs.size(), 1u);
    EXPECT_EQ(rec->fileDialogs[0].options.filter, "WVS Files (*.dat)|*.dat|All files (*.*)|*.*");
    EXPECT_EQ(rec->fileDialogs[0].options.defaultExt, "dat");
    EXPECT_EQ(rec->fileDialogs[0].options.folder.toStdString(), program.path().string());
    EXPECT_EQ(readText(file), "-122.250000\t47.500000\n151.200000\t-33.875000\n# -b\n0.000000\t0.500000\n");
    // The saved folder becomes the folder of the chosen file, and only the sub-key value changes.
    EXPECT_EQ(fs::path(store().readString(filePaths, "LastWvsPath", "")), program.path() / "wvs");
    EXPECT_EQ(store().readString(kKey, "LastWvsPath", ""), "/nowhere");
}

}  // namespace
