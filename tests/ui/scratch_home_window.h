#pragma once

#include "app/main_window_factory.h"
#include "support/test_settings.h"
#include "ui/mainwindow/main_window.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace vesk::test {

// The real main window as the program makes it, over a scratch settings store and a home folder
// of its own (the lifetime statistics and the libraries land there), shown at the given size;
// unsaved paintings are discarded when it closes. HOME comes back when it goes, however the test
// ends.
struct ScratchHomeWindow {
    ScopedSettingsStore store;
    QTemporaryDir home;
    QByteArray savedHome = qgetenv("HOME");
    std::unique_ptr<QWidget> widget;
    MainWindow* window = nullptr;

    explicit ScratchHomeWindow(QSize size, QPoint at = QPoint(-1, -1)) {
        qputenv("HOME", home.path().toUtf8());
        widget = createMainWindow();
        window = qobject_cast<MainWindow*>(widget.get());
        if (!window)
            return;
        window->setUnsavedPrompt(
            [](const QString&, const QString&) { return MainWindow::UnsavedAnswer::Nope; });
        widget->resize(size);
        if (at.x() >= 0)
            widget->move(at);
        widget->show();
    }
    ~ScratchHomeWindow() {
        widget.reset();
        qputenv("HOME", savedHome);
    }
    ScratchHomeWindow(const ScratchHomeWindow&) = delete;
    ScratchHomeWindow& operator=(const ScratchHomeWindow&) = delete;

    bool exposed() { return window && QTest::qWaitForWindowExposed(widget.get()); }
};

} // namespace vesk::test
