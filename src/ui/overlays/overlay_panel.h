#pragma once

#include "ui/overlays/overlay_ghost.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

class QMenu;
class QPainter;
class QSettings;

namespace vesk {

// The base of every floating panel that lies on the canvas (sliders, button bars, the brush
// strip, toasts, screencast keys, the tiling and modifier panels). A panel is a child of the
// canvas widget and carries its own placement: docked to one of the four canvas edges at a
// fraction of the way along it, or free at a fraction of the free space. The base does the
// placement arithmetic, dragging with overlap avoidance (through the manager's callback),
// snapping on release, gluing onto a panel of the same kind, the drop preview, the common
// context menu and visibility by tool mode. Main thread only.
class OverlayPanel : public QWidget {
    Q_OBJECT
public:
    enum Edge : int32_t { Left = 0, Right = 1, Top = 2, Bottom = 3, Free = 4 };
    // Tool modes: their bit is 1 << index.
    enum Mode : uint8_t { BrushMode = 0, LassoPaintMode = 1 };
    static constexpr int kMargin = 10;
    static constexpr int kSnapDistance = 27;

    struct OverlayLayout {
        int32_t edge = Free;
        float along = 0.5f; // top to bottom on Left/Right, left to right on Top/Bottom
        double nx = 0.5;    // Free only: fractions of the free width and height
        double ny = 0.5;
        bool visible = true; // the user's show/hide choice
        int32_t modes = 0;   // bit 0 Brush, bit 1 Lasso Paint; 0 is automatic (defaultModes)
        bool operator==(const OverlayLayout&) const = default;
    };

    using SnapCallback = std::function<QRect(OverlayPanel* panel, const QRect& proposed, bool dragging)>;
    using GlueTargetCallback = std::function<OverlayPanel*(OverlayPanel* panel, const QRect& rect)>;

    OverlayPanel(const QString& key, const QString& title, QWidget* parent);
    ~OverlayPanel() override;

    // Read and written directly by the manager.
    QString key;
    QString title;
    OverlayLayout layout;
    SnapCallback snapCallback;
    GlueTargetCallback glueTargetCallback;
    bool enabled = true;
    uint8_t mode = BrushMode;

    // The panel's own operations, in the order subclasses fill them in.
    virtual bool wantsVisible() const { return true; }
    virtual int defaultModes() const { return 3; }
    virtual bool canGlueTo(const QObject* other) const;
    virtual bool isDragHandle(const QPoint& point) const;
    virtual void fitToParent(const QSize& parentSize);
    // The store is positioned inside group "overlay".
    virtual void saveExtra(QSettings& store);
    virtual void loadExtra(QSettings& store);
    virtual void addContextMenuItems(QMenu* menu, const QPoint& point);
    virtual QSize sizeForEdge(int edge) const;

    // layout.modes & 3, or the class default when that is 0.
    int effectiveModes() const;

    QRect geometryFor(const OverlayLayout& l, const QSize& size) const;
    OverlayLayout layoutFromRect(const QRect& rect) const;
    void applyLayout();
    void resnap();
    // The current geometry through the snap callback (not dragging), moved there when it
    // differs; the layout is left alone, so a panel pushed aside by another one goes back to
    // its own place once there is room. Called by panels as they are shown.
    void snapIntoPlace();
    void snapToEdge(int edge);
    void updateVisibleForMode();
    void showDropGhost(const QRect& covered);

    // One panel's keys inside group "overlay" of an open store.
    void saveLayout(QSettings& store);
    void loadLayout(QSettings& store, const OverlayLayout& defaults);

    // The common context menu as contextMenuEvent builds it (parented to the panel; the caller
    // deletes it). Public so tests can choose its entries.
    QMenu* buildContextMenu(const QPoint& point);

    bool isDragging() const { return dragging_; }
    OverlayGhost* ghost() const { return ghost_; }

    // Whether the common menu offers "Hide <title>". The hidden state is stored, so it is on
    // only while Window > Canvas Overlays can show a hidden panel again.
    static bool hideEntryEnabled;

    static void paintFrame(QPainter& painter, const QRectF& rect, float opacity, const QPalette& palette);
    static void paintGrip(QPainter& painter, const QRect& rect, bool row, const QPalette& palette);

signals:
    void layoutEdited();
    void glueDropped(OverlayPanel* target);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void setModeBit(int bit, int effectiveAtBuild);
    void setAutomaticModes();
    void hideByUser();

    QPointer<OverlayGhost> ghost_;
    bool dragging_ = false;
    QPoint pressPosition_;
};

} // namespace vesk
