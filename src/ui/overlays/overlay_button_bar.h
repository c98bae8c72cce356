#pragma once

#include "ui/overlays/overlay_panel.h"

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QPoint>

#include <cstdint>
#include <vector>

namespace vesk {

// The on-canvas bar of command buttons: a row (docked top or bottom) or column (docked left or
// right) of square buttons, one per command. A click reports the command; the owner runs it and
// sets the toggling buttons' checked flags from the canvas. Buttons are reordered by dragging
// them along the bar. Main thread only.
class OverlayButtonBar : public OverlayPanel {
    Q_OBJECT
public:
    // Stored as decimal numbers in the layout keys: never renumber.
    enum Action : int32_t {
        CloneStamp = 0,
        SampleAllLayers,
        Eraser,
        Liquify,
        Undo,
        Redo,
        MirrorView,
        QuickMask,
        MaskPreview,
        GreyscaleProof,
        Count,
    };
    Q_ENUM(Action)

    // Along the bar: the grip, then 44 px buttons with 5 px gaps; across: a 6 px margin.
    static constexpr int kFirstButton = 22;
    static constexpr int kButtonStep = 49;
    static constexpr int kButtonSize = 44;
    static constexpr int kThickness = 56;
    static constexpr int kDragHandleLength = 16;

    struct Button {
        Action action = CloneStamp;
        bool checked = false; // drawn switched on; the owner sets it
    };

    OverlayButtonBar(const QString& key, QWidget* parent, const QList<Action>& actions = {});
    ~OverlayButtonBar() override;

    // The owner sets checked flags (then repaints) and appends buttons when merging bars.
    std::vector<Button>& buttons() { return buttons_; }
    const std::vector<Button>& buttons() const { return buttons_; }
    QList<Action> actions() const;
    bool isVertical() const { return vertical_; }

    void updateFixedSize();
    // Refuses the last button and an index outside the bar.
    void removeAction(int index);
    // The button under a point in panel coordinates, -1 for none (the gaps included).
    int buttonAt(const QPoint& point) const;
    QRect buttonRect(int index) const;
    // The icon tinted to colour in the monochrome icon style; null when the SVG is missing.
    QPixmap iconPixmap(Action action, const QColor& colour) const;
    void paintButtons(QPainter& painter, const Button& button, const QRect& rect, bool pressedLook) const;

    bool canGlueTo(const QObject* other) const override;
    bool isDragHandle(const QPoint& point) const override;
    void fitToParent(const QSize& parentSize) override;
    void saveExtra(QSettings& store) override;
    void loadExtra(QSettings& store) override;
    void addContextMenuItems(QMenu* menu, const QPoint& point) override;
    QSize sizeForEdge(int edge) const override;

signals:
    void actionTriggered(vesk::OverlayButtonBar::Action action);
    void newBarRequested();
    void removeRequested();
    void buttonDetached(vesk::OverlayButtonBar::Action action);

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int alongOf(const QPoint& point) const { return vertical_ ? point.y() : point.x(); }
    void appendAction(Action action);

    std::vector<Button> buttons_;
    bool vertical_ = false;
    int pressedIndex_ = -1;
    bool pressedUnderPointer_ = true;
    bool reordering_ = false;
    QPoint pressPoint_;
    int pressOffset_ = 0;
    int dragPosition_ = 0;
};

// Empty outside 0..9.
QString overlayActionShortLabel(OverlayButtonBar::Action action);
QString overlayActionTitle(OverlayButtonBar::Action action);
QString overlayActionIcon(OverlayButtonBar::Action action);
// The title with the key bound to the action's command, as "Title (Key)".
QString overlayActionTooltip(OverlayButtonBar::Action action);

} // namespace vesk
