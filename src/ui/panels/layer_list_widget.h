#pragma once

#include <QListWidget>
#include <QPoint>

class QTimer;

namespace vesk {

// The list inside the layer panel. Beside the stock list it offers a Shift+click range
// request, a drag of every selected row at once with a drop line and scrolling near the
// edges, and Alt to turn that drop into a copy. What a range or a drop means for the layer
// stack is the panel's to decide: the list only reports rows. GUI thread only.
class LayerListWidget : public QListWidget {
    Q_OBJECT

public:
    LayerListWidget();

    // The list position the dragged rows would go before for a point in the viewport: the
    // row under it, plus one from the middle of that row down; the row count below the rows.
    int dropRowAt(QPoint viewportPoint) const;

    // Cleared while the panel is locked, so no new drag starts; a press still selects.
    void setDragEnable(bool enable) { dragEnable_ = enable; }
    bool dragEnable() const { return dragEnable_; }

    bool isDragging() const { return dragging_; }
    // The left button went down on a row and is still held.
    bool isPressed() const { return pressed_; }
    int dropRow() const { return dropRow_; }

signals:
    void multiDropRequested(int dropRow);
    void multiDropDuplicateRequested(int dropRow);
    void shiftRangeRequested(int row);
    // The left button came up after a press on a row (after any drop it made).
    void pressReleased();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // One step of the scrolling while a drag holds the pointer near or past an edge.
    void autoScrollStep();
    // The drop line lies on a sheet over the rows: the rows' own widgets cover the viewport.
    void updateDropLine();

    int pressRow_ = -1;
    bool dragEnable_ = true;
    bool pressed_ = false;
    bool dragging_ = false;
    bool overrideCursorSet_ = false;
    bool copy_ = false;
    QPoint pressPoint_;
    // Where the drag's pointer was last seen, in viewport coordinates: the auto-scroll steps
    // read it, not the system cursor, which a synthesised or queued move may not have moved yet.
    QPoint dragPoint_;
    int dropRow_ = -1;
    QTimer* autoScrollTimer_ = nullptr;
    QWidget* dropLine_ = nullptr;
};

} // namespace vesk
