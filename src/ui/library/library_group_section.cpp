/*
 * Paints the header strip of a group and tells a click on it from a drag. A left press in the
 * header arms the section, a move beyond the drag distance turns it into a drag, and the release
 * ends in either a drop or a toggle request. The collapsed state is fixed at construction: a
 * toggle is only requested, and the grid answers with a new section.
 */
#include "ui/library/library_group_section.h"

#include "ui/library/library_flow_area.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPolygonF>
#include <QVBoxLayout>

namespace vesk {

LibraryGroupSection::LibraryGroupSection(const QString& groupId, const QString& name, bool collapsed,
                                         QWidget* parent)
    : QWidget(parent), groupId_(groupId), name_(name), collapsed_(collapsed) {
    auto* layout = new QVBoxLayout(this);
    // The top margin keeps the header strip free for painting.
    layout->setContentsMargins(0, kHeaderHeight, 0, 2);
    layout->setSpacing(0);
    flowArea_ = new LibraryFlowArea(groupId, this);
    layout->addWidget(flowArea_);
    flowArea_->setVisible(!collapsed);
}

// A section destroyed in mid-drag would otherwise leave the closed hand on the whole application.
LibraryGroupSection::~LibraryGroupSection() {
    releaseCursor();
}

// Override cursors form an application-wide stack, so each one set must be restored exactly once.
// The flag ensures that, whether the release or the destructor comes first.
void LibraryGroupSection::releaseCursor() {
    if (cursorOverridden_) {
        cursorOverridden_ = false;
        QApplication::restoreOverrideCursor();
    }
}

void LibraryGroupSection::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted)
        return;
    highlighted_ = highlighted;
    update();
}

void LibraryGroupSection::setCount(int count) {
    count_ = count;
    update();
}

void LibraryGroupSection::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    // Rows 0 to 19 are the header. A press further down never sets pressed_, so the moves and the
    // release after it are passed on as well.
    if (pos.y() >= kHeaderHeight) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        pressPos_ = pos;
    } else if (event->button() == Qt::RightButton) {
        emit headerContextMenu(groupId_, event->globalPosition().toPoint());
    }
}

void LibraryGroupSection::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_ || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    if (!dragging_) {
        // The distance is the sum of both axes: with a drag distance of 10, a move by (6, 3) is
        // still a click and one by (6, 4) starts the drag.
        if ((event->position().toPoint() - pressPos_).manhattanLength() < QApplication::startDragDistance())
            return;
        dragging_ = true;
        QApplication::setOverrideCursor(Qt::ClosedHandCursor);
        cursorOverridden_ = true;
        emit headerDragStarted(groupId_);
    }
    emit headerDragMovedTo(event->globalPosition().toPoint());
}

void LibraryGroupSection::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // The state is reset and the cursor restored before any signal, since a receiver may replace
    // this section.
    pressed_ = false;
    if (dragging_) {
        dragging_ = false;
        releaseCursor();
        // The receiver may rebuild the grid, and this section with it.
        QPointer<LibraryGroupSection> self(this);
        emit headerDragDroppedAt(groupId_, event->globalPosition().toPoint());
        if (self)
            emit headerDragFinished();
        return;
    }
    // Leaving the header before the release cancels the click.
    if (event->position().toPoint().y() < kHeaderHeight)
        emit toggleCollapsed(groupId_);
    // This still runs after toggleCollapsed, so a receiver must not delete the section at once but
    // defer it, as the browser does.
    QWidget::mouseReleaseEvent(event);
}

void LibraryGroupSection::contextMenuEvent(QContextMenuEvent* event) {
    // Below the header the request is swallowed: the tiles have menus of their own, and the
    // gaps between them are not the empty space of the grid.
    if (event->pos().y() < kHeaderHeight)
        emit headerContextMenu(groupId_, event->globalPos());
}

void LibraryGroupSection::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(0, 0, width(), kHeaderHeight), highlighted_ ? QColor(58, 58, 64) : QColor(44, 44, 48));

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 200, 200));
    // Points right when collapsed and down when expanded.
    if (collapsed_)
        p.drawPolygon(QPolygonF({QPointF(6, 6), QPointF(12, 10), QPointF(6, 14)}));
    else
        p.drawPolygon(QPolygonF({QPointF(5, 7), QPointF(13, 7), QPointF(9, 13)}));

    p.setPen(QColor(225, 225, 225));
    QFont font = p.font();
    font.setPointSize(8);
    font.setWeight(QFont::Bold);
    p.setFont(font);
    QString text = name_;
    if (count_ >= 0)
        text += QStringLiteral("  (%1)").arg(count_);
    p.drawText(QRect(QPoint(18, 0), QPoint(width() - 5, 19)), Qt::AlignLeft | Qt::AlignVCenter, text);
}

} // namespace vesk
