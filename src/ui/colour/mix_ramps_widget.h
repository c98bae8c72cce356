#pragma once

#include <QWidget>

#include <functional>

namespace vesk {

struct MixInspectorState;

// The colour mixing inspector's ramps: the mix of A to B at five hue-blend amounts and B as a
// Normal layer over A, each a row of columns for t from 0 to 1 with a marker at the state's
// position; a press or a drag sets the position. Nothing is drawn or taken below 109 pixels of
// width. Main thread only.
class MixRampsWidget : public QWidget {
    Q_OBJECT

public:
    MixRampsWidget(MixInspectorState* state, QWidget* parent = nullptr);

    // Called after the position was set from the mouse.
    std::function<void()> onChange;

    static constexpr int kMinimumPaintWidth = 109;
    // The top of row k (0 to 5).
    static int rowTop(int k);
    void setPositionFromX(int x);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    MixInspectorState* state_;
};

} // namespace vesk
