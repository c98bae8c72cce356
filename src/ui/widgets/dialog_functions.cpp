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
    if (target.isEmpty() || target.width() < 200 || target.height() < 200)
        target = avail;

    const int w = std::max(dialog->frameGeometry().width(), dialog->width());
    const int h = std::max(dialog->frameGeometry().height(), dialog->height());
    const int x = std::clamp((target.left() + target.right()) / 2 - w / 2, avail.left(),
                             std::max(avail.left(), avail.right() - w + 1));
    const int y = std::clamp((target.top() + target.bottom()) / 2 - h / 2, avail.top(),
                             std::max(avail.top(), avail.bottom() - h + 1));
    dialog->move(x, y);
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
    widget->setAutoFillBackground(true);
    QPalette pal = widget->palette();
    pal.setColor(QPalette::All, QPalette::Window, Qt::black);
    widget->setPalette(pal);
}

void setBlackScrollAreaStyle(QScrollArea* area) {
    if (!area)
        return;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setStyleSheet(QStringLiteral("QScrollArea { background-color: #000000; border: none; }"
                                       "QScrollArea > QWidget > QWidget { background-color: #000000; }"));
}

} // namespace vesk::ui
