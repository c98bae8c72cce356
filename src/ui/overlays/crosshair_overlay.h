#pragma once

#include <QPoint>
#include <QWidget>

class QTimer;

namespace vesk {

// Two thin lines through the mouse cursor across a whole area of the desktop (every screen,
// the screen under the cursor, or the main window, by "canvas/crosshairScope"), in a
// borderless, always-on-top window that clicks and keys pass through. While switched on it
// follows the cursor every 8 ms and repaints only when the cursor moved. Main thread only.
class CrosshairOverlay : public QWidget {
    Q_OBJECT

public:
    explicit CrosshairOverlay(QWidget* parent = nullptr);

    // On: active, fitted, placed at the cursor, shown, raised and following. Off: stops and
    // hides. Asking for the state it has does nothing.
    void setCrosshairActive(bool on);
    bool isCrosshairActive() const { return active_; }
    // The cursor position in the window's own coordinates, as last painted.
    QPoint cursorPosition() const { return cursor_; }

public slots:
    void followCursor();
    // Places the window over the area the scope setting chooses.
    void fitToScope();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void appearanceChanged();
    void shapeToLines();

    QTimer* followTimer_ = nullptr;
    QPoint cursor_{-100, -100};
    bool active_ = false;
};

} // namespace vesk
