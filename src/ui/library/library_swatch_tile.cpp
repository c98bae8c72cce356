/*
 * Turns raw mouse events on one swatch into click, drag, menu and double-click signals, and paints
 * the tile. The press handler records the position and modifiers, and the move and release
 * handlers settle from them whether the gesture is a click or a drag. The selected look changes
 * only through setSelected, which emits nothing, so a receiver of clicked can call it without a
 * loop.
 */
#include "ui/library/library_swatch_tile.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>

namespace vesk {

LibrarySwatchTile::LibrarySwatchTile(const QString& key, const QString& name, const QImage& image)
    : key_(key), name_(name), image_(image) {}

LibrarySwatchTile::~LibrarySwatchTile() {
    releaseCursor();
}

// Override cursors form an application-wide stack, so the flag keeps a second call from popping a
// cursor that other code pushed.
void LibrarySwatchTile::releaseCursor() {
    if (cursorOverridden_) {
        cursorOverridden_ = false;
        QApplication::restoreOverrideCursor();
    }
}

void LibrarySwatchTile::setSelected(bool selected) {
    if (selected_ == selected)
        return;
    selected_ = selected;
    update();
}

void LibrarySwatchTile::setImage(const QImage& image) {
    image_ = image;
    update();
}

void LibrarySwatchTile::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    pressPos_ = event->position().toPoint();
    pressMods_ = event->modifiers();
    // A plain press on an unselected tile reports at once, so the receiver can select it before a
    // drag starts.
    if (!selected_ || pressMods_ != Qt::NoModifier)
        emit clicked(key_, pressMods_);
    else
        clickPending_ = true;
    QWidget::mousePressEvent(event);
}

void LibrarySwatchTile::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || (pressMods_ & (Qt::ShiftModifier | Qt::ControlModifier))) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    if (!dragging_) {
        // With a start distance of 10, a move of 6 across and 3 down (9) is still a click, while 6
        // and 4 starts the drag.
        if ((event->position().toPoint() - pressPos_).manhattanLength() < QApplication::startDragDistance()) {
            QWidget::mouseMoveEvent(event);
            return;
        }
        dragging_ = true;
        // The release handler returns from its drag branch before it looks at clickPending_, so a
        // click left pending here would surface on a later release.
        clickPending_ = false;
        QApplication::setOverrideCursor(Qt::ClosedHandCursor);
        cursorOverridden_ = true;
        emit dragStarted();
    }
    emit dragMovedTo(event->globalPosition().toPoint());
}

void LibrarySwatchTile::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (dragging_) {
        dragging_ = false;
        releaseCursor();
        // The receiver may rebuild the grid, and this tile with it.
        QPointer<LibrarySwatchTile> self(this);
        emit dragDroppedAt(key_, event->globalPosition().toPoint());
        if (self)
            emit dragFinished();
        return;
    }
    if (clickPending_) {
        clickPending_ = false;
        if (rect().contains(event->position().toPoint()))
            emit clicked(key_, Qt::NoModifier);
    }
    QWidget::mouseReleaseEvent(event);
}

void LibrarySwatchTile::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit doubleClicked(key_);
    // QWidget's handler calls mousePressEvent, so the second press runs through the press logic
    // too and can report a click of its own.
    QWidget::mouseDoubleClickEvent(event);
}

void LibrarySwatchTile::contextMenuEvent(QContextMenuEvent* event) {
    if (!selected_)
        emit clicked(key_, Qt::NoModifier);
    emit contextMenuRequested(key_, event->globalPos());
}

void LibrarySwatchTile::enterEvent(QEnterEvent* event) {
    update();
    QWidget::enterEvent(event);
}

void LibrarySwatchTile::leaveEvent(QEvent* event) {
    update();
    QWidget::leaveEvent(event);
}

void LibrarySwatchTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width();
    const int h = height();
    const int s = std::max(8, w - 6);
    const QRect swatch(3, 3, s, s);

    if (selected_)
        p.fillRect(rect(), QColor(80, 120, 200));
    else if (testAttribute(Qt::WA_UnderMouse))
        p.fillRect(rect(), QColor(48, 48, 68));

    if (image_.isNull())
        p.fillRect(swatch, QColor(50, 50, 50));
    else
        p.drawImage(swatch, image_);

    p.setPen(QPen(QColor(0, 0, 0, 120), 1));
    p.setBrush(Qt::NoBrush);
    // The one-pixel outline reaches one column past the rect's right edge, so a corner of s + 1
    // puts it on the swatch's border: with w = 64, s is 58 and both end at column 60.
    p.drawRect(QRect(QPoint(3, 3), QPoint(s + 1, s + 1)));

    p.setPen(selected_ ? QColor(Qt::white) : QColor(190, 190, 190));
    QFont font = p.font();
    font.setPointSize(7);
    p.setFont(font);
    const QRect text(QPoint(1, s + 3), QPoint(w - 2, h - 2));
    p.drawText(text, Qt::AlignCenter, p.fontMetrics().elidedText(name_, Qt::ElideRight, text.width()));
}

} // namespace vesk
