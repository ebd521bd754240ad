// The map's paint box: fills the main window's client area, paints the map
// into its off-screen image ScreenBitmap and copies that to the screen in one
// step, so a paint never flickers. Mouse actions are passed on as signals;
// the main window handles them (DrawMapMouseDown, ...).
//
// The picture is painted again after Invalidate() or a change of size; any
// other screen update (an uncovered window, a new band) copies the picture
// it has.
#pragma once
#include <QImage>
#include <QPolygon>
#include <QWidget>
#include <functional>
#include <vector>

struct MapScene;

class DrawMap : public QWidget {
    Q_OBJECT
public:
    // SCENE is the main window's; it must outlive the widget.
    explicit DrawMap(MapScene& scene, QWidget* parent = nullptr);

    // The off-screen image the screen paint goes to.
    QImage ScreenBitmap;

    // Paints the map into ScreenBitmap now (sized to the widget), without
    // showing it; the next screen update shows it. For commands that take the
    // picture (clipboard, metafile).
    void PaintBitmap();
    // The map changed: paint it again at the next screen update.
    void Invalidate();

    // The measuring band: lines drawn over the picture in pen mode "not"
    // (every pixel inverted), so the map under it shows again when it goes.
    // Setting it updates the screen without painting the map again.
    void SetBand(std::vector<QPolygon> lines);
    const std::vector<QPolygon>& Band() const { return band_; }

    // Drawn straight onto the widget after each copy of ScreenBitmap (the
    // simulator aircraft symbol).
    std::function<void(QPainter&)> overlay;

signals:
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void MouseMove(Qt::KeyboardModifiers shift, int x, int y);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    // After every screen paint (the main window takes the focus from the
    // font controls here).
    void Painted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void drawBand(QPainter& screen);

    MapScene& scene_;
    bool valid_ = false;  // ScreenBitmap shows the current map
    std::vector<QPolygon> band_;
};
