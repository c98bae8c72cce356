#pragma once

#include "document/layers/fill_data.h"

#include <QWidget>

#include <vector>

namespace vesk {

// The strip on which a gradient is shaped by hand: the ramp over a checkerboard, a handle
// under it for every stop (anchor) and a diamond for every midpoint. A press in the handle band
// picks a midpoint, else an anchor, else adds an anchor of the ramp's own colour there; drags
// move them, and an inner anchor dragged well below the strip is removed on release. The two
// end anchors stay at 0 and 1 and cannot be removed. The stop list is always normalised.
// Main thread only.
class GradientAnchorsWidget : public QWidget {
    Q_OBJECT

public:
    explicit GradientAnchorsWidget(QWidget* parent = nullptr);

    const std::vector<GradientStop>& stops() const { return m_stops; }
    int selectedAnchor() const { return m_selected; }

    // Replaces the ramp from outside (a host loading its own stops): emits only
    // selectedAnchorChanged, never rampChanged.
    void setAnchors(std::vector<GradientStop> stops);
    // Overwrites the selected stop as it stands, without sorting, repainting or signals; an
    // owner that changes the ramp through it repaints and emits rampChanged itself.
    void replaceSelectedStop(const GradientStop& stop);

    void removeSelectedAnchor();
    // Stable sort by position; the selection stays on the stop it was on.
    void resortKeepingSelection();
    void flip();
    // The modal colour dialog for the selected anchor, followed live; cancel puts the colour back.
    void editAnchorColour();

    // The ramp position of a widget x, not clamped: 0 at x = 8, 1 at x = width - 9.
    float positionAt(int x) const;
    // The gap (index of its left anchor) or the anchor under a point of the handle band, -1 for
    // none.
    int midpointAt(QPoint point) const;
    int anchorAt(QPoint point) const;

signals:
    void rampChanged();
    void selectedAnchorChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    int usableLength() const;
    int xOf(float position) const;
    int midpointX(int gap) const;
    QRect rampRect() const;
    QRect handleBand() const;
    void setColourOfSelected(const Colour& colour);

    std::vector<GradientStop> m_stops;
    int m_selected = 0;
    int m_dragAnchor = -1;
    int m_dragMidpoint = -1;
    bool m_removePending = false;
};

} // namespace vesk
