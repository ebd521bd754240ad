// The map's paint box: fills the main window's client area, paints the map
// into its off-screen image ScreenBitmap and copies that to the screen in one
// step, so a paint never flickers. Mouse actions are passed on as signals;
// the main window handles them (DrawMapMouseDown, ...).
#pragma once
#include <QImage>
#include <QWidget>
#include <functional>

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
    MapScene& scene_;
};
