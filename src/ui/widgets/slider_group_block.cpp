/*
 * Places a gutter to the left of a content widget and turns left-button drags on that gutter into
 * reorder signals. The block filters the gutter's mouse events, so the gesture state lives here
 * while the gutter only paints. A press records its position, a move beyond the platform's drag
 * distance starts the drag, and the release ends it.
 */
#include "ui/widgets/slider_group_block.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>

namespace vesk {

SliderGroupBlock::SliderGroupBlock(const QString& key, QWidget* content, const QList<GutterLabel>& labels,
                                   QWidget* parent)
    : QWidget(parent), m_key(key), m_gutter(new SliderGutter(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_gutter->setToolTip(tr("Drag to reorder"));
    m_gutter->setLabels(labels);
    // Grip, width and cursor start as setLocked(true) would set them, matching the initial
    // m_locked.
    m_gutter->setShowGrip(false);
    m_gutter->setFixedWidth(14);
    m_gutter->setCursor(Qt::ArrowCursor);
    m_gutter->installEventFilter(this);
    if (content)
        content->setParent(this);
    layout->addWidget(m_gutter, 0);
    if (content)
        layout->addWidget(content, 1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SliderGroupBlock::setLocked(bool locked) {
    m_locked = locked;
    m_gutter->setShowGrip(!locked);
    m_gutter->setCursor(locked ? Qt::ArrowCursor : Qt::OpenHandCursor);
    m_gutter->setFixedWidth(locked ? 14 : 24);
    update();
}

bool SliderGroupBlock::eventFilter(QObject* watched, QEvent* event) {
    if (m_locked || watched != m_gutter)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // Qt sends a double-click in place of the second quick press, so it has to start a gesture
    // too.
    case QEvent::MouseButtonDblClick: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton)
            break;
        m_pressed = true;
        m_dragging = false;
        // Global coordinates stay comparable while the owner moves this block during the drag;
        // gutter coordinates would shift with it.
        m_pressPos = e->globalPosition().toPoint();
        return true;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (!(e->buttons() & Qt::LeftButton))
            break;
        const QPoint pos = e->globalPosition().toPoint();
        // With a drag distance of 10, a move of (5, 4) is still a click and (6, 4) starts the
        // drag. That same move then also emits dragMoved.
        if (m_pressed && !m_dragging &&
            (pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
            m_dragging = true;
            emit dragBegan();
        }
        if (m_dragging) {
            emit dragMoved(pos);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton)
            break;
        // Copied first so that the state is already reset when dragEnded's receivers run.
        const bool wasDragging = m_dragging;
        m_pressed = false;
        m_dragging = false;
        if (wasDragging) {
            emit dragEnded(e->globalPosition().toPoint());
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vesk
