#pragma once

// The lasso paint window tests' common ground: a home and settings store of the test case's
// own, and the real main window on a 360 x 220 painting seen at 100 %.
#include "app/main_window_factory.h"
#include "app/theme.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "settings/app_settings.h"
#include "support/test_settings.h"
#include "ui/mainwindow/main_window.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace vesk::test {

// HOME points into a temporary folder from enter() to leave().
struct LassoWindowHome {
    QTemporaryDir home;
    QByteArray savedHome;
    std::unique_ptr<ScopedSettingsStore> store;

    void enter() {
        savedHome = qgetenv("HOME");
        qputenv("HOME", home.path().toLocal8Bit());
        store = std::make_unique<ScopedSettingsStore>();
        applyTheme(AppSettings::instance().uiTheme());
    }
    void leave() {
        store.reset();
        if (!savedHome.isNull())
            qputenv("HOME", savedHome);
    }
};

struct LassoWindow {
    std::unique_ptr<QWidget> widget;
    std::shared_ptr<Document> doc;
    MainWindow* window = nullptr;
    CanvasWidget* canvas = nullptr;
    bool gl45 = false; // the canvas has an OpenGL 4.5 context
};

// The window shown and exposed, 1400 x 900, on a fresh painting; `window` is null when it
// could not be made or shown.
inline LassoWindow openLassoWindow() {
    LassoWindow w;
    w.widget = createMainWindow();
    auto* window = qobject_cast<MainWindow*>(w.widget.get());
    if (!window)
        return w;
    window->resize(1400, 900);
    w.doc = std::make_shared<Document>(360, 220, 64, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle);
    window->addDocument(w.doc, QStringLiteral("lasso"), true);
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return w;
    w.window = window;
    w.canvas = window->canvasWidget();
    w.gl45 = w.canvas->context() && w.canvas->format().majorVersion() >= 4;
    return w;
}

// At 100 %, the painting's corner 20 px into the canvas (once the renderer is up).
inline void viewAtActualSize(CanvasWidget* canvas) {
    canvas->restoreViewState(ViewState{1.0f, 20.0, 20.0, 0.0f, false, true, {}, false});
}

} // namespace vesk::test
