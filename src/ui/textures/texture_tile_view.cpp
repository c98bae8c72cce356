/*
 * Shows a texture once or as repeated tiles and turns mouse input into pan, zoom and a crop
 * rectangle. fitScale derives the scale from widget size, image size and zoom, imageRect adds the
 * pan, and painting, hit testing and crop dragging all work from that rectangle. A left press in
 * the single view picks a drag mode and stores the starting state, moves are applied to that
 * stored state, and the release settles the result. The scaled tile is cached, so code that
 * changes the preview, zoom or widget size drops it.
 */
#include "ui/textures/texture_tile_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

constexpr float kMinZoom = 0.1f;
constexpr float kMaxZoom = 10.0f;
constexpr double kHandleReach = 9.0; // pixels from a corner that still grab it
constexpr int kMinCropSide = 2;

} // namespace

TextureTileView::TextureTileView(QWidget* parent) : QWidget(parent) {
    setMinimumSize(260, 260);
    setMouseTracking(true); // the cursor follows the crop handles without a button held
    setCursor(Qt::CrossCursor);
}

TextureTileView::~TextureTileView() = default;

bool TextureTileView::hasTexture() const {
    return !previewPixmap_.isNull() && imageSize_.width() > 0 && imageSize_.height() > 0;
}

void TextureTileView::setPreview(const QPixmap& preview, QSize imageSize) {
    previewPixmap_ = preview;
    imageSize_ = imageSize;
    // paintTiles only compares sizes, so a new preview shown at the same tile size would otherwise
    // leave the old picture on screen.
    tileCache_ = QPixmap();
    // This test needs the new imageSize_, so it must follow the assignment. An empty crop is
    // skipped to avoid a needless cropChanged.
    if (!cropRect_.isEmpty() && !QRect(QPoint(0, 0), imageSize_).contains(cropRect_))
        clearCrop();
    update();
}

void TextureTileView::setTiled(bool on) {
    tiled_ = on;
    // The two modes fit the texture differently, so a zoom and pan from one would not suit the
    // other. This also runs, and emits zoomChanged, when the mode is unchanged.
    resetView();
    setCursor(tiled_ ? Qt::OpenHandCursor : Qt::CrossCursor);
    update();
}

void TextureTileView::setShowGuide(bool on) {
    showGuide_ = on;
    update();
}

void TextureTileView::setGuideColour(const QColor& colour) {
    guideColour_ = colour;
    update();
}

void TextureTileView::setGuideDifference(bool on) {
    guideDifference_ = on;
    update();
}

void TextureTileView::resetView() {
    zoom_ = 1.0f;
    pan_ = QPointF();
    tileCache_ = QPixmap();
    update();
    emit zoomChanged(100);
}

void TextureTileView::setZoomAt(QPointF anchor, float target) {
    const float zoom = std::clamp(target, kMinZoom, kMaxZoom);
    // Exact comparison works because zoom_ holds an already clamped value: at 10, a request for 12
    // clamps to 10 and returns without a repaint or signal.
    if (zoom == zoom_ || previewPixmap_.isNull() || imageSize_.width() < 1 || imageSize_.height() < 1)
        return;
    // The old rectangle and scale must be read before zoom_ changes, as both depend on it.
    const QRectF r0 = imageRect();
    const double s0 = fitScale();
    // In the single view the 16 pixels of margin make the scale zero or negative in a very small
    // widget, and s0 is a divisor below.
    if (s0 <= 0.0)
        return;
    zoom_ = zoom;
    const double s1 = fitScale();
    // (anchor - left) / s0 is the texture point under the anchor; the rest solves imageRect's
    // formula for the pan that keeps it there. With a 300-pixel widget, a 100-pixel texture, no
    // pan, s0 = 1 and s1 = 2, the old left edge is 100. An anchor at 120 is over texture x 20, and
    // the pan becomes 120 - 40 - 150 + 100 = 30. The new left edge is then 80, and 80 + 20 * 2 is
    // 120 again.
    pan_.setX(anchor.x() - (anchor.x() - r0.left()) / s0 * s1 - width() / 2.0 +
              imageSize_.width() * s1 / 2.0);
    pan_.setY(anchor.y() - (anchor.y() - r0.top()) / s0 * s1 - height() / 2.0 +
              imageSize_.height() * s1 / 2.0);
    tileCache_ = QPixmap();
    update();
    emit zoomChanged(int(std::lroundf(zoom_ * 100.0f)));
}

void TextureTileView::clearCrop() {
    cropRect_ = QRect();
    update();
    emit cropChanged(cropRect_);
}

void TextureTileView::setCropRect(const QRect& rect) {
    cropRect_ = rect;
    update();
    emit cropChanged(cropRect_);
}

// The smaller of the two ratios wins, so the whole block or picture fits at zoom 1. For a 100 x
// 200 texture in a 600 x 600 widget, tiled gives min(1, 2) = 1 and single gives min(2.92, 5.84) =
// 2.92.
double TextureTileView::fitScale() const {
    if (!hasTexture())
        return zoom_;
    const double tw = imageSize_.width(), th = imageSize_.height();
    if (tiled_) // a block of 3 x 3 tiles
        return std::min(height() / (3.0 * th), width() / (3.0 * tw)) * zoom_;
    return std::min((height() - 16) / th, (width() - 16) / tw) * zoom_; // an 8-pixel margin
}

QRectF TextureTileView::imageRect() const {
    if (!hasTexture())
        return QRectF();
    const double s = fitScale();
    const double w = imageSize_.width() * s, h = imageSize_.height() * s;
    return QRectF(width() / 2.0 - w / 2.0 + pan_.x(), height() / 2.0 - h / 2.0 + pan_.y(), w, h);
}

// Takes its scales from r, so the crop lines up with whichever rectangle the caller paints or
// tests. It divides by the image size, so callers must rule out a zero size first.
QRectF TextureTileView::cropOnScreen(const QRectF& r) const {
    const double sx = r.width() / imageSize_.width(), sy = r.height() / imageSize_.height();
    return QRectF(cropRect_.left() * sx + r.left(), cropRect_.top() * sy + r.top(), cropRect_.width() * sx,
                  cropRect_.height() * sy);
}

// Corners are tested before the inside, so a press near a corner resizes rather than moves. On a
// crop so small that the handle areas overlap, the first match in the order below wins.
int TextureTileView::hitTest(QPointF position, const QRectF& r) const {
    if (imageSize_.width() < 1 || imageSize_.height() < 1)
        return 0;
    const QRectF c = cropOnScreen(r);
    const auto near = [&](double x, double y) {
        return std::abs(position.x() - x) <= kHandleReach && std::abs(position.y() - y) <= kHandleReach;
    };
    const double left = c.left(), top = c.top(), right = c.left() + c.width(), bottom = c.top() + c.height();
    if (near(left, top))
        return 2;
    if (near(right, top))
        return 3;
    if (near(left, bottom))
        return 4;
    if (near(right, bottom))
        return 5;
    return c.contains(position) ? 1 : 0;
}

QPoint TextureTileView::texturePixel(QPointF position, const QRectF& r) const {
    const int tw = imageSize_.width(), th = imageSize_.height();
    // Needs a non-empty r, which the mouse handlers check beforehand. With a 50-pixel texture
    // drawn 200 wide from x 100, position 150 gives 12.5, cut to pixel 12. Positions outside the
    // picture end on its border pixels, so a drag can leave the widget.
    const int px = int(tw / r.width() * (position.x() - r.left()));
    const int py = int(th / r.height() * (position.y() - r.top()));
    return QPoint(std::clamp(px, 0, tw - 1), std::clamp(py, 0, th - 1));
}

void TextureTileView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton || (event->button() == Qt::LeftButton && tiled_)) {
        panning_ = true;
        panLast_ = event->position();
        setCursor(Qt::ClosedHandCursor);
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton && !tiled_) {
        const QRectF r = imageRect();
        if (r.isEmpty())
            return;
        // Without a crop, hitTest would still find handles around the null rectangle, so it is
        // asked only when a crop exists.
        int mode = hasCrop() ? hitTest(event->position(), r) : 0;
        const QPoint p = texturePixel(event->position(), r);
        cropDragStart_ = p;
        // Drags are worked out from the rectangle at the press, not from the previous move, so
        // clamping at an edge leaves no lasting shift when the pointer comes back.
        cropAtPress_ = cropRect_;
        if (mode == 0) {
            // A new rectangle grows from the pressed pixel by its bottom-right corner.
            cropRect_ = QRect(p.x(), p.y(), 0, 0);
            // dragCrop starts from cropAtPress_, so it has to hold the new rectangle instead of
            // the replaced one.
            cropAtPress_ = cropRect_;
            mode = 5;
        }
        cropDragMode_ = mode;
        cropDragging_ = true;
        update();
        return;
    }
    QWidget::mousePressEvent(event);
}

void TextureTileView::dragCrop(QPointF position, bool square) {
    const QPoint p = texturePixel(position, imageRect());
    const int tw = imageSize_.width(), th = imageSize_.height();
    QRect c = cropAtPress_;
    switch (cropDragMode_) {
    case 1: {
        // Moves by the pointer's offset from the press and keeps the size. In a texture 100 wide,
        // a crop at 40 with width 30 dragged 50 to the right would start at 90 and stops at 70.
        // The inner max keeps the upper bound from falling below 0, which std::clamp requires.
        const int left = std::clamp(c.left() + p.x() - cropDragStart_.x(), 0, std::max(0, tw - c.width()));
        const int top = std::clamp(c.top() + p.y() - cropDragStart_.y(), 0, std::max(0, th - c.height()));
        c.moveTo(left, top);
        break;
    }
    case 2:
        c.setTopLeft(p);
        break;
    case 3:
        c.setTopRight(p);
        break;
    case 4:
        c.setBottomLeft(p);
        break;
    case 5:
        c.setBottomRight(p);
        break;
    default:
        return;
    }
    // A drag to the left or upwards covers neither the pressed nor the current column or row.
    c = c.normalized();
    if (square && cropDragMode_ >= 2) {
        const int side = std::max(c.width(), c.height());
        // QRect's right and bottom are inclusive, hence the - 1: a side of 10 from column 5 ends
        // at 14.
        c.setRight(c.left() + side - 1);
        c.setBottom(c.top() + side - 1);
    }
    // Whatever the mode or Shift did, the stored crop stays within the texture.
    cropRect_ = c.intersected(QRect(QPoint(0, 0), imageSize_));
    update();
    emit cropChanged(cropRect_);
}

void TextureTileView::updateHoverCursor(QPointF position) {
    Qt::CursorShape shape = Qt::CrossCursor;
    if (hasCrop()) {
        switch (hitTest(position, imageRect())) {
        case 1:
            shape = Qt::SizeAllCursor;
            break;
        // Opposite corners lie on the same diagonal, so 2 and 5 share one resize cursor and 3 and
        // 4 the other.
        case 2:
        case 5:
            shape = Qt::SizeFDiagCursor;
            break;
        case 3:
        case 4:
            shape = Qt::SizeBDiagCursor;
            break;
        default:
            break;
        }
    }
    setCursor(shape);
}

void TextureTileView::mouseMoveEvent(QMouseEvent* event) {
    // Panning is tested first, so a middle-button pan takes precedence over a crop drag in
    // progress.
    if (panning_) {
        pan_ += event->position() - panLast_;
        panLast_ = event->position();
        update();
        return;
    }
    // The empty check also protects texturePixel from dividing by a zero width or height.
    if (tiled_ || imageRect().isEmpty()) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    if (cropDragging_)
        dragCrop(event->position(), event->modifiers().testFlag(Qt::ShiftModifier));
    else
        updateHoverCursor(event->position());
}

void TextureTileView::mouseReleaseEvent(QMouseEvent* event) {
    if (panning_) {
        panning_ = false;
        setCursor(tiled_ ? Qt::OpenHandCursor : Qt::CrossCursor);
    }
    if (cropDragging_) {
        cropDragging_ = false;
        // A press outside the crop with no movement leaves a 0 x 0 rectangle, so a plain click
        // there removes the crop.
        if (cropRect_.width() < kMinCropSide || cropRect_.height() < kMinCropSide)
            cropRect_ = QRect();
        update();
        emit cropChanged(cropRect_);
    }
    QWidget::mouseReleaseEvent(event);
}

void TextureTileView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton) {
        resetView();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void TextureTileView::wheelEvent(QWheelEvent* event) {
    const int dy = event->angleDelta().y();
    // A purely horizontal scroll has dy 0 and is left to the base class.
    if (previewPixmap_.isNull() || dy == 0) {
        QWidget::wheelEvent(event);
        return;
    }
    // One standard notch (120) zooms by about 1.197.
    setZoomAt(event->position(), float(zoom_ * std::pow(1.0015, dy)));
    event->accept();
}

void TextureTileView::resizeEvent(QResizeEvent* event) {
    tileCache_ = QPixmap(); // the tile size follows the widget size
    QWidget::resizeEvent(event);
}

void TextureTileView::fillChecker(QPainter& painter, const QRectF& target) {
    if (checkerTile_.isNull()) {
        checkerTile_ = QPixmap(16, 16);
        checkerTile_.fill(QColor(0x46, 0x46, 0x46));
        // This painter must be gone before the tile is drawn below; the end of the block destroys
        // it.
        QPainter p(&checkerTile_);
        p.fillRect(0, 0, 8, 8, QColor(0x5f, 0x5f, 0x5f));
        p.fillRect(8, 8, 8, 8, QColor(0x5f, 0x5f, 0x5f));
    }
    painter.save();
    painter.setClipRect(target);
    painter.drawTiledPixmap(target, checkerTile_, QPointF(0, 0));
    painter.restore();
}

void TextureTileView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0x18, 0x18, 0x18));
    if (!hasTexture())
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (tiled_) {
        paintTiles(p);
        return;
    }
    const QRectF r = imageRect();
    fillChecker(p, r);
    // The whole preview is stretched to r whatever its own resolution, so it matches crop
    // coordinates given in full-size texture pixels.
    p.drawPixmap(r, previewPixmap_, QRectF(previewPixmap_.rect()));
    QPen frame(QColor(0x5a, 0x5a, 0x5a), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    p.setPen(frame);
    p.setBrush(Qt::NoBrush);
    // Half a pixel outwards puts the one-pixel frame around the picture instead of over its edge.
    p.drawRect(r.adjusted(-0.5, -0.5, 0.5, 0.5));
    if (hasCrop())
        paintCropOverlay(p, r);
}

void TextureTileView::paintTiles(QPainter& p) {
    const QRectF r = imageRect();
    // Whole-pixel tiles can be repeated without resampling. The minimum of 2 keeps the scaling and
    // the modulo below away from zero.
    const int tw = std::max(2, int(std::lround(r.width())));
    const int th = std::max(2, int(std::lround(r.height())));
    // Panning changes only the offset, so the smooth scaling is not repeated for it.
    if (tileCache_.isNull() || tileCache_.size() != QSize(tw, th))
        tileCache_ = previewPixmap_.scaled(tw, th, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    fillChecker(p, QRectF(rect()));
    // One tile's top-left corner at the rounded corner of the image rectangle.
    const int ox = int(std::lround(r.left())), oy = int(std::lround(r.top()));
    // In C++ the remainder takes the sign of the left operand, so adding the tile size and
    // reducing again brings it into 0..tw - 1. With tw = 100 and ox = -30 it is 70 and the offset
    // -70, which wraps to tile column 30 at the widget's left edge.
    const QPointF offset(-((tw + ox % tw) % tw), -((th + oy % th) % th));
    p.drawTiledPixmap(QRectF(rect()), tileCache_, offset);
    if (showGuide_)
        paintGuides(p, r);
}

void TextureTileView::paintGuides(QPainter& p, const QRectF& r) {
    // Lines this close together would hide the texture, and the loops below step by the tile size,
    // so it must not be zero.
    if (r.width() < 4 || r.height() < 4)
        return;
    p.save();
    QPen pen(guideDifference_ ? QColor(Qt::white) : guideColour_, 1, Qt::SolidLine, Qt::SquareCap,
             Qt::BevelJoin);
    pen.setCosmetic(true);
    p.setPen(pen);
    // White in this mode turns each colour channel below into 255 minus its value.
    if (guideDifference_)
        p.setCompositionMode(QPainter::CompositionMode_Difference);
    // Starts at the last tile edge at or before the widget's left side. With left 130 and width
    // 100, floor(-1.3) is -2, so x runs -70, 30, 130 and on.
    for (double x = std::floor(-r.left() / r.width()) * r.width() + r.left(); x <= width(); x += r.width()) {
        // The added half centres the one-pixel line on a pixel column.
        const double lx = std::round(x) + 0.5;
        p.drawLine(QPointF(lx, 0), QPointF(lx, height()));
    }
    for (double y = std::floor(-r.top() / r.height()) * r.height() + r.top(); y <= height();
         y += r.height()) {
        const double ly = std::round(y) + 0.5;
        p.drawLine(QPointF(0, ly), QPointF(width(), ly));
    }
    p.restore();
}

void TextureTileView::paintCropOverlay(QPainter& p, const QRectF& r) {
    const QRectF c = cropOnScreen(r);
    p.save();
    // One fill of the picture less the crop, so no edge is darkened twice.
    QPainterPath outside;
    outside.setFillRule(Qt::OddEvenFill);
    outside.addRect(r);
    // Under the odd-even rule a part of the crop outside r would be filled too, so the crop is cut
    // to r first.
    outside.addRect(c.intersected(r));
    p.fillPath(outside, QColor(0, 0, 0, 130));
    p.setBrush(Qt::NoBrush);
    // A wide dark line beneath white dashes keeps the border visible on both light and dark
    // textures.
    p.setPen(QPen(QColor(0, 0, 0, 180), 3));
    p.drawRect(c);
    p.setPen(QPen(QColor(Qt::white), 1, Qt::DashLine));
    p.drawRect(c);
    p.setPen(QPen(QColor(0x14, 0x14, 0x14), 1));
    p.setBrush(QColor(0xf0, 0xf0, 0xf0));
    // The handles are drawn 8 x 8, but hitTest accepts 9 pixels each way from the corner, so they
    // can be grabbed slightly outside their squares.
    for (const QPointF corner : {c.topLeft(), QPointF(c.left() + c.width(), c.top()),
                                 QPointF(c.left(), c.top() + c.height()), c.bottomRight()})
        p.drawRect(QRectF(corner.x() - 4, corner.y() - 4, 8, 8));
    p.restore();
}

} // namespace vesk
