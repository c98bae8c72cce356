#pragma once

#include <QEvent>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QWidget>

class QTimer;

namespace vesk {

// The frameless window that shows the heads-up colour picker where it reaches beyond the
// canvas and the main window. It only blits the picture the canvas renders for it; while it is
// shown it hides the system cursor, and it keeps feeding the canvas (its target) with the
// pointer as it moves and with the release of the right button or the barrel, wherever on the
// desktop those happen. One per program. Main thread only.
class HudColourPickerOverlayWindow : public QWidget {
    Q_OBJECT

public:
    explicit HudColourPickerOverlayWindow(QWidget* parent);
    ~HudColourPickerOverlayWindow() override;

    void setTarget(QWidget* target);
    QWidget* target() const { return target_; }
    // The picture to show; the window is shaped to its opaque part, so that on a desktop
    // without compositing the transparent corners do not show as black.
    void setImage(const QImage& image);
    const QImage& image() const { return image_; }
    // Sends the target the pointer while the right button counts as held, and its release
    // once it no longer does. force sends a move even when the pointer stayed put.
    void poll(bool force);
    void sendMouse(QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void restoreCursor();

    QPointer<QWidget> target_;
    QImage image_;
    QTimer* timer_ = nullptr;
    QPoint lastSent_{-1000000, -1000000};
    bool buttonSeen_ = false;
    bool heldAssumed_ = false;
    bool heldByTablet_ = false;
    bool appFilterInstalled_ = false;
    bool cursorSet_ = false;
};

} // namespace vesk
