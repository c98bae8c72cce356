/*
 * Paints one preset cell and turns raw mouse events into click and drag signals. A left press
 * emits clicked and arms pressed_; movement past the platform's drag distance disarms it and emits
 * dragBegan, after which left-button moves emit dragMoved and the release emits dragEnded. The
 * setters here store a value and ask for a repaint, and paintEvent reads that state back, drawing
 * in layers from the dark ground up to the drop bar.
 */
#include "ui/panels/lasso_preset_tile.h"

#include "ui/widgets/favourite_star.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <cstdlib>

namespace vesk {

// The flow gives a tile its whole cell; below 98 x 62 the preview and name no longer fit.
LassoPresetTile::LassoPresetTile(QWidget* parent) : QWidget(parent) {
    setMinimumSize(98, 62);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setContextMenuPolicy(Qt::CustomContextMenu);
}

void LassoPresetTile::setName(const QString& name) {
    name_ = name;
    setToolTip(name);
    update();
}

void LassoPresetTile::setFavourite(bool on) {
    if (favourite_ != on) {
        favourite_ = on;
        update();
    }
}

void LassoPresetTile::setSelected(bool on) {
    if (selected_ != on) {
        selected_ = on;
        update();
    }
}

void LassoPresetTile::setCapturesColours(bool on) {
    if (captureColours_ != on) {
        captureColours_ = on;
        update();
    }
}

void LassoPresetTile::setDropSide(int side) {
    if (dropSide_ != side) {
        dropSide_ = side;
        update();
    }
}

// The preset is chosen on the press itself, so a drag always carries the current preset.
void LassoPresetTile::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressPos_ = event->globalPosition().toPoint();
        pressed_ = true;
        emit clicked(index_);
    }
    QWidget::mousePressEvent(event);
}

void LassoPresetTile::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) {
        const QPoint global = event->globalPosition().toPoint();
        if (pressed_) {
            const QPoint d = global - pressPos_;
            // The distance is the sum of both axes: with a start distance of 10, a move of 6
            // across and 4 down begins a drag.
            if (std::abs(d.x()) + std::abs(d.y()) >= QApplication::startDragDistance()) {
                pressed_ = false;
                emit dragBegan(index_);
            }
        }
        // Tested again rather than in an else, so the move that begins the drag also reports its
        // position right after dragBegan.
        if (!pressed_)
            emit dragMoved(global);
    }
    QWidget::mouseMoveEvent(event);
}

void LassoPresetTile::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // pressed_ still set means the pointer stayed within the drag distance; the press was
        // already reported as a click, so no drag end is sent.
        if (!pressed_)
            emit dragEnded(event->globalPosition().toPoint());
        pressed_ = false;
    }
    QWidget::mouseReleaseEvent(event);
}

void LassoPresetTile::enterEvent(QEnterEvent* event) {
    // Hover is not stored: paintEvent asks underMouse(), so entering and leaving need only a
    // repaint.
    update();
    QWidget::enterEvent(event);
}

void LassoPresetTile::leaveEvent(QEvent* event) {
    update();
    QWidget::leaveEvent(event);
}

void LassoPresetTile::paintEvent(QPaintEvent*) {
    const int w = width();
    const int h = height();
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.fillRect(rect(), QColor(28, 28, 28));
    if (!preview_.isNull())
        painter.drawImage(QRect(0, 0, w, h - 4), preview_);
    if (favourite_)
        ui::drawFavouriteStar(painter, QRectF(w - 13, 3, 10, 10));
    if (captureColours_) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(QColor(230, 200, 90), 1.4));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(4, 4, 8, 8));
        painter.setRenderHint(QPainter::Antialiasing, false);
    }

    QFont font = painter.font();
    font.setPointSize(7);
    painter.setFont(font);
    const QRect textRect(2, h - 12, w - 4, 11);
    const QString text = QFontMetrics(font).elidedText(name_, Qt::ElideRight, w - 4);
    // The name is drawn twice, first dark and one pixel down and right, so the white text keeps an
    // edge over a light preview.
    painter.setPen(QColor(0, 0, 0, 200));
    painter.drawText(textRect.translated(1, 1), Qt::AlignHCenter | Qt::AlignBottom, text);
    painter.setPen(Qt::white);
    painter.drawText(textRect, Qt::AlignHCenter | Qt::AlignBottom, text);

    if (selected_ || underMouse()) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setOpacity(selected_ ? 1.0 : 0.6);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::white, 1));
        // A one-pixel outline covers one pixel more than its rectangle's size, hence w - 1: at a
        // width of 98 it spans columns 0 to 97, and the inner one 1 to 96.
        painter.drawRect(QRect(0, 0, w - 1, h - 1));
        painter.setPen(QPen(QColor(234, 148, 40), 1));
        painter.drawRect(QRect(1, 1, w - 3, h - 3));
        painter.restore();
    }
    if (dropSide_ == 0 || dropSide_ == 1) {
        const int x = dropSide_ == 0 ? 1 : w - 1;
        painter.setPen(QPen(QColor(120, 170, 255), 3));
        painter.drawLine(QPoint(x, 1), QPoint(x, h - 2));
    }
}

} // namespace vesk
