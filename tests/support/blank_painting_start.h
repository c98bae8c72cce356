#pragma once

#include "app/main_window_factory.h"
#include "ui/mainwindow/main_window.h"

#include <QString>
#include <QWidget>

namespace vesk::test {

// The window as start-up makes it with nothing named, and the blank painting a painter makes
// from its start screen: for tests that begin on a painting.
inline void startOnBlankPainting(QWidget* widget) {
    openStartupDocuments(widget, {});
    if (auto* window = qobject_cast<MainWindow*>(widget))
        window->addDocument(MainWindow::makeBlankDocument(), QString(), true);
}

} // namespace vesk::test
