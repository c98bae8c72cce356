/*
 * Opens the row's address in the desktop's handler when a left click both starts and ends on the
 * row.
 */
#include "ui/stats/link_row.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>

namespace vesk {

LinkRow::LinkRow(const QString& address, QWidget* parent) : QWidget(parent), address_(address) {
    setCursor(Qt::PointingHandCursor);
}

LinkRow::~LinkRow() = default;

void LinkRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Accepting the press makes the row the mouse grabber, so the release arrives here even
        // after the pointer has left it.
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void LinkRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        QDesktopServices::openUrl(QUrl(address_, QUrl::TolerantMode));
    QWidget::mouseReleaseEvent(event);
}

} // namespace vesk
