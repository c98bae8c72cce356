#include "ui/widgets/modal_dimmer.h"

#include <QApplication>
#include <QWidget>

namespace vesk {

namespace {

bool isTransient(const QWidget* window) {
    switch (window->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop:
    case Qt::SubWindow:
        return true;
    default:
        return false;
    }
}

} // namespace

ModalDimmer::ModalDimmer(QWidget* dialog) {
    QWidget* parent = dialog ? dialog->parentWidget() : nullptr;
    QWidget* parentWindow = parent ? parent->window() : nullptr;
    if (!parentWindow)
        return;

    m_overlay = new DimOverlay(parentWindow);
    m_overlay->show();
    m_overlay->raise();
    // The dialog may already be mapped (it is by the time its show event arrives on X11),
    // and the overlay must not end up over it where no window manager restacks them.
    dialog->raise();

    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows) {
        if (w == dialog || w == parentWindow || w == m_overlay || !w->isVisible() || !w->isWindow() ||
            isTransient(w))
            continue;
        auto* cover = new DimChild(w);
        cover->show();
        m_children.append(cover);
    }
}

ModalDimmer::~ModalDimmer() {
    if (m_overlay) {
        m_overlay->hide();
        m_overlay->deleteLater();
    }
    for (const QPointer<DimChild>& child : m_children)
        if (child) {
            child->hide();
            child->deleteLater();
        }
}

QList<DimChild*> ModalDimmer::children() const {
    QList<DimChild*> alive;
    for (const QPointer<DimChild>& child : m_children)
        if (child)
            alive.append(child);
    return alive;
}

} // namespace vesk
