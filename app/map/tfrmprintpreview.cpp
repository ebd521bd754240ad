/*
 * Renders the map once into an image at the printer's resolution and previews it in a scrolling
 * window that can zoom, fit, pan and overlay an inch grid. PreviewPages draws the page, and an
 * empty second sheet in two-page mode, reading the owner's page image, scale, grid and scroll area
 * directly; it sends zoom clicks and hand drags back to the owner. zoom_ holds the percent and
 * fit_ the mode (fit page, fit width or custom). scale() turns printer pixels into screen pixels,
 * layoutPages sizes the page control from it, and applyFit recomputes the zoom on resizes and
 * page-count changes. Printing runs the supplied command, then re-renders and refits, since the
 * paper may have changed.
 */
#include "tfrmprintpreview.h"

#include "mapexport.h"
#include "mappaint.h"

#include "plan/tfrmplandialog.h"
#include "shell/dialogs.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// The zoom combo lists these after its three fit and custom entries, and cmbZoomChange subtracts
// ZoomFirstPercent from an index to find the percent.
const int TfrmPrintPreview::ZoomPercents[9] = {25, 50, 75, 100, 125, 150, 200, 300, 400};

namespace {

// Zoom limits of the zoom tool and the fits, so the page control stays a size
// a widget can have.
constexpr double kMinZoom = 2, kMaxZoom = 2000;

}  // namespace

// ---- the page control ----

PreviewPages::PreviewPages(TfrmPrintPreview& owner) : QWidget(nullptr), owner_(owner) {
    setObjectName("PreviewPages");
    setMouseTracking(true);
}

QRect PreviewPages::pageRect(int slot) const {
    const double s = owner_.scale();
    // The page size on screen is the printer pixels times the scale, at least one pixel. For
    // example, a 5100 by 6600 page at 600 dpi, with a 96 dpi screen at 100 percent, gives a scale
    // of 0.16 and a sheet of 816 by 1056.
    const int w = std::max(1, int(std::lround(owner_.page_.width() * s)));
    const int h = std::max(1, int(std::lround(owner_.page_.height() * s)));
    const int total = owner_.twoPages_ ? 2 * w + Gap : w;
    // The sheets are centred in the control but never closer than Margin to its edge; slot 1 sits
    // w plus Gap to the right of slot 0.
    const int left = std::max(Margin, (width() - total) / 2);
    const int top = std::max(Margin, (height() - h) / 2);
    return QRect(left + slot * (w + Gap), top, w, h);
}

void PreviewPages::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(128, 128, 128));
    const int sheets = owner_.twoPages_ ? 2 : 1;
    for (int slot = 0; slot < sheets; ++slot) {
        const QRect r = pageRect(slot);
        // A dark copy offset by four pixels draws the sheet's shadow.
        p.fillRect(r.translated(4, 4), QColor(64, 64, 64));
        p.fillRect(r, Qt::white);
        // The document has one page; a second slot shows an empty sheet.
        if (slot == 0) {
            // Smoothing is used only when the page is shrunk.
            p.setRenderHint(QPainter::SmoothPixmapTransform, owner_.scale() < 1);
            p.drawImage(r, owner_.page_);
        }
        // Grid lines fall every dpi_ printer pixels, that is every inch, starting one inch in so
        // that none lies on the sheet's edge.
        if (owner_.grid_ && owner_.dpi_ > 0) {
            p.setPen(QPen(QColor(192, 192, 192), 0));
            const double sx = double(r.width()) / owner_.page_.width(), sy = double(r.height()) / owner_.page_.height();
            for (int x = owner_.dpi_; x < owner_.page_.width(); x += owner_.dpi_) {
                const int px = r.left() + int(std::lround(x * sx));
                p.drawLine(px, r.top(), px, r.bottom());
            }
            for (int y = owner_.dpi_; y < owner_.page_.height(); y += owner_.dpi_) {
                const int py = r.top() + int(std::lround(y * sy));
                p.drawLine(r.left(), py, r.right(), py);
            }
        }
        // A width-0 pen draws one screen pixel whatever the transform.
        p.setPen(QPen(Qt::black, 0));
        p.setBrush(Qt::NoBrush);
        // The border is shrunk by one pixel so that it lies inside the sheet rectangle.
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
}

void PreviewPages::mousePressEvent(QMouseEvent* event) {
    if (owner_.handTool_) {
        if (event->button() != Qt::LeftButton) return;
        dragging_ = true;
        // Global positions are used because the control itself moves under the mouse while the
        // scroll bars change, which would make local positions drift.
        dragStart_ = event->globalPosition().toPoint();
        scrollStart_ = {owner_.scroll_->horizontalScrollBar()->value(), owner_.scroll_->verticalScrollBar()->value()};
        setCursor(Qt::ClosedHandCursor);
        return;
    }
    // With the zoom tool, a left click zooms in and a right click zooms out around the clicked
    // point.
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
        owner_.ZoomClick(event->position().toPoint(), event->button() == Qt::LeftButton);
}

void PreviewPages::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return;
    const QPoint moved = event->globalPosition().toPoint() - dragStart_;
    // The scroll bars move against the drag, so the page follows the mouse.
    owner_.scroll_->horizontalScrollBar()->setValue(scrollStart_.x() - moved.x());
    owner_.scroll_->verticalScrollBar()->setValue(scrollStart_.y() - moved.y());
}

void PreviewPages::mouseReleaseEvent(QMouseEvent*) {
    if (!dragging_) return;
    dragging_ = false;
    setCursor(Qt::OpenHandCursor);
}

// ---- the window ----

TfrmPrintPreview::TfrmPrintPreview(MapScene& scene, QPrinter& printer, std::function<void()> printCommand,
                                   QWidget* parent)
    : QDialog(parent), scene_(scene), printer_(printer), printCommand_(std::move(printCommand)) {
    setObjectName("TfrmPrintPreview");
    setWindowTitle("Print Preview");
    setSizeGripEnabled(true);
    resize(900, 680);

    auto* tools = new QToolBar;
    tools->setObjectName("tlbPreview");
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto action = [&](const char* name, const QString& text, const QString& hint, bool checkable) {
        auto* a = new QAction(text, this);
        a->setObjectName(name);
        a->setToolTip(hint);
        // The status tip reaches event() and is shown in the hint label.
        a->setStatusTip(hint);
        a->setCheckable(checkable);
        tools->addAction(a);
        return a;
    };
    cmbZoom_ = new QComboBox;
    cmbZoom_->setObjectName("cmbZoom");
    cmbZoom_->addItems({"Fit To Page", "Fit To Width", "Custom"});
    for (int percent : ZoomPercents) cmbZoom_->addItem(QString::number(percent) + "%");
    cmbZoom_->setStatusTip("Zoom");
    cmbZoom_->setToolTip("Zoom");
    tools->addWidget(cmbZoom_);
    tools->addSeparator();
    btnZoomTool_ = action("btnZoomTool", "Zoom", "Zoom tool: left click zooms in, right click zooms out", true);
    btnHandTool_ = action("btnHandTool", "Hand", "Hand tool: drag the page", true);
    // The action groups make the two tools, and later one or two pages, mutually exclusive.
    auto* toolGroup = new QActionGroup(this);
    toolGroup->addAction(btnZoomTool_);
    toolGroup->addAction(btnHandTool_);
    btnZoomTool_->setChecked(true);
    tools->addSeparator();
    btnFitPage_ = action("btnFitPage", "Fit page", "Fit to page", false);
    btnFitWidth_ = action("btnFitWidth", "Fit width", "Fit to width", false);
    tools->addSeparator();
    btnOnePage_ = action("btnOnePage", "One page", "One page", true);
    btnTwoPages_ = action("btnTwoPages", "Two pages", "Two pages", true);
    auto* pageGroup = new QActionGroup(this);
    pageGroup->addAction(btnOnePage_);
    pageGroup->addAction(btnTwoPages_);
    btnOnePage_->setChecked(true);
    tools->addSeparator();
    btnGrid_ = action("btnGrid", "Grid", "Show an inch grid", true);

    auto* btnPrint = new QPushButton("&Print...");
    btnPrint->setObjectName("btnPrint");
    btnPrint->setStatusTip("Print the map");
    btnPrint->setAutoDefault(false);
    auto* btnClose = new QPushButton("&Close");
    btnClose->setObjectName("btnClose");
    btnClose->setStatusTip("Close the preview");
    btnClose->setAutoDefault(false);

    auto* top = new QHBoxLayout;
    top->addWidget(tools, 1);
    top->addWidget(btnPrint);
    top->addWidget(btnClose);

    pages_ = new PreviewPages(*this);
    scroll_ = new QScrollArea;
    scroll_->setObjectName("sbxPreview");
    scroll_->setWidget(pages_);
    // The page control keeps the size layoutPages gives it instead of following the viewport.
    scroll_->setWidgetResizable(false);
    scroll_->setBackgroundRole(QPalette::Dark);

    auto* status = new QStatusBar;
    status->setObjectName("StatusBar");
    status->setSizeGripEnabled(false);
    lblPage_ = new QLabel;
    lblPage_->setObjectName("lblPage");
    lblZoom_ = new QLabel;
    lblZoom_->setObjectName("lblZoom");
    lblHint_ = new QLabel;
    lblHint_->setObjectName("lblHint");
    lblPage_->setMinimumWidth(110);
    lblZoom_->setMinimumWidth(80);
    status->addWidget(lblPage_);
    status->addWidget(lblZoom_);
    status->addWidget(lblHint_, 1);

    auto* body = new QVBoxLayout(this);
    body->setContentsMargins(4, 4, 4, 0);
    body->addLayout(top);
    body->addWidget(scroll_, 1);
    body->addWidget(status);

    connect(cmbZoom_, &QComboBox::activated, this, &TfrmPrintPreview::cmbZoomChange);
    connect(btnZoomTool_, &QAction::triggered, this, &TfrmPrintPreview::btnZoomToolClick);
    connect(btnHandTool_, &QAction::triggered, this, &TfrmPrintPreview::btnHandToolClick);
    connect(btnFitPage_, &QAction::triggered, this, &TfrmPrintPreview::btnFitPageClick);
    connect(btnFitWidth_, &QAction::triggered, this, &TfrmPrintPreview::btnFitWidthClick);
    connect(btnOnePage_, &QAction::triggered, this, &TfrmPrintPreview::btnOnePageClick);
    connect(btnTwoPages_, &QAction::triggered, this, &TfrmPrintPreview::btnTwoPagesClick);
    connect(btnGrid_, &QAction::triggered, this, &TfrmPrintPreview::btnGridClick);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmPrintPreview::btnPrintClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmPrintPreview::btnCloseClick);

    pages_->setCursor(Qt::CrossCursor);
    // The page must be rendered before fitting, since the fit needs the page size and dpi_.
    renderPage();
    cmbZoom_->setCurrentIndex(ZoomFitPage);
    applyFit();
}

void TfrmPrintPreview::Execute(QWidget* owner, MapScene& scene, QPrinter& printer, std::function<void()> printCommand) {
    TfrmPrintPreview preview(scene, printer, std::move(printCommand), owner);
    // The preview opens maximized.
    preview.setWindowState(preview.windowState() | Qt::WindowMaximized);
    RunPlanDialog(preview);
}

void TfrmPrintPreview::renderPage() {
    // The resolution is at least 1, so scale() never divides by zero.
    dpi_ = std::max(1, printer_.resolution());
    const QRect full = printer_.pageLayout().fullRectPixels(dpi_);
    const QRect paint = printer_.pageLayout().paintRectPixels(dpi_);
    page_ = QImage(std::max(1, full.width()), std::max(1, full.height()), QImage::Format_RGB32);
    page_.fill(Qt::white);
    // This sets the image's own resolution; for example, 600 dpi gives 23622 dots per metre.
    const int dotsPerMeter = int(std::lround(dpi_ / 0.0254));
    page_.setDotsPerMeterX(dotsPerMeter);
    page_.setDotsPerMeterY(dotsPerMeter);
    // As PrintMap lays the page out: the printer's canvas starts at the
    // printable area, the map reaches from the physical offset to two pixels
    // short of the printable size.
    const int offX = paint.left() - full.left(), offY = paint.top() - full.top();
    const int right = paint.width() - 2, bottom = paint.height() - 2;
    // If the printable area is too small, nothing is painted and the page stays white.
    if (right <= offX || bottom <= offY) return;
    QPainter canvas(&page_);
    canvas.translate(offX, offY);
    // The scene's view is put back after painting, so rendering the page leaves the on-screen
    // map's view as it was.
    const MapView saved = scene_.view;
    PaintMapPage(scene_, canvas, offX, offY, right, bottom);
    scene_.view = saved;
}

double TfrmPrintPreview::scale() const {
    // Before the page control exists, 96 dpi is assumed.
    const int screenDpi = pages_ ? pages_->logicalDpiX() : 96;
    return zoom_ / 100.0 * screenDpi / dpi_;
}

void TfrmPrintPreview::layoutPages() {
    const double s = scale();
    const int w = std::max(1, int(std::lround(page_.width() * s)));
    const int h = std::max(1, int(std::lround(page_.height() * s)));
    const int total = (twoPages_ ? 2 * w + PreviewPages::Gap : w) + 2 * PreviewPages::Margin;
    const QSize view = scroll_->maximumViewportSize();
    // The control is at least as large as the viewport, so pageRect can centre a small page.
    pages_->resize(std::max(total, view.width()), std::max(h + 2 * PreviewPages::Margin, view.height()));
    pages_->update();
    updateStatus();
}

void TfrmPrintPreview::setZoom(double percent) {
    // The zoom is clamped to kMinZoom..kMaxZoom, so extreme fits or repeated zoom clicks cannot
    // give an unusable widget size.
    zoom_ = std::clamp(percent, kMinZoom, kMaxZoom);
    layoutPages();
}

void TfrmPrintPreview::applyFit() {
    // A custom zoom keeps its percent and is only laid out again, for example after switching to
    // two pages.
    if (fit_ == ZoomCustom) {
        layoutPages();
        return;
    }
    const QSize view = scroll_->maximumViewportSize();
    const int screenDpi = pages_->logicalDpiX();
    const double perPercent = screenDpi / 100.0 / dpi_;  // screen pixels per printer pixel per percent
    const double pagesWide = (twoPages_ ? 2.0 * page_.width() : page_.width()) * perPercent;
    const int gaps = 2 * PreviewPages::Margin + (twoPages_ ? PreviewPages::Gap : 0);
    // Fit to width leaves room for the vertical scroll bar it will need.
    const int barWidth = fit_ == ZoomFitWidth ? scroll_->verticalScrollBar()->sizeHint().width() : 0;
    // The width left after margins, gap and scroll bar, divided by the width per percent, gives
    // the percent. For example, 600 dpi, a 96 dpi screen and a 5100-pixel page give 8.16 screen
    // pixels per percent, so 816 free pixels give 100.
    double percent = (view.width() - gaps - barWidth) / pagesWide;
    if (fit_ == ZoomFitPage)
        percent = std::min(percent, (view.height() - 2 * PreviewPages::Margin) / (page_.height() * perPercent));
    setZoom(percent);
}

void TfrmPrintPreview::updateStatus() {
    lblPage_->setText(pageStatus());
    lblZoom_->setText(zoomStatus());
}

// Only one page is ever rendered.
QString TfrmPrintPreview::pageStatus() const { return FormatQ("Page %d of %d", 1, 1); }
QString TfrmPrintPreview::zoomStatus() const { return FormatQ("%0.0f%%", zoom_); }
QString TfrmPrintPreview::hintStatus() const { return lblHint_->text(); }

bool TfrmPrintPreview::event(QEvent* event) {
    // Status tips sent to the dialog are shown in the hint label and taken as handled.
    if (event->type() == QEvent::StatusTip) {
        lblHint_->setText(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QDialog::event(event);
}

void TfrmPrintPreview::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // applyFit needs the page control, so resizes are ignored until it exists.
    if (pages_) applyFit();
}

void TfrmPrintPreview::cmbZoomChange(int index) {
    // The index is set again because the fit buttons also call this function.
    cmbZoom_->setCurrentIndex(index);
    if (index == ZoomFitPage || index == ZoomFitWidth) {
        fit_ = index;
        applyFit();
    } else if (index >= ZoomFirstPercent && index < ZoomFirstPercent + int(std::size(ZoomPercents))) {
        fit_ = ZoomCustom;
        setZoom(ZoomPercents[index - ZoomFirstPercent]);
    }
    // "Custom" itself keeps the zoom there is.
}

void TfrmPrintPreview::btnFitPageClick() { cmbZoomChange(ZoomFitPage); }
void TfrmPrintPreview::btnFitWidthClick() { cmbZoomChange(ZoomFitWidth); }

void TfrmPrintPreview::btnOnePageClick() {
    // The action is checked explicitly because this runs for triggers as well.
    btnOnePage_->setChecked(true);
    twoPages_ = false;
    applyFit();
}

void TfrmPrintPreview::btnTwoPagesClick() {
    btnTwoPages_->setChecked(true);
    twoPages_ = true;
    applyFit();
}

void TfrmPrintPreview::btnGridClick() {
    // The grid flag is the source of truth, and the action's check mark is synced to it.
    grid_ = !grid_;
    btnGrid_->setChecked(grid_);
    pages_->update();
}

void TfrmPrintPreview::btnZoomToolClick() {
    btnZoomTool_->setChecked(true);
    handTool_ = false;
    pages_->setCursor(Qt::CrossCursor);
}

void TfrmPrintPreview::btnHandToolClick() {
    btnHandTool_->setChecked(true);
    handTool_ = true;
    pages_->setCursor(Qt::OpenHandCursor);
}

void TfrmPrintPreview::ZoomClick(QPoint pos, bool in) {
    // The clicked point in the page's own pixels, and back after the zoom.
    const QRect before = pages_->pageRect(0);
    const double px = (pos.x() - before.left()) / scale(), py = (pos.y() - before.top()) / scale();
    // Zooming by click leaves any fit mode and shows Custom.
    fit_ = ZoomCustom;
    cmbZoom_->setCurrentIndex(ZoomCustom);
    // Each click multiplies or divides the zoom by 1.5, for example from 100 to 150 or to about
    // 66.7.
    setZoom(in ? zoom_ * 1.5 : zoom_ / 1.5);
    const QRect after = pages_->pageRect(0);
    const QPoint target(after.left() + int(std::lround(px * scale())), after.top() + int(std::lround(py * scale())));
    // The clicked point is scrolled to the viewport's centre; the scroll bars clamp values outside
    // their range.
    scroll_->horizontalScrollBar()->setValue(target.x() - scroll_->viewport()->width() / 2);
    scroll_->verticalScrollBar()->setValue(target.y() - scroll_->viewport()->height() / 2);
}

void TfrmPrintPreview::btnPrintClick() {
    // If no print command was given, printing does nothing, but the page is still re-rendered.
    if (printCommand_) printCommand_();
    // The print dialog may have changed the paper.
    renderPage();
    applyFit();
}

void TfrmPrintPreview::btnCloseClick() { close(); }
