#pragma once

#include <QWidget>

namespace vesk {

// The translucent rounded rectangle that previews where a dragged overlay panel will land. A
// child of the canvas, transparent for the mouse, never focused, hidden until a drag needs it.
class OverlayGhost : public QWidget {
public:
    explicit OverlayGhost(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vesk
