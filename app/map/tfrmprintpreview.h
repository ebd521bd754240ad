// The map's print preview ("Print Preview"): the printed page of the map at
// a chosen zoom, one or two pages side by side, an inch grid, zoom and hand
// tools, and the print command.
#pragma once
#include <QDialog>
#include <QImage>
#include <QRect>
#include <functional>

struct MapScene;
class QAction;
class QComboBox;
class QLabel;
class QPrinter;
class QScrollArea;
class PreviewPages;

class TfrmPrintPreview : public QDialog {
    Q_OBJECT
public:
    // The entries of the zoom list.
    enum ZoomEntry { ZoomFitPage = 0, ZoomFitWidth = 1, ZoomCustom = 2, ZoomFirstPercent = 3 };
    static const int ZoomPercents[9];  // 25 .. 400, after the first three entries

    // The page of SCENE as PRINTER prints it. PRINTCOMMAND is "&Print...":
    // the print dialog and the job (the main window's map print).
    TfrmPrintPreview(MapScene& scene, QPrinter& printer, std::function<void()> printCommand,
                     QWidget* parent = nullptr);

    // Shows the preview maximised and modal over OWNER.
    static void Execute(QWidget* owner, MapScene& scene, QPrinter& printer, std::function<void()> printCommand);

    // Commands of the controls.
    void cmbZoomChange(int index);
    void btnFitPageClick();
    void btnFitWidthClick();
    void btnOnePageClick();
    void btnTwoPagesClick();
    void btnGridClick();
    void btnZoomToolClick();
    void btnHandToolClick();
    void btnPrintClick();
    void btnCloseClick();

    // The zoom tool's click at POS of the page control: left (IN) multiplies
    // the zoom by 1.5, right divides it; the point goes to the centre.
    void ZoomClick(QPoint pos, bool in);

    double zoom() const { return zoom_; }  // percent of the page's real size
    bool twoPages() const { return twoPages_; }
    bool gridShown() const { return grid_; }
    // The texts of the status panes: page, zoom, hint.
    QString pageStatus() const;
    QString zoomStatus() const;
    QString hintStatus() const;

    // The printed page (the printer's whole sheet at its resolution), the
    // printer's pixels per inch, and the printable area on the sheet.
    const QImage& pageImage() const { return page_; }
    int printerDpi() const { return dpi_; }
    // The page control and the scroll area around it.
    PreviewPages* pages() const { return pages_; }
    QScrollArea* scroller() const { return scroll_; }
    // Screen pixels per printer pixel at the current zoom.
    double scale() const;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class PreviewPages;
    void renderPage();
    void setZoom(double percent);
    void applyFit();
    void updateStatus();
    void layoutPages();

    MapScene& scene_;
    QPrinter& printer_;
    std::function<void()> printCommand_;
    QImage page_;
    int dpi_ = 96;
    double zoom_ = 100;
    int fit_ = ZoomFitPage;  // ZoomFitPage, ZoomFitWidth, or ZoomCustom (a fixed zoom)
    bool twoPages_ = false, grid_ = false, handTool_ = false;
    QComboBox* cmbZoom_ = nullptr;
    QAction *btnZoomTool_ = nullptr, *btnHandTool_ = nullptr, *btnFitPage_ = nullptr, *btnFitWidth_ = nullptr,
            *btnOnePage_ = nullptr, *btnTwoPages_ = nullptr, *btnGrid_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    PreviewPages* pages_ = nullptr;
    QLabel *lblPage_ = nullptr, *lblZoom_ = nullptr, *lblHint_ = nullptr;
};

// The page control: the page (or two) drawn at the preview's zoom.
class PreviewPages : public QWidget {
    Q_OBJECT
public:
    explicit PreviewPages(TfrmPrintPreview& owner);
    static constexpr int Margin = 12, Gap = 12;
    // Where page SLOT (0 or 1) stands on the control.
    QRect pageRect(int slot) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TfrmPrintPreview& owner_;
    QPoint dragStart_;
    QPoint scrollStart_;
    bool dragging_ = false;
};
