#pragma once

#include <QApplication>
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

} // namespace vesk::test
