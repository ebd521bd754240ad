// The map's print preview from the main window's "Print previe&w", driven
// offscreen: the zoom list and tools, the fits, one or two pages, the grid,
// the status texts and the print command. With KRV_SCREENSHOTS set the
// window is kept as PNG pictures.
#include "mapwindowfixture.h"

#include "map/tfrmprintpreview.h"
#include "plan/tfrmplandialog.h"

#include <QComboBox>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QToolButton>

#include <cstdlib>
#include <functional>

namespace {

using namespace mapint;

class PrintPreview : public MapWindowTest {
protected:
    void SetUp() override {
        MapWindowTest::SetUp();
        addNavaids({navaid(NAV_VOR, "SEA", 47.43, -122.3), navaid(NAV_APT, "KSEA", 47.45, -122.31),
                    navaid(NAV_VOR, "PAE", 47.92, -122.28), navaid(NAV_NDB, "NOLLA", 47.1, -122.6)});
        showOnly({&MapToggles::ShowVor, &MapToggles::ShowAirports, &MapToggles::ShowNdb});
        w->Scene.toggles.ShowIds = true;
        w->Scene.toggles.ShowGrid = true;
        setView(true, 6, 47.5, -122.3);
        QPrinter& printer = w->MapPrinter();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(QPageLayout::Portrait);
        printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
        pdf = program.file("preview.pdf");
        printer.setOutputFileName(QString::fromStdString(pdf));
    }
    // Opens the preview and runs CHECK on it while it is shown; a nested
    // dialog (the print dialog) is accepted.
    void withPreview(const std::function<void(TfrmPrintPreview&)>& check) {
        bool ran = false;
        ScopedPlanDialogDriver driver([&](QDialog& d) {
            auto* preview = qobject_cast<TfrmPrintPreview*>(&d);
            if (!preview) {
                d.accept();
                return;
            }
            ran = true;
            QApplication::processEvents();
            check(*preview);
            preview->btnCloseClick();
        });
        w->mnuPrintPreview->trigger();
        EXPECT_TRUE(ran);
    }
    static QString label(TfrmPrintPreview& p, const char* name) { return p.findChild<QLabel*>(name)->text(); }
    static void keep(QWidget& widget, const QString& name) {
        if (const char* shots = std::getenv("KRV_SCREENSHOTS")) {
            ASSERT_TRUE(widget.grab().save(QString(shots) + "/" + name)) << name.toStdString();
        }
    }
    std::string pdf;
};

TEST_F(PrintPreview, OpensMaximisedAtFitToPageWithThePrintedPage) {
    ASSERT_TRUE(w->mnuPrintPreview->isEnabled());
    const MapView before = w->Scene.view;
    withPreview([&](TfrmPrintPreview& p) {
        EXPECT_EQ(p.windowTitle(), "Print Preview");
        EXPECT_TRUE(p.isModal());
        EXPECT_TRUE(p.windowState() & Qt::WindowMaximized);
        auto* zoom = p.findChild<QComboBox*>("cmbZoom");
        ASSERT_TRUE(zoom);
        QStringList entries;
        for (int i = 0; i < zoom->count(); ++i) entries << zoom->itemText(i);
        EXPECT_EQ(entries, (QStringList{"Fit To Page", "Fit To Width", "Custom", "25%", "50%", "75%", "100%", "125%",
                                        "150%", "200%", "300%", "400%"}));
        EXPECT_EQ(zoom->currentText(), "Fit To Page");
        EXPECT_EQ(label(p, "lblPage"), "Page 1 of 1");
        EXPECT_EQ(label(p, "lblZoom"), FormatQ("%0.0f%%", p.zoom()));
        for (const char* button : {"btnPrint", "btnClose"}) ASSERT_TRUE(p.findChild<QPushButton*>(button)) << button;
        EXPECT_EQ(p.findChild<QPushButton*>("btnPrint")->text(), "&Print...");
        EXPECT_EQ(p.findChild<QPushButton*>("btnClose")->text(), "&Close");

        // The whole page fits the view, touching it on one side.
        const QRect page = p.pages()->pageRect(0);
        const QSize view = p.scroller()->viewport()->size();
        EXPECT_LE(page.width(), view.width());
        EXPECT_LE(page.height(), view.height());
        EXPECT_TRUE(page.height() >= view.height() - 2 * PreviewPages::Margin - 2 ||
                    page.width() >= view.width() - 2 * PreviewPages::Margin - 2);

        // The page is the printer's sheet at its resolution: white margins,
        // the frame at the printable area, the map inside it.
        const QImage& sheet = p.pageImage();
        QPrinter& printer = w->MapPrinter();
        const int dpi = printer.resolution();
        const QRect full = printer.pageLayout().fullRectPixels(dpi), paint = printer.pageLayout().paintRectPixels(dpi);
        EXPECT_EQ(sheet.size(), full.size());
        const int offX = paint.left() - full.left(), offY = paint.top() - full.top();
        const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
        EXPECT_EQ(sheet.pixel(2, 2), white);
        EXPECT_EQ(sheet.pixel(2 * offX, sheet.height() / 2), black);       // left edge of the frame
        EXPECT_EQ(sheet.pixel(sheet.width() / 2, 2 * offY), black);        // top edge
        EXPECT_EQ(sheet.pixel(offX + paint.width() - 2, sheet.height() / 2), black);  // right edge
        int marks = 0;
        for (int y = 2 * offY + 1; y < offY + paint.height() - 2; ++y)
            for (int x = 2 * offX + 1; x < offX + paint.width() - 2; ++x) marks += sheet.pixel(x, y) != white;
        EXPECT_GT(marks, 200);  // the map's grid, symbols and labels
        keep(p, "printpreview-fitpage.png");
    });
    // The screen's view is back as it was.
    EXPECT_EQ(w->Scene.view.CanvasWidth, before.CanvasWidth);
    EXPECT_EQ(w->Scene.view.OrgX, 0);
    EXPECT_EQ(w->Scene.view.MapLeft, before.MapLeft);
}

TEST_F(PrintPreview, ZoomListToolsPagesAndGridWithTheirStatusTexts) {
    withPreview([&](TfrmPrintPreview& p) {
        auto* zoom = p.findChild<QComboBox*>("cmbZoom");
        const double fitPage = p.zoom();

        // Fixed zooms from the list.
        p.cmbZoomChange(TfrmPrintPreview::ZoomFirstPercent + 3);
        EXPECT_EQ(zoom->currentText(), "100%");
        EXPECT_DOUBLE_EQ(p.zoom(), 100);
        EXPECT_EQ(label(p, "lblZoom"), "100%");
        const QRect at100 = p.pages()->pageRect(0);
        EXPECT_NEAR(at100.width(), p.pageImage().width() * p.pages()->logicalDpiX() / double(p.printerDpi()), 1);

        // Fit to width: the page spans the view's width, wider than fit to page.
        p.findChild<QAction*>("btnFitWidth")->trigger();
        EXPECT_EQ(zoom->currentText(), "Fit To Width");
        EXPECT_GT(p.zoom(), fitPage);
        EXPECT_NEAR(p.pages()->pageRect(0).right() + PreviewPages::Margin,
                    p.scroller()->viewport()->width(), 3 + p.scroller()->verticalScrollBar()->sizeHint().width());
        EXPECT_EQ(label(p, "lblZoom"), FormatQ("%0.0f%%", p.zoom()));

        // Back to fit to page, then two pages side by side: both fit.
        p.findChild<QAction*>("btnFitPage")->trigger();
        EXPECT_DOUBLE_EQ(p.zoom(), fitPage);
        p.findChild<QAction*>("btnTwoPages")->trigger();
        EXPECT_TRUE(p.twoPages());
        EXPECT_LE(p.zoom(), fitPage);
        const QRect first = p.pages()->pageRect(0), second = p.pages()->pageRect(1);
        EXPECT_EQ(second.left(), first.right() + 1 + PreviewPages::Gap);
        EXPECT_EQ(second.top(), first.top());
        EXPECT_LE(second.right(), p.scroller()->viewport()->width());
        EXPECT_EQ(label(p, "lblPage"), "Page 1 of 1");
        EXPECT_EQ(label(p, "lblZoom"), FormatQ("%0.0f%%", p.zoom()));

        // The grid: silver lines one printer inch apart on the page.
        const QImage without = p.pages()->grab().toImage();
        p.findChild<QAction*>("btnGrid")->trigger();
        EXPECT_TRUE(p.gridShown());
        const QImage with = p.pages()->grab().toImage();
        const double s = double(first.width()) / p.pageImage().width();
        const int gridX = first.left() + int(std::lround(p.printerDpi() * s));
        int silver = 0;
        for (int y = first.top() + 2; y < first.bottom() - 2; ++y)
            silver += with.pixel(gridX, y) == qRgb(192, 192, 192) && without.pixel(gridX, y) != with.pixel(gridX, y);
        EXPECT_GT(silver, first.height() / 3);
        keep(p, "printpreview-twopages-grid.png");
        p.findChild<QAction*>("btnOnePage")->trigger();
        EXPECT_FALSE(p.twoPages());

        // The zoom tool: left click in, right click out, the list says Custom,
        // and the clicked point comes to the middle of the view.
        p.cmbZoomChange(TfrmPrintPreview::ZoomFirstPercent + 3);
        const QRect page = p.pages()->pageRect(0);
        const QPoint spot(page.left() + page.width() / 3, page.top() + page.height() / 3);
        QTest::mouseClick(p.pages(), Qt::LeftButton, {}, spot);
        EXPECT_DOUBLE_EQ(p.zoom(), 150);
        EXPECT_EQ(zoom->currentText(), "Custom");
        EXPECT_EQ(label(p, "lblZoom"), "150%");
        const QRect zoomed = p.pages()->pageRect(0);
        const QPoint spotNow(zoomed.left() + zoomed.width() / 3, zoomed.top() + zoomed.height() / 3);
        const QPoint centre(p.scroller()->horizontalScrollBar()->value() + p.scroller()->viewport()->width() / 2,
                            p.scroller()->verticalScrollBar()->value() + p.scroller()->viewport()->height() / 2);
        EXPECT_NEAR(spotNow.x(), centre.x(), 3);
        EXPECT_NEAR(spotNow.y(), centre.y(), 3);
        QTest::mouseClick(p.pages(), Qt::RightButton, {}, spotNow);
        EXPECT_DOUBLE_EQ(p.zoom(), 100);
        keep(p, "printpreview-zoomed.png");

        // The hand tool drags the page.
        p.findChild<QAction*>("btnHandTool")->trigger();
        QScrollBar* bar = p.scroller()->verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        const int startValue = bar->value();
        const QPoint grip = p.pages()->mapFromParent(QPoint(50, 50));
        QTest::mousePress(p.pages(), Qt::LeftButton, {}, grip);
        QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(0, -40)), p.pages()->mapToGlobal(QPointF(grip + QPoint(0, -40))),
                         Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(p.pages(), &move);
        QTest::mouseRelease(p.pages(), Qt::LeftButton, {}, grip + QPoint(0, -40));
        EXPECT_EQ(bar->value(), startValue + 40);
        EXPECT_DOUBLE_EQ(p.zoom(), 100);  // no zoom with the hand

        // Hints of the controls go to the status.
        auto* fitWidth = p.findChild<QToolBar*>("tlbPreview")->widgetForAction(p.findChild<QAction*>("btnFitWidth"));
        ASSERT_TRUE(fitWidth);
        QStatusTipEvent tip(fitWidth->statusTip());
        QApplication::sendEvent(fitWidth, &tip);
        EXPECT_EQ(p.hintStatus(), "Fit to width");
    });
}

TEST_F(PrintPreview, PrintWritesTheMapJobAndCloseEndsThePreview) {
    withPreview([&](TfrmPrintPreview& p) {
        p.findChild<QPushButton*>("btnPrint")->click();
        EXPECT_TRUE(p.isVisible());  // the preview stays after printing
    });
    EXPECT_TRUE(rec->boxes.empty()) << rec->boxTexts().join("|").toStdString();
    ASSERT_TRUE(std::filesystem::exists(pdf));
    const std::string text = readText(pdf);
    const std::string title16("\xfe\xff\0K\0R\0V\0 \0M\0a\0p\0 \0V\0i\0e\0w", 26);
    EXPECT_NE(text.find(title16), std::string::npos);
}

}  // namespace
