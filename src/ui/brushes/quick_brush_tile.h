#pragma once

#include "brush/brush_enums.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;
class QSvgRenderer;

namespace vesk {

struct BrushPreset;
struct LassoPaintPreset;

// One 40 x 40 slot of a quick brush row: a brush preset, a lasso-paint preset or an empty
// favourite slot. It paints the preset's tinted tip over its highlight colour with the star and
// the brush-type badge, and reports clicks, right clicks and drags; it knows nothing of
// libraries or settings. The owner sets `current` and `draggable` and rebuilds the row to
// change anything else. A favourites tile (draggable) clicks on release so that it can be
// dragged; a recents tile clicks at the press.
class QuickBrushTile : public QWidget {
    Q_OBJECT

public:
    QuickBrushTile(const BrushPreset& preset, bool favourite, bool fromRecents, QWidget* parent = nullptr);
    QuickBrushTile(const LassoPaintPreset& preset, bool favourite, bool fromRecents,
                   QWidget* parent = nullptr);
    // An empty favourite slot; an empty tooltip gets the standard hint.
    explicit QuickBrushTile(QWidget* parent, const QString& tooltip = QString());
    ~QuickBrushTile() override;

    // Rebuilds `preview` from `sourceImage` for the widget's current device pixel ratio.
    void renderPreview();

    QString uuid; // empty for an empty slot
    QImage sourceImage;
    QImage preview; // carries its device pixel ratio
    double previewRatio = 1.0;
    QColor highlight; // invalid: none
    BrushType brushType = BrushType::Brush;
    bool favourite = false;
    bool lasso = false;
    bool fromRecents = false;
    bool current = false;
    bool emptySlot = false;
    bool draggable = false;
    bool pressed = false;
    bool dragging = false;
    bool cursorOverridden = false;
    QPoint pressPos;

signals:
    void clicked(QString uuid, bool fromRecents);
    void rightClicked(QString uuid, QPoint globalPos);
    void dragStarted(QString uuid);
    void dragMovedTo(QPoint globalPos);
    void dragDroppedAt(QString uuid, QPoint globalPos);
    void dragFinished();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void releaseCursor();
};

// The preset's 64 x 64 picture: its colour thumbnail (R, G, B, A bytes) when it has one, else
// its grey tip as an 8-bit greyscale image, else a null image.
QImage brushThumbnailImage(const BrushPreset& preset);

// The dark plate behind a badge, its top-left corner (the one pointing into the tile) rounded
// wider than the other three.
void drawBadgeBackground(QPainter& painter, const QRectF& box);

// The plate with the icon of the brush type; nothing for a plain brush, the plate alone when
// the type has no icon or its icon does not load. The painter's state is left as it was.
void drawBrushTypeBadge(QPainter& painter, const QRectF& box, BrushType type);

// The process-wide renderer of the type's icon, or null (no icon for the type, or the file is
// not a valid SVG). Main thread only.
QSvgRenderer* brushTypeIconRenderer(BrushType type);

} // namespace vesk
