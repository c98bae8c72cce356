#pragma once

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace vesk::test {

// Runs `command` (which opens a modal dialog and returns when it closes), and calls
// `withDialog` on that dialog once it is up and shown. True when the dialog was seen and had
// closed by the time the command returned.
template <typename Dialog>
bool whileModalOpen(const std::function<void()>& command, const std::function<void(Dialog&)>& withDialog) {
    bool seen = false;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll.stop();
        seen = true;
        withDialog(*dialog);
    });
    poll.start();
    command();
    poll.stop();
    return seen && QApplication::activeModalWidget() == nullptr;
}

// Runs `open` (which shows a menu with exec) and hands the menu to `withMenu` once it is up; the
// menu is closed afterwards if `withMenu` left it open. True when a menu was seen.
inline bool withPopupMenu(const std::function<void()>& open, const std::function<void(QMenu*)>& withMenu) {
    bool seen = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        poll.stop();
        seen = true;
        QPointer<QMenu> guard(menu);
        withMenu(menu);
        if (guard && guard->isVisible())
            guard->close();
    });
    poll.start();
    open();
    return seen;
}

} // namespace vesk::test
