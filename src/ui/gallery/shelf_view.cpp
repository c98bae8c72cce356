/*
 * Paints a bookcase behind the items of a list view and keeps the view exactly as tall as its
 * content. The chosen surface is read from the settings at construction and written back only when
 * advanceSurface steps to the next one. A paint fills the viewport with a colour or a wood
 * picture, lays translucent shading over it in perspective, and then lets QListView draw the
 * items. The painting helpers take surface, size and texture as arguments, so paintShelf can draw
 * the same shelf without the widget's state.
 */
#include "ui/gallery/shelf_view.h"

#include "settings/app_settings.h"
#include "ui/gallery/shelf_palette.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

// Q_INIT_RESOURCE declares the resource's init function where it is expanded, so this has to stay
// outside any namespace or the link fails.
static void initGalleryImages() {
    Q_INIT_RESOURCE(gallery_images);
}

namespace vesk {

namespace {

const QString kSurfaceKey = QStringLiteral("gallery/shelfSurface");
const QString kWoodPath = QStringLiteral(":/resources/images/wood.jpg");
const QString kWoodGreyPath = QStringLiteral(":/resources/images/wood_grey.jpg");

bool isWood(int surface) {
    return surface == ShelfWood || surface == ShelfWoodGrey;
}

// Rounds and clamps the new alpha: 44 at factor 1.1 becomes 48, and a factor of 0 gives full
// transparency.
QColor scaled(const QColor& colour, double factor) {
    QColor out = colour;
    out.setAlpha(int(std::clamp<long>(std::lround(colour.alpha() * factor), 0, 255)));
    return out;
}

// Leaves the brush changed and uses the pen as it finds it; paintBookcase switches the pen off
// first, so no outline appears.
void fillPolygon(QPainter* painter, const QPolygonF& polygon, const QColor& colour) {
    painter->setBrush(colour);
    painter->drawPolygon(polygon, Qt::OddEvenFill);
}

QPainterPath polygonPath(const QPolygonF& polygon) {
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addPolygon(polygon);
    path.closeSubpath();
    return path;
}

} // namespace

// A missing key, text that is no number and a value out of range all end as the grey wood.
int storedShelfSurface() {
    bool ok = false;
    const int value = AppSettings::instance().settings.value(kSurfaceKey, int(ShelfWoodGrey)).toInt(&ok);
    return ok && value >= 0 && value < kShelfSurfaceCount ? value : int(ShelfWoodGrey);
}

QString shelfSurfaceCaption(int surface) {
    switch (surface) {
    case ShelfBrown:
        return QStringLiteral("Brown");
    case ShelfWood:
        return QStringLiteral("Wood");
    case ShelfGrey:
        return QStringLiteral("Grey");
    case ShelfWoodGrey:
        return QStringLiteral("Wood (grey)");
    case ShelfNone:
        return QStringLiteral("None");
    default:
        return QString();
    }
}

ShelfView::ShelfView(QWidget* parent) : QListView(parent), surface_(storedShelfSurface()) {}

// Changes only this view; an unknown value becomes the grey wood, which keeps surface_ a valid
// index for the modulo in advanceSurface.
void ShelfView::setSurface(int surface) {
    surface_ = surface >= 0 && surface < kShelfSurfaceCount ? surface : int(ShelfWoodGrey);
    viewport()->update();
}

int ShelfView::advanceSurface() {
    setSurface((surface_ + 1) % kShelfSurfaceCount);
    AppSettings::instance().settings.setValue(kSurfaceKey, surface_);
    return surface_;
}

void ShelfView::fitHeight() {
    // Without a known content height the current height stays.
    if (contentHeight_ < 1)
        return;
    int wanted = contentHeight_;
    const QScrollBar* bar = horizontalScrollBar();
    // Compares the range, not the visibility: a range means the books overflow sideways, so the
    // bar needs room below them. Content of 200 with a bar of 14 gives 214.
    if (bar->maximum() > bar->minimum())
        wanted += bar->sizeHint().height();
    // Setting the height can resize the view and lead back here through updateGeometries; this
    // check ends that loop. The maximum is compared too, since a height that matches by chance is
    // not yet fixed.
    if (height() != wanted || maximumHeight() != wanted)
        setFixedHeight(wanted);
}

void ShelfView::updateGeometries() {
    // The base class must run first, because it sets the scroll bar range that fitHeight reads.
    QListView::updateGeometries();
    fitHeight();
}

// Any surface but ShelfWood yields the grey wood picture, even the plain ones, whose painting
// ignores the texture.
QPixmap ShelfView::surfacePixmap(int surface) {
    // Loaded once per path, a failed load included: the fallback colour is drawn then.
    static QHash<QString, QPixmap> cache;
    const QString& path = surface == ShelfWood ? kWoodPath : kWoodGreyPath;
    auto it = cache.find(path);
    if (it == cache.end()) {
        initGalleryImages();
        it = cache.insert(path, QPixmap(path));
    }
    return *it;
}

// The factor applied to every shading alpha: side panels of alpha 44 come out as 48 on brown, 54
// on grey and 57 on wood.
double ShelfView::alphaFactor(int surface) {
    switch (surface) {
    case ShelfBrown:
        return 1.1;
    case ShelfWood:
    case ShelfWoodGrey:
        return 1.3;
    case ShelfGrey:
        return 1.22;
    default:
        return 0.0;
    }
}

void ShelfView::fillSurface(QPainter* painter, const QRect& rect, int surface, const QPixmap& texture) {
    switch (surface) {
    case ShelfBrown:
        painter->fillRect(rect, shelfpalette::kSurfaceBrown);
        break;
    case ShelfGrey:
        painter->fillRect(rect, shelfpalette::kSurfaceGrey);
        break;
    case ShelfWood:
    case ShelfWoodGrey:
        // A texture brush tiles from the painter's origin, so the grain does not move with the
        // rectangle painted.
        if (texture.isNull())
            painter->fillRect(rect, shelfpalette::kSurfaceBrown);
        else
            painter->fillRect(rect, QBrush(texture));
        break;
    // ShelfNone draws nothing here; paintShelf and paintEvent fill it themselves.
    default:
        break;
    }
}

void ShelfView::paintShelf(QPainter* painter, const QSize& size, int surface, const QPixmap& texture) {
    if (surface == ShelfNone) {
        painter->fillRect(QRect(QPoint(0, 0), size), shelfpalette::kSurfaceNone);
        return;
    }
    fillSurface(painter, QRect(QPoint(0, 0), size), surface, texture);
    paintBookcase(painter, size, surface, texture);
}

void ShelfView::paintSurface(QPainter* painter, const QRect& rect) {
    fillSurface(painter, rect, surface_, surfacePixmap(surface_));
}

void ShelfView::shadeInnerEdge(QPainter* painter, int x, int direction, int backY, double factor) {
    // Darkest at x and transparent 18 pixels on. At width 400 the right edge has x 358 and
    // direction -1, so the fade ends at 340, and the minimum below makes that the rectangle's left
    // side.
    const int far = x + 18 * direction;
    QLinearGradient gradient(x, 0, far, 0);
    gradient.setColorAt(0, scaled(shelfpalette::kInnerEdgeShadow, factor));
    gradient.setColorAt(1, scaled(shelfpalette::kShadowEnd, factor));
    painter->fillRect(QRect(std::min(x, far), 0, 18, backY), gradient);
}

// Expects the surface to be filled already, as nearly everything here is a translucent layer over
// it. The side panels slant from the back edge of the floor down to its front edge, which gives
// the depth.
void ShelfView::paintBookcase(QPainter* painter, const QSize& size, int surface, const QPixmap& texture) {
    namespace pal = shelfpalette;
    const double factor = alphaFactor(surface);
    const int w = size.width();
    const int h = size.height();
    const int bottom = h - 1;
    const int frontY = bottom - 4;
    // A height of 200 gives bottom 199, frontY 195 and backY 171, so the floor is 24 pixels deep.
    const int backY = bottom - 28;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);

    const QPolygonF leftPanel({QPointF(0, 0), QPointF(42, 0), QPointF(42, backY), QPointF(0, frontY)});
    const QPolygonF rightPanel(
        {QPointF(w, 0), QPointF(w - 42, 0), QPointF(w - 42, backY), QPointF(w, frontY)});
    const QPolygonF backWall(
        {QPointF(42, 0), QPointF(w - 42, 0), QPointF(w - 42, backY), QPointF(42, backY)});
    const QPolygonF floor(
        {QPointF(42, backY), QPointF(w - 42, backY), QPointF(w, frontY), QPointF(0, frontY)});

    fillPolygon(painter, leftPanel, scaled(pal::kSidePanels, factor));
    fillPolygon(painter, rightPanel, scaled(pal::kSidePanels, factor));
    fillPolygon(painter, backWall, scaled(pal::kBackWall, factor));

    if (isWood(surface) && !texture.isNull()) {
        // The floor runs into the picture, so its grain turns across the boards.
        painter->save();
        // The clip is set before the rotation, so it is still in shelf coordinates.
        painter->setClipPath(polygonPath(floor));
        painter->rotate(90);
        // After the quarter turn a point (x, y) lands on (-y, x), so this rectangle covers 0 to w
        // across and 0 to h down. The shading of the floor has to follow, or the picture would
        // hide it.
        painter->fillRect(QRectF(0, -w, h, w), QBrush(texture));
        painter->restore();
    }

    QLinearGradient floorShade(0, backY, 0, frontY);
    floorShade.setColorAt(0, scaled(pal::kFloorBack, factor));
    floorShade.setColorAt(1, scaled(pal::kFloorFront, factor));
    painter->setBrush(floorShade);
    painter->drawPolygon(floor, Qt::OddEvenFill);

    // A quarter of the wall's height, at least 12 pixels: backY 171 gives 42, while backY 31 gives
    // 12 instead of 7.
    const int s = std::max(12, backY / 4);
    QLinearGradient topShadow(0, 0, 0, s);
    topShadow.setColorAt(0, scaled(pal::kTopShadow, factor));
    topShadow.setColorAt(1, scaled(pal::kShadowEnd, factor));
    painter->fillRect(QRect(0, 0, w, s), topShadow);

    shadeInnerEdge(painter, 42, +1, backY, factor);
    shadeInnerEdge(painter, w - 42, -1, backY, factor);

    // The counterpart of shadeInnerEdge on the panels' side: the shadow is darkest where panel
    // meets wall and fades outwards, from 42 to 24 on the left and, at width 400, from 358 to 376
    // on the right.
    for (const auto& [panel, inner] : {std::pair{leftPanel, 42}, std::pair{rightPanel, w - 42}}) {
        const int outer = inner == 42 ? 24 : w - 24;
        painter->save();
        painter->setClipPath(polygonPath(panel));
        QLinearGradient edge(inner, 0, outer, 0);
        edge.setColorAt(0, scaled(pal::kInnerEdgeShadow, factor));
        edge.setColorAt(1, scaled(pal::kShadowEnd, factor));
        painter->fillRect(QRect(std::min(inner, outer), 0, 18, backY), edge);
        painter->restore();
    }

    QLinearGradient wallFoot(0, backY - 8, 0, backY);
    wallFoot.setColorAt(0, scaled(pal::kShadowEnd, factor));
    wallFoot.setColorAt(1, scaled(pal::kFloorShadow, factor));
    // The width leaves out both 42 pixel panels, so only the back wall darkens towards the floor.
    painter->fillRect(QRect(42, backY - 8, w - 84, 8), wallFoot);

    // The board's front takes the last 5 rows, frontY to bottom inclusive; its dark top line is
    // drawn afterwards to stay visible.
    painter->fillRect(QRect(0, frontY, w, bottom - frontY + 1), scaled(pal::kBoardFront, factor));
    painter->fillRect(QRect(0, frontY, w, 1), scaled(pal::kBoardEdge, factor));
    painter->restore();
}

void ShelfView::paintEvent(QPaintEvent* event) {
    const QSize size = viewport()->size();
    if (size.width() > 0 && size.height() > 0) {
        // This painter must end with the block, because the base class opens its own on the same
        // viewport. The geometry comes from the full viewport, not the event's region, so partial
        // repaints line up.
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        if (surface_ == ShelfNone) {
            painter.fillRect(viewport()->rect(), shelfpalette::kSurfaceNone);
        } else {
            paintSurface(&painter, viewport()->rect());
            paintBookcase(&painter, size, surface_, surfacePixmap(surface_));
        }
    }
    QListView::paintEvent(event);
}

} // namespace vesk
