#pragma once

// The offscreen window tests' common ground: a home of the test case's own, a settings store of
// each test's own, and the real main window on a blank 64 x 64 painting, kept hidden (there is no
// GL context offscreen: an exposed canvas could not be flushed).
#include "support/test_settings.h"
#include "ui/mainwindow/main_window.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <memory>

namespace vesk::test {

struct HiddenWindowFixture {
    QTemporaryDir home;
    QByteArray savedHome;
    std::unique_ptr<ScopedSettingsStore> store;
    std::unique_ptr<MainWindow> window;

    // For the test case: HOME points into the temporary folder until leaveHome().
    void enterHome() {
        savedHome = qgetenv("HOME");
        qputenv("HOME", home.path().toLocal8Bit());
    }
    void leaveHome() { qputenv("HOME", savedHome); }

    // For each test: a fresh store and window.
    void open() {
        store = std::make_unique<ScopedSettingsStore>();
        window = std::make_unique<MainWindow>();
        window->hide();
        window->addDocument(MainWindow::makeBlankDocument(64, 64), QString(), true);
    }
    void close() {
        window.reset();
        store.reset();
    }
};

} // namespace vesk::test
