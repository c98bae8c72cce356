/*
 * Draws the fitted picture with the camera frame on top and turns left presses and drags into
 * canvas points sent out through panRequested. The setters store state and schedule a repaint.
 * Both paintEvent and panTo call computeFitRect before they use the fitted rectangle, and
 * paintingRect then narrows it to the painting's part when the picture is split. Drawing and
 * panning are inverse mappings over the same rectangles and the same flip condition, so a change
 * to one needs the matching change in the other.
 */
#include "ui/panels/navigator_thumbnail.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vesk {

NavigatorThumbnail::NavigatorThumbnail(QWidget* parent) : QWidget(parent) {
    // Moves now arrive with no button held too, which is why mouseMoveEvent has to check
    // dragging_.
    setMouseTracking(true);
}

void NavigatorThumbnail::setImage(const QImage& image) {
    image_ = image;
    update();
}

void NavigatorThumbnail::setCanvasSize(int width, int height) {
    canvasWidth_ = width;
    canvasHeight_ = height;
    update();
}

void NavigatorThumbnail::setCamera(float x, float y, float width, float height) {
    cameraX_ = x;
    cameraY_ = y;
    cameraWidth_ = width;
    cameraHeight_ = height;
    update();
}

void NavigatorThumbnail::setSideBySide(bool on, int paintingWidth, int paintingHeight) {
    sideBySide_ = on;
    paintingWidth_ = paintingWidth;
    paintingHeight_ = paintingHeight;
    update();
}

void NavigatorThumbnail::setRoundCanvas(bool round) {
    roundCanvas_ = round;
    update();
}

void NavigatorThumbnail::setMirrored(bool mirrored) {
    if (mirrored == mirrored_)
        return;
    // The state is kept even while flipping is off, so turning the option on later shows the right
    // picture at once.
    mirrored_ = mirrored;
    if (flipWhenMirrored_)
        update();
}

void NavigatorThumbnail::setFlipWhenMirrored(bool on) {
    if (on == flipWhenMirrored_)
        return;
    flipWhenMirrored_ = on;
    if (mirrored_)
        update();
}

void NavigatorThumbnail::setCameraBorder(const QColor& colour, int width, bool visible) {
    if (colour == borderColour_ && width == borderWidth_ && visible == showBorder_)
        return;
    borderColour_ = colour;
    borderWidth_ = width;
    showBorder_ = visible;
    update();
}

// A null picture leaves the previous rectangle in place. The 4 pixels are 2 on each side: a 200 x
// 100 picture in a 104 x 104 widget is drawn 100 x 50 at (2, 27). A widget smaller than the margin
// gives a negative width and height together, which callers test for.
void NavigatorThumbnail::computeFitRect() {
    if (image_.isNull())
        return;
    const double aspect = double(image_.width()) / double(image_.height());
    const double w = width();
    const double h = height();
    double drawnW = 0;
    double drawnH = 0;
    if (aspect > w / h) {
        drawnW = w - 4;
        drawnH = drawnW / aspect;
    } else {
        drawnH = h - 4;
        drawnW = drawnH * aspect;
    }
    fitRect_ = QRectF((w - drawnW) / 2, (h - drawnH) / 2, drawnW, drawnH);
}

// Relies on a current fitRect_. The painting takes the same share of the fitted rectangle as of
// the picture: 200 of 402 picture pixels in a rectangle 201 wide give 100.
QRectF NavigatorThumbnail::paintingRect() const {
    if (!sideBySide_ || image_.isNull())
        return fitRect_;
    return QRectF(fitRect_.topLeft(), QSizeF(double(paintingWidth_) / image_.width() * fitRect_.width(),
                                             double(paintingHeight_) / image_.height() * fitRect_.height()));
}

// Scales the offset inside the painting up to canvas pixels. With the painting 100 wide from x = 2
// and a canvas 1000 wide, position 27 gives 250, or 750 when the picture is flipped.
void NavigatorThumbnail::panTo(const QPointF& position) {
    computeFitRect();
    const QRectF r = paintingRect();
    if (r.width() <= 0 || canvasWidth_ <= 0)
        return;
    float x = float(canvasWidth_ / r.width() * (position.x() - r.x()));
    float y = float(canvasHeight_ / r.height() * (position.y() - r.y()));
    // Clamping turns a press on the heat map half into a point on the painting's nearest edge. A
    // single picture is not clamped, so a drag past its edge asks for a point outside the canvas.
    if (sideBySide_) {
        x = std::clamp(x, 0.0f, float(canvasWidth_));
        y = std::clamp(y, 0.0f, float(canvasHeight_));
    } else if (flipWhenMirrored_ && mirrored_) {
        // The picture is drawn flipped, so its left edge is the canvas's right edge.
        x = float(canvasWidth_) - x;
    }
    emit panRequested(x, y);
}

void NavigatorThumbnail::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(rect(), QColor(40, 40, 40));
    if (image_.isNull())
        return;

    // Recomputed on each paint, since a resize changes the fit without going through a setter.
    computeFitRect();
    const QRectF target = fitRect_;
    // A split picture is never flipped: its halves would trade places.
    if (mirrored_ && flipWhenMirrored_ && !sideBySide_) {
        // Mirrors about the picture's centre line, so x becomes 2 * cx - x. The transform stays on
        // for the rest of the paint, so the camera below is worked out in unflipped coordinates
        // and still lands on the right spot.
        const qreal cx = target.center().x();
        p.translate(cx, 0);
        p.scale(-1, 1);
        p.translate(-cx, 0);
    }

    if (!roundCanvas_) {
        p.drawImage(target, image_);
    } else {
        // The disc is cut out of a picture of its own, so the corners keep the panel's colour
        // instead of showing whatever the painting has there.
        const QRect aligned = target.toAlignedRect();
        if (!aligned.isEmpty()) {
            QImage disc(aligned.size(), QImage::Format_ARGB32_Premultiplied);
            disc.fill(Qt::transparent);
            QPainter dp(&disc);
            dp.setRenderHint(QPainter::SmoothPixmapTransform);
            dp.drawImage(QRectF(disc.rect()), image_);
            dp.setRenderHint(QPainter::Antialiasing);
            // This mode erases the destination by the source's alpha, so the brush only has to be
            // opaque and the image needs an alpha channel.
            dp.setCompositionMode(QPainter::CompositionMode_DestinationOut);
            dp.setPen(Qt::NoPen);
            dp.setBrush(Qt::black);
            QPainterPath outside;
            // With the odd-even rule the ellipse is a hole in the rectangle, so only the corners
            // are filled and thereby erased.
            outside.setFillRule(Qt::OddEvenFill);
            outside.addRect(QRectF(disc.rect()));
            outside.addEllipse(QRectF(disc.rect()).adjusted(2.5, 2.5, -2.5, -2.5));
            dp.drawPath(outside);
            dp.end();
            p.drawImage(aligned.topLeft(), disc);
        }
    }

    p.setPen(QPen(QColor(80, 80, 80), 1));
    p.setBrush(Qt::NoBrush);
    if (roundCanvas_)
        p.drawEllipse(target);
    else
        p.drawRect(target);

    if (!showBorder_ || canvasWidth_ <= 0 || canvasHeight_ <= 0 || cameraWidth_ <= 0 || cameraHeight_ <= 0)
        return;
    const QRectF part = paintingRect();
    if (part.width() <= 0 || part.height() <= 0)
        return;
    const double sx = part.width() / canvasWidth_;
    const double sy = part.height() / canvasHeight_;
    // The intersection frames only the visible part of the canvas when the view reaches past it,
    // and keeps the frame off the heat map half.
    const QRectF camera =
        QRectF(part.x() + cameraX_ * sx, part.y() + cameraY_ * sy, cameraWidth_ * sx, cameraHeight_ * sy)
            .intersected(part);
    if (camera.isEmpty())
        return; // the view shows nothing of the canvas
    // The pen straddles the path, so the inset keeps the whole border inside the camera.
    const double half = borderWidth_ / 2.0;
    QRectF r = camera.adjusted(half, half, -half, -half);
    if (borderWidth_ % 2 == 1 && r.width() > 1 && r.height() > 1) {
        // An odd pen centred on a pixel centre covers whole pixels: crisp rather than smeared.
        const double left = std::round(r.left());
        const double top = std::round(r.top());
        const double right = std::round(r.right());
        const double bottom = std::round(r.bottom());
        // For a 1 pixel pen and a camera from 10.2 to 50.7, the inset gives 10.7 to 50.2, rounding
        // gives 11 to 50, and the path runs from 11.5 to 49.5.
        r = QRectF(left + 0.5, top + 0.5, (right - 0.5) - (left + 0.5), (bottom - 0.5) - (top + 0.5));
    }
    // A camera smaller than the border turns the inset rectangle inside out, so the border is then
    // drawn on the camera's own edge and stays visible.
    if (r.width() <= 0 || r.height() <= 0)
        r = camera;
    p.setPen(QPen(borderColour_, borderWidth_));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
}

void NavigatorThumbnail::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    dragging_ = true;
    panTo(event->position());
}

void NavigatorThumbnail::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_)
        panTo(event->position());
}

void NavigatorThumbnail::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing another button during a left drag does not end it.
    if (event->button() == Qt::LeftButton)
        dragging_ = false;
}

} // namespace vesk
