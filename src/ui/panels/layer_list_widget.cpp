/*
 * Turns mouse presses and moves over the rows into drop and range signals, and draws the line that
 * shows where a drop would land. A left press on a row arms the widget, a move beyond Qt's drag
 * distance starts the drag, and later moves keep dropRow_ current until the release reports it.
 * While the drag lasts, a timer scrolls the list near its edges and works the drop row out again
 * from the last pointer position. The sheet that paints the line stores no position: it reads
 * dropRow() back from the list at each paint.
 */
#include "ui/panels/layer_list_widget.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace vesk {

namespace {

constexpr int kAutoScrollMs = 30;
// How close to an edge (and beyond it) the pointer scrolls the list during a drag.
constexpr int kAutoScrollMargin = 24;
const QColor kDropLine(120, 170, 255);

// A transparent sheet over the viewport and its row widgets, showing where a drag drops.
class DropLineSheet : public QWidget {
public:
    DropLineSheet(LayerListWidget* list, QWidget* viewport) : QWidget(viewport), list_(list) {
        // The sheet lies on top of the rows, so without this it would take the mouse events the
        // drag depends on.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const int dropRow = list_->dropRow();
        if (!list_->isDragging() || dropRow < 0)
            return;
        // With no rows the line goes to the top: the clamp below raises this 1 to 2.
        int y = 1;
        if (list_->count() > 0) {
            if (dropRow < list_->count())
                y = list_->visualItemRect(list_->item(dropRow)).top();
            else
                y = list_->visualItemRect(list_->item(list_->count() - 1)).bottom();
        }
        // The line covers rows y - 1 and y: it keeps off the first and the last pixel row,
        // where it would merge into the frame (the bottom bound wins in a tiny viewport).
        y = std::min(std::max(y, 2), height() - 2);
        QPainter p(this);
        p.fillRect(QRect(0, y - 1, width(), 2), kDropLine);
    }

private:
    LayerListWidget* list_;
};

} // namespace

LayerListWidget::LayerListWidget() = default;

int LayerListWidget::dropRowAt(QPoint viewportPoint) const {
    const QListWidgetItem* it = itemAt(viewportPoint);
    if (!it)
        return count();
    const int r = row(it);
    const QRect rect = visualItemRect(it);
    // A row from y 40 to 59 has its middle at (40 + 59) / 2 = 49: a point at 48 gives r, one at 49
    // gives r + 1.
    return viewportPoint.y() >= (rect.top() + rect.bottom()) / 2 ? r + 1 : r;
}

void LayerListWidget::mousePressEvent(QMouseEvent* event) {
    pressRow_ = -1;
    if (event->button() == Qt::LeftButton) {
        const QPoint pos = event->position().toPoint();
        if (QListWidgetItem* it = itemAt(pos)) {
            const int r = row(it);
            if (event->modifiers() & Qt::ShiftModifier) {
                // The panel selects the range itself; the stock Shift selection must not run.
                emit shiftRangeRequested(r);
                event->accept();
                return;
            }
            pressed_ = true;
            pressPoint_ = pos;
            // Read before the stock handler changes the selection. pressRow_ marks a plain press
            // on a selected row, whose narrowing to that one row must wait for the release. An
            // unselected row leaves it at -1: the stock press selects that row, and a drag then
            // carries it.
            if (!(event->modifiers() & Qt::ControlModifier) && it->isSelected())
                pressRow_ = r;
        }
    }
    QListWidget::mousePressEvent(event);
}

void LayerListWidget::mouseMoveEvent(QMouseEvent* event) {
    if (pressed_ && (event->buttons() & Qt::LeftButton)) {
        const QPoint pos = event->position().toPoint();
        if (!dragging_ && dragEnable_ &&
            (pos - pressPoint_).manhattanLength() >= QApplication::startDragDistance()) {
            dragging_ = true;
            pressRow_ = -1;
            // Matches the closed hand set next; if Alt is already held, the comparison below
            // switches the cursor within this same move.
            copy_ = false;
            QGuiApplication::setOverrideCursor(Qt::ClosedHandCursor);
            overrideCursorSet_ = true;
            if (!autoScrollTimer_) {
                autoScrollTimer_ = new QTimer(this);
                autoScrollTimer_->setInterval(kAutoScrollMs);
                connect(autoScrollTimer_, &QTimer::timeout, this, &LayerListWidget::autoScrollStep);
            }
            autoScrollTimer_->start();
        }
        if (dragging_) {
            dragPoint_ = pos;
            dropRow_ = dropRowAt(pos);
            const bool alt = event->modifiers() & Qt::AltModifier;
            if (alt != copy_) {
                copy_ = alt;
                QGuiApplication::changeOverrideCursor(alt ? Qt::DragCopyCursor : Qt::ClosedHandCursor);
            }
            updateDropLine();
            return;
        }
        // A press on a row of the selection may still become a drag of all of it: the stock
        // handler would start a rubber-band selection here and drop the other rows.
        if (pressRow_ >= 0)
            return;
    }
    QListWidget::mouseMoveEvent(event);
}

void LayerListWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QListWidget::mouseReleaseEvent(event);
        return;
    }
    const bool wasPressed = pressed_;
    pressed_ = false;
    if (dragging_) {
        dragging_ = false;
        if (overrideCursorSet_) {
            QGuiApplication::restoreOverrideCursor();
            overrideCursorSet_ = false;
        }
        if (autoScrollTimer_)
            autoScrollTimer_->stop();
        // The drop row is copied and the drag state cleared before any signal goes out, so a
        // handler that rebuilds the list meets no drag in progress. Alt is read from the release
        // event, not from copy_, which only tracks the cursor.
        const int drop = dropRow_;
        dropRow_ = -1;
        updateDropLine();
        if (drop >= 0) {
            if (event->modifiers() & Qt::AltModifier)
                emit multiDropDuplicateRequested(drop);
            else
                emit multiDropRequested(drop);
        }
        event->accept();
        if (wasPressed)
            emit pressReleased();
        return;
    }
    if (pressRow_ >= 0) {
        const int pressRow = pressRow_;
        pressRow_ = -1;
        const QListWidgetItem* it = itemAt(event->position().toPoint());
        if (it && row(it) == pressRow)
            setCurrentRow(pressRow, QItemSelectionModel::ClearAndSelect);
    }
    QListWidget::mouseReleaseEvent(event);
    if (wasPressed)
        emit pressReleased();
}

void LayerListWidget::autoScrollStep() {
    if (!dragging_) {
        if (autoScrollTimer_)
            autoScrollTimer_->stop();
        return;
    }
    const QPoint pos = dragPoint_;
    const int h = viewport()->height();
    int step = 0;
    // In a viewport 200 high, y below 24 scrolls up and y above 176 scrolls down, by one scroll
    // bar unit per tick.
    if (pos.y() < kAutoScrollMargin)
        step = -1;
    else if (pos.y() > h - kAutoScrollMargin)
        step = 1;
    if (step == 0)
        return;
    verticalScrollBar()->setValue(verticalScrollBar()->value() + step);
    // The rows have moved under a pointer that may be still, so the same point can now mean
    // another row.
    dropRow_ = dropRowAt(pos);
    updateDropLine();
}

void LayerListWidget::updateDropLine() {
    const bool show = dragging_ && dropRow_ >= 0;
    if (!dropLine_) {
        if (!show)
            return;
        dropLine_ = new DropLineSheet(this, viewport());
    }
    // Set at each call: the viewport may have been resized, and row widgets made after the sheet
    // would otherwise lie above it.
    dropLine_->setGeometry(viewport()->rect());
    dropLine_->setVisible(show);
    dropLine_->raise();
    dropLine_->update();
}

} // namespace vesk
