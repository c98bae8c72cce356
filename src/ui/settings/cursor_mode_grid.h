#pragma once

#include "canvas/canvas_widget.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace vesk {

// A grid of square tiles, one per cursor mode: a caption strip on top, a live preview of the
// cursor drawn with the canvas's own routines (with the current brush tip where the mode shows
// the stamp), and an "enabled" tick strip at the bottom. The grid writes no settings: clicks go
// to the two callbacks, and the owner stores the result and pushes it back with setState.
class CursorModeGrid : public QWidget {
public:
    struct Tile {
        int kind = 0; // the preview kind, 0..9
        QString caption;
        bool ticked = true;
    };

    explicit CursorModeGrid(int columns, QWidget* parent = nullptr);
    ~CursorModeGrid() override;

    void addMode(int kind, const QString& caption);
    // Bit i of mask ticks tile i; current is the current tile (-1 for none).
    void setState(int mask, int current);
    // A grid that never gets one draws round-tip previews.
    void setTipPreview(const CanvasWidget::TipPreview& preview);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int w) const override;
    bool hasHeightForWidth() const override;

    // The tile under a widget point, -1 where there is none.
    int cellAt(const QPoint& point) const;
    // The tile's square, its preview rectangle and its tick strip, for a tile index.
    QRect tileRect(int index) const;
    QRect previewRect(int index) const;
    QRect tickStripRect(int index) const;
    int cellSide() const;
    int stripHeight() const;
    int originX() const;
    int rows() const;

    const std::vector<Tile>& tiles() const { return tiles_; }
    int currentIndex() const { return currentIndex_; }
    int hoverIndex() const { return hoverIndex_; }

    std::function<void(int)> onTickClicked; // a click ended in the tile's tick strip
    std::function<void(int)> onActivated;   // a click ended elsewhere in the tile

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void drawTile(QPainter& p, int index, bool hovered, bool current);
    void drawPreview(QPainter& p, int kind, const QRect& rect);
    void drawCaption(QPainter& p, const QRect& strip, const QString& caption);
    void drawTickStrip(QPainter& p, const QRect& strip, bool ticked);
    void drawStampPreview(QPainter& p, int cx, int cy, float radius, float opacity);
    void drawSizeRing(QPainter& p, int cx, int cy, float radius, float opacity);
    const QImage& tintedStamp();

    int columns_ = 1;
    std::vector<Tile> tiles_;
    CanvasWidget::TipPreview tipPreview_;
    QImage tintedMask_;
    int currentIndex_ = -1;
    int hoverIndex_ = -1;
    int pressedIndex_ = -1;
};

} // namespace vesk
