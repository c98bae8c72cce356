#pragma once

#include <QColor>
#include <QPixmap>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QWidget>

namespace vesk {

// The texture editor's preview: the texture once, fitted over a checkerboard, or repeated with
// optional tile-edge guide lines so that seams show. The wheel zooms about the cursor, a middle
// drag (or a left drag when tiled) pans, and in the single mode a left drag draws, moves or
// resizes a crop rectangle in texture pixels. It never edits the texture; the editor hands it
// a composed preview and reads the crop and zoom back through the signals. Main thread only.
class TextureTileView : public QWidget {
    Q_OBJECT
public:
    explicit TextureTileView(QWidget* parent = nullptr);
    ~TextureTileView() override;

    // The composed preview (at most 768 pixels on its longer side) and the size of the
    // full-size texture, in whose pixels zoom, pan and crop work. A crop that no longer lies
    // inside the texture is cleared.
    void setPreview(const QPixmap& preview, QSize imageSize);
    // Switching tiling resets zoom and pan; the crop stays, but is shown and edited only untiled.
    void setTiled(bool on);
    void setShowGuide(bool on);
    void setGuideColour(const QColor& colour);
    // Guide lines drawn white in Difference composition, visible over any texture.
    void setGuideDifference(bool on);
    // Zoom 1, no pan; emits zoomChanged(100).
    void resetView();
    // Zoom (clamped to 0.1..10) keeping the texture point under anchor (widget pixels) in place.
    void setZoomAt(QPointF anchor, float target);
    void clearCrop();
    // Assigns the crop rectangle (texture pixels) as it is and emits cropChanged.
    void setCropRect(const QRect& rect);

    QRect cropRect() const { return cropRect_; }
    float zoom() const { return zoom_; }
    bool isTiled() const { return tiled_; }
    QSize imageSize() const { return imageSize_; }

    // Widget pixels per texture pixel.
    double fitScale() const;
    // One texture tile in widget coordinates; empty without a preview.
    QRectF imageRect() const;
    // The crop handle under position: 2 top-left, 3 top-right, 4 bottom-left, 5 bottom-right
    // corner, 1 inside the rectangle, 0 elsewhere.
    int hitTest(QPointF position, const QRectF& imageRect) const;
    bool hasCrop() const { return cropRect_.isValid(); }

signals:
    void cropChanged(QRect r);
    void zoomChanged(int percent);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool hasTexture() const;
    // The texture pixel under a widget position, clamped into the texture.
    QPoint texturePixel(QPointF position, const QRectF& imageRect) const;
    QRectF cropOnScreen(const QRectF& imageRect) const;
    void fillChecker(QPainter& painter, const QRectF& target);
    void paintTiles(QPainter& painter);
    void paintGuides(QPainter& painter, const QRectF& tile);
    void paintCropOverlay(QPainter& painter, const QRectF& imageRect);
    void dragCrop(QPointF position, bool square);
    void updateHoverCursor(QPointF position);

    QPixmap previewPixmap_;
    QPixmap tileCache_;   // previewPixmap_ at the size of one tile on screen
    QPixmap checkerTile_; // built on first use
    QSize imageSize_{-1, -1};
    bool tiled_ = true;
    bool showGuide_ = true;
    QColor guideColour_{0xc6, 0x5c, 0xff};
    bool guideDifference_ = false;
    float zoom_ = 1.0f;
    QPointF pan_; // offset of the texture from the centred position, widget pixels
    bool panning_ = false;
    QPointF panLast_;
    QRect cropRect_; // texture pixels; QRect() when there is none
    bool cropDragging_ = false;
    int cropDragMode_ = 0; // a hitTest code; 5 also for a new rectangle
    QPoint cropDragStart_;
    QRect cropAtPress_;
};

} // namespace vesk
