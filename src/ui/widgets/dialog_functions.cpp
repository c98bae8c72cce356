/*
 * Positions windows on their screens and applies a few fixed styles to widgets. keepWindowOnScreen
 * builds on availableAreaFor, which picks the screen, and fitRectInto, which does the arithmetic;
 * centreDialogOnParentWindow computes its own position and leaves the dialog's size alone.
 */
#include "ui/widgets/dialog_functions.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QWidget>

#include <algorithm>

namespace vesk::ui {

void centreDialogOnParentWindow(QWidget* dialog) {
    if (!dialog)
        return;
    QRect target;
    QScreen* screen = nullptr;
    const QWidget* parentWindow = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    if (parentWindow && parentWindow->isVisible()) {
        target = parentWindow->frameGeometry();
        screen = parentWindow->screen();
    } else {
        screen = dialog->screen();
    }
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;

    const QRect avail = screen->availableGeometry();
    // target is still empty when there is no visible parent window, so that case ends up here too.
    if (target.isEmpty() || target.width() < 200 || target.height() < 200)
        target = avail;

    const int w = std::max(dialog->frameGeometry().width(), dialog->width());
    const int h = std::max(dialog->frameGeometry().height(), dialog->height());
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow. On a screen from 0 to 1919 a 2000 px dialog gives -80, raised to 0.
    const int x = std::clamp((target.left() + target.right()) / 2 - w / 2, avail.left(),
                             std::max(avail.left(), avail.right() - w + 1));
    const int y = std::clamp((target.top() + target.bottom()) / 2 - h / 2, avail.top(),
                             std::max(avail.top(), avail.bottom() - h + 1));
    dialog->move(x, y);
}

QRect fitRectInto(const QRect& rect, const QRect& area) {
    if (area.isEmpty())
        return rect;
    // Shrinking first keeps the clamp bounds in order. In an area from 0 to 999 a 300 px wide rect
    // at 800 moves to 700.
    const QSize size = rect.size().boundedTo(area.size());
    const int x = std::clamp(rect.left(), area.left(), area.right() - size.width() + 1);
    const int y = std::clamp(rect.top(), area.top(), area.bottom() - size.height() + 1);
    return QRect(QPoint(x, y), size);
}

QRect availableAreaFor(const QRect& rect) {
    const QScreen* best = nullptr;
    qint64 bestArea = 0;
    for (const QScreen* screen : QGuiApplication::screens()) {
        // Overlap is measured on the whole screen, though the result leaves out taskbars and the
        // like.
        const QRect common = screen->geometry().intersected(rect);
        const qint64 area = qint64(common.width()) * common.height();
        if (!common.isEmpty() && area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    if (!best)
        best = QGuiApplication::primaryScreen();
    return best ? best->availableGeometry() : QRect();
}

void keepWindowOnScreen(QWidget* window) {
    if (!window || !window->isWindow())
        return;
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    // The frame's edges around the client area, as the window manager drew them (none
    // without one).
    const QMargins edges(client.left() - frame.left(), client.top() - frame.top(),
                         frame.right() - client.right(), frame.bottom() - client.bottom());
    const QRect area = availableAreaFor(frame);
    const QRect fitted = fitRectInto(frame, area);
    // Also the way out when no screen was found, as fitRectInto returns the rect unchanged for an
    // empty area.
    if (fitted == frame)
        return;
    // resize takes the client size while move places the frame, so the edges come off for the
    // first only.
    const QRect inner = fitted.marginsRemoved(edges);
    if (inner.size() != client.size())
        window->resize(inner.size());
    window->move(fitted.topLeft());
}

void setDestructiveButtonStyle(QAbstractButton* button, bool on) {
    if (!button)
        return;
    button->setStyleSheet(on ? QStringLiteral("QPushButton { background-color: #ca2d00; color: #ffffff; "
                                              "font-weight: bold; }")
                             : QString());
}

void setBlackBackground(QWidget* widget) {
    if (!widget)
        return;
    // Without this a plain child widget would not paint its palette's Window colour.
    widget->setAutoFillBackground(true);
    QPalette pal = widget->palette();
    pal.setColor(QPalette::All, QPalette::Window, Qt::black);
    widget->setPalette(pal);
}

void setBlackScrollAreaStyle(QScrollArea* area) {
    if (!area)
        return;
    // Lets the content follow the viewport's width, which matters with the horizontal bar turned
    // off.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setStyleSheet(QStringLiteral("QScrollArea { background-color: #000000; border: none; }"
                                       "QScrollArea > QWidget > QWidget { background-color: #000000; }"));
}

} // namespace vesk::ui
