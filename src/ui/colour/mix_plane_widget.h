#pragma once

#include <QImage>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

#include "core/colour.h"

namespace vesk {

struct MixInspectorState;

// The colour mixing inspector's plane: a disc of one view of colour space cut at the state's
// lightness (chroma 132 at the rim, hue 0 up and clockwise), greyed where the cut leaves the
// displayable range, with the pure-hue loop, the two mixing paths and dots for A, B and the
// mixes at t. A and B can be dragged on it. The disc is rendered only when the cut, the view
// or the size changed. Main thread only.
class MixPlaneWidget : public QWidget {
    Q_OBJECT

public:
    MixPlaneWidget(MixInspectorState* state, QWidget* parent = nullptr);

    // Called after A or B was dragged.
    std::function<void()> onChange;

    void invalidatePlane() { planeValid_ = false; }
    bool planeValid() const { return planeValid_; }
    // How often the disc was rendered.
    int renderCount() const { return renderCount_; }
    const QImage& planeImage() const { return plane_; }

    QPointF centre() const { return QPointF(width() / 2.0, height() / 2.0); }
    int discRadius() const { return std::min(width(), height()) / 2 - 8; }
    // The largest chroma the view shows at (L, h) inside the displayable range.
    float gamutChroma(float L, float h) const;
    QPointF planePosition(const Colour& c) const;
    // Moves the dragged colour to the pointer, keeping its own lightness.
    void dragTo(QPointF pos);
    int dragTarget() const { return dragTarget_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void renderPlane(int radius);
    void rebuildHueLoop();
    void drawHueLoop(QPainter& p);
    void drawMixPath(QPainter& p, float hueBlend, float width, QColor outline);
    void drawColourDot(QPainter& p, const Colour& c, float radius);
    QPointF pointOf(float chroma, float hue) const;
    // 1 for A, 2 for B within 14 pixels of the pointer (A on a tie), else 0.
    int targetNear(QPointF pos) const;

    MixInspectorState* state_;
    QImage plane_;
    bool planeValid_ = false;
    int renderCount_ = 0;
    std::vector<std::pair<float, float>> hueLoop_; // chroma, hue
    int hueLoopView_ = -1;
    bool hueLoopBuilt_ = false;
    int dragTarget_ = 0;
};

} // namespace vesk
