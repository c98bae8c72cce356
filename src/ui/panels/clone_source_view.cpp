/*
 * Draws the clone sample with its marker and turns clicks back into sample pixels. The setters
 * store a value and ask for a repaint; paintEvent works out where the sample lies and records it
 * in drawnRect_. mousePressEvent reverses that same mapping, so a click refers to what was last
 * painted.
 */
#include "ui/panels/clone_source_view.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vesk {

CloneSourceView::CloneSourceView(QWidget* parent) : QWidget(parent) {
    setMinimumSize(140, 140);
    setCursor(Qt::CrossCursor);
}

// The panel polls these while the program runs: a repaint that shows nothing new still makes
// the window compose itself again, which on a software rasteriser costs as much as a canvas
// frame, so an unchanged sample or marker asks for none.
void CloneSourceView::setImage(const QImage& image) {
    // The cache key settles the cheap case of a shared image; the pixel comparison catches an
    // equal image that was built anew.
    if (image.cacheKey() == image_.cacheKey() || image == image_)
        return;
    image_ = image;
    update();
}

void CloneSourceView::setOverlay(const CloneSourceOverlay& overlay) {
    if (overlay == overlay_)
        return;
    overlay_ = overlay;
    update();
}

void CloneSourceView::setChequer(bool on) {
    chequer_ = on;
    update();
}

void CloneSourceView::setActualSize(bool on) {
    actualSize_ = on;
    update();
}

void CloneSourceView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0x19, 0x19, 0x19));
    if (image_.isNull()) {
        // Clears the old area, so drawnRect does not report a sample that is gone.
        drawnRect_ = QRect();
        p.setPen(QColor(0x96, 0x96, 0x96));
        p.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap,
                   tr("No clone source\nAlt-click the canvas to set one"));
        return;
    }

    const QSize drawn = actualSize_ ? image_.size() : image_.size().scaled(size(), Qt::KeepAspectRatio);
    // Integer centring, so the sample sits on whole pixels and clicks map back exactly.
    const int left = (width() - 1) / 2 - (drawn.width() - 1) / 2;
    // With a view height of 300 and a drawn height of 150 this is 149 - 74 = 75. A sample taller
    // than the view gets a negative top and is cut off at both ends.
    const int top = (height() - 1) / 2 - (drawn.height() - 1) / 2;
    drawnRect_ = QRect(QPoint(left, top), drawn);

    if (chequer_) {
        p.save();
        p.setClipRect(drawnRect_);
        // The tiles may overshoot: a height of 150 takes 19 rows, or 152 pixels, and the clip cuts
        // the last two.
        for (int row = 0; row * 8 < drawn.height(); ++row)
            for (int col = 0; col * 8 < drawn.width(); ++col)
                p.fillRect(left + col * 8, top + row * 8, 8, 8,
                           (row + col) % 2 == 0 ? QColor(0x69, 0x69, 0x69) : QColor(0x46, 0x46, 0x46));
        p.restore();
    } else {
        p.fillRect(drawnRect_, QColor(0x28, 0x28, 0x28));
    }
    p.drawImage(drawnRect_, image_);
    p.setPen(QColor(0x5a, 0x5a, 0x5a));
    p.setBrush(Qt::NoBrush);
    // A one pixel outline reaches one pixel past the rectangle's width and height, so this frame
    // lies just outside the sample and hides none of it.
    p.drawRect(drawnRect_.adjusted(-1, -1, 0, 0));

    if (!overlay_.valid)
        return;
    p.setRenderHint(QPainter::Antialiasing);
    if (overlay_.wholeSample) {
        p.setPen(QPen(QColor(0, 180, 255, 200), 2));
        p.drawRect(QRectF(drawnRect_).adjusted(1, 1, -1, -1));
        return;
    }
    const int imageWidth = image_.width() < 2 ? 1 : image_.width();
    // One factor serves both axes, as the proportions are kept. A sample 200 pixels wide drawn at
    // 300 gives 1.5, so a radius of 20 becomes 30.
    const double scale = double(drawn.width()) / imageWidth;
    const QPointF centre(left + overlay_.x * scale, top + overlay_.y * scale);
    // The lower limit keeps a tiny brush visible.
    const double r = std::max(double(overlay_.radius) * scale, 1.5);
    // The wider dark ring goes first and leaves an edge around the blue one, which then stands out
    // on bright samples.
    p.setPen(QPen(QColor(0, 0, 0, 160), 3));
    p.drawEllipse(centre, r, r);
    const QPen thin(QColor(0, 180, 255, 220), 1.5);
    p.setPen(thin);
    p.drawEllipse(centre, r, r);
    p.drawLine(centre - QPointF(4, 0), centre + QPointF(4, 0));
    p.drawLine(centre - QPointF(0, 4), centre + QPointF(0, 4));
}

void CloneSourceView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pickAt || image_.isNull() || drawnRect_.isEmpty())
        return;
    const QPointF pos = event->position();
    // Floors instead of truncating, as a position of -0.5 would otherwise become 0 and could count
    // as inside.
    if (!drawnRect_.contains(QPoint(int(std::floor(pos.x())), int(std::floor(pos.y())))))
        return;
    // Undoes the scaling: with left 50 and 200 sample pixels drawn over 300, a click at 125 gives
    // 75 * 200 / 300 = 50. The fraction is kept.
    const float x = float((pos.x() - drawnRect_.left()) * image_.width() / drawnRect_.width());
    const float y = float((pos.y() - drawnRect_.top()) * image_.height() / drawnRect_.height());
    pickAt(x, y);
}

} // namespace vesk
