#pragma once

#include <QListView>
#include <QPixmap>
#include <QString>

#include <cstdint>

namespace vesk {

// What the shelf stands on; stored as its number in "gallery/shelfSurface".
enum ShelfSurface : int32_t {
    ShelfBrown = 0,
    ShelfWood = 1,
    ShelfGrey = 2,
    ShelfWoodGrey = 3,
    ShelfNone = 4,
};
constexpr int kShelfSurfaceCount = 5;

// The stored surface; anything missing, not a number or out of range reads as Wood (grey).
int storedShelfSurface();
// "Brown", "Wood", "Grey", "Wood (grey)", "None"; empty for a value out of range.
QString shelfSurfaceCaption(int surface);

// The strip of sketchbooks at the top of the gallery: the items in one row over a bookcase
// drawn on the viewport (side panels, back wall, floor, shadows and the board's front), on one
// of five surfaces. Main thread only.
class ShelfView : public QListView {
    Q_OBJECT

public:
    explicit ShelfView(QWidget* parent = nullptr);

    int surface() const { return surface_; }
    void setSurface(int surface);
    // The surface button's step: the next surface (None wraps to Brown), stored at once and
    // shown at once. Returns the new surface.
    int advanceSurface();

    // The height kept for the items; 0 = the view's height is left alone.
    int contentHeight() const { return contentHeight_; }
    void setContentHeight(int height) { contentHeight_ = height; }
    // Fixes the height to contentHeight, plus the horizontal scroll bar while it has anything to
    // scroll.
    void fitHeight();

    // The wood texture of a surface (Wood: "wood.jpg", any other: "wood_grey.jpg"), loaded once
    // per process; null when it cannot be loaded.
    static QPixmap surfacePixmap(int surface);
    // The bookcase colours' alpha is scaled by this per surface; 0 for None (no bookcase).
    static double alphaFactor(int surface);
    // The background of a surface over rect; texture is the wood surfaces' picture (a null one
    // gives the brown colour). None draws nothing.
    static void fillSurface(QPainter* painter, const QRect& rect, int surface, const QPixmap& texture);
    // Everything drawn on a size x viewport before the items: the background and, on every
    // surface but None, the bookcase. A null texture gives the brown colour on the wood surfaces.
    static void paintShelf(QPainter* painter, const QSize& size, int surface, const QPixmap& texture);

protected:
    void paintEvent(QPaintEvent* event) override;
    void updateGeometries() override;
    // The background of the current surface over rect.
    virtual void paintSurface(QPainter* painter, const QRect& rect);

private:
    static void paintBookcase(QPainter* painter, const QSize& size, int surface, const QPixmap& texture);
    // The shadow a side panel casts on the back wall: 18 pixels from x in the given direction.
    static void shadeInnerEdge(QPainter* painter, int x, int direction, int backY, double factor);

    int surface_;
    int contentHeight_ = 0;
};

} // namespace vesk
